/*
 * Opens files after checking the name, asking the operator where wanted, and reporting errors.
 * OpenFileChecked tests the caller's part of the name, then asks about replacing or creating, and
 * only then opens, so nothing is truncated or created before the answers are in. A failed open is
 * turned into an error number and then into a message whose result, 0 for retry, decides whether
 * the step is repeated. Filling the station's shape suffixes is a separate job.
 */
#include "core/file_helpers.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

#include "core/core_services.h"

namespace {

// The part of the name that the caller chose: below the program folder, or the file's own name.
QString NamePart(const Station& st, const QString& name) {
    // The added slash keeps a sibling such as "/app2/x" from passing as inside "/app". The match
    // is by exact text, so a folder spelled otherwise leaves only the last part of the name to be
    // checked.
    const QString folder = QDir::cleanPath(st.ProgramFolder()) + "/";
    if (name.startsWith(folder)) return name.mid(folder.size());
    return QFileInfo(name).fileName();
}

bool IllegalName(const QString& part) {
    for (QChar c : part) {
        const char16_t u = c.unicode();
        // ';' to '?' are five neighbouring codes: ; < = > ?. Slashes pass, so subfolders are
        // allowed.
        if ((u >= ';' && u <= '?') || u == '[' || u == '*' || u == ' ' || u == ']') return true;
    }
    return false;
}

// The error of a failed open, told by what is in the way.
int OpenError(const QString& name, int16_t mode) {
    const QFileInfo fi(name);
    // Tested first, because a missing folder also makes the file look missing.
    if (!QFileInfo(fi.absolutePath()).isDir()) return FileErrors::PathNotFound;
    if (fi.isDir()) return FileErrors::PathFileAccess;
    if (!fi.exists()) return mode == 2 ? FileErrors::FileNotFound : FileErrors::BadFileMode;
    return FileErrors::BadFileMode;
}

}  // namespace

int16_t FileErrorText(Station& st, int n) {
    QString text;
    PromptButtons buttons = PromptButtons::Ok;
    switch (n) {
    case 52:
    case 64: text = "That filename is illegal."; break;
    case 54: text = "Can't open your file for that type of access."; break;
    case 55: text = "That file is already open."; break;
    case 57: text = "The disk is full."; break;
    case 62:
        text =
            "This file has a nonstandard end-of-file marker,"
            "or an attempt was made to read beyond "
            "the end-of-file marker.";
        break;
    case 68:
        text = "That device appears to be unavailable.";
        buttons = PromptButtons::RetryCancel;
        break;
    case 71: text = "The disk is not ready."; break;
    case 76: text = "That path doesn't exist."; break;
    // Numbers without a case, such as 53 and 75, return 3 with no prompt.
    default: return 3;
    }
    switch (st.Ask().Ask(text, "File Error", PromptIcon::Warning, buttons)) {
    case PromptAnswer::Retry: return 0;
    case PromptAnswer::Ignore: return 1;
    default: return 2;
    }
}

CheckedFile OpenFileChecked(Station& st, QString& name, int16_t mode, int16_t recordLength, int16_t ask) {
    CheckedFile result;
    // Each step is repeated while the operator asks to retry its error.
    auto failed = [&](int error) { return FileErrorText(st, error) != 0; };
    while (IllegalName(NamePart(st, name)))
        if (failed(FileErrors::BadName)) return result;
    // With ask zero, mode 1 empties an existing file without a question.
    if (ask != 0) {
        if (QFileInfo::exists(name)) {
            if (mode == 1 && st.Ask().Ask("Replace contents of " + name + "?", "Replace File?",
                                          PromptIcon::Warning, PromptButtons::OkCancel) != PromptAnswer::Ok)
                return result;
        } else if (st.Ask().Ask("The file " + name + " does not exist. " + "Do you want to create it?",
                                "Create File?", PromptIcon::None,
                                PromptButtons::OkCancel) != PromptAnswer::Ok) {
            return result;
        }
    }
    QIODevice::OpenMode how;
    switch (mode) {
    case 1: how = QIODevice::WriteOnly | QIODevice::Truncate; break;
    case 2: how = QIODevice::ReadOnly; break;
    case 3: how = QIODevice::WriteOnly | QIODevice::Append; break;
    case 4:
    case 5: how = QIODevice::ReadWrite; break;
    default: return result;
    }
    for (;;) {
        // Each try gets a new QFile, handed to the result only once open, so a non-null File is an
        // open one.
        auto f = std::make_unique<QFile>(name);
        if (f->open(how)) {
            result.File = std::move(f);
            result.Mode = mode;
            // Opening does not use the record length; it is kept for the caller, in mode 4 only.
            result.RecordLength = mode == 4 ? recordLength : 0;
            return result;
        }
        if (failed(OpenError(name, mode))) return result;
    }
}

void FillShapeSuffixes(Station& st) {
    // The position is the index: "_57" is 0 and "_s" is 11, so inserting one in the middle shifts
    // those after it.
    const char* suffixes[12] = {"_57", "_m", "_p", "_o", "_h", "_r", "_b", "_w", "_T", "_n", "_l", "_s"};
    for (int i = 0; i < 12; ++i) st.core.ShapeSuffixes[i] = suffixes[i];
}
