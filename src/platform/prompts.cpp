#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>
#include <QtMath>

#include "platform/diagnostic_log.h"
#include "platform/platform_services.h"

PromptAnswer ScriptedPrompts::Ask(const QString& text, const QString& title, PromptIcon icon,
                                  PromptButtons buttons, std::optional<PromptAnswer> defaultButton) {
    History.push_back({text, title, icon, buttons, defaultButton});
    if (Answers.empty()) return Default;
    PromptAnswer a = Answers.front();
    Answers.pop_front();
    return a;
}

void ScriptedPrompts::Notice(const QString& text, const QString& title) {
    History.push_back({text, title, PromptIcon::Information, PromptButtons::Ok, std::nullopt});
    StandingNotice = title;
}

void ScriptedPrompts::EndNotice(const QString& title) {
    if (StandingNotice == title) StandingNotice.reset();
}

bool ScriptedPrompts::AskText(const QString& text, const QString& title, QString& value) {
    History.push_back({text, title, PromptIcon::Question, PromptButtons::OkCancel, std::nullopt});
    if (TextAnswers.empty()) return false;
    value = TextAnswers.front();
    TextAnswers.pop_front();
    return true;
}

bool ScriptedPrompts::AskFolder(const QString& title, QString& folder) {
    History.push_back({folder, title, PromptIcon::Question, PromptButtons::OkCancel, std::nullopt});
    if (FolderAnswers.empty()) return false;
    folder = FolderAnswers.front();
    FolderAnswers.pop_front();
    return true;
}

namespace {

// Enter's answer, except that a retry is never chosen (Cancel or Ignore instead).
PromptAnswer UnattendedAnswer(PromptButtons buttons, std::optional<PromptAnswer> defaultButton) {
    PromptAnswer answer = PromptAnswer::Ok;
    switch (buttons) {
    case PromptButtons::Ok:
    case PromptButtons::OkCancel: answer = PromptAnswer::Ok; break;
    case PromptButtons::YesNo:
    case PromptButtons::YesNoCancel: answer = PromptAnswer::Yes; break;
    case PromptButtons::YesNoDefaultNo: answer = PromptAnswer::No; break;
    case PromptButtons::RetryCancel: answer = PromptAnswer::Cancel; break;
    case PromptButtons::AbortRetryIgnore: answer = PromptAnswer::Ignore; break;
    }
    if (defaultButton && *defaultButton != PromptAnswer::Retry) answer = *defaultButton;
    return answer;
}

}  // namespace

PromptAnswer UnattendedPrompts::Ask(const QString& text, const QString& title, PromptIcon,
                                    PromptButtons buttons, std::optional<PromptAnswer> defaultButton) {
    const PromptAnswer answer = UnattendedAnswer(buttons, defaultButton);
    qCInfo(PlatformLog).noquote() << "unattended message"
                                  << (title.isEmpty() ? QString() : "\"" + title + "\"") << text;
    return answer;
}

bool UnattendedPrompts::AskText(const QString& text, const QString& title, QString&) {
    qCInfo(PlatformLog).noquote() << "unattended question" << title << text << ": cancelled";
    return false;
}

bool ScriptedPrompts::AskOpenFile(const QString& title, const QString& folder, const QString&,
                                  QString& path) {
    History.push_back({folder, title, PromptIcon::Question, PromptButtons::OkCancel, std::nullopt});
    if (FileAnswers.empty()) return false;
    path = FileAnswers.front();
    FileAnswers.pop_front();
    return true;
}

bool UnattendedPrompts::AskFolder(const QString& title, QString& folder) {
    qCInfo(PlatformLog).noquote() << "unattended folder choice" << title << ": cancelled, keeps" << folder;
    return false;
}

bool ScriptedPrompts::AskSaveFile(const QString& title, const QString& folder, const QString&,
                                  QString& path) {
    History.push_back({folder, title, PromptIcon::Question, PromptButtons::OkCancel, std::nullopt});
    if (SaveFileAnswers.empty()) return false;
    path = SaveFileAnswers.front();
    SaveFileAnswers.pop_front();
    return true;
}

namespace {

QMessageBox::StandardButton ButtonOf(PromptAnswer a) {
    switch (a) {
    case PromptAnswer::Ok: return QMessageBox::Ok;
    case PromptAnswer::Cancel: return QMessageBox::Cancel;
    case PromptAnswer::Yes: return QMessageBox::Yes;
    case PromptAnswer::No: return QMessageBox::No;
    case PromptAnswer::Retry: return QMessageBox::Retry;
    case PromptAnswer::Abort: return QMessageBox::Abort;
    case PromptAnswer::Ignore: return QMessageBox::Ignore;
    }
    return QMessageBox::NoButton;
}

// Whether a run of the text without blanks is wider than the width: the box's label would not
// break it, and would show it cut at the box's edge, the rest of its line and of every line
// beside it with it.
bool WordWiderThan(const QString& text, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString& word : text.split(blanks, Qt::SkipEmptyParts))
        if (metrics.horizontalAdvance(word) > width) return true;
    return false;
}

