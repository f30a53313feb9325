// Bruting cycle files (".CYS") and the cycle table the run steps read.
#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <cstdio>

#include "base/numeric.h"
#include "base/text_files.h"
#include "core/core_services.h"
#include "core/register/program_check.h"
#include "core/register/register_file.h"
#include "core/register/register_services.h"

namespace {

// The built-in bruting cycle: threshold, M1 ratio, M2 ratio, off-time multiplier, feed steps.
struct CycleRow {
    double Threshold, M1, M2, OffTime, FeedSteps;
};
const CycleRow DefaultCycle[8] = {
    {1000, 0.3, 1, 1, 16}, {15, 0.5, 0.9, 1, 16}, {10, 0.6, 0.9, 1, 16},  {6, 0.8, 0.7, 1.3, 16},
    {4, 1, 0.5, 1.5, 16},  {3, 1.2, 0.3, 2, 16},  {2, 1.8, 0.1, 2.5, 16}, {1, 2, 0.02, 100000, 16},
};

// The value of a cycle line: the text after its first "~" without trailing blanks; a line
// without "~" gives its whole text.
QString LineValue(const QString& line) {
    const qsizetype tilde = line.indexOf('~');
    QString v = tilde < 0 ? line : line.mid(tilde + 1);
    while (!v.isEmpty() && v.back().isSpace()) v.chop(1);
    return v;
}

// The speed limits come from the register editor each time the table is loaded or reset.
void TakeSpeedLimits(Station& st, CycleTable& t) {
    t.M1Minimum = HeldRegisterNumber(st, RegisterLine::M1SpeedMin);
    t.M1Maximum = HeldRegisterNumber(st, RegisterLine::M1SpeedMax);
    t.M2Minimum = HeldRegisterNumber(st, RegisterLine::M2SpeedMin);
    t.M2Maximum = HeldRegisterNumber(st, RegisterLine::M2SpeedMax);
}

void Clear(CycleTable& t) {
    t.Count = 0;
    t.Threshold.assign(1, 0);
    t.M1Ratio.assign(1, 0);
    t.M2Ratio.assign(1, 0);
    t.OffTimeMultiplier.assign(1, 0);
    t.FeedSteps.assign(1, 0);
}

void PushRow(CycleTable& t, int32_t threshold, double m1, double m2, double offTime, double feed) {
    const size_t i = t.Threshold.size() - 1;
    t.Threshold[i] = threshold;
    t.M1Ratio[i] = m1;
    t.M2Ratio[i] = m2;
    t.OffTimeMultiplier[i] = offTime;
    t.FeedSteps[i] = feed;
    t.Threshold.push_back(0);
    t.M1Ratio.push_back(0);
    t.M2Ratio.push_back(0);
    t.OffTimeMultiplier.push_back(0);
    t.FeedSteps.push_back(0);
    t.Count = static_cast<int32_t>(t.Threshold.size() - 1);
}

void FillDefault(CycleTable& t) {
    Clear(t);
    for (const CycleRow& r : DefaultCycle)
        PushRow(t, static_cast<int32_t>(r.Threshold), r.M1, r.M2, r.OffTime, r.FeedSteps);
}

QStringList DefaultCycleLines() {
    QStringList lines{"Start Bruting Cycles", "", "Total Cycles ~ 8", ""};
    int r = 1;
    for (const auto& row : DefaultCycle) {
        lines << QString("Cycle No ~%1").arg(r++);
        lines << "Pixels    ~" + num::GeneralText(row.Threshold);
        lines << "M1        ~" + num::GeneralText(row.M1);
        lines << "M2        ~" + num::GeneralText(row.M2);
        lines << "OffTime   ~" + num::GeneralText(row.OffTime);
        lines << "Feed_Step ~" + num::GeneralText(row.FeedSteps);
        lines << "";
    }
    lines << "End Cycle";
    return lines;
}

}  // namespace

namespace {

// The path of a whole path inside the program folder ("System/OrvDefault.CYS"), by its names or,
// where those differ, by the folders their links lead to; empty for a path outside it.
QString InProgramFolder(const Station& st, const QString& whole) {
    auto under = [](const QString& folder, const QString& file) {
        return !folder.isEmpty() && file.startsWith(folder + '/') ? file.mid(folder.size() + 1) : QString();
    };
    const QString folder = QDir::cleanPath(st.ProgramFolder());
    const QString file = QDir::cleanPath(whole);
    QString inside = under(folder, file);
    if (inside.isEmpty()) {
        const QFileInfo fi(file);
        const QString realFolder = QFileInfo(folder).canonicalFilePath();
        const QString realParent = QFileInfo(fi.absolutePath()).canonicalFilePath();
        if (!realFolder.isEmpty() && !realParent.isEmpty())
            inside = under(realFolder, QDir::cleanPath(realParent + '/' + fi.fileName()));
    }
    return inside;
}

}  // namespace

