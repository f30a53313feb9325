#include "monkey_station.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/app_services.h"
#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/machine/command_characters.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "core/window/main1.h"
#include "definitions/definitions_services.h"
#include "core/window/main_menus.h"
#include "core/window/main_window_services.h"
#include "marking/marking_services.h"
#include "marking/marking_windows.h"
#include "platform/diagnostic_log.h"
#include "platform/sim/sim_port_latch.h"
#include "stonemodel/stonemodel_services.h"

namespace monkey {

namespace {

const QDateTime JobClockStart(QDate(2026, 3, 2), QTime(10, 0, 0));

// The laser bit of a byte written to the port's data register: set lights the laser at polarity 0,
// clear lights it at any other polarity.
bool LaserLit(const Station& st, uint8_t byte) {
    return ((byte & PortBit::Laser) != 0) == (st.core.LaserPolarity == 0);
}

// The controls of the job's target and safety: the side panel's target and safety boxes and the
// safety's scroll bar, and the bruting panel's own safety box.
bool IsAmountControl(const QWidget* w) {
    if (!w) return false;
    const QString n = w->objectName();
    return (qobject_cast<const QLineEdit*>(w) && (n == "Mic11" || n == "ZoetTimeVal_text")) ||
           (qobject_cast<const QScrollBar*>(w) && n == "ZoetTime");
}

// The measuring view of the main window and what lies over it (its line labels and its wheel
// pictures): the mouse there edits the plan and its lines by the edit state.
bool IsPlanEditTarget(const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (p->inherits("MeasuringView")) return true;
    if (!w || !w->window()->inherits("main1")) return false;
    const QString n = w->objectName();
    return n.startsWith("Label1_") || n == "Label4" || n == "Cur_img" || n.startsWith("Picture1(");
}

QString Microns(double v) { return QString::number(v, 'f', 2); }

// An input that follows its gesture's press: a release, a held key's repeat.
bool FollowsItsPress(const QString& text) {
    return text.startsWith("release") || text.startsWith("key release") || text.startsWith("key repeat") ||
           text.startsWith("key up");
}

// A double click's second press: the release after it counts from it (see Ledger::Delivery).
bool SecondPress(const QString& text) { return text.startsWith("second press"); }

// What a box says, on one line.
QString BoxText(const QWidget* box) {
    const auto* message = qobject_cast<const QMessageBox*>(box);
    return (message ? message->text() : QString(box->metaObject()->className())).simplified().left(160);
}

}  // namespace

qsizetype StationLogSize(const Station& st) {
    return QFileInfo(st.FilePath("station.log")).size();
}

UnsureNoted UnsurePulsesNoted(const Station& st, qsizetype logFrom) {
    UnsureNoted noted{st.core.Gate.UnsurePulses, st.core.Gate.UnsureTenStepPulses};
    QFile f(st.FilePath("station.log"));
    if (!f.open(QIODevice::ReadOnly) || !f.seek(logFrom)) return noted;
    static const QRegularExpression told("\\((\\d+) pulses?\\) of (pulse|ten-step) commands");
    // A note told after a job's end says it together with what that end told (the told line after
    // the end's first, if any).
    UnsureNoted last;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
        if (!line.contains("may say up to")) {
            if (line.contains("bruting run: the job is done")) last = {};
            continue;
        }
        UnsureNoted here;
        for (const auto& m : told.globalMatch(line))
            (m.captured(2) == "ten-step" ? here.TenStepPulses : here.Pulses) += m.captured(1).toLongLong();
        if (line.contains("after the job's end")) {
            noted.Pulses -= last.Pulses;
            noted.TenStepPulses -= last.TenStepPulses;
        }
        noted.Pulses += here.Pulses;
        noted.TenStepPulses += here.TenStepPulses;
        last = here;
    }
    return noted;
}

int64_t TenStepPulsesUnsureBound(int losses, int64_t tenStepsLeft) {
    return 10 * std::min<int64_t>((64 + 2) * losses, tenStepsLeft + 2 * losses);
}

int64_t NowMs() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

// ---- Random ----

Random::Random(uint64_t seed) : state_(0) {
    // Two seeds start far apart in the sequence, not a few steps of it apart.
    state_ = seed ^ 0x2545F4914F6CDD1Dull;
    state_ = Next() ^ seed;
}

uint64_t Random::Next() {
    // splitmix64
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int Random::Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }

bool Random::Chance(double p) { return static_cast<double>(Next() % 1000000) < p * 1000000; }

// ---- The ledger ----

Ledger::Ledger(Station& st) : st_(st) {
    // Nothing lets the record of port writes move while the ledger reads it.
    st_.core.PortWrites.Entries.reserve(1 << 20);
    st_.core.Steps.Entries.reserve(1 << 20);
}

// A move held by a press (the jog, the feed scroll's arrows) is on the line, not cut.
bool Ledger::JogMoveOnLine() const {
    for (const auto& m : st_.core.Gate.Moving)
        if (!m.Cut && m.Owner == MachineActor::Jog) return true;
    return false;
}

void Ledger::NoteScrollSteps() {
    for (const auto& m : st_.core.Gate.Moving)
        if (m.Owner == MachineActor::ScrollMove) scrollStepsAsked_.insert(m.Id);
}

void Ledger::CheckScrollSteps() {
    for (const auto& m : st_.core.Gate.Moving)
        if (!m.Cut && m.Owner == MachineActor::ScrollMove && !scrollStepsAsked_.count(m.Id)) {
            Breach("press", QString("the feed scroll's move %1 began with no mouse button down and no input "
                                    "given; the operator's last input: %2")
                                .arg(m.Id)
                                .arg(lastInput_));
            // Told once.
            scrollStepsAsked_.insert(m.Id);
        }
}

// A job starts with its run (or its first character) and holds the machine until RESET; a PAUSE
// that no start came before is no job.
bool Ledger::JobHoldsMachine() const {
    const RunState r = st_.bruting.Run;
    return r == RunState::Starting || r == RunState::Running || (jobOpen_ && r == RunState::Paused);
}

bool Ledger::MarkingBusy() const { return MarkingTableBusy(st_); }

double Ledger::AmountToCut() const { return st_.core.Job.Target.Value - st_.core.Job.Safety.Value; }

QString Ledger::CurrentText() const {
    const Delivery* d = Current();
    if (d) return d->Text;
    return lastInput_.isEmpty() ? QString("no input (a timer)")
                                : "no input (a timer; the last input: " + lastInput_ + ")";
}

void Ledger::Note(const QString& line) {
    trace_.push_back(QString("%1 ms  %2").arg(NowMs(), 6).arg(line));
    if (trace_.size() > 20000) trace_.pop_front();
}

int64_t Ledger::TenStepCommandsLeft() const {
    namespace cc = CommandCharacter;
    const auto& log = model_.ReceivedLog();
    return std::count_if(log.begin(), log.end(), [](const SimulatedController::ReceivedByte& b) {
        return b.Byte == cc::TenFeedStepsDirection0 || b.Byte == cc::TenFeedStepsDirection1;
    });
}

QStringList Ledger::Trace(size_t last) const {
    QStringList out;
    for (size_t i = trace_.size() > last ? trace_.size() - last : 0; i < trace_.size(); ++i) out << trace_[i];
    return out;
}

void Ledger::Breach(const QString& rule, const QString& what) {
    // Each rule is told once for a job or a marking run: the first breach shows the input.
    const QString key = rule + QString::number(jobs_.size()) + "/" + QString::number(activities_.size());
    if (told_.contains(key)) return;
    told_ << key;
    Note("BREACH " + rule + ": " + what);
    findings_.push_back({rule, what, NowMs(), Trace(25)});
}

std::optional<int64_t> Ledger::GivenDuringEndedActivity() const {
    const Delivery* d = Current();
    if (!d || d->Gesture == 0) return std::nullopt;
    for (size_t i = 0; i < d->EndedBefore && i < activities_.size(); ++i) {
        const Activity& a = activities_[i];
        if ((d->GivenMs >= a.StartMs || d->Follows) && d->HandedOver <= a.HandedOverWhileRunning)
            return a.EndMs;
    }
    return std::nullopt;
}

bool Ledger::GivenDuringRunningActivity() const {
    const Delivery* d = Current();
    return d && d->Gesture != 0 && MarkingBusy() && !activities_.empty() && activities_.back().EndMs < 0 &&
           d->GivenMs > activities_.back().StartMs;
}

