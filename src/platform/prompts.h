#pragma once
// Message boxes and questions. The program asks through this interface only, so tests can
// script the answers and read what was asked.
#include <QString>
#include <optional>

enum class PromptIcon { None, Information, Warning, Critical, Question };
// YesNoDefaultNo: Yes and No with No as the default button.
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoDefaultNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class PromptAnswer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

class Prompts {
public:
    virtual ~Prompts() = default;
    // defaultButton: the button that Enter presses, when not the first.
    virtual PromptAnswer Ask(const QString& text, const QString& title, PromptIcon icon,
                             PromptButtons buttons,
                             std::optional<PromptAnswer> defaultButton = std::nullopt) = 0;
    // Asks for a line of text; false when cancelled.
    virtual bool AskText(const QString& text, const QString& title, QString& value) = 0;
    // Asks for an existing file to open, starting in `folder`; false when cancelled. `filter` is
    // in the form "Images (*.jpg *.bmp)".
    virtual bool AskOpenFile(const QString& title, const QString& folder, const QString& filter,
                             QString& path) {
        (void)title, (void)folder, (void)filter, (void)path;
        return false;
    }
    // Asks for a folder, starting in `folder`; false when cancelled, otherwise `folder` is the one
    // chosen.
    virtual bool AskFolder(const QString& title, QString& folder) = 0;
    // Asks for a file name to save under, starting in `folder`; the file need not exist. False
    // when cancelled.
    virtual bool AskSaveFile(const QString& title, const QString& folder, const QString& filter,
                             QString& path) {
        (void)title, (void)folder, (void)filter, (void)path;
        return false;
    }
    virtual void Beep() {}
    // Tells the operator something while the station goes on: the message leaves every window
    // usable (a running job's PAUSE and RESET stay within reach), and answers nothing.
    virtual void Notice(const QString& text, const QString& title) {
        Ask(text, title, PromptIcon::Information, PromptButtons::Ok);
    }
    // The notice under `title`, when it still stands, goes: what it told is over.
    virtual void EndNotice(const QString& title) { (void)title; }

    void Message(const QString& text, const QString& title = QString(), PromptIcon icon = PromptIcon::None) {
        Ask(text, title, icon, PromptButtons::Ok);
    }
};
