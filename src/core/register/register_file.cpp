#include "core/register/register_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <unistd.h>

#include "core/core_services.h"
#include "core/register/register_services.h"

namespace reg {

const char* const ReadOnlyText =
    "Please Remove Read-Only Property of \r\nAll Files and folders Mirtal\r\nThen press OK";
const char* const ReadOnlySaveText =
    "Please Remove Read-Only Property of \r\nAll Files and folders From Mirtal\r\nThen press OK";
const char* const DefaultsText =
    "Unable to restore backup registry\r\nDefault registry going to load\r\nCalibrate once again";

namespace {

struct DefaultLine {
    int Line;
    const char* Text;
};
const DefaultLine Defaults[] = {{6, "[ 6  ] ZOET_TIME~4"},
                                {20, "[ 20 ] M4Steps~10000"},
                                {21, "[ 21 ] M4Speed~1000"},
                                {39, "[ 39 ] ALLOWED_DD~0"},
                                {62, "[ 62 ] BOT_H_AVG~43.5"},
                                {90, "[ 90 ] STAR~50.0"},
                                {91, "[ 91 ] UPPER~50.0"},
                                {114, "[ 114 ] TABLE_LOCK~0"},
                                {115, "[ 115 ] FEED_STEP_MULTI~0.209"},
                                {139, "[ 139 ] M1_MOTOR_STOP_DELAY~5000"},
                                {144, "[ 144 ] MOVE_STYLE~1"},
                                {198, "[ 198 ] Weight_Label~1"}};

bool ReadBytes(const QString& path, QByteArray& bytes) { return textfile::ReadRegularFile(path, bytes); }

// A file whose write bits are all off is read-only for the operator, whoever runs the program.
bool ReadOnlyFile(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.exists()) return false;
    const auto w = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return (fi.permissions() & w) == 0;
}

}  // namespace

bool TryWrite(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    if (ReadOnlyFile(path)) return false;
    return textfile::WriteBytesAtomic(path, bytes);
}

QString RegisterPath(const Station& st) { return st.FilePath("\\System\\Regis.OVK"); }
QString BackupPath(const Station& st) { return st.FilePath("\\System\\RegBACK.OVK"); }

QStringList TemplateLines(Station& st) {
    QStringList lines = BaseTemplateLines();
    const QString cycle = DefaultCycleFilePath(st);
    if (!QFileInfo::exists(cycle)) WriteDefaultCycleRows(st);
    // In the register's form: its path in the program folder, whatever letters name the folder.
    QString kept = cycle;
    CycleFileRegisterText(st, cycle, kept);
    lines[RegisterLine::BrutingCycleFile] += kept;
    return lines;
}

QStringList DefaultLines(Station& st) {
    QStringList lines = TemplateLines(st);
    for (const auto& d : Defaults) lines[d.Line] = QString::fromLatin1(d.Text);
    return lines;
}

// Writes a file of the register whole. A failed write asks the operator to make the files
// writable: OK tries again, Cancel leaves the file as it was and says so.
bool WriteWithRetry(Station& st, const QString& path, const QByteArray& bytes, bool saving) {
    for (;;) {
        if (TryWrite(path, bytes)) return true;
        const PromptAnswer a = st.Ask().Ask(saving ? ReadOnlySaveText : ReadOnlyText, InformationTitle,
                                            PromptIcon::Information, PromptButtons::OkCancel);
        if (a != PromptAnswer::Ok) {
            st.Ask().Message(
                QString("Settings not saved: %1 was left as it was.").arg(QDir::toNativeSeparators(path)),
                InformationTitle, PromptIcon::Warning);
            return false;
        }
    }
}

}  // namespace reg

using namespace reg;

QString DefaultCycleFilePath(const Station& st) { return st.FilePath("\\System\\OrvDefault.CYS"); }