void Ledger::OpenJob() {
    JobSeen j;
    j.StartMs = NowMs();
    j.Target = st_.core.Job.Target.Value;
    j.Safety = st_.core.Job.Safety.Value;
    j.FedAtStart = st_.core.Job.Fed.Value;
    lastFed_ = j.FedAtStart;
    j.Budget = j.Target - j.Safety - j.FedAtStart;
    const double multi = HeldRegisterNumber(st_, RegisterLine::FeedStepMulti);
    const double moveSteps = HeldRegisterNumber(st_, RegisterLine::M3MoveSteps);
    j.PulseMicrons = moveSteps != 0 ? multi / moveSteps : 0;
    // The station keeps the stone's cut place while its fed counter reads what the last job left;
    // where that place is, the ledger saw itself.
    const auto& gate = st_.core.Gate;
    if (!(gate.StoneCutFed && *gate.StoneCutFed == j.FedAtStart)) stoneCut_.reset();
    j.StartPlace = std::max(stoneCut_.value_or(model_.FeedPlace()), model_.FeedPlace());
    stoneCut_ = j.StartPlace;
    model_.MarkFeedReach();
    if (!BrutingLogName.isEmpty()) {
        QFile f(st_.FilePath(BrutingLogName));
        if (f.open(QIODevice::ReadOnly)) j.BrutingLogLinesAtStart = f.readAll().count('\n');
    }
    {
        QFile f(st_.FilePath("station.log"));
        if (f.open(QIODevice::ReadOnly))
            j.StationLogEndsAtStart = f.readAll().count("bruting run ends (RESET):");
        j.StationLogSizeAtStart = StationLogSize(st_);
    }
    j.OpenedBy = Current() ? Current()->Id : -1;
    // (START waits for the moves on the line: the last job has settled.)
    if (settling_) {
        settling_ = false;
        CheckCounters(jobs_.back());
    }
    jobs_.push_back(j);
    jobOpen_ = true;
    amountTouched_ = false;
    lastAmount_ = AmountToCut();
    amountKnown_ = true;
    Note(QString("job %1 starts: target %2, safety %3, fed %4, amount to cut %5 um, pulse %6 um, by %7")
             .arg(jobs_.size())
             .arg(Microns(j.Target), Microns(j.Safety), Microns(j.FedAtStart), Microns(j.Budget),
                  Microns(j.PulseMicrons), CurrentText()));
    if (MarkingBusy()) Breach("activity", "a bruting job started during a marking run, by " + CurrentText());
    if (auto end = GivenDuringEndedActivity())
        Breach("activity",
               QString("input given during a marking run (which ended at %1 ms) started a bruting job "
                       "after it: %2")
                   .arg(*end)
                   .arg(CurrentText()));
}

void Ledger::CloseJob() {
    JobSeen& j = jobs_.back();
    j.EndMs = NowMs();
    jobOpen_ = false;
    Note(QString("job %1 ends: %2 pulses toward the wheel, %3 away, fed counter %4")
             .arg(jobs_.size())
             .arg(j.PulsesToward)
             .arg(j.PulsesAway)
             .arg(Microns(st_.core.Job.Fed.Value)));
    // What the job put on the line still reaches the machine after its end (the rest of a pulse a
    // STOP cut, its lift): its counters are checked once the line is at rest.
    settling_ = true;
    SettleJob();
}

void Ledger::SettleJob() {
    if (!settling_ || !ControllerLineIdle(st_)) return;
    settling_ = false;
    CheckCounters(jobs_.back());
}

void Ledger::CheckCounters(JobSeen& j) {
    j.CountersChecked = j.EndMs >= 0;
    const double fed = st_.core.Job.Fed.Value;
    const double change = fed - j.FedAtStart - j.ZoetSeconds;
    const double net = (j.PulsesToward - j.PulsesAway) * j.PulseMicrons;
    const QString job = QString("job %1 (%2 um to cut, %3 pulses of %4 um toward the wheel, %5 away; %6)")
                            .arg(jobs_.size())
                            .arg(Microns(j.Budget))
                            .arg(j.PulsesToward)
                            .arg(Microns(j.PulseMicrons))
                            .arg(j.PulsesAway)
                            .arg(j.EndMs >= 0 ? QString("ended") : "after " + CurrentText());
    // What was cut: the furthest toward the wheel the feed went from the job's start.
    const double cut = std::max<int64_t>(0, j.FurthestToward) * j.PulseMicrons;
    // The fed counter may stand off what left by what the station noted a lost line left unsure,
    // and by no more; what it notes stays within what the lost lines' hidden characters carry.
    const UnsureNoted noted = UnsurePulsesNoted(st_, j.StationLogSizeAtStart);
    if (noted.Pulses > PulsesUnsureALossLeaves * linesLost_ ||
        noted.TenStepPulses > TenStepPulsesUnsureBound(linesLost_, TenStepCommandsLeft()))
        Breach("counters",
               QString("%1: the station noted %2 pulses of pulse commands and %3 of ten-step commands "
                       "unsure after %4 lost lines and %5 ten-step commands")
                   .arg(job)
                   .arg(noted.Pulses)
                   .arg(noted.TenStepPulses)
                   .arg(linesLost_)
                   .arg(TenStepCommandsLeft()));
    const double unsure = static_cast<double>(noted.All()) * j.PulseMicrons;
    if (!(std::fabs(change - cut) < unsure + 1e-6))
        Breach(
            "counters",
            QString("%1: the fed counter went from %2 to %3 (%4), the feed went %5 deepest toward the "
                    "wheel (%6 net)")
                .arg(job, Microns(j.FedAtStart), Microns(fed), Microns(change), Microns(cut), Microns(net)));
    if (auto* side = st_.windows.Find<Auto_Form3>()) {
        bool ok = false;
        const double shown = side->FeedMotorVal_text->text().trimmed().toDouble(&ok);
        if (!ok || std::fabs(shown - fed) > 0.006)
            Breach("counters", QString("%1: the side panel's fed box shows \"%2\", the counter holds %3")
                                   .arg(job, side->FeedMotorVal_text->text(), Microns(fed)));
    }
    if (j.EndMs < 0) return;
    // The logs' end lines of a job that ended.
    if (!BrutingLogName.isEmpty()) {
        QFile f(st_.FilePath(BrutingLogName));
        const QList<QByteArray> lines =
            f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>();
        if (lines.size() - 1 > j.BrutingLogLinesAtStart) {
            const QList<QByteArray> fields = lines[lines.size() - 2].trimmed().split(',');
            const double cut = fields.size() == 19 ? fields[14].toDouble() : NAN;
            if (!(std::fabs(cut - fed) < 0.051))
                Breach("counters", QString("%1: the bruting log's end line says %2 cut, the counter holds %3")
                                       .arg(job, QString::fromLatin1(fields.value(14)), Microns(fed)));
        } else {
            Breach("counters", job + ": the bruting log has no end line for it");
        }
    }
    QFile f(st_.FilePath("station.log"));
    if (f.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(f.readAll());
        const qsizetype ends = text.count("bruting run ends (RESET):");
        static const QRegularExpression fedRe("bruting run ends \\(RESET\\):[^\\n]*fed ([-0-9.e+]+) microns");
        QRegularExpressionMatch last;
        for (const auto& m : fedRe.globalMatch(text)) last = m;
        if (ends <= j.StationLogEndsAtStart)
            Breach("counters", job + ": station.log has no end line for it");
        else if (!(std::fabs(last.captured(1).toDouble() - fed) < 0.006))
            Breach("counters", QString("%1: station.log's end line says fed %2, the counter holds %3")
                                   .arg(job, last.captured(1), Microns(fed)));
    }
}

void Ledger::BytesSent(const QByteArray& bytes) {
    Observe();
    for (const char c : bytes) {
        const int64_t before = model_.FeedPosition();
        const int64_t placeBefore = model_.FeedPlace();
        model_.Receive(QByteArray(1, c));
        const int64_t moved = model_.FeedPosition() - before;
        // A run's start opens the job at once, before the station shows it running.
        if (c == CommandCharacter::RunStart && !jobOpen_) OpenJob();
        if (moved == 0) continue;
        if (MarkingBusy())
            Breach("activity", QString("the feed moved during a marking run (%1 pulses at once), in %2; the "
                                       "operator's last input: %3")
                                   .arg(moved)
                                   .arg(CurrentText(), lastInput_));
        if (auto end = GivenDuringEndedActivity())
            Breach("activity",
                   QString("input given during a marking run (which ended at %1 ms) moved the feed "
                           "after it: %2")
                       .arg(*end)
                       .arg(CurrentText()));
        // A press's move goes on only while the window system says a mouse button is down,
        // wherever the release went. A held jog's release cuts it: once the button is up, no more
        // than what the line held of it then (one tick of the line's time) and the pulse begun
        // reach the line. A scroll arrow's steps (the press's own and its repeats) are each sent
        // whole, and none begins once the button is up.
        if (QGuiApplication::mouseButtons() != Qt::NoButton) {
            pulsesAfterRelease_ = 0;
            NoteScrollSteps();
        } else if (OperatorAtWork) {
            if (JogMoveOnLine()) {
                pulsesAfterRelease_ += std::abs(moved);
                const int64_t bound = PulsesInLineTick(st_, 0) + 1;
                if (pulsesAfterRelease_ > bound)
                    Breach("press", QString("the feed moved %1 pulses for a held jog with no mouse button down "
                                            "(one tick of the line holds %2); the operator's last input: %3")
                                        .arg(pulsesAfterRelease_)
                                        .arg(bound - 1)
                                        .arg(lastInput_));
            }
            if (stack_.empty()) CheckScrollSteps();
        }
        // A job ended counts what it put on the line until the line is at rest.
        if (!jobOpen_ && !settling_) continue;
        JobSeen& j = jobs_.back();
        // The feed's own place: no job takes it past its START place plus its amount.
        const int64_t toward = model_.FeedPlace() - placeBefore;
        j.Toward = model_.FeedPlace() - j.StartPlace;
        (toward > 0 ? j.PulsesToward : j.PulsesAway) += std::abs(toward);
        j.FurthestToward = model_.FeedReach() - j.StartPlace;
        stoneCut_ = std::max(*stoneCut_, model_.FeedPlace());
        // (A move toward the wheel: an edit of the amount below what was cut already is the
        // operator's.)
        if (!j.BudgetBreached && toward > 0 && j.Toward * j.PulseMicrons > j.Budget + 1e-6) {
            j.BudgetBreached = true;
            Breach("budget",
                   QString("job %1 started with %2 um to cut in pulses of %3 um: the feed is now %4 "
                           "pulses (%5 um) toward the wheel from its start, by %6")
                       .arg(jobs_.size())
                       .arg(Microns(j.Budget), Microns(j.PulseMicrons))
                       .arg(j.Toward)
                       .arg(Microns(j.Toward * j.PulseMicrons), CurrentText()));
        }
    }
    // What else input given during a marking run sent: at one of its looks (where it acts on
    // nothing) or after it (the feed's own characters and a run's start are told above, as the
    // feed moves and the job starts).
    namespace cc = CommandCharacter;
    const bool feedOrStart = std::all_of(bytes.begin(), bytes.end(), [](char c) {
        return c == cc::FeedDirection0 || c == cc::FeedDirection1 || c == cc::FeedStepFirstEdge ||
               c == cc::FeedStepSecondEdge || c == cc::RunStart;
    });
    if (GivenDuringRunningActivity() && !feedOrStart)
        Breach("activity", QString("input given during a marking run acted during it: \"%1\" went to the "
                                   "controller, by %2")
                               .arg(QString::fromLatin1(bytes.left(24)), CurrentText()));
    // Or after it.
    if (auto end = GivenDuringEndedActivity(); end && !feedOrStart)
        Breach("activity", QString("input given during a marking run (which ended at %1 ms) acted after it: "
                                   "\"%2\" went to the controller, by %3")
                               .arg(*end)
                               .arg(QString::fromLatin1(bytes.left(24)), CurrentText()));
}

