// The mark of a bruting job under way: a job's count outlives the station that cut it. From a job's
// START to its end a file of the program folder ("job_under_way.txt") names the stone, the job and
// the most its fed amount may have reached; it is written aside, synced and renamed, ahead of every
// feed that would take the fed amount past what it says, and removed once the job's end is in the
// bruting log. A station that starts and finds it tells the job that did not end (Exit, a kill, a
// power cut), and its first START asks whether the same stone is still on the machine. Exit while a
// job runs or pauses asks first.
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "base/text_files.h"
#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"

namespace {

const QString MarkName = QStringLiteral("job_under_way.txt");
// The notice of a job that did not end stands until the first START has asked about it.
const QString NotEndedTitle = QStringLiteral("Bruting job not ended");

QString MarkPath(const Station& st) { return st.FilePath(MarkName); }

QString Microns(double v) { return num::GeneralText(num::RoundTo(v, 2)); }

// The stone's key as the Entry Window holds it: its kapan, lot and serial, as typed.
QString StoneKey(const Station& st) {
    const auto& boxes = st.records.Entry.TxtEntries;
    const char* const names[] = {"kapan", "lot", "serial"};
    QStringList parts;
    for (int i = 0; i < 3; ++i) {
        const QString value = boxes[static_cast<size_t>(4 + i)].simplified();
        if (!value.isEmpty()) parts << QString("%1 \"%2\"").arg(QLatin1String(names[i]), value);
    }
    return parts.join(", ");
}

// "the stone of kapan "A", lot "7"", or the stone with no key.
QString TheStone(const QString& key) {
    return key.isEmpty() ? QStringLiteral("the stone with no key entered (kapan, lot and serial empty)")
                         : QStringLiteral("the stone of ") + key;
}

// The station is ending (Exit, the close box, a signal, the unload): a job's RESET then is no end
// of the job's count.
bool StationEnding(const Station& st) { return st.core.End != StationEnd::NotAsked || st.core.LineWork.Ending; }

// The most the fed amount may reach before the mark is written again: what a grant may take it to
// (`fed`), with one feed of the job to spare, so that a job writes it about once a feed; never past
// the job's amount to cut, which no feed passes.
double UpToWithRoom(const Station& st, double fed) {
    const JobFeedFigures& figures = JobFeed(st);
    const double feed = static_cast<double>(std::max<int64_t>(1, figures.PulsesPerFeed())) * figures.PulseMicrons();
    const double toCut = st.core.Job.Target.Value - st.core.Job.Safety.Value;
    return std::max(fed, std::min(fed + feed, toCut));
}

// Writes the mark as the job stands now, saying that its fed amount may reach `fedUpTo`; `ended`
// "exit" where the station ends with the job. A write that fails is told once a job: the job goes
// on, and the operator knows that a stop of the station now would leave its count unknown.
bool WriteMark(Station& st, double fedUpTo, const QString& ended = {}, bool paused = false) {
    auto& m = st.bruting.Mark;
    m.FedUpTo = fedUpTo;
    QStringList lines = {
        QStringLiteral("# A bruting job under way on this station: written at its START and as it feeds, "
                       "removed once its end is in the bruting log."),
        QStringLiteral("stone=") + m.Stone,
        QStringLiteral("mode=") + m.Mode,
        QStringLiteral("started=") + m.Started,
        QStringLiteral("fed=") + Microns(st.core.Job.Fed.Value),
        // Up to the next hundredth: never less than it may be.
        QStringLiteral("fed_up_to=") + num::GeneralText(std::ceil(fedUpTo * 100 - 1e-6) / 100),
    };
    if (!ended.isEmpty()) lines << QStringLiteral("ended=") + ended;
    if (paused) lines << QStringLiteral("paused=1");
    QString why;
    if (textfile::WriteFileDurably(MarkPath(st), (lines.join('\n') + '\n').toUtf8(), &why)) return true;
    qCWarning(BrutingLog).noquote() << "bruting run: the mark of the job under way" << MarkPath(st)
                                    << "cannot be written:" << why;
    if (!std::exchange(m.FailureTold, true))
        st.Ask().Notice(QString("The mark of the job under way (%1) cannot be written (%2). The job goes on, but "
                                "if the station stops before the job ends, its next start cannot tell what "
                                "this job fed: measure the stone then.")
                            .arg(MarkPath(st), why),
                        "Bruting run");
    return false;
}

// How the last run ended with its job, and what it had fed, as the notice and the question say it.
QString HowItEnded(const BrutingState::JobNotEnded& j) {
    const QString job = QString("a %1 job started %2").arg(j.Mode.isEmpty() ? QStringLiteral("bruting") : j.Mode,
                                                          j.Started);
    return (j.AtExit ? QString("The station was ended (Exit, its close box or a signal) while a bruting job %1 on "
                               "%2 (%3)")
                           .arg(j.Paused ? "was paused" : "ran")
                     : QString("The station stopped without ending its bruting job (it was killed, or the power "
                               "went) on %1 (%2)"))
        .arg(TheStone(j.Stone), job);
}

QString WhatItFed(const BrutingState::JobNotEnded& j, const QString& path) {
    if (!j.Unreadable.isEmpty())
        return QString("what it fed is not known: its mark %1 cannot be read (%2)").arg(path, j.Unreadable);
    if (j.AtExit) return QString("its fed counter read %1 microns then").arg(Microns(j.FedUpTo));
    return QString("its fed counter read %1 microns when it was last noted, and the job may have fed up to %2 "
                   "microns")
        .arg(Microns(j.FedRead), Microns(j.FedUpTo));
}

// The key=value lines of a mark.
std::map<QString, QString> MarkValues(const QByteArray& bytes) {
    std::map<QString, QString> values;
    for (const QString& line : QString::fromUtf8(bytes).split('\n')) {
        if (line.startsWith('#')) continue;
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) values[line.left(eq).trimmed()] = line.mid(eq + 1).trimmed();
    }
    return values;
}

}  // namespace

