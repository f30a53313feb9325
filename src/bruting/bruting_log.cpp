// The bruting log: one comma-separated file a day in the stone's data folder, a line for every
// PAUSE and RESET of a run.
#include <QDir>

#include "base/text_files.h"
#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/register/register_services.h"

namespace {

const QStringList HeaderNames = {"Stone_ID",     "Date",          "Time",      "Total_Time", "Bruting_Time",
                                 "Time_Remains", "Start_Time",    "Brut_Time", "End_Time",   "Diameter",
                                 "Weight",       "Total_Microns", "Safety",    "To_Cut",     "Total_Cut",
                                 "Remain_Cut",   "Feed_Steps",    "Feed_Time", "Cycle"};

QString DataFolder(Station& st) {
    return st.core.DataFolder.isEmpty() ? st.ProgramFolder() : st.core.DataFolder;
}

// A field keeps the line's 19 columns: a separator or a line break inside it becomes a blank.
QString Field(QString text) {
    for (QChar& c : text)
        if (c == ',' || c == '\r' || c == '\n') c = ' ';
    return text;
}

// A side-panel box's text as "0.0" when it is a number, else as it stands.
QString Tenths(const QString& text) {
    bool number = false;
    const double v = text.trimmed().toDouble(&number);
    return number ? num::Format(v, u"0.0") : text;
}
QString Tenths(const Station& st, const QString& name) { return Tenths(st.stonemodel.Panel.At(name)); }

QString Tenths(const JobAmount& amount) { return Tenths(JobAmountText(amount)); }

QString StoneId(Station& st) {
    const QString name = textfile::ReadIniValue(textfile::PathInAnyCase(DataFolder(st), "test.txt"),
                                                "NumericalParameters", "STONE_FILENAME");
    return name.size() > 5 ? name.left(name.size() - 5) : QString();
}

}  // namespace

QString BrutingLogPath(Station& st, const QDate& day) {
    return QDir(DataFolder(st)).filePath(day.toString("yyyyMMdd") + ".txt");
}

bool AppendBrutingLog(Station& st) {
    const QDateTime now = JobClockNow(st);
    const PlanParameters& p = st.stonemodel.Plans;
    const int slot = st.stonemodel.PlanSlot;
    const double mic = st.core.Job.Target.Value;
    const double zoet = st.core.Job.Safety.Value;
    // The amounts cut and left as they stand at this line: the boxes that show them are filled
    // only at some steps of a run (the amount cut before the second's feed), and the refresh gives
    // the remaining box a height of the plan.
    const double fed = st.core.Job.Fed.Value;
    const QStringList fields = {
        StoneId(st),
        now.date().toString("dd/MM/yyyy"),
        now.time().toString("HH:mm:ss"),
        st.bruting.XXT2,
        st.bruting.XXT1,
        st.bruting.TimeLeft,
        st.bruting.JobStartTime.time().toString("HH:mm:ss"),
        HeldRegisterText(st, RegisterLine::StartTime),
        st.bruting.ScEndTime,
        num::Format(p.Diameter[slot] / st.definitions.PixelsPerMm, u"0.00"),
        num::Format(p.Weight[slot], u"0.0000"),
        Tenths(st.core.Job.Target),
        Tenths(st.core.Job.Safety),
        num::Format(mic - zoet, u"0.0"),
        num::Format(fed, u"0.0"),
        num::Format(mic - zoet - fed, u"0.0"),
        Tenths(st, "tmic"),
        Tenths(st.core.Job.OffTime),
        st.bruting.Look.CycleCaption,
    };
    QStringList line;
    for (const QString& f : fields) line << Field(f);

    const QString path = BrutingLogPath(st, now.date());
    QString error;
    // On the disk before it returns: a job's end recorded here ends the mark of the job under way.
    if (textfile::AppendRegularFile(path, textfile::EncodeCp1252(HeaderNames.join(',') + "\r\n"),
                                    textfile::EncodeCp1252(line.join(',') + "\r\n"), &error, true))
        return true;
    if (st.bruting.BrutingLogFailureReported) return false;
    st.bruting.BrutingLogFailureReported = true;
    st.Ask().Message("The bruting log " + QDir::toNativeSeparators(path) + " cannot be written (" + error +
                         "). The run goes on; this is not shown again in this run.",
                     "Bruting log", PromptIcon::Warning);
    return false;
}