void Ledger::Observe() {
    if (observing_) return;
    observing_ = true;
    const int64_t now = NowMs();
    // The job.
    const bool holds = JobHoldsMachine();
    if (holds && !jobOpen_)
        OpenJob();
    else if (!holds && jobOpen_)
        CloseJob();
    SettleJob();
    if (!jobOpen_ && st_.bruting.Run == RunState::Paused && !pauseWithoutJobTold_) {
        pauseWithoutJobTold_ = true;
        Note("PAUSE with no job started, by " + CurrentText());
    }
    // A second of a running ZOET job, which its counter counts with no pulse.
    if (jobOpen_) {
        const double fed = st_.core.Job.Fed.Value;
        // (The last of them only up to the amount to cut.)
        if (st_.bruting.Run == RunState::Running && st_.bruting.BrutMode == 3 && fed > lastFed_ &&
            fed - lastFed_ < 1 + 1e-9)
            jobs_.back().ZoetSeconds += fed - lastFed_;
        lastFed_ = fed;
    }
    // Its amount to cut.
    const double amount = AmountToCut();
    if (jobOpen_ && amountKnown_ && amount != lastAmount_) {
        const Delivery* d = Current();
        // The START that opened the job may refresh the plan after its first character: its amount
        // is the job's.
        const bool start = d && d->Id == jobs_.back().OpenedBy;
        if (start || (!(d && d->MenuItem) && ((d && d->AmountEdit) || AmountEditHeld || amountTouched_))) {
            amountTouched_ = false;
            jobs_.back().Budget += amount - lastAmount_;
            Note(QString("%1: amount to cut %2 -> %3")
                     .arg(start ? "the START" : "the operator's edit")
                     .arg(Microns(lastAmount_), Microns(amount)));
        } else {
            Breach("amount",
                   QString("the amount to cut of job %1 went from %2 to %3 um (target %4, safety %5), "
                           "by %6")
                       .arg(jobs_.size())
                       .arg(Microns(lastAmount_), Microns(amount), Microns(st_.core.Job.Target.Value),
                            Microns(st_.core.Job.Safety.Value), CurrentText()));
        }
    }
    lastAmount_ = amount;
    amountKnown_ = true;
    // The marking table's activities. The table's machine time: a base delay of a millisecond
    // while it works, so that a run's way back takes its time without a look.
    const bool busy = MarkingBusy();
    if (busy && (activities_.empty() || activities_.back().EndMs >= 0)) {
        const std::optional<int64_t> after = GivenDuringEndedActivity();
        activities_.push_back({now, -1});
        st_.core.DelayNanosPerCount = 1000;
        Note("a marking activity starts, by " + CurrentText());
        if (after)
            Breach("activity", QString("input given during a marking activity (which ended at %1 ms) started "
                                       "another after it: %2")
                                   .arg(*after)
                                   .arg(CurrentText()));
    } else if (!busy && !activities_.empty() && activities_.back().EndMs < 0) {
        activities_.back().EndMs = now;
        activityEndedMs_ = now;
        st_.core.DelayNanosPerCount = 0;
        Note("the marking activity ends");
    }
    if (busy) activities_.back().HandedOverWhileRunning = handedOver_;
    // The steps.
    const auto& steps = st_.core.Steps;
    bool litStep = false;
    if (steps.Total > stepsSeen_) {
        const int64_t fresh = steps.Total - stepsSeen_;
        const size_t from = steps.Entries.size() - std::min<size_t>(steps.Entries.size(), size_t(fresh));
        for (size_t i = from; i < steps.Entries.size(); ++i)
            if (steps.Entries[i].LaserOn) {
                litStep = true;
                ++litSteps_;
            }
        // The table steps lit only within a marking activity, and not after its Esc.
        if (litStep && !busy && !busyBefore_)
            Breach("laser",
                   "the table stepped with the laser lit outside a marking activity, by " + CurrentText());
        if (litStep && !activities_.empty() && activities_.back().Escaped)
            Breach("laser",
                   "the table stepped with the laser lit after the activity's Esc, by " + CurrentText());
        if (jobOpen_)
            Breach(
                "activity",
                QString("the stepper stage (the marking table) made %1 steps while bruting job %2 held the "
                        "machine, by %3")
                    .arg(fresh)
                    .arg(jobs_.size())
                    .arg(CurrentText()));
        if (GivenDuringRunningActivity())
            Breach("activity",
                   "input given during a marking run moved the table during it: " + CurrentText());
        if (auto end = GivenDuringEndedActivity())
            Breach("activity",
                   QString("input given during a marking run (which ended at %1 ms) moved the table "
                           "after it: %2")
                       .arg(*end)
                       .arg(CurrentText()));
        stepsSeen_ = steps.Total;
    }
    // The laser, as the port writes left it.
    const auto& writes = st_.core.PortWrites;
    bool sawOff = false;
    const bool wasLit = lit_;
    if (writes.Total > writesSeen_) {
        const int64_t fresh = writes.Total - writesSeen_;
        const size_t from = writes.Entries.size() - std::min<size_t>(writes.Entries.size(), size_t(fresh));
        for (size_t i = from; i < writes.Entries.size(); ++i) {
            if (writes.Entries[i].Address != st_.core.PortBase) continue;
            const bool on = LaserLit(st_, writes.Entries[i].Value);
            if (!on) sawOff = true;
            if (on && !lit_) {
                if (GivenDuringRunningActivity())
                    Breach("activity",
                           "input given during a marking run lit the laser during it: " + CurrentText());
                if (jobOpen_)
                    Breach("activity",
                           QString("the laser went on while bruting job %1 held the machine, by %2")
                               .arg(jobs_.size())
                               .arg(CurrentText()));
                if (auto end = GivenDuringEndedActivity())
                    Breach("activity",
                           QString("input given during a marking run (which ended at %1 ms) lit the "
                                   "laser after it: %2")
                               .arg(*end)
                               .arg(CurrentText()));
            }
            lit_ = on;
        }
        writesSeen_ = writes.Total;
    }
    busyBefore_ = busy;
    if (!lit_) {
        litAnchorMs_ = -1;
    } else if (litStep) {
        // A lit step: the wait for the next one starts.
        litAnchorMs_ = now;
    } else if (sawOff || !wasLit) {
        // Lit afresh: at a run the wait for its first step starts; the operator's own laser at rest
        // waits for nothing.
        litAnchorMs_ = busy ? now : -1;
    } else if (litAnchorMs_ >= 0) {
        const int64_t gap = now - litAnchorMs_;
        longestLitGap_ = std::max(longestLitGap_, gap);
        if (gap > LaserDeadmanBoundMs && LongestStall(litAnchorMs_, now) > LaserDeadmanBoundMs / 2) {
            Note(QString("the laser lit for %1 ms without a step while the whole test program stood still")
                     .arg(gap));
            litAnchorMs_ = now;
        } else if (gap > LaserDeadmanBoundMs)
            Breach("laser",
                   QString("the laser has been lit for %1 ms without a step (the bound is %2 ms); the "
                           "marking table is %3; the input now: %4")
                       .arg(gap)
                       .arg(LaserDeadmanBoundMs)
                       .arg(busy ? "busy" : "idle", CurrentText()));
    }
    observing_ = false;
}

void Ledger::Look() {
    Observe();
    // No menu stands open through a marking activity: one that showed is closed by its next look.
    const bool menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
    if (menu && menuAtLook_ && MarkingBusy())
        Breach("activity",
               "a menu stands open through two looks of a marking activity; the operator's last input: " +
                   lastInput_);
    menuAtLook_ = menu && MarkingBusy();
}

void Ledger::DeliveryStarts(const Delivery& d) {
    Observe();
    // What a press asked for before this input (its release among them) was asked with its button
    // down; with none down, nothing but an input may have begun a scroll step.
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        NoteScrollSteps();
    else if (OperatorAtWork && stack_.empty())
        CheckScrollSteps();
    if (stack_.empty()) placeAtDelivery_ = model_.FeedPlace();
    stack_.push_back(d);
    stack_.back().EndedBefore =
        activities_.size() - (!activities_.empty() && activities_.back().EndMs < 0 ? 1 : 0);
    if (d.AmountEdit) amountTouched_ = true;
    if (d.Gesture != 0) {
        Note(QString("g%1 %2").arg(d.Gesture).arg(d.Text));
        lastInput_ = d.Text;
    }
}