// Where the box's label cannot show its text whole, a text view of its own takes the label's
// place: a text taller than most of the screen (the many lines of a settings file named at
// start-up) scrolls inside it, so that the box and its buttons stay on the screen, and a word
// wider than the box (a long value without blanks) breaks at the view's edge, so that every line
// is read whole.
void FitTextInBox(QMessageBox& box) {
    const QScreen* screen = box.screen();
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const int at = grid && label ? grid->indexOf(label) : -1;
    if (!screen || at < 0) return;
    const QRect area = screen->availableGeometry();
    const int width = qMin(area.width() / 2, 500), tallest = area.height() * 2 / 3;
    QString lines = box.text();
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // The text's height at that width, as the view lays it out.
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextDocument measure;
    measure.setDefaultFont(label->font());
    measure.setDefaultTextOption(wrap);
    measure.setDocumentMargin(0);
    measure.setPlainText(lines);
    measure.setTextWidth(width);
    const int high = qCeil(measure.size().height());
    if (high <= tallest && !WordWiderThan(lines, label->font(), width)) return;
    auto* text = new QTextEdit(&box);
    text->setObjectName(QStringLiteral("MessageText"));
    text->setFont(label->font());
    text->setReadOnly(true);
    text->setAcceptRichText(false);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setFrameShape(QFrame::NoFrame);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setLineWrapMode(QTextEdit::WidgetWidth);
    text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text->document()->setDocumentMargin(0);
    text->document()->setDefaultFont(label->font());
    text->setPlainText(lines);
    // It reads as the box's own text, on the box's background.
    QPalette palette = text->palette();
    palette.setColor(QPalette::Base, box.palette().color(QPalette::Window));
    text->setPalette(palette);
    if (high <= tallest) {
        text->setFixedSize(width, high);
    } else {
        text->setFixedSize(width + text->verticalScrollBar()->sizeHint().width(), tallest);
    }
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(at, &row, &column, &rows, &columns);
    grid->removeWidget(label);
    label->hide();
    grid->addWidget(text, row, column, rows, columns);
}

}  // namespace

PromptAnswer DialogPrompts::Ask(const QString& text, const QString& title, PromptIcon icon,
                                PromptButtons buttons, std::optional<PromptAnswer> defaultButton) {
    QMessageBox box;
    box.setText(text);
    box.setWindowTitle(title);
    switch (icon) {
    case PromptIcon::Information: box.setIcon(QMessageBox::Information); break;
    case PromptIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case PromptIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case PromptIcon::Question: box.setIcon(QMessageBox::Question); break;
    case PromptIcon::None: break;
    }
    switch (buttons) {
    case PromptButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case PromptButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case PromptButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case PromptButtons::YesNoDefaultNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        break;
    case PromptButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case PromptButtons::RetryCancel: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
    case PromptButtons::AbortRetryIgnore:
        box.setStandardButtons(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
        break;
    }
    if (defaultButton) box.setDefaultButton(ButtonOf(*defaultButton));
    FitTextInBox(box);
    qCInfo(PlatformLog).noquote() << "message" << (title.isEmpty() ? QString() : "\"" + title + "\"")
                                  << "is shown";
    // The button that answers for nobody there, when the station ends on a signal with the box
    // open.
    box.setProperty("unattendedButton", int(ButtonOf(UnattendedAnswer(buttons, defaultButton))));
    switch (box.exec()) {
    case QMessageBox::Ok: return PromptAnswer::Ok;
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    case QMessageBox::Retry: return PromptAnswer::Retry;
    case QMessageBox::Abort: return PromptAnswer::Abort;
    case QMessageBox::Ignore: return PromptAnswer::Ignore;
    default: return PromptAnswer::Cancel;
    }
}

bool DialogPrompts::AskText(const QString& text, const QString& title, QString& value) {
    bool ok = false;
    QString v = QInputDialog::getText(nullptr, title, text, QLineEdit::Normal, value, &ok);
    if (ok) value = v;
    return ok;
}

bool DialogPrompts::AskOpenFile(const QString& title, const QString& folder, const QString& filter,
                                QString& path) {
    const QString chosen = QFileDialog::getOpenFileName(QApplication::activeWindow(), title, folder, filter);
    if (chosen.isEmpty()) return false;
    path = chosen;
    return true;
}

bool DialogPrompts::AskSaveFile(const QString& title, const QString& folder, const QString& filter,
                                QString& path) {
    const QString chosen = QFileDialog::getSaveFileName(QApplication::activeWindow(), title, folder, filter);
    if (chosen.isEmpty()) return false;
    path = chosen;
    return true;
}

void DialogPrompts::Beep() { QApplication::beep(); }

namespace {

// The one notice box, while it stands.
QPointer<QMessageBox>& NoticeBox() {
    static QPointer<QMessageBox> box;
    return box;
}

}  // namespace

void DialogPrompts::Notice(const QString& text, const QString& title) {
    // The box the last notice left standing shows this one instead of a second box. It stays
    // above the other windows, so it is seen, without taking the keyboard from the window the
    // operator typed in (space there pauses a job).
    QPointer<QMessageBox>& box = NoticeBox();
    if (!box) {
        box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
        box->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    const QSize before = box->size();
    box->setWindowTitle(title);
    box->setText(text);
    if (box->isVisible()) {
        box->adjustSize();
        // Grown or shrunk for its new text, it shows anew, so that it takes its place anew (off
        // the windows a job needs) as every window shown does.
        if (box->size() != before) box->hide();
    }
    box->show();
    box->adjustSize();
    box->raise();
    Beep();
}

void DialogPrompts::EndNotice(const QString& title) {
    QPointer<QMessageBox>& box = NoticeBox();
    if (box && box->windowTitle() == title) box->close();
}

bool DialogPrompts::AskFolder(const QString& title, QString& folder) {
    const QString chosen = QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, folder);
    if (chosen.isEmpty()) return false;
    folder = chosen;
    return true;
}