QString CycleFileOfRegisterText(const Station& st, const QString& text) {
    if (text.trimmed().isEmpty() || QDir::isAbsolutePath(text)) return text;
    return QDir::cleanPath(QDir(st.ProgramFolder()).filePath(text));
}

bool CycleFileRegisterText(const Station& st, const QString& path, QString& text, QString* why) {
    if (path.trimmed().isEmpty()) {
        text = path;
        return true;
    }
    const QString whole = CycleFileOfRegisterText(st, path);
    const QString inside = InProgramFolder(st, whole);
    const QString kept = inside.isEmpty() ? whole : inside;
    QString bad = textfile::FirstWithoutCp1252Code(kept);
    bad = bad.isEmpty() ? QString() : "\"" + bad + "\", a character Windows-1252 has no code for";
    for (const QChar c : kept)
        if (bad.isEmpty() && c.unicode() < 0x20) bad = QStringLiteral("a line break or a control character");
    if (bad.isEmpty()) {
        text = kept;
        return true;
    }
    if (why)
        *why = "\"" + QDir::toNativeSeparators(whole) + "\" cannot be the bruting cycle file: the settings register " +
               (inside.isEmpty() ? QString("keeps a file outside the program folder by its whole path")
                                 : "keeps it as \"" + inside + "\"") +
               ", which holds " + bad +
               ", and the register cannot hold it. The cycle file setting was left as it was. Keep the cycle "
               "file in the program folder under a name without such a character.";
    return false;
}

bool RefuseCycleFilePath(Station& st, const QString& path) {
    QString text, why;
    if (CycleFileRegisterText(st, path, text, &why)) return false;
    st.Ask().Message(why, InformationTitle, PromptIcon::Warning);
    return true;
}

bool WriteDefaultCycleRows(Station& st) {
    return reg::TryWrite(DefaultCycleFilePath(st), reg::LinesToBytes(DefaultCycleLines()));
}

bool ParseCycleFile(const QByteArray& bytes, CycleTable& table, QString* problem) {
    auto fail = [&](const QString& why) {
        if (problem) *problem = why;
        return false;
    };
    // Items are whole lines with their leading blanks dropped: the writers never put a comma
    // into a line.
    QStringList items = reg::BytesToLines(bytes);
    for (QString& item : items) {
        qsizetype i = 0;
        while (i < item.size() && item[i].isSpace()) ++i;
        item.remove(0, i);
    }
    if (items.size() < 4) return fail("it has fewer than four lines");
    CycleTable t = table;
    Clear(t);
    qsizetype at = 4;
    while (at < items.size()) {
        if (items[at] == "End Cycle") break;
        const int row = t.Count + 1;
        if (at + 5 >= items.size()) return fail(QString("it ends inside cycle %1").arg(row));
        double v[5] = {};
        for (int k = 0; k < 5; ++k) {
            const QString text = LineValue(items[at + 1 + k]);
            if (!reg::WholeNumber(text, v[k]))
                return fail(QString("cycle %1 holds %2, which is not a number").arg(row).arg(Excerpt(text)));
        }
        if (!(std::fabs(v[0]) < 2147483647.0))
            return fail(QString("the threshold of cycle %1 is too large").arg(row));
        PushRow(t, num::NearestInt(v[0]), v[1], v[2], v[3], v[4]);
        // The row's empty separator line (a file may end without it).
        at += 7;
    }
    if (t.Count == 0) return fail("it holds no cycle");
    table = t;
    return true;
}

void WriteDefaultCycleFile(Station& st) {
    // A running or paused job keeps the cycle its START took.
    if (RefuseMachineCommand(st, GuardedCommand::CycleLoad)) return;
    CycleTable& t = st.core.Cycle;
    TakeSpeedLimits(st, t);
    FillDefault(t);
    const QString path = DefaultCycleFilePath(st);
    if (!WriteDefaultCycleRows(st)) {
        if (!st.core.DefaultCycleWriteReported) {
            st.core.DefaultCycleWriteReported = true;
            ReportFileProblem(st,
                              "\"" + FileLabel(st, path) +
                                  "\": the default cycle file could not be written; the default cycle "
                                  "is in use, the cycle file setting was left as it was",
                              InformationTitle);
        }
        return;
    }
    SetHeldRegisterText(st, RegisterLine::BrutingCycleFile, path);
    SaveRegister(st);
}