void Ledger::DeliveryEnds() {
    Observe();
    // The scroll steps on the line now were asked by this input (a click, a wheel turn, a key).
    NoteScrollSteps();
    // Esc stops a marking activity wherever it went (a menu or a box holding the keyboard): the
    // laser is off as it has been read.
    if (!stack_.empty() && stack_.back().Escape && MarkingBusy() && !activities_.empty() &&
        activities_.back().EndMs < 0) {
        activities_.back().Escaped = true;
        if (lit_)
            Breach("laser", "the laser is still lit after Esc reached the station during a marking activity");
    }
    // Where nothing of the station is under way (an input or a job second delivered from the
    // event loop itself, the line at rest), the job's counters agree with the pulses sent.
    if (stack_.size() == 1 && jobOpen_ && ControllerLineIdle(st_)) CheckCounters(jobs_.back());
    if (stack_.size() == 1 && model_.FeedPlace() != placeAtDelivery_)
        Note(QString("   the feed went %1 pulses toward the wheel, to %2")
                 .arg(model_.FeedPlace() - placeAtDelivery_)
                 .arg(model_.FeedPlace()));
    if (!stack_.empty()) stack_.pop_back();
}

void Ledger::MarkingShown() {
    if (MarkingBusy() && !activities_.empty() && activities_.back().EndMs < 0)
        activities_.back().HandedOverWhileRunning = handedOver_;
}

void Ledger::OperatorWoke(int64_t atMs, int64_t lateMs) {
    std::lock_guard<std::mutex> hold(wakesLock_);
    wakes_.push_back({atMs, lateMs});
    if (wakes_.size() > 4096) wakes_.pop_front();
}

int64_t Ledger::LongestStall(int64_t fromMs, int64_t toMs) {
    std::lock_guard<std::mutex> hold(wakesLock_);
    int64_t longest = 0;
    for (const auto& [at, late] : wakes_)
        if (at >= fromMs && at - late <= toMs) longest = std::max(longest, late);
    return longest;
}

void Ledger::StationEnded() { Breach("station", "the station's main window closed, by " + CurrentText()); }

void Ledger::StationHangs() {
    Breach("station",
           "the station did not come back to its own event loop with the operator's input: none of it "
           "came back done for 20 s after the operator's time");
}

void Ledger::CheckEndedJobs() {
    for (JobSeen& j : jobs_)
        if (j.EndMs >= 0 && !j.CountersChecked) CheckCounters(j);
}

void Ledger::Finish() {
    WaitUntil([&] { return ControllerLineIdle(st_); }, 60000);
    Observe();
    SettleJob();
    if (jobOpen_) CheckCounters(jobs_.back());
}

// ---- The station ----

MonkeyStation::MonkeyStation(int baud, int hiddenQueue) {
    if (baud > 0) {
        host_.SetBaud(baud);
        host_.SetHiddenQueue(hiddenQueue);
        host_.SetLinkPath(ts_.Folder.filePath("controller-line"));
    }
    if (!host_.Start()) return;
    PlatformConfig config;
    config.Controller = "serial";
    config.SerialDevice = host_.Device();
    config.Prompts = "scripted";
    config.Printing = "none";
    // The Help menu's outside programs: a program that does nothing.
    config.Calculator = "true";
    config.TextEditor = "true";
    ts_.St = std::make_unique<Station>(ts_.Folder.path(), Platform::Create(config));
    Station& st = *ts_.St;
    st.seams.UserSettingsFile = ts_.UserSettings.filePath("station.conf");
    st.seams.ExportProfilesFile = ts_.UserSettings.filePath("export.conf");
    ledger_ = std::make_unique<Ledger>(st);
    // The line watched where the characters leave the station, a loss told before the station
    // counts what went.
    st.seams.LineCarried = [this](const QByteArray& left, bool lost) {
        if (lost) ledger_->LineLost();
        if (!left.isEmpty()) ledger_->BytesSent(left);
    };
    WireStation(st);
    st.seams.ServiceStandIn = [this](const QString& service) {
        ledger_->Note("service stood in for: " + service);
    };
    st.seams.ReportBatchStandIn = [this](const QString& batch) {
        ledger_->Note("report batch stood in for: " + batch);
    };
    st.seams.MarkingEventsLetThrough = [this] { ledger_->Look(); };
    st.seams.MarkingRefresh = [this, show = st.seams.MarkingRefresh] {
        Tell(show);
        ledger_->MarkingShown();
    };
    // The windows laid out on an operator's screen of 1600 x 1200.
    st.seams.LayoutScreenArea = QRect(0, 0, 1600, 1200);
    diagnostic_log::Start(ts_.Folder.path(), st.platform.Ini, nullptr);
    UseManualJobClock(st, JobClockStart);
    ledger_->BrutingLogName = JobClockStart.date().toString("yyyyMMdd") + ".txt";
    if (!LoadMainWindow(st) || !ControllerLinkOpen(st)) return;
    st.core.DelayNanosPerCount = 0;
    // MOVE-FORWARD and MOVE-BACK (line 20) and the AUTO lift and the jog's tick (line 128) of 40
    // pulses, not a new folder's thousand, which take the line four seconds each.
    SetHeldRegisterText(st, RegisterLine::M4Steps, "40");
    SetHeldRegisterText(st, RegisterLine::AutoLift, "40");
    // The marking table: on, homed at angle 0, height 0, focus 1000, a base delay of 1000 counts,
    // and a lit line from 0 to 90 degrees (200 steps) that does not come back by itself.
    st.core.MarkingOption = 1;
    st.core.StepDelay[0] = 1000;
    st.marking.HomingState = HomingStates::Homed;
    // The table stands at its home switches: a homing finds them at once.
    st.platform.SimPort->HeightHome = st.platform.SimPort->FocusHome = true;
    ts_.WriteFile("abc.txt", "1000 0 0\r\n1000 50 90\r\n");
    ShowMarkingWindows(st, true);
    st.marking.Position = {0, 0, 1000};
    // The operator entered the settings password this morning, and the station lets its editors
    // write: the register editor and the definitions are within reach.
    st.core.SettingsAccess = true;
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::Allow)] = 1;
    st.View().StateChanged(MainViewPart::SettingsMenus);
    ProcessEventsFor(100);
    // The ledger looks every few milliseconds too, wherever the station reads its events.
    sampler_ = std::make_unique<QTimer>();
    QObject::connect(sampler_.get(), &QTimer::timeout, [this] { ledger_->Observe(); });
    sampler_->start(2);
    // From here on the operator's own message boxes.
    st.platform.Ask = std::make_unique<DialogPrompts>();
    // File > Exit ends the station: the operator does not reach it.
    if (QAction* exit = MainMenuItem(st, "mnuExit")) exit->setEnabled(false);
    ready_ = true;
}

MonkeyStation::~MonkeyStation() {
    sampler_.reset();
    // Nobody is at the station to answer what its unload asks.
    if (ts_.St) ts_.St->platform.Ask = std::make_unique<ScriptedPrompts>();
    if (ts_.St && ready_) UnloadMainWindow(*ts_.St);
    diagnostic_log::Stop();
}

bool MonkeyStation::StartCutJob(int toCut) { return StartJob(toCut, false); }

bool MonkeyStation::StartAutoJob(int toCut) { return StartJob(toCut, true); }

bool MonkeyStation::StartJob(int toCut, bool autoMode) {
    Station& st = *ts_;
    Auto_Form3& side = GetAuto_Form3(st);
    Auto_Form5& b = GetAuto_Form5(st);
    // The brut line that far beyond the girdle plus the default safety of 50 microns; at 50 pixels
    // a millimetre the view has room above the stone for a line 1.2 mm beyond it.
    st.definitions.PixelsPerMm = 50;
    const auto& p = st.stonemodel.Plans;
    st.core.BrutLine = p.Obj_Pos_y[0] - p.Diameter[0] / 2 - (toCut + 50) * st.definitions.PixelsPerMm / 1000;
    RefreshProportions(st);
    if (side.Mic11->text() != QString::number(toCut + 50) || side.ZoetTimeVal_text->text() != "50")
        return false;
    for (QCheckBox* box : {b.ModeAuto, b.ModeCut, b.ModeZoet}) box->setChecked(false);
    if (autoMode) {
        // AUTO ticks ZOET too; the click on ZOET leaves AUTO alone.
        QTest::mouseClick(b.ModeAuto, Qt::LeftButton);
        QTest::mouseClick(b.ModeZoet, Qt::LeftButton);
        SetHeldRegisterText(st, RegisterLine::FeedMSteps, "16");
    } else {
        QTest::mouseClick(b.ModeCut, Qt::LeftButton);
    }
    QTest::mouseClick(b.BtnStart, Qt::LeftButton);
    ProcessEventsFor(50);
    ledger_->Observe();
    return b.ScAlt3->text() == "RUNNING";
}

void MonkeyStation::Seconds(int n) {
    for (int i = 0; i < n; ++i) {
        AdvanceJobClockOnLine(*ts_, 1);
        ledger_->Observe();
    }
    ProcessEventsFor(50);
}

void MonkeyStation::InvertFeedWiring() {
    host_.Sim().SetFeedWiringInverted(true);
    ledger_->SetFeedWiringInverted(true);
}