namespace {

QString Quoted(const Station& st, const QString& path) { return '"' + FileLabel(st, path) + '"'; }

// The backup when it is whole: a regular file of exactly the template's number of lines.
bool WholeBackup(Station& st, QByteArray& bytes) {
    if (!textfile::ReadRegularFile(BackupPath(st), bytes)) return false;
    bool endsWithLineEnd = true;
    const QStringList lines = BytesToLines(bytes, &endsWithLineEnd);
    return CountedLines(lines) == LineCount && endsWithLineEnd;
}

// Keeps the operator's register as "Regis.OVK.bad" before anything replaces it: a second name
// of the same file, so its bytes stay exactly as they were.
bool KeepBadCopy(Station& st, QString* copyPath) {
    const QString path = RegisterPath(st);
    const QString bad = path + ".bad";
    QFile::remove(bad);
    const QByteArray from = QFile::encodeName(path), to = QFile::encodeName(bad);
    const bool kept = ::link(from.constData(), to.constData()) == 0 || QFile::copy(path, bad);
    if (copyPath) *copyPath = bad;
    return kept;
}

// Temporary files of a write that never reached its rename ("Regis.OVK.a1B2c3").
void SweepStaleTemporaries(Station& st) {
    const QDir dir(QFileInfo(RegisterPath(st)).absolutePath());
    static const QRegularExpression temporary("^(Regis|RegBACK)\\.OVK\\.[A-Za-z0-9]{6}$");
    for (const QFileInfo& fi :
         dir.entryInfoList({"Regis.OVK.*", "RegBACK.OVK.*"}, QDir::Files | QDir::Hidden))
        if (temporary.match(fi.fileName()).hasMatch()) QFile::remove(fi.absoluteFilePath());
}

// A register that was cut short, is empty or is too large: the operator's file is kept as
// "Regis.OVK.bad", the backup is put back when it is whole, otherwise the lines that were read
// keep their values and take the template's tail (or, with none, the built-in default lines).
// Said once.
void ReplaceDamagedRegister(Station& st, const QString& why, const QStringList& lines, int counted,
                            const QStringList& tmpl) {
    auto& c = st.core;
    const QString path = RegisterPath(st);
    QString bad;
    if (!KeepBadCopy(st, &bad)) {
        ReportFileProblem(
            st, Quoted(st, path) + ": " + why + "; no copy of it could be kept, so it was left as it is",
            InformationTitle);
        return;
    }
    QByteArray backup;
    QString outcome;
    QByteArray replacement;
    if (c.RestoreStage == 0 && WholeBackup(st, backup)) {
        c.RestoreStage = 1;
        replacement = backup;
        outcome = "the backup " + Quoted(st, BackupPath(st)) + " was put back";
    } else if (counted > 0) {
        QStringList kept = lines.mid(0, counted);
        for (int i = 0; i < counted; ++i)
            if (kept[i].isEmpty()) kept[i] = tmpl[i];
        for (int i = counted; i < LineCount; ++i) kept << tmpl[i];
        replacement = LinesToBytes(kept);
        outcome = QString(
                      "no whole backup: its %1 lines were kept and lines %1 to %2 take the template "
                      "values")
                      .arg(counted)
                      .arg(LineCount - 1);
    } else {
        c.RestoreStage = 2;
        replacement = LinesToBytes(DefaultLines(st));
        outcome = "no whole backup: the built-in default lines were written (calibrate once again)";
    }
    if (!WriteWithRetry(st, path, replacement, false)) return;
    ReportFileProblem(
        st, Quoted(st, path) + ": " + why + "; " + outcome + "; the file read is kept as " + Quoted(st, bad),
        InformationTitle);
}

}  // namespace