namespace {

// The first row of a cycle whose feed gives less than one whole feed pulse at the feed pulses a
// feed step in force (register line 135; a running job's own), said for the operator; empty when
// every row feeds, or while line 135 gives no pulse at all (START says so).
QString RowWithoutWholePulse(Station& st, const CycleTable& t) {
    const double perStep = MachineHolder(st) == MachineActor::BrutingJob
                               ? JobFeed(st).PulsesPerStep
                               : HeldRegisterNumber(st, RegisterLine::M3MoveSteps);
    if (!(perStep > 0) || !std::isfinite(perStep)) return {};
    JobFeedFigures feed;
    feed.PulsesPerStep = perStep;
    for (int row = 0; row < t.Count; ++row) {
        feed.FeedSteps = t.FeedSteps[row];
        if (feed.PulsesPerFeed() < 1)
            return QString("cycle %1 feeds %2 feed steps, less than one whole feed pulse at %3 %4 a feed step "
                           "(register line 135, M3MoveSteps)")
                .arg(row + 1)
                .arg(num::GeneralText(t.FeedSteps[row]), num::GeneralText(perStep),
                     perStep == 1 ? QStringLiteral("pulse") : QStringLiteral("pulses"));
    }
    return {};
}

// Something (a file, a folder, a pipe, a link) stands at path.
bool Occupied(const QString& path) {
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}

// Moves what stands at path aside to path + ".bad" (an older one goes); false when it cannot.
bool MoveAside(const QString& path, QString& bad) {
    bad = path + ".bad";
    const QFileInfo old(bad);
    if (old.isDir() && !old.isSymLink())
        QDir(bad).removeRecursively();
    else
        QFile::remove(bad);
    return ::rename(QFile::encodeName(path).constData(), QFile::encodeName(bad).constData()) == 0;
}

}  // namespace

void LoadCycleFile(Station& st, const QString& path) {
    // A running or paused job keeps the cycle its START took.
    if (RefuseMachineCommand(st, GuardedCommand::CycleLoad)) return;
    CycleTable& t = st.core.Cycle;
    TakeSpeedLimits(st, t);
    const QString file =
        CycleFileOfRegisterText(st, path.isEmpty() ? HeldRegisterText(st, RegisterLine::BrutingCycleFile) : path);
    QByteArray bytes;
    QString why;
    if (file.trimmed().isEmpty()) {
        why = "no cycle file is named";
    } else if (textfile::ReadRegularFile(file, bytes, textfile::MaxTextFileBytes, &why)) {
        CycleTable read = t;
        if (ParseCycleFile(bytes, read, &why)) {
            // A row whose feed gives no whole feed pulse would feed nothing, and its job never end:
            // the cycle is refused and the one in force stays.
            if (const QString row = RowWithoutWholePulse(st, read); !row.isEmpty()) {
                ReportFileProblem(st, "\"" + FileLabel(st, file) + "\": " + row +
                                          "; the cycle was not loaded and the cycle in force stays",
                                  InformationTitle);
                return;
            }
            t = read;
            return;
        }
    }

    // The default cycle takes over. A file that cannot be used is never written over: the default
    // file, when it is the one that failed, is first kept as ".bad"; the default rows are written
    // only where no file stands.
    const QString defaultFile = DefaultCycleFilePath(st);
    const bool isDefault = !file.trimmed().isEmpty() &&
                           QFileInfo(file).absoluteFilePath() == QFileInfo(defaultFile).absoluteFilePath();
    QString outcome = "the default cycle is in use and the file was left as it was";
    QString bad;
    bool keptAside = false;
    if (isDefault && Occupied(defaultFile)) {
        keptAside = MoveAside(defaultFile, bad);
        if (!keptAside)
            outcome = "it could not be kept aside, so it was left as it was; the default cycle is in use";
    }
    if (!Occupied(defaultFile)) {
        FillDefault(t);
        const QString kept = keptAside ? "it was kept as \"" + FileLabel(st, bad) + "\"; " : QString();
        if (WriteDefaultCycleRows(st)) {
            SetHeldRegisterText(st, RegisterLine::BrutingCycleFile, defaultFile);
            SaveRegister(st);
            outcome = keptAside ? kept + "the default cycle was written in its place and is in use"
                                : QString("the default cycle is in use and the file was left as it was");
        } else {
            outcome = kept +
                      "the default cycle is in use, but the default cycle file could not be written; the "
                      "cycle file setting was left as it was";
        }
    } else if (!isDefault && textfile::ReadRegularFile(defaultFile, bytes) &&
               ParseCycleFile(bytes, t, nullptr)) {
        // The default file stands and is whole: it is the cycle now.
        SetHeldRegisterText(st, RegisterLine::BrutingCycleFile, defaultFile);
        SaveRegister(st);
        outcome = "the default cycle file \"" + FileLabel(st, defaultFile) +
                  "\" is in use and the file was left as it was";
    } else {
        FillDefault(t);
    }
    ReportFileProblem(st, "\"" + FileLabel(st, file) + "\": " + why + "; " + outcome, InformationTitle);
}