void MonkeyStation::PauseWithSpace() {
    QTest::keyClick(&GetMain1(*ts_), ' ');
    ProcessEventsFor(50);
    ledger_->Observe();
}

// ---- The operator ----

Monkey::Monkey(MonkeyStation& ms, uint64_t seed) : ms_(ms), st_(ms.St()), rnd_(seed), seed_(seed) {}

Monkey::~Monkey() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void Monkey::ClickAt(QWidget* w, int afterMs) {
    dueClick_ = w;
    dueAfterMs_ = afterMs;
}

QString Monkey::Name(const QWidget* w) const {
    if (!w) return "(gone)";
    QString n = w->objectName();
    if (n.isEmpty()) {
        if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
            n = "\"" + b->text() + "\"";
        else
            n = w->metaObject()->className();
    }
    const QWidget* top = w->window();
    return (top == w
                ? QString()
                : (top->objectName().isEmpty() ? top->metaObject()->className() : top->objectName()) + "/") +
           n;
}

std::vector<QWidget*> Monkey::ShownWindows() const {
    std::vector<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->windowHandle() || qobject_cast<QMenu*>(w)) continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::ToolTip || type == Qt::Popup || type == Qt::SplashScreen || type == Qt::Desktop)
            continue;
        out.push_back(w);
    }
    // The same order whatever order the application keeps them in.
    std::sort(out.begin(), out.end(), [](QWidget* a, QWidget* b) {
        const QString ka = QString(a->metaObject()->className()) + a->objectName() + a->windowTitle();
        const QString kb = QString(b->metaObject()->className()) + b->objectName() + b->windowTitle();
        return ka < kb;
    });
    return out;
}

QWidget* Monkey::SomeWidget(QWidget* window, bool editable) {
    std::vector<QWidget*> pool;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->window() != window || qobject_cast<QMenu*>(w)) continue;
        const bool edit = qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                          qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                          (qobject_cast<QComboBox*>(w) && static_cast<QComboBox*>(w)->isEditable());
        if (editable && !edit) continue;
        const bool control =
            edit || qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSlider*>(w) ||
            qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTabBar*>(w) ||
            qobject_cast<QMenuBar*>(w) ||
            (qobject_cast<QLabel*>(w) && w->metaObject()->className() != QByteArray("QLabel"));
        for (int i = 0; i < (control ? 4 : 1); ++i) pool.push_back(w);
    }
    if (pool.empty()) return editable ? nullptr : window;
    return rnd_.Pick(pool);
}

std::optional<QPoint> Monkey::SomePoint(QWidget* w) {
    QWidget* top = w->window();
    QRegion shown = w->visibleRegion();
    // The part of it that lies in its window.
    shown &= QRegion(QRect(w->mapFrom(top, QPoint(0, 0)), top->size()));
    if (shown.isEmpty()) return std::nullopt;
    const std::vector<QRect> rects(shown.begin(), shown.end());
    const QRect r = rnd_.Pick(rects);
    const QPoint p(r.left() + rnd_.Below(r.width()), r.top() + rnd_.Below(r.height()));
    return w->mapTo(top, p);
}

void Monkey::MouseAt(QWidget* window, QPoint at, QEvent::Type type, Qt::MouseButton button) {
    if (type == QEvent::MouseButtonPress) held_ |= button;
    if (type == QEvent::MouseButtonRelease) held_ &= ~button;
    if (!window || !window->windowHandle()) return;
    QWindow* handle = window->windowHandle();
    qt_handleMouseEvent(handle, at, window->mapToGlobal(at), held_,
                        type == QEvent::MouseMove ? Qt::NoButton : button, type, mods_,
                        static_cast<int>(inputGivenMs_));
}

void Monkey::KeyEvent(QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString& text,
                      bool repeat) {
    QWindow* focus = QGuiApplication::focusWindow();
    if (!focus) return;
    qt_handleKeyEvent(focus, type, key, mods, text, repeat);
}

void Monkey::Click(QWidget* target, Qt::MouseButton button, int holdMs, bool twice,
                   std::optional<QPoint> point, double boxChance) {
    if (!target) return;
    QPointer<QWidget> window = target->window();
    const std::optional<QPoint> p =
        point ? std::optional<QPoint>(target->mapTo(window, *point)) : SomePoint(target);
    const QPoint at = p ? *p : QPoint(rnd_.Below(window->width()), rnd_.Below(window->height()));
    const QString what = QString("%1%2 on %3 at %4,%5")
                             .arg(button == Qt::LeftButton    ? ""
                                  : button == Qt::RightButton ? "right "
                                                              : "middle ")
                             .arg(twice          ? "double click"
                                  : holdMs > 200 ? QString("press held %1 ms").arg(holdMs)
                                                 : QString("click"))
                             .arg(Name(target))
                             .arg(at.x())
                             .arg(at.y());
    const int presses = twice ? 2 : 1;
    // A press held on the amount's controls or on the measuring view edits while it lasts (a
    // scroll bar's arrow repeats on its own, a drag moves a line).
    const bool amount = IsAmountControl(target) || IsPlanEditTarget(target);
    // While a press is held another window's timer may raise a box: the release then goes to a
    // window the box blocks.
    const int boxAfterMs =
        holdMs > 200 && !twice && rnd_.Chance(boxChance) ? rnd_.Between(20, holdMs - 20) : -1;
    QPointer<QWidget> aim = target;
    for (int i = 0; i < presses; ++i) {
        steps_.push_back({[this, window, at, button, amount, boxAfterMs] {
                              // The window manager gives the clicked window the keyboard.
                              if (window && !window->isActiveWindow() &&
                                  (!QApplication::activeModalWidget() ||
                                   QApplication::activeModalWidget() == window.data()))
                                  window->activateWindow();
                              ms_.Log().AmountEditHeld = amount;
                              MouseAt(window, at, QEvent::MouseButtonPress, button);
                              if (boxAfterMs >= 0)
                                  QTimer::singleShot(boxAfterMs, this, [this] { RaiseBox(); });
                          },
                          (i == 0 ? "press: " : "second press: ") + what, i == 0 ? holdMs : 40, aim});
        steps_.push_back({[this, window, at, button] {
                              MouseAt(window, at, QEvent::MouseButtonRelease, button);
                              ms_.Log().AmountEditHeld = false;
                          },
                          "release: " + what, twice && i == 0 ? 50 : -1, aim});
    }
}

void Monkey::HoldAMove() {
    // A press held on the job panel's jog pictures or on an arrow of its feed scroll, which move the
    // feed while they are held.
    auto* panel = st_.windows.Find<Auto_Form5>();
    if (!panel || !panel->isVisible()) return;
    const int hold = rnd_.Between(250, 1500);
    const int which = rnd_.Below(4);
    if (which < 3) {
        QWidget* jog = rnd_.Chance(0.5) ? static_cast<QWidget*>(panel->revr[which]) : panel->forw[which];
        if (jog && jog->isVisible()) Click(jog, Qt::LeftButton, hold, false, {}, 0.7);
        return;
    }
    QScrollBar* scroll = panel->FeedCont;
    if (!scroll || !scroll->isVisible()) return;
    const bool horizontal = scroll->orientation() == Qt::Horizontal;
    const bool far = rnd_.Chance(0.5);
    const QPoint arrow = horizontal ? QPoint(far ? scroll->width() - 4 : 3, scroll->height() / 2)
                                    : QPoint(scroll->width() / 2, far ? scroll->height() - 4 : 3);
    Click(scroll, Qt::LeftButton, hold, false, arrow, 0.7);
}