void MarkJobUnderWay(Station& st, const QString& modeCaption) {
    auto& m = st.bruting.Mark;
    m = {};
    m.Active = true;
    m.Stone = StoneKey(st);
    m.Mode = modeCaption;
    m.Started = JobClockNow(st).toString("dd/MM/yyyy HH:mm:ss");
    WriteMark(st, UpToWithRoom(st, st.core.Job.Fed.Value));
}

void NoteJobFedMayReach(Station& st, double fedMicrons) {
    auto& m = st.bruting.Mark;
    if (!m.Active || fedMicrons <= m.FedUpTo) return;
    WriteMark(st, UpToWithRoom(st, fedMicrons));
}

void EndJobMark(Station& st, bool endLogged, bool paused) {
    auto& m = st.bruting.Mark;
    if (!m.Active) return;
    m.Active = false;
    const double fed = st.core.Job.Fed.Value;
    if (StationEnding(st)) {
        // The fed counter at the end counts every pulse that went toward the wheel: the most the job
        // fed. The next start tells it and asks.
        qCWarning(BrutingLog).noquote()
            << QString("bruting run: the station ends with the job %1: its fed counter reads %2 microns, which the "
                       "next start tells as a job not ended")
                   .arg(paused ? "paused" : "running", Microns(fed));
        WriteMark(st, fed, QStringLiteral("exit"), paused);
        return;
    }
    QString why;
    // The job's end is on the disk in the bruting log: the mark goes. Where that line could not be
    // written, the mark says the job ended instead.
    if (endLogged ? textfile::RemoveFileDurably(MarkPath(st), &why) : WriteMark(st, fed, QStringLiteral("reset")))
        return;
    if (!why.isEmpty())
        qCWarning(BrutingLog).noquote() << "bruting run: the mark of the ended job" << MarkPath(st)
                                        << "cannot be removed:" << why;
}

void TellJobNotEnded(Station& st) {
    auto& r = st.bruting;
    r.NotEnded.reset();
    const QString path = MarkPath(st);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return;
    BrutingState::JobNotEnded j;
    QByteArray bytes;
    QString why;
    if (!textfile::ReadRegularFile(path, bytes, textfile::MaxTextFileBytes, &why)) {
        j.Unreadable = why;
    } else {
        auto values = MarkValues(bytes);
        // A job whose end its bruting log could not take: it ended all the same.
        if (values["ended"] == QLatin1String("reset")) {
            qCInfo(BrutingLog).noquote() << "bruting run: the last job ended; its end was not in the bruting log";
            textfile::RemoveFileDurably(path);
            return;
        }
        j.Stone = values["stone"];
        j.Mode = values["mode"];
        j.Started = values["started"];
        j.AtExit = values["ended"] == QLatin1String("exit");
        j.Paused = values["paused"] == QLatin1String("1");
        bool readOk = false, upToOk = false;
        j.FedRead = values["fed"].toDouble(&readOk);
        j.FedUpTo = values["fed_up_to"].toDouble(&upToOk);
        if (!readOk || !upToOk || !(j.FedUpTo >= 0) || !(j.FedUpTo < 1e9))
            j.Unreadable = QStringLiteral("it does not say what the job fed");
    }
    const QString text = HowItEnded(j) + ": " + WhatItFed(j, path) +
                         ". This start does not know what that job cut. Measure the stone.\n"
                         "The first START of a job asks whether the same stone is still on the machine.";
    qCWarning(BrutingLog).noquote() << "bruting run: the last run did not end its job:" << text;
    r.NotEnded = j;
    st.Ask().Notice(text, NotEndedTitle);
}