void UpgradeRegister(Station& st) {
    const QString path = RegisterPath(st);
    SweepStaleTemporaries(st);
    const QStringList tmpl = TemplateLines(st);
    const QFileInfo fi(path);
    if (!fi.exists() && !fi.isSymLink()) {
        WriteWithRetry(st, path, LinesToBytes(tmpl), false);
        return;
    }
    // A folder or a pipe in its place is left alone; the load names it.
    if (!fi.isFile()) return;
    QByteArray old;
    QString why;
    if (!textfile::ReadRegularFile(path, old, textfile::MaxTextFileBytes, &why)) {
        if (fi.size() > textfile::MaxTextFileBytes) ReplaceDamagedRegister(st, why, {}, 0, tmpl);
        return;
    }
    bool endsWithLineEnd = true;
    QStringList lines = BytesToLines(old, &endsWithLineEnd);
    const int counted = CountedLines(lines);
    if (counted < LineCount && !OlderRegister(lines, counted, endsWithLineEnd, tmpl)) {
        // A last line without its end was cut inside: only the whole lines before it count.
        const int whole = endsWithLineEnd || counted == 0 ? counted : counted - 1;
        const QString cut =
            counted == 0
                ? QString("the file is empty")
                : QString("the file was cut short after %1 whole lines of %2").arg(whole).arg(LineCount);
        ReplaceDamagedRegister(st, cut, lines, whole, tmpl);
        return;
    }
    // Empty lines at the end shift nothing and go; an empty line inside the register keeps its
    // place and takes the template line of that place, so no later setting moves. An older
    // register gains the template's tail.
    QStringList upgraded;
    upgraded.reserve(std::max(counted, LineCount));
    for (int i = 0; i < counted; ++i) {
        if (!lines[i].isEmpty())
            upgraded << lines[i];
        else if (i < LineCount)
            upgraded << tmpl[i];
    }
    for (int i = static_cast<int>(upgraded.size()); i < LineCount; ++i) upgraded << tmpl[i];
    // A register that reads as the same lines is left as it is, byte for byte.
    if (upgraded == lines) return;
    WriteWithRetry(st, path, LinesToBytes(upgraded), false);
}

namespace {
QString LineList(const QList<int>& lines) {
    QStringList out;
    for (int i = 0; i < lines.size() && i < 12; ++i) out << QString::number(lines[i]);
    if (lines.size() > 12) out << QString("and %1 more").arg(lines.size() - 12);
    return out.join(", ");
}
}  // namespace

void LoadRegister(Station& st) {
    auto& c = st.core;
    const QString path = RegisterPath(st);
    QStringList lines;
    QString why;
    const QFileInfo fi(path);
    const bool regular = !fi.exists() || fi.isFile();
    if (!regular || !textfile::ReadLines(path, lines, &why)) {
        // Nothing there (the upgrade could not write it): nothing to load.
        if (regular && !fi.exists() && !fi.isSymLink()) return;
        // A folder or a pipe where the register should be, or a file that cannot be read: nothing
        // is read from it or written over it; the backup's settings (or the template's) are used
        // in memory.
        QByteArray backup;
        const bool whole = WholeBackup(st, backup);
        lines = whole ? BytesToLines(backup) : TemplateLines(st);
        lines = lines.mid(0, LineCount);
        ReportFileProblem(
            st,
            Quoted(st, path) + ": " +
                (regular ? "it cannot be read (" + why + ")" : QString("it is not a regular file")) + "; " +
                (whole ? "the settings of the backup " + Quoted(st, BackupPath(st))
                       : QString("the template's settings")) +
                " are in use",
            InformationTitle);
    }
    c.RegisterKeys.clear();
    c.RegisterValues.clear();
    c.RegisterKeys.reserve(lines.size());
    c.RegisterValues.reserve(lines.size());
    for (const QString& l : lines) {
        QString key, value;
        SplitLine(l, key, value);
        c.RegisterKeys << key;
        c.RegisterValues << value;
    }
    c.RegisterLineCount = static_cast<int>(lines.size());
    if (c.RegisterLineCount != LineCount && c.RestoreStage < 2) {
        RestoreRegister(st);
        return;
    }
    const QList<int> keyless = GiveMissingKeys(c.RegisterKeys, BaseTemplateLines());
    if (!keyless.isEmpty())
        ReportFileProblem(st,
                          Quoted(st, path) + ": lines " + LineList(keyless) +
                              " have no \"~\"; each keeps its text as its value and is saved with "
                              "the label of its place",
                          InformationTitle);
    ShowRegisterValues(st);
    // The cycle file the register names becomes the cycle table.
    LoadCycleFile(st, QString());
}