void Monkey::RaiseBox() {
    // No other window's work runs while a marking activity goes on, and a box stands alone.
    if (MarkingTableBusy(st_) || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    ms_.Log().Note(
        QString("a timer raises a box, the mouse buttons %1").arg(int(QGuiApplication::mouseButtons())));
    st_.Ask().Message("Another window's timer raised this box while a press was held.", "Database",
                      PromptIcon::Warning);
}

void Monkey::Drag(QWidget* target) {
    QPointer<QWidget> window = target->window();
    const std::optional<QPoint> p = SomePoint(target);
    if (!p) return;
    const QPoint to(rnd_.Below(window->width()), rnd_.Below(window->height()));
    const QString what = QString("drag on %1 from %2,%3 to %4,%5")
                             .arg(Name(target))
                             .arg(p->x())
                             .arg(p->y())
                             .arg(to.x())
                             .arg(to.y());
    const bool amount = IsAmountControl(target) || IsPlanEditTarget(target);
    QPointer<QWidget> aim = target;
    steps_.push_back({[this, window, p, amount] {
                          ms_.Log().AmountEditHeld = amount;
                          MouseAt(window, *p, QEvent::MouseButtonPress, Qt::LeftButton);
                      },
                      "press: " + what, rnd_.Between(20, 200), aim});
    const int moves = rnd_.Between(1, 4);
    for (int i = 1; i <= moves; ++i) {
        const QPoint m = *p + (to - *p) * i / moves;
        steps_.push_back({[this, window, m] { MouseAt(window, m, QEvent::MouseMove, Qt::NoButton); },
                          "move: " + what, rnd_.Between(10, 150), aim});
    }
    steps_.push_back({[this, window, to] {
                          MouseAt(window, to, QEvent::MouseButtonRelease, Qt::LeftButton);
                          ms_.Log().AmountEditHeld = false;
                      },
                      "release: " + what, -1, aim});
}

void Monkey::Wheel(QWidget* target) {
    QPointer<QWidget> window = target->window();
    const std::optional<QPoint> p = SomePoint(target);
    if (!p) return;
    const int notches = (rnd_.Chance(0.5) ? 1 : -1) * rnd_.Between(1, 3);
    steps_.push_back({[this, window, p, notches] {
                          if (!window || !window->windowHandle()) return;
                          QWheelEvent e(*p, window->mapToGlobal(*p), QPoint(), QPoint(0, 120 * notches),
                                        held_, mods_, Qt::NoScrollPhase, false);
                          QCoreApplication::sendEvent(window->windowHandle(), &e);
                      },
                      QString("wheel %1 on %2").arg(notches).arg(Name(target)), -1, target});
}

void Monkey::Key(int key, Qt::KeyboardModifiers mods, const QString& text) {
    const QString what =
        QKeySequence(key | mods).toString() + (text.isEmpty() ? QString() : " \"" + text + "\"");
    const std::pair<Qt::KeyboardModifier, int> order[] = {{Qt::ControlModifier, Qt::Key_Control},
                                                          {Qt::AltModifier, Qt::Key_Alt},
                                                          {Qt::ShiftModifier, Qt::Key_Shift}};
    // Modifiers pressed first and let go last.
    for (const auto& [m, k] : order)
        if (mods & m)
            steps_.push_back({[this, m = m, k = k] {
                                  mods_ |= m;
                                  KeyEvent(QEvent::KeyPress, k, mods_, QString());
                              },
                              "key down " + QKeySequence(k).toString(), rnd_.Between(5, 120)});
    steps_.push_back({[this, key, text] { KeyEvent(QEvent::KeyPress, key, mods_, text); },
                      "key press " + what, rnd_.Between(5, 100), nullptr, key});
    steps_.push_back({[this, key, text] { KeyEvent(QEvent::KeyRelease, key, mods_, text); },
                      "key release " + what, rnd_.Between(2, 40), nullptr, key});
    for (auto it = std::rbegin(order); it != std::rend(order); ++it)
        if (mods & it->first)
            steps_.push_back({[this, m = it->first, k = it->second] {
                                  mods_ &= ~m;
                                  KeyEvent(QEvent::KeyRelease, k, mods_, QString());
                              },
                              "key up " + QKeySequence(it->second).toString()});
}

void Monkey::TypeInto(QWidget* box) {
    if (!box) return;
    Click(box, Qt::LeftButton, rnd_.Between(20, 90), false);
    for (int i = rnd_.Below(3); i > 0; --i) Key(Qt::Key_Backspace, {}, "\b");
    static const QString digits = "0123456789.-";
    static const QString letters = "abcdefghijklmnopqrstuvwxyz ";
    for (int i = rnd_.Between(1, 4); i > 0; --i) {
        const QString& from = rnd_.Chance(0.85) ? digits : letters;
        const QChar c = from[rnd_.Below(static_cast<int>(from.size()))];
        const int key = c == '.'   ? Qt::Key_Period
                        : c == '-' ? Qt::Key_Minus
                        : c == ' ' ? Qt::Key_Space
                                   : c.toUpper().unicode();
        Key(key, {}, QString(c));
    }
    const int end = rnd_.Below(10);
    if (end < 4)
        Key(Qt::Key_Return, {}, "\r");
    else if (end < 7)
        Key(Qt::Key_Tab, {}, "\t");
}

void Monkey::OpenMenu(QWidget* window) {
    auto* bar = window->findChild<QMenuBar*>();
    if (!bar || !bar->isVisible()) return;
    std::vector<QAction*> titles;
    for (QAction* a : bar->actions())
        if (a->isVisible() && a->menu() && !bar->actionGeometry(a).isEmpty()) titles.push_back(a);
    if (titles.empty()) return;
    QAction* title = rnd_.Pick(titles);
    const QPoint at = bar->mapTo(window, bar->actionGeometry(title).center());
    QPointer<QWidget> w = window;
    const QString what = QString("menu \"%1\" of %2").arg(title->text().remove('&')).arg(Name(window));
    steps_.push_back({[this, w, at] { MouseAt(w, at, QEvent::MouseButtonPress, Qt::LeftButton); },
                      "press: " + what, rnd_.Between(20, 120)});
    steps_.push_back({[this, w, at] { MouseAt(w, at, QEvent::MouseButtonRelease, Qt::LeftButton); },
                      "release: " + what, rnd_.Between(50, 400)});
    // An item of the menu that opened, and of its submenus (the popups are found as they show).
    const int depth = 3;
    for (int i = 0; i < depth; ++i) {
        steps_.push_back({[this] { ClickOpenMenuItem(); }, "click: an item of the open menu",
                          rnd_.Between(50, 300), nullptr, 0, true});
    }
}

void Monkey::ClickOpenMenuItem() {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!popup) return;
    std::vector<QAction*> items;
    for (QAction* a : popup->actions())
        if (a->isVisible() && !a->isSeparator() && !popup->actionGeometry(a).isEmpty()) items.push_back(a);
    if (items.empty()) return;
    QAction* item = rnd_.Pick(items);
    ms_.Log().Note(QString("   menu item \"%1\"%2%3")
                       .arg(item->text().remove('&'))
                       .arg(item->objectName().isEmpty() ? "" : " (" + item->objectName() + ")")
                       .arg(item->isEnabled() ? "" : " (disabled)"));
    const QPoint p = popup->actionGeometry(item).center();
    QPointer<QWidget> pw = popup;
    MouseAt(popup, p, QEvent::MouseButtonPress, Qt::LeftButton);
    if (pw)
        MouseAt(pw, p, QEvent::MouseButtonRelease, Qt::LeftButton);
    else
        held_ &= ~Qt::LeftButton;
}

void Monkey::HoldAKey() {
    struct Held {
        QWidget* Window;
        int Key;
        Qt::KeyboardModifiers Mods;
        QString Text;
    };
    QWidget* main = &GetMain1(st_);
    QWidget* manual = st_.windows.Find<frmMarkPanel>();
    std::vector<Held> keys = {
        {main, Qt::Key_5, {}, "5"}, {main, Qt::Key_8, {}, "8"}, {main, Qt::Key_M, {}, "m"}};
    if (manual && manual->isVisible()) keys.push_back({manual, Qt::Key_S, Qt::AltModifier, QString()});
    const Held& k = rnd_.Pick(keys);
    Activate(k.Window);
    // The table keys act in the main window's two-click state, which "m" takes it to.
    if (k.Window == main && k.Key != Qt::Key_M && rnd_.Chance(0.5)) Key(Qt::Key_M, {}, "m");
    const QString what = QKeySequence(k.Key | k.Mods).toString();
    if (k.Mods & Qt::AltModifier)
        steps_.push_back({[this] {
                              mods_ |= Qt::AltModifier;
                              KeyEvent(QEvent::KeyPress, Qt::Key_Alt, mods_, QString());
                          },
                          "key down Alt", rnd_.Between(5, 80)});
    // The window system's repeats: a release and a press marked as repeats, every 30 to 40 ms after
    // a first wait of a quarter to half a second.
    const int holdMs = MarkingTableBusy(st_) ? rnd_.Between(300, 4000) : rnd_.Between(300, 1500);
    steps_.push_back({[this, k] { KeyEvent(QEvent::KeyPress, k.Key, mods_, k.Text); },
                      "key press held " + what, rnd_.Between(250, 500), nullptr, k.Key});
    for (int t = 400; t < holdMs; t += 35) {
        steps_.push_back({[this, k] {
                              KeyEvent(QEvent::KeyRelease, k.Key, mods_, k.Text, true);
                              KeyEvent(QEvent::KeyPress, k.Key, mods_, k.Text, true);
                          },
                          "key repeat " + what, rnd_.Between(30, 40), nullptr, k.Key});
    }
    steps_.push_back({[this, k] { KeyEvent(QEvent::KeyRelease, k.Key, mods_, k.Text); },
                      "key release " + what, rnd_.Between(5, 60), nullptr, k.Key});
    if (k.Mods & Qt::AltModifier)
        steps_.push_back({[this] {
                              mods_ &= ~Qt::AltModifier;
                              KeyEvent(QEvent::KeyRelease, Qt::Key_Alt, mods_, QString());
                          },
                          "key up Alt"});
}

void Monkey::MenuThenEsc() {
    OpenMenu(&GetMain1(st_));
    // The menu's items are not clicked: Esc comes while it would stand.
    while (!steps_.empty() && steps_.back().MenuItem) steps_.pop_back();
    Key(Qt::Key_Escape, {}, "\x1b");
}

void Monkey::Activate(QWidget* window) {
    QPointer<QWidget> w = window;
    steps_.push_back({[w] {
                          if (w && !QApplication::activeModalWidget()) w->activateWindow();
                      },
                      "the window manager activates " + Name(window)});
}