bool AskAboutTheJobNotEnded(Station& st) {
    auto& r = st.bruting;
    if (!r.NotEnded) return true;
    const BrutingState::JobNotEnded j = *r.NotEnded;
    const bool known = j.Unreadable.isEmpty();
    const double toCut = st.core.Job.Target.Value - st.core.Job.Safety.Value;
    const double fed = st.core.Job.Fed.Value;
    const QString yes =
        !known ? QString("Yes: the job does not start; measure the stone and set its target, then START.")
        : toCut - j.FedUpTo > 0
            ? QString("Yes: the feed counter takes the %1 microns that job may have fed, and the job cuts its %2 "
                      "microns left from where the feed stands.")
                  .arg(Microns(j.FedUpTo), Microns(toCut - j.FedUpTo))
            : QString("Yes: the feed counter takes the %1 microns that job may have fed, which leave nothing of "
                      "this job's %2 microns to cut.")
                  .arg(Microns(j.FedUpTo), Microns(toCut));
    const QString no = QString("No: the job starts from where the feed stands, as a new stone's job does, and cuts "
                               "its %1 microns left (the feed counter keeps its %2 microns fed).")
                           .arg(Microns(toCut - fed), Microns(fed));
    const QString text = HowItEnded(j) + ": " + WhatItFed(j, MarkPath(st)) +
                         ".\nIs the same stone still on the machine, as that job left it?\n\n" + yes + "\n" + no;
    const bool same = st.Ask().Ask(text, "Bruting run", PromptIcon::Question, PromptButtons::YesNoDefaultNo) ==
                      PromptAnswer::Yes;
    qCInfo(BrutingLog).noquote()
        << "bruting run: asked whether the stone of the job the last run did not end is still on the machine:"
        << (!same   ? QString("No, the job starts from where the feed stands")
            : known ? QString("Yes, the feed counter takes %1 microns").arg(Microns(j.FedUpTo))
                    : QString("Yes, the job does not start"));
    // Answered: the job that did not end is told and asked for; its notice ends.
    r.NotEnded.reset();
    st.Ask().EndNotice(NotEndedTitle);
    if (same && !known) return false;
    if (same) SetJobAmount(st, st.core.Job.Fed, j.FedUpTo, AmountShown::Hundredths);
    if (st.core.End != StationEnd::NotAsked) return false;
    return !RefuseMachineCommand(st, GuardedCommand::JobStart);
}

bool ExitAgreedWithJobUnderWay(Station& st) {
    if (MachineHolder(st) != MachineActor::BrutingJob) return true;
    const bool paused = st.bruting.Run == RunState::Paused;
    const double toCut = st.core.Job.Target.Value - st.core.Job.Safety.Value;
    const QString fed = Microns(st.core.Job.Fed.Value);
    const QString text =
        QString("A bruting job is %1 on %2: its fed counter reads %3 microns of the job's %4 microns to cut.\n"
                "The station does not keep that count: after Exit it no longer knows what this job fed. Its next "
                "start tells the job as not ended, and its first START asks whether the same stone is still on "
                "the machine.\n\nExit now?\nYes: the job ends here, without its lift, and the station ends.\nNo: "
                "the station goes on, and so does the job.")
            .arg(paused ? "paused" : "running", TheStone(StoneKey(st)), fed, Microns(toCut));
    const bool exit =
        st.Ask().Ask(text, "Exit", PromptIcon::Question, PromptButtons::YesNoDefaultNo) == PromptAnswer::Yes;
    // The job goes on while it is asked: it may have fed more, or ended, meanwhile.
    const bool ended = MachineHolder(st) != MachineActor::BrutingJob;
    qCInfo(BrutingLog).noquote()
        << QString("bruting run: Exit asked with the job %1, its fed counter at %2 microns: %3%4")
               .arg(paused ? "paused" : "running", fed, exit ? "Yes, the station ends" : "No, the station goes on")
               .arg(ended ? QString(" (the job ended meanwhile)")
                          : QString(" (the fed counter reads %1 microns now)").arg(Microns(st.core.Job.Fed.Value)));
    return exit;
}