void RestoreRegister(Station& st) {
    auto& c = st.core;
    const QString path = RegisterPath(st);
    const QString backup = BackupPath(st);
    // The operator's own register is kept aside before the first restore replaces it.
    QString bad;
    const bool keepOwn = c.RestoreStage == 0 && QFileInfo(path).isFile();
    if (keepOwn && !KeepBadCopy(st, &bad)) {
        ReportFileProblem(st,
                          Quoted(st, path) +
                              ": it could not be restored, because no copy of it could "
                              "be kept; it was left as it is",
                          InformationTitle);
        return;
    }
    bool fromBackup = false;
    if (c.RestoreStage == 0 && QFileInfo::exists(backup)) {
        c.RestoreStage = 1;
        QByteArray bytes;
        if (textfile::ReadRegularFile(backup, bytes)) {
            if (!WriteWithRetry(st, path, bytes, false)) return;
            QStringList lines;
            fromBackup = textfile::ReadLines(path, lines) && lines.size() == LineCount;
        }
    }
    if (!fromBackup) {
        if (c.CollectingStartupProblems)
            ReportFileProblem(st, Quoted(st, path) + ": " + QString(DefaultsText).replace("\r\n", "; "),
                              InformationTitle);
        else
            ShowInformation(st, DefaultsText);
        c.RestoreStage = 2;
        if (!WriteWithRetry(st, path, LinesToBytes(DefaultLines(st)), false)) return;
    } else if (keepOwn && c.RegisterLineCount != LineCount) {
        ReportFileProblem(st,
                          Quoted(st, path) + ": it did not hold " + QString::number(LineCount) +
                              " lines; the backup " + Quoted(st, backup) +
                              " was put back and the file read is kept as " + Quoted(st, bad),
                          InformationTitle);
    }
    QByteArray now;
    if (textfile::ReadRegularFile(path, now)) WriteWithRetry(st, backup, now, false);
    LoadRegister(st);
}

bool SaveRegister(Station& st) {
    auto& c = st.core;
    // A cycle file typed into TxtCycle whose path the register cannot hold: said, and the line keeps
    // the file it named, which the box shows again.
    QString why, kept;
    if (!CycleFileRegisterText(st, HeldRegisterText(st, RegisterLine::BrutingCycleFile), kept, &why)) {
        const QString keeps = CycleFileOfRegisterText(st, RegisterValue(st, RegisterLine::BrutingCycleFile));
        st.Ask().Message(why + " The register keeps \"" + QDir::toNativeSeparators(keeps) + "\".", InformationTitle,
                         PromptIcon::Warning);
        SetHeldValue(st, RegisterLine::BrutingCycleFile, keeps);
    }
    CollectRegisterValues(st);
    const int n = c.RegisterLineCount;
    if (n <= 0) {
        st.Ask().Message("Settings not saved: no settings register has been loaded.", InformationTitle,
                         PromptIcon::Warning);
        return false;
    }
    QStringList lines;
    for (int i = 0; i < n; ++i) {
        const QString key = i < c.RegisterKeys.size() ? c.RegisterKeys[i] : QString();
        lines << key + RegisterValue(st, i);
    }
    return WriteWithRetry(st, RegisterPath(st), LinesToBytes(lines), true);
}

bool TakeRegisterBackup(Station& st) {
    if (!SaveRegister(st)) return false;
    QByteArray bytes;
    if (!ReadBytes(RegisterPath(st), bytes)) return false;
    return WriteWithRetry(st, BackupPath(st), bytes, true);
}

QString RegisterValue(const Station& st, int line) {
    if (line < 0 || line >= st.core.RegisterValues.size()) return QString();
    return st.core.RegisterValues[line];
}

double RegisterNumber(const Station& st, int line) { return num::ReadNumber(RegisterValue(st, line)); }

void reg::SetRegisterImage(Station& st, int line, const QString& value) {
    if (line < 0) return;
    while (st.core.RegisterValues.size() <= line) st.core.RegisterValues << QString();
    st.core.RegisterValues[line] = value;
}

int SavedOverlayStyle(Station& st) {
    const QString text = HeldRegisterText(st, RegisterLine::GraphType);
    bool ok = false;
    const double v = num::ReadNumber(text, &ok);
    if (text.trimmed().isEmpty() || (ok && std::isfinite(v) && v >= -32767 && v <= 32767))
        return num::NearestInt(v);
    ReportFileProblem(st,
                      QString("\"%1\": line %2 holds the overlay style \"%3\", which no style has; the "
                              "first style is in use")
                          .arg(FileLabel(st, RegisterPath(st)))
                          .arg(RegisterLine::GraphType)
                          .arg(Excerpt(text)),
                      InformationTitle);
    return 0;
}