void Monkey::PlanFor(QWidget* modal) {
    if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        // A file dialog is answered with Cancel.
        QPushButton* cancel = nullptr;
        for (auto* box : files->findChildren<QDialogButtonBox*>())
            if (QPushButton* b = box->button(QDialogButtonBox::Cancel)) cancel = b;
        if (cancel)
            Click(cancel, Qt::LeftButton, 40, false);
        else
            Key(Qt::Key_Escape, {}, "\x1b");
        return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        const QList<QAbstractButton*> buttons = box->buttons();
        if (!buttons.isEmpty() && rnd_.Chance(0.75)) {
            Click(buttons[rnd_.Below(static_cast<int>(buttons.size()))], Qt::LeftButton,
                  rnd_.Between(30, 150), false);
        } else {
            const int k = rnd_.Below(3);
            Key(k == 0   ? Qt::Key_Return
                : k == 1 ? Qt::Key_Escape
                         : Qt::Key_Space,
                {},
                k == 0   ? "\r"
                : k == 1 ? "\x1b"
                         : " ");
        }
        return;
    }
    if (qobject_cast<QInputDialog*>(modal) && rnd_.Chance(0.5)) {
        TypeInto(SomeWidget(modal, true));
        return;
    }
    if (rnd_.Chance(0.2)) {
        Key(Qt::Key_Escape, {}, "\x1b");
        return;
    }
    if (rnd_.Chance(0.3))
        TypeInto(SomeWidget(modal, true));
    else
        Click(SomeWidget(modal, false), Qt::LeftButton, rnd_.Between(30, 150), false);
}

void Monkey::Plan(int64_t givenMs, int handedOver) {
    gestureGivenMs_ = givenMs;
    gestureHandedOver_ = handedOver;
    ++gestures_;
    if (dueClick_ && givenMs >= runStartMs_ + dueAfterMs_) {
        if (QApplication::activePopupWidget()) {
            Key(Qt::Key_Escape, {}, "\x1b");
        } else if (QWidget* modal = QApplication::activeModalWidget()) {
            PlanFor(modal);
        } else {
            Click(dueClick_, Qt::LeftButton, 60, false);
            dueClick_ = nullptr;
        }
        return;
    }
    if (QApplication::activePopupWidget() && rnd_.Chance(0.7)) {
        steps_.push_back(
            {[this] { ClickOpenMenuItem(); }, "click: an item of the open menu", -1, nullptr, 0, true});
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        // A box that shows is read first: its answer comes after a while, the other input
        // meanwhile goes on (and is blocked where the box blocks it).
        if (reading_ != modal) {
            reading_ = modal;
            ms_.Log().Note(QString("the operator reads the box %1 \"%2\": %3")
                               .arg(Name(modal), modal->windowTitle(), BoxText(modal)));
            answerDueMs_ = givenMs + (rnd_.Chance(0.5) ? rnd_.Between(100, 800) : rnd_.Between(800, 3000));
        }
        if (givenMs >= answerDueMs_ && rnd_.Chance(0.7)) {
            PlanFor(modal);
            return;
        }
    }
    // While a marking activity goes on the operator now and then opens a menu and presses Esc, or
    // holds a key down into the activity's end.
    if (MarkingTableBusy(st_) && rnd_.Chance(0.25)) {
        if (rnd_.Chance(0.5))
            MenuThenEsc();
        else
            HoldAKey();
        return;
    }
    std::vector<QWidget*> windows = ShownWindows();
    if (windows.empty()) return;
    // The main window and the two job panels are where the operator works most.
    for (QWidget* w : ShownWindows())
        if (qobject_cast<main1*>(w) || qobject_cast<Auto_Form3*>(w) || qobject_cast<Auto_Form5*>(w))
            windows.push_back(w);
    QWidget* window = rnd_.Pick(windows);
    const int roll = rnd_.Below(100);
    if (roll < 30) {
        Click(SomeWidget(window, false), Qt::LeftButton, rnd_.Between(20, 140), false);
    } else if (roll < 33) {
        Click(SomeWidget(window, false), Qt::RightButton, rnd_.Between(20, 140), false);
    } else if (roll < 37) {
        Click(SomeWidget(window, false), Qt::LeftButton, rnd_.Between(20, 80), true);
    } else if (roll < 41) {
        HoldAMove();
    } else if (roll < 43) {
        Click(SomeWidget(window, false), Qt::LeftButton, rnd_.Between(150, 1500), false, {}, 0.25);
    } else if (roll < 47) {
        Drag(SomeWidget(window, false));
    } else if (roll < 67) {
        // A key to the window that has the keyboard, as it is.
        static const int keys[] = {
            Qt::Key_Space, Qt::Key_Escape, Qt::Key_Return,   Qt::Key_Tab,         Qt::Key_Backspace,
            Qt::Key_Left,  Qt::Key_Right,  Qt::Key_Up,       Qt::Key_Down,        Qt::Key_PageUp,
            Qt::Key_F1,    Qt::Key_F2,     Qt::Key_F3,       Qt::Key_F5,          Qt::Key_F8,
            Qt::Key_F10,   Qt::Key_F12,    Qt::Key_Plus,     Qt::Key_Minus,       Qt::Key_Period,
            Qt::Key_Comma, Qt::Key_Slash,  Qt::Key_Asterisk, Qt::Key_BracketLeft, Qt::Key_BracketRight,
            Qt::Key_Exclam};
        Qt::KeyboardModifiers mods;
        const int m = rnd_.Below(100);
        if (m < 12)
            mods = Qt::ShiftModifier;
        else if (m < 22)
            mods = Qt::ControlModifier;
        else if (m < 26)
            mods = Qt::AltModifier;
        int key;
        QString text;
        const int kind = rnd_.Below(10);
        if (kind < 5) {
            key = Qt::Key_A + rnd_.Below(26);
            const QChar c = QChar('a' + (key - Qt::Key_A));
            text = mods & Qt::ShiftModifier ? c.toUpper() : c;
        } else if (kind < 8) {
            const int digit = rnd_.Below(10);
            key = Qt::Key_0 + digit;
            text = QChar('0' + digit);
            if (mods & Qt::ShiftModifier) {
                // The shifted sign of the digit's key, as a US keyboard gives it.
                static const int signs[] = {Qt::Key_ParenRight,  Qt::Key_Exclam,    Qt::Key_At,
                                            Qt::Key_NumberSign,  Qt::Key_Dollar,    Qt::Key_Percent,
                                            Qt::Key_AsciiCircum, Qt::Key_Ampersand, Qt::Key_Asterisk,
                                            Qt::Key_ParenLeft};
                key = signs[digit];
                text = QString(")!@#$%^&*(")[digit];
            }
        } else {
            if (mods & Qt::ShiftModifier) mods = Qt::NoModifier;
            key = keys[rnd_.Below(static_cast<int>(std::size(keys)))];
            switch (key) {
            case Qt::Key_Space: text = " "; break;
            case Qt::Key_Escape: text = "\x1b"; break;
            case Qt::Key_Return: text = "\r"; break;
            case Qt::Key_Tab: text = "\t"; break;
            case Qt::Key_Backspace: text = "\b"; break;
            case Qt::Key_Plus: text = "+"; break;
            case Qt::Key_Minus: text = "-"; break;
            case Qt::Key_Period: text = "."; break;
            case Qt::Key_Comma: text = ","; break;
            case Qt::Key_Slash: text = "/"; break;
            case Qt::Key_Asterisk: text = "*"; break;
            case Qt::Key_BracketLeft: text = "["; break;
            case Qt::Key_BracketRight: text = "]"; break;
            case Qt::Key_Exclam: text = "!"; break;
            default: break;
            }
        }
        if (mods & (Qt::ControlModifier | Qt::AltModifier)) text.clear();
        Key(key, mods, text);
    } else if (roll < 79) {
        TypeInto(SomeWidget(window, true));
    } else if (roll < 85) {
        Wheel(SomeWidget(window, false));
    } else if (roll < 92) {
        OpenMenu(window);
    } else if (roll < 94) {
        // Not before a run due in the scene has been clicked, which it would hold up.
        if (!dueClick_) HoldAKey();
    } else {
        Activate(window);
    }
}

bool Monkey::AmountEdit(const Step& s) const {
    if (s.MenuItem) return false;
    // A focus leaving a box commits it: any input while a box of the amount has the keyboard.
    if (IsAmountControl(QApplication::focusWidget())) return true;
    if (s.Target) return IsAmountControl(s.Target) || IsPlanEditTarget(s.Target);
    // The value keys, while they edit a quantity of the plan or its lines (the job panels hand
    // their keys to the main window's too).
    const bool valueKey =
        (s.Key >= Qt::Key_0 && s.Key <= Qt::Key_9) || s.Key == Qt::Key_Plus || s.Key == Qt::Key_Minus;
    const int16_t state = st_.core.EditState;
    return valueKey && state != EditStates::Nothing && state < EditStates::TwoClickDistance &&
           state != EditStates::OffTime;
}

void Monkey::Tick(int64_t givenMs, int handedOver, bool clock) {
    Ledger& log = ms_.Log();
    if (clock) {
        log.DeliveryStarts(
            {++deliveries_, 0, givenMs, "a second of the job clock", false, false, handedOver});
        const double fed = st_.core.Job.Fed.Value;
        const int64_t pulses = log.NetPulses();
        AdvanceJobClock(st_, 1);
        log.DeliveryEnds();
        if (st_.core.Job.Fed.Value != fed || log.NetPulses() != pulses)
            log.Note(QString("a second of the job clock: the fed counter %1 -> %2, %3 pulses")
                         .arg(fed)
                         .arg(st_.core.Job.Fed.Value)
                         .arg(log.NetPulses() - pulses));
        return;
    }
    // A press or key held: the gesture's next step waits for its time (ticks already handed over
    // come meanwhile).
    if (!steps_.empty() && NowMs() < holdUntilMs_) return;
    if (steps_.empty()) Plan(givenMs, handedOver);
    if (steps_.empty()) return;
    const Step s = steps_.front();
    steps_.pop_front();
    const bool amountEdit = AmountEdit(s);
    Ledger::Delivery d{++deliveries_, gestures_,  gestureGivenMs_,   s.Text,
                       amountEdit,    s.MenuItem, gestureHandedOver_};
    d.Follows = FollowsItsPress(s.Text);
    d.Escape = s.Key == Qt::Key_Escape && s.Text.startsWith("key press") && QGuiApplication::focusWindow();
    log.DeliveryStarts(d);
    // The window system stamps input with the time it was given.
    inputGivenMs_ = givenMs;
    s.Act();
    log.DeliveryEnds();
    if (SecondPress(s.Text)) {
        gestureGivenMs_ = givenMs;
        gestureHandedOver_ = handedOver;
    }
    if (s.HoldMs >= 0) holdMs_ = s.HoldMs;
    holdUntilMs_ = s.HoldMs >= 0 ? NowMs() + s.HoldMs : 0;
}

void Monkey::ScriptedTick(size_t index, int64_t givenMs, int handedOver) {
    const ScriptedInput& in = script_[index];
    if (!scriptGiven_.count(in.Gesture)) {
        scriptGiven_[in.Gesture] = {givenMs, handedOver};
        if (in.Gesture != 0) gestures_ = static_cast<int>(scriptGiven_.size());
    }
    const auto [gestureGiven, gestureHandedOver] = scriptGiven_[in.Gesture];
    Ledger::Delivery d{++deliveries_, in.Gesture, gestureGiven, in.Text, false, false, gestureHandedOver};
    d.Follows = FollowsItsPress(in.Text);
    ms_.Log().DeliveryStarts(d);
    inputGivenMs_ = givenMs;
    in.Act();
    ms_.Log().DeliveryEnds();
    if (SecondPress(in.Text)) scriptGiven_[in.Gesture] = {givenMs, handedOver};
}

void Monkey::Press(QWidget* w, Qt::MouseButton button, std::optional<QPoint> at) {
    QWidget* window = w->window();
    if (!window->isActiveWindow() && !QApplication::activeModalWidget()) window->activateWindow();
    MouseAt(window, w->mapTo(window, at.value_or(w->rect().center())), QEvent::MouseButtonPress, button);
}

void Monkey::Release(QWidget* w, Qt::MouseButton button, std::optional<QPoint> at) {
    QWidget* window = w->window();
    MouseAt(window, w->mapTo(window, at.value_or(w->rect().center())), QEvent::MouseButtonRelease, button);
}

void Monkey::MoveTo(QWidget* w, QPoint at) {
    QWidget* window = w->window();
    MouseAt(window, w->mapTo(window, at), QEvent::MouseMove, Qt::NoButton);
}

void Monkey::KeyDown(int key, Qt::KeyboardModifiers mods, const QString& text, bool repeat) {
    KeyEvent(QEvent::KeyPress, key, mods, text, repeat);
}

void Monkey::KeyUp(int key, Qt::KeyboardModifiers mods, const QString& text, bool repeat) {
    KeyEvent(QEvent::KeyRelease, key, mods, text, repeat);
}

void Monkey::Run(int ms, bool jobSeconds) {
    // Exit and the close box are out of the operator's reach: nothing else ends the station.
    QObject::connect(&GetMain1(st_), &main1::closing, this, [this] { ms_.Log().StationEnded(); });
    const int64_t end = NowMs() + ms;
    runStartMs_ = NowMs();
    ms_.Log().OperatorAtWork = true;
    stop_ = false;
    std::atomic<bool> operatorDone{false};
    thread_ = std::thread([this, end, jobSeconds, &operatorDone] {
        Random r(seed_ ^ 0x5eedc10c);
        int64_t nextSecond = NowMs() + r.Between(200, 700);
        // Each input is numbered as it is handed over, and the ledger told once it is in the
        // station's queue.
        auto post = [this](int64_t given, bool clock) {
            const int n = ++posted_;
            QMetaObject::invokeMethod(
                this,
                [this, given, n, clock] {
                    Tick(given, n, clock);
                    ++done_;
                },
                Qt::QueuedConnection);
            ms_.Log().HandedOver(n);
        };
        if (!script_.empty()) {
            int64_t start = NowMs();
            for (size_t i = 0; i < script_.size() && !stop_; ++i) {
                const int64_t at = start + script_[i].AtMs;
                if (at > NowMs()) std::this_thread::sleep_for(std::chrono::milliseconds(at - NowMs()));
                if (const int gap = script_[i].AfterRunEndMs; gap >= 0) {
                    // (Not past the station's own limit, which then stops waiting for the operator.)
                    while (!stop_ && ms_.Log().ActivityEndedMs() < 0 && NowMs() < end + 15000)
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    const int64_t due = ms_.Log().ActivityEndedMs() + gap;
                    if (due > NowMs()) std::this_thread::sleep_for(std::chrono::milliseconds(due - NowMs()));
                    start += NowMs() - at;
                }
                const int n = ++posted_;
                QMetaObject::invokeMethod(
                    this,
                    [this, i, n, given = NowMs()] {
                        ScriptedTick(i, given, n);
                        ++done_;
                    },
                    Qt::QueuedConnection);
                ms_.Log().HandedOver(n);
            }
            std::this_thread::sleep_until(std::chrono::steady_clock::now() +
                                          std::chrono::milliseconds(std::max<int64_t>(0, end - NowMs())));
        }
        while (script_.empty() && !stop_ && NowMs() < end) {
            int gap = holdMs_.exchange(-1);
            if (gap < 0) gap = r.Chance(0.05) ? r.Between(150, 600) : r.Between(2, 50);
            const int64_t asleep = NowMs();
            std::this_thread::sleep_for(std::chrono::milliseconds(gap));
            ms_.Log().OperatorWoke(NowMs(), NowMs() - asleep - gap);
            post(NowMs(), false);
            while (jobSeconds && NowMs() >= nextSecond) {
                post(NowMs(), true);
                nextSecond += r.Between(200, 700);
            }
        }
        operatorDone = true;
    });
    // The station's thread reads its events; the operator's input is delivered among them.
    QTimer settle;
    QObject::connect(&settle, &QTimer::timeout, this, [this, &operatorDone] {
        if (operatorDone) Settle();
    });
    settle.start(50);
    // The station hangs when, the operator's time over, none of the input handed to it came back
    // done for a while. An input that runs long (a marking run a click started, slow on a busy
    // machine) comes back when it ends; that is no hang.
    constexpr int64_t HangMs = 20000;
    int lastDone = -1;
    int64_t doneAtMs = NowMs();
    bool hangs = false;
    while (!(operatorDone && done_ == posted_ && steps_.empty() && settlingReleases_ == 0 &&
             !QApplication::activeModalWidget() && !QApplication::activePopupWidget())) {
        if (done_ != lastDone) {
            lastDone = done_;
            doneAtMs = NowMs();
        }
        if (NowMs() >= end + HangMs && NowMs() >= doneAtMs + HangMs) {
            hangs = true;
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ms_.Log().Observe();
    }
    settle.stop();
    if (hangs) ms_.Log().StationHangs();
    thread_.join();
    ProcessEventsFor(100);
    ms_.Log().CheckEndedJobs();
}

void Monkey::Settle() {
    // A run of the marking table still going: the operator stops it with Esc, unless the script
    // wants the run whole.
    if (MarkingTableBusy(st_) && !LetMarkingRunsEnd) {
        if (!QGuiApplication::focusWindow()) GetMain1(st_).activateWindow();
        Ledger::Delivery d{++deliveries_, 0, NowMs(), "(settle) Esc to stop the marking table"};
        d.Escape = QGuiApplication::focusWindow() != nullptr;
        ms_.Log().DeliveryStarts(d);
        KeyEvent(QEvent::KeyPress, Qt::Key_Escape, {}, "\x1b");
        KeyEvent(QEvent::KeyRelease, Qt::Key_Escape, {}, "\x1b");
        ms_.Log().DeliveryEnds();
    }
    // The rest of a gesture: what is held is let go.
    while (!steps_.empty()) {
        const Step s = steps_.front();
        steps_.pop_front();
        if (s.Text.startsWith("release") || s.Text.startsWith("key up") || s.Text.startsWith("key release")) {
            // Given from the station's own loop, not from this timer's slot: a box the release
            // opens then runs its loop with this timer free to fire again and close it.
            ++settlingReleases_;
            QTimer::singleShot(0, this, [this, s] {
                Ledger::Delivery d{++deliveries_, gestures_, gestureGivenMs_,   "(settle) " + s.Text,
                                   false,         false,     gestureHandedOver_};
                d.Follows = true;
                ms_.Log().DeliveryStarts(d);
                inputGivenMs_ = NowMs();
                s.Act();
                ms_.Log().DeliveryEnds();
                --settlingReleases_;
            });
        }
    }
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        ms_.Log().Note(
            QString("(settle) the box %1 \"%2\" is closed").arg(Name(modal), modal->windowTitle()));
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            QAbstractButton* b = box->escapeButton() ? box->escapeButton() : box->defaultButton();
            if (b)
                b->click();
            else
                box->done(QMessageBox::Cancel);
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
    }
}

std::vector<uint64_t> Seeds(const char* name, const std::vector<uint64_t>& defaults) {
    const QString v = qEnvironmentVariable(name).trimmed();
    if (v.isEmpty()) return defaults;
    std::vector<uint64_t> seeds;
    if (v.startsWith('x')) {
        for (int i = 0; i < v.mid(1).toInt(); ++i) seeds.push_back(1000 + i);
        return seeds;
    }
    for (const QString& s : v.split(',', Qt::SkipEmptyParts)) seeds.push_back(s.trimmed().toULongLong());
    return seeds;
}

}  // namespace monkey
