// The one place that knows who holds the machine: whether a command from outside a running job
// may act in the machine's present state, whether an output that moves the machine or lights the
// laser may go, a bruting job's feed as its START fixed it, and what the operator is told when
// something may not.
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "core/core_services.h"

namespace {

// What the machine is doing, as far as a guarded command cares.
enum class MachineWork { Idle, BrutingRunning, BrutingPaused, MarkingRun, ManualMarking, ManualMove, FeedMoving };

bool BrutingJobHolds(const Station& st) {
    switch (st.bruting.Run) {
    case RunState::Starting:
    case RunState::Running:
    case RunState::Paused: return true;
    case RunState::Design:
    case RunState::Reset: break;
    }
    return false;
}

bool JobPaused(const Station& st) { return st.bruting.Run == RunState::Paused; }

bool IsManualMove(MachineActor a) {
    switch (a) {
    case MachineActor::Jog:
    case MachineActor::ScrollMove:
    case MachineActor::LiftMove:
    case MachineActor::MicronMove:
    case MachineActor::TwoClickMove: return true;
    default: return false;
    }
}

bool IsMarkingWork(MachineActor a) {
    return a == MachineActor::MarkingRun || a == MachineActor::Homing || a == MachineActor::ManualMarking;
}

// Whether the press that holds the holder's move has been let go: the window system says its
// button is up. Its release may have gone to another window (a box that came up while the press
// was held takes it, and Qt drops it there); the button's state is the window system's all the same.
bool PressLetGo(const Station& st) {
    const auto& g = st.core.Gate;
    return g.HolderPress != Qt::NoButton && IsManualMove(g.Holder) &&
           (QGuiApplication::mouseButtons() & g.HolderPress) == Qt::NoButton;
}

// Who holds the machine apart from a bruting job: a move whose press was let go holds nothing.
MachineActor GateHolder(const Station& st) { return PressLetGo(st) ? MachineActor::Nobody : st.core.Gate.Holder; }

void EndNoticesOfWorkGone(Station& st);

void SetGateHolder(Station& st, MachineActor who, Qt::MouseButtons press = Qt::NoButton) {
    st.core.Gate.Holder = who;
    st.core.Gate.HolderPress = who == MachineActor::Nobody ? Qt::NoButton : press;
    if (who == MachineActor::Nobody) EndNoticesOfWorkGone(st);
}

// The move whose press was let go ends: nobody holds the machine any more. The move that ended;
// Nobody when none did.
MachineActor EndLetGoPress(Station& st) {
    if (!PressLetGo(st)) return MachineActor::Nobody;
    const MachineActor move = st.core.Gate.Holder;
    qCInfo(CoreLog).noquote() << "ended:" << (move == MachineActor::Jog ? "the feed jog" : "the feed scroll's move")
                              << "(its mouse button is no longer down)";
    SetGateHolder(st, MachineActor::Nobody);
    return move;
}

// The owner of the feed move on the line that is not cut (the first such; with `cutToo` a cut one
// that is still ending counts too); nothing when none is.
std::optional<MachineActor> MoveOnLineOwner(const Station& st, bool cutToo = false) {
    for (const auto& m : st.core.Gate.Moving)
        if (!m.Cut) return m.Owner;
    if (cutToo && !st.core.Gate.Moving.empty()) return st.core.Gate.Moving.front().Owner;
    return std::nullopt;
}

// The move on the line is the one of the held press (the feed jog or the feed scroll's arrow)
// that holds the machine: its refusals name the held press, which its release ends, whether or
// not a tick of it is on the line at the moment.
bool HeldPressMoving(const Station& st) {
    const MachineActor holder = GateHolder(st);
    if (holder != MachineActor::Jog && holder != MachineActor::ScrollMove) return false;
    const auto moving = MoveOnLineOwner(st, true);
    return moving && *moving == holder;
}

MachineWork PresentWork(const Station& st) {
    switch (st.bruting.Run) {
    case RunState::Starting:
    case RunState::Running: return MachineWork::BrutingRunning;
    case RunState::Paused:
        // A lift or a manual move that the paused job lent the machine to holds it until it ends.
        if (MoveOnLineOwner(st) && !HeldPressMoving(st)) return MachineWork::FeedMoving;
        return IsManualMove(GateHolder(st)) ? MachineWork::ManualMove : MachineWork::BrutingPaused;
    case RunState::Design:
    case RunState::Reset: break;
    }
    // A marking run and a homing hold the run flag (and count as a command run); the manual
    // marking sequence holds its panel's.
    if (st.marking.RunActive) return MachineWork::MarkingRun;
    if (st.marking.Panel.Running) return MachineWork::ManualMarking;
    const MachineActor holder = GateHolder(st);
    if (IsMarkingWork(holder)) return MachineWork::MarkingRun;
    if (MoveOnLineOwner(st) && !HeldPressMoving(st)) return MachineWork::FeedMoving;
    if (IsManualMove(holder)) return MachineWork::ManualMove;
    return MachineWork::Idle;
}

// Whether the asker named now may change the job's target (a measurement or the target's own
// edit) or its safety (only its own edit).
bool AskerMayChange(const Station& st, GuardedCommand command) {
    const AmountAsker asker = st.core.JobAmountAsker;
    if (command == GuardedCommand::TargetChange)
        return asker == AmountAsker::TargetEdit || asker == AmountAsker::Measurement;
    return command == GuardedCommand::SafetyChange && asker == AmountAsker::SafetyEdit;
}

// What is refused, in the words of the refusal.
QString WhatIsRefused(const Station& st, GuardedCommand command) {
    const auto microns = [](const JobAmount& a) { return num::GeneralText(a.Value) + QStringLiteral(" microns"); };
    switch (command) {
    case GuardedCommand::FeedCounterReset: return QStringLiteral("its feed counter is not reset");
    case GuardedCommand::FedCounterEdit: return QStringLiteral("its feed counter takes no typing");
    case GuardedCommand::RecordLoad: return QStringLiteral("no stone is loaded (its target would become the job's)");
    case GuardedCommand::RegisterLoad:
        return QStringLiteral("no register values are loaded (their safety and feed would become the job's)");
    case GuardedCommand::CycleLoad:
        return QStringLiteral("no bruting cycle is loaded (its rows would become the job's feed)");
    case GuardedCommand::CycleSave:
        return QStringLiteral("the cycle is not saved (saved, it would become the cycle in force and its rows the "
                              "job's feed)");
    case GuardedCommand::MarkingTableStart:
        return QStringLiteral("the marking table does not start (its run would hold the job's PAUSE and STOP)");
    case GuardedCommand::JobFigureEdit:
        return QStringLiteral("its feed, feed pulses and direction signals stay as its START took them");
    case GuardedCommand::NewStone:
        return QStringLiteral("no new stone is begun (its plan would change the job's target)");
    case GuardedCommand::TargetChange:
        return QStringLiteral("its target stays ") + microns(st.core.Job.Target) +
               QStringLiteral(" (only the target's own edit or a measurement of the stone changes it)");
    case GuardedCommand::SafetyChange:
        return QStringLiteral("its safety stays ") + microns(st.core.Job.Safety) +
               QStringLiteral(" (only the safety's own edit changes it)");
    case GuardedCommand::JobStart:
    case GuardedCommand::OperatorInput: break;
    }
    return {};
}

// The titles of the guard's notices: about a bruting job, about the marking table.
const QString BrutingNoticeTitle = QStringLiteral("Bruting run");
const QString MarkingNoticeTitle = QStringLiteral("Marking");
const QString MachineNoticeTitle = QStringLiteral("Machine");

QString NoticeTitle(MachineWork work) {
    switch (work) {
    case MachineWork::BrutingRunning:
    case MachineWork::BrutingPaused: return BrutingNoticeTitle;
    case MachineWork::ManualMove:
    case MachineWork::FeedMoving: return MachineNoticeTitle;
    default: return MarkingNoticeTitle;
    }
}

// While the marking table works (a run, a homing, the manual sequence) only its own stops act.
const QString MarkingTableRefusal = QStringLiteral("Marking table running: only Esc, STOP and Exit act until it stops");

// Who asks, as the refusal names it.
QString ActorName(MachineActor a) {
    switch (a) {
    case MachineActor::Nobody: return QStringLiteral("the machine's manual controls do not move it");
    case MachineActor::BrutingJob: return QStringLiteral("no bruting job moves the machine");
    case MachineActor::MarkingRun: return QStringLiteral("the marking table does not move");
    case MachineActor::Homing: return QStringLiteral("the marking table is not homed");
    case MachineActor::ManualMarking: return QStringLiteral("the manual marking sequence does not move the table");
    case MachineActor::Jog: return QStringLiteral("the feed jog does not move the feed");
    case MachineActor::ScrollMove: return QStringLiteral("the feed scroll does not move the feed");
    case MachineActor::LiftMove: return QStringLiteral("MOVE-FORWARD and MOVE-BACK do not move the feed");
    case MachineActor::MicronMove: return QStringLiteral("the micron move does not move the feed");
    case MachineActor::TwoClickMove: return QStringLiteral("the two-click feed move does not move the feed");
    case MachineActor::Measuring: return QStringLiteral("the measuring run stops without turning the stage");
    }
    return {};
}

// The manual move that holds the machine, as the refusal names it.
QString MoveName(MachineActor a) {
    switch (a) {
    case MachineActor::Jog: return QStringLiteral("the feed jog is held");
    case MachineActor::ScrollMove: return QStringLiteral("the feed scroll moves the feed");
    case MachineActor::LiftMove: return QStringLiteral("MOVE-FORWARD or MOVE-BACK moves the feed");
    case MachineActor::MicronMove: return QStringLiteral("a micron move moves the feed");
    case MachineActor::TwoClickMove: return QStringLiteral("a two-click feed move moves the feed");
    default: return QStringLiteral("a manual move is in progress");
    }
}

// The feed move on the line, as the refusal names it.
QString MovingName(MachineActor a) {
    switch (a) {
    case MachineActor::BrutingJob: return QStringLiteral("the bruting job's lift or way back to the stone's cut place");
    case MachineActor::Jog: return QStringLiteral("the feed jog");
    case MachineActor::ScrollMove: return QStringLiteral("the feed scroll's move");
    case MachineActor::LiftMove: return QStringLiteral("MOVE-FORWARD or MOVE-BACK");
    case MachineActor::MicronMove: return QStringLiteral("a micron move");
    case MachineActor::TwoClickMove: return QStringLiteral("a two-click feed move");
    default: return QStringLiteral("a feed move");
    }
}

// The line for `what` in the present work: who holds the machine, what is refused and how the
// holder ends.
QString RefusalLine(const Station& st, MachineWork work, const QString& what) {
    switch (work) {
    case MachineWork::Idle: return {};
    case MachineWork::BrutingRunning:
    case MachineWork::BrutingPaused:
        return QStringLiteral("A bruting job is ") +
               (work == MachineWork::BrutingPaused ? QStringLiteral("paused") : QStringLiteral("running")) +
               QStringLiteral(", so ") + what + QStringLiteral("; RESET ends the job first.");
    case MachineWork::MarkingRun:
    case MachineWork::ManualMarking: return MarkingTableRefusal;
    case MachineWork::ManualMove:
        return QStringLiteral("A manual move holds the machine (") + MoveName(GateHolder(st)) +
               QStringLiteral("), so ") + what + QStringLiteral("; the move ends first.");
    case MachineWork::FeedMoving:
        return QStringLiteral("The feed is moving (") + MovingName(MoveOnLineOwner(st, true).value_or(MachineActor::Nobody)) +
               QStringLiteral("), so ") + what + QStringLiteral("; STOP, PAUSE or Esc stops the move.");
    }
    return {};
}

// A refusal: its line, and the work it tells of, whose title its notice takes (a line about a job
// is the job's, whoever holds the machine meanwhile, and goes when the job ends).
struct Refusal {
    QString Line;
    MachineWork Work = MachineWork::Idle;
};

Refusal Refused(const Station& st, MachineWork work, const QString& what) { return {RefusalLine(st, work, what), work}; }

// A refusal's notice tells of the work that held the machine then: it goes once that work has
// ended (a job's goes with the job: EndJobRefusalNotice).
void EndNoticesOfWorkGone(Station& st) {
    const MachineWork work = PresentWork(st);
    if (work != MachineWork::ManualMove && work != MachineWork::FeedMoving) st.Ask().EndNotice(MachineNoticeTitle);
    if (work != MachineWork::MarkingRun && work != MachineWork::ManualMarking) st.Ask().EndNotice(MarkingNoticeTitle);
}

// ---- Event delivery ----

struct Deliveries {
    uint64_t Count = 0;
    std::vector<uint64_t> Under;  // the number of the delivery at each depth
};
Deliveries& TheDeliveries() {
    // The UI thread's event delivery, counted by the application: one for the process, as Qt's own.
    static Deliveries d;
    return d;
}

// ---- Asking ----

const MachineGate::Ask* PresentAsk(const Station& st) {
    const auto& asking = st.core.Gate.Asking;
    if (asking.empty() || asking.back().Depth != EventDeliveryDepth()) return nullptr;
    return &asking.back();
}

// The command a refusal is told once for: the innermost ask at this depth, else the event delivery
// under way (the top bit keeps the two kinds of numbers apart).
uint64_t PresentCommand(const Station& st) {
    if (const auto* ask = PresentAsk(st)) return ask->Command;
    return EventDeliveryNumber() | (uint64_t(1) << 63);
}

void PushAsk(Station& st, MachineActor who, bool refused) {
    auto& g = st.core.Gate;
    // The steps, ticks and repeats of a press under way ask as the press.
    const bool press = g.PressCommand != 0 && who == g.PressOf;
    g.Asking.push_back({who, EventDeliveryDepth(), press ? g.PressCommand : ++g.Commands, refused});
}

void PopAsk(Station& st) {
    auto& asking = st.core.Gate.Asking;
    if (!asking.empty()) asking.pop_back();
}

// Whether `who` may take the machine now, and whether it takes it (rather than working as a part
// of the holder's work or on the paused job's loan, which it only asks for).
bool MayTake(const Station& st, MachineActor who, bool& takes) {
    const MachineActor holder = GateHolder(st);
    takes = false;
    // A feed move on the line holds the machine until it ends, one cut and still ending too: a held
    // jog or feed scroll goes on with its own, anyone else waits for it.
    if (FeedMoveOnLine(st)) {
        const auto moving = MoveOnLineOwner(st);
        if (!(moving && *moving == who && (who == MachineActor::Jog || who == MachineActor::ScrollMove))) return false;
    }
    if (BrutingJobHolds(st)) {
        if (who == MachineActor::BrutingJob) return true;
        // A paused job lends the machine to one manual feed move at a time.
        if (JobPaused(st) && IsManualMove(who) && holder == MachineActor::Nobody) {
            takes = true;
            return true;
        }
        return false;
    }
    if (holder == MachineActor::Nobody) {
        takes = who != MachineActor::Nobody && who != MachineActor::BrutingJob && who != MachineActor::Measuring;
        return true;
    }
    // The holder's own work takes a part of it (a marking run inside the manual sequence).
    return MachineAsker(st) == holder;
}

void TellRefusal(Station& st, const Refusal& why) { TellOncePerCommand(st, why.Line, NoticeTitle(why.Work)); }

}  // namespace

void TellOncePerCommand(Station& st, const QString& line, const QString& title) {
    auto& g = st.core.Gate;
    const uint64_t command = PresentCommand(st);
    if (g.ToldCommand == command) return;
    g.ToldCommand = command;
    qCInfo(CoreLog).noquote() << "refused:" << line;
    st.Ask().Notice(line, title);
}

bool IsManualFeedMove(MachineActor who) { return IsManualMove(who); }

AmountAsk::AmountAsk(Station& st, AmountAsker asker) : st_(st), before_(st.core.JobAmountAsker) {
    st_.core.JobAmountAsker = asker;
    // Measured with no job holding the machine, the stone may be another than the one last cut.
    if (asker == AmountAsker::Measurement && !BrutingJobHolds(st)) st.core.Gate.SinceCut.StoneMeasured = true;
}

AmountAsk::~AmountAsk() { st_.core.JobAmountAsker = before_; }

// ---- Guarded commands ----

namespace {
Refusal CommandRefusal(const Station& st, GuardedCommand command) {
    const bool amount = command == GuardedCommand::TargetChange || command == GuardedCommand::SafetyChange;
    const QString what = WhatIsRefused(st, command);
    const MachineWork present = PresentWork(st);
    // A start waits for every feed move on the line to end, one cut and still ending too, so that
    // it starts from where the feed stands.
    if (FeedMoveOnLine(st) && present != MachineWork::BrutingRunning && present != MachineWork::MarkingRun &&
        present != MachineWork::ManualMarking && !HeldPressMoving(st)) {
        if (command == GuardedCommand::JobStart)
            return Refused(st, MachineWork::FeedMoving, QStringLiteral("no job starts"));
        if (command == GuardedCommand::MarkingTableStart)
            return Refused(st, MachineWork::FeedMoving, QStringLiteral("the marking table does not start"));
    }
    switch (const MachineWork work = present) {
    case MachineWork::Idle: return {};
    case MachineWork::BrutingRunning:
    case MachineWork::BrutingPaused:
        // START resumes a paused job; a running job takes no second START.
        if (command == GuardedCommand::JobStart)
            return work == MachineWork::BrutingPaused ? Refusal() : Refused(st, work, QStringLiteral("no job starts"));
        if (amount && AskerMayChange(st, command)) return {};
        if (what.isEmpty()) return {};
        return Refused(st, work, what);
    case MachineWork::MarkingRun:
    case MachineWork::ManualMarking:
        // No job's amounts to keep: the marking table's own refresh sets the target as it will.
        return command == GuardedCommand::MarkingTableStart || amount ? Refusal() : Refusal{MarkingTableRefusal, work};
    case MachineWork::FeedMoving:
        // A paused job still holds its own commands back.
        if (!JobPaused(st) || what.isEmpty()) return {};
        if (amount && AskerMayChange(st, command)) return {};
        return Refused(st, MachineWork::BrutingPaused, what);
    case MachineWork::ManualMove:
        switch (command) {
        case GuardedCommand::JobStart: return Refused(st, work, QStringLiteral("no job starts"));
        case GuardedCommand::MarkingTableStart:
            return Refused(st, work, QStringLiteral("the marking table does not start"));
        case GuardedCommand::OperatorInput: return {};
        default:
            // A job that lent the machine to the move still holds its own commands back.
            if (!JobPaused(st) || what.isEmpty()) return {};
            if (amount && AskerMayChange(st, command)) return {};
            return Refused(st, MachineWork::BrutingPaused, what);
        }
    }
    return {};
}
}  // namespace

QString MachineCommandRefusal(const Station& st, GuardedCommand command) { return CommandRefusal(st, command).Line; }

bool RefuseMachineCommand(Station& st, GuardedCommand command) {
    const Refusal why = CommandRefusal(st, command);
    if (why.Line.isEmpty()) {
        // A stone loaded or begun with no job holding the machine may be another than the one last
        // cut (whether or not the load then finds its record).
        const bool stone = command == GuardedCommand::RecordLoad || command == GuardedCommand::NewStone;
        if (stone && !BrutingJobHolds(st)) st.core.Gate.SinceCut.StoneLoaded = true;
        return false;
    }
    qCInfo(CoreLog).noquote() << "refused:" << why.Line;
    st.Ask().Notice(why.Line, NoticeTitle(why.Work));
    st.core.Gate.ToldCommand = PresentCommand(st);
    return true;
}

void EndJobRefusalNotice(Station& st) { st.Ask().EndNotice(BrutingNoticeTitle); }

// ---- Who holds the machine ----

MachineActor MachineHolder(const Station& st) {
    return BrutingJobHolds(st) ? MachineActor::BrutingJob : GateHolder(st);
}

MachineActor MachineAsker(const Station& st) {
    const auto* ask = PresentAsk(st);
    return ask ? ask->Who : MachineActor::Nobody;
}

MachineAsk::MachineAsk(Station& st, MachineActor who, bool refused) : st_(st) { PushAsk(st, who, refused); }

MachineAsk::~MachineAsk() { PopAsk(st_); }

namespace {
// Whom a hold asks for: a part of the holder's own work (a marking run inside the manual
// sequence) asks as the holder.
MachineActor HoldAsksFor(const Station& st, MachineActor who, bool held, bool took) {
    const MachineActor holder = GateHolder(st);
    return held && !took && holder != MachineActor::Nobody ? holder : who;
}

// Whether `who` may take the machine now (a move whose press was let go ends first).
bool MayTakeNow(Station& st, MachineActor who, bool& takes) {
    EndLetGoPress(st);
    return MayTake(st, who, takes);
}
}  // namespace

MachineHold::MachineHold(Station& st, MachineActor who, Qt::MouseButtons press)
    : st_(st), who_(who), held_(MayTakeNow(st, who, took_)), ask_(st, HoldAsksFor(st, who, held_, took_), !held_) {
    if (took_) SetGateHolder(st, who, press);
}

MachineHold::~MachineHold() {
    if (took_ && st_.core.Gate.Holder == who_) SetGateHolder(st_, MachineActor::Nobody);
}

bool MachineHold::Held() const { return held_ && (!took_ || st_.core.Gate.Holder == who_); }

bool TakeMachine(Station& st, MachineActor who, Qt::MouseButtons press) {
    bool takes = false;
    const bool may = MayTakeNow(st, who, takes);
    if (st.core.Gate.Holder == who || (may && takes)) {
        SetGateHolder(st, who, press);
        if (press != Qt::NoButton && st.core.Gate.PressOf != who) MachinePressBegins(st, who);
        return true;
    }
    MachineAsk ask(st, who);
    RefuseMachineOutput(st, MachineOutput::FeedForward);
    return false;
}

void ReleaseMachine(Station& st, MachineActor who) {
    if (st.core.Gate.Holder == who) SetGateHolder(st, MachineActor::Nobody);
    MachinePressEnds(st, who);
}

void MachinePressBegins(Station& st, MachineActor who) {
    auto& g = st.core.Gate;
    g.PressOf = who;
    g.PressCommand = ++g.Commands;
}

void MachinePressEnds(Station& st, MachineActor who) {
    auto& g = st.core.Gate;
    if (g.PressOf != who) return;
    g.PressOf = MachineActor::Nobody;
    g.PressCommand = 0;
}

bool HeldPressLetGo(const Station& st) { return PressLetGo(st); }

// ---- Outputs ----

namespace {
Refusal OutputRefusal(const Station& st, MachineOutput output) {
    const MachineActor asker = MachineAsker(st);
    const MachineActor holder = GateHolder(st);
    const QString what =
        output == MachineOutput::LaserOn ? QStringLiteral("the laser does not switch on") : ActorName(asker);
    // The move whose press was let go gets nothing more.
    if (IsManualMove(asker) && asker == st.core.Gate.Holder && PressLetGo(st))
        return {QStringLiteral("The mouse button that held the move is no longer down, so ") + what + '.',
                MachineWork::ManualMove};
    // A hold that could not take the machine gets nothing, whoever holds it.
    const auto* ask = PresentAsk(st);
    if (ask && ask->Refused) {
        const MachineWork work = PresentWork(st);
        return Refused(st, work == MachineWork::Idle ? MachineWork::ManualMove : work, what);
    }
    // A feed move on the line holds the machine for its owner until it ends or is cut; a measuring
    // run turns its stage all the same, as it does during a job.
    if (const auto moving = MoveOnLineOwner(st);
        moving && *moving != asker && !(asker == MachineActor::Measuring && output == MachineOutput::TableStep)) {
        // A running job's own moves are the job's: its line says so.
        const MachineWork work = PresentWork(st);
        return Refused(st, work == MachineWork::BrutingRunning || HeldPressMoving(st) ? work : MachineWork::FeedMoving, what);
    }
    if (BrutingJobHolds(st)) {
        if (asker == MachineActor::BrutingJob) return {};
        // A job does not use the stage: a measuring run turns it as it measures.
        if (asker == MachineActor::Measuring && output == MachineOutput::TableStep) return {};
        // The manual feed move that a paused job lent the machine to.
        const bool feed = output == MachineOutput::FeedForward || output == MachineOutput::FeedBack;
        if (JobPaused(st) && feed && IsManualMove(asker) && holder == asker) return {};
        MachineWork work = MachineWork::BrutingRunning;
        if (JobPaused(st))
            work = IsManualMove(holder) && holder != asker ? MachineWork::ManualMove : MachineWork::BrutingPaused;
        return Refused(st, work, what);
    }
    if (holder == MachineActor::Nobody || holder == asker) return {};
    const MachineWork work = PresentWork(st);
    return Refused(st, work == MachineWork::Idle ? MachineWork::ManualMove : work, what);
}
}  // namespace

QString MachineOutputRefusal(const Station& st, MachineOutput output) { return OutputRefusal(st, output).Line; }

bool RefuseMachineOutput(Station& st, MachineOutput output) {
    // A move whose press was let go ends at the next output it asks for: nothing more goes for it,
    // and nothing is told (its operator let go). Another's output finds the machine free of it.
    const MachineActor ended = EndLetGoPress(st);
    if (ended != MachineActor::Nobody && MachineAsker(st) == ended) return true;
    const Refusal why = OutputRefusal(st, output);
    if (why.Line.isEmpty()) return false;
    TellRefusal(st, why);
    return true;
}

namespace {
// A feed move let go while no job holds the machine. One away from the wheel may take the stone off:
// unless it is the lift of the job that has just ended (its STOP's, its end's, asked by the job),
// the stone's cut place is in doubt from then on. A move toward the wheel takes no stone off.
void NoteFeedMoveWithNoJob(Station& st, int direction) {
    auto& g = st.core.Gate;
    if (BrutingJobHolds(st)) return;
    if (g.JobEnding && MachineAsker(st) == MachineActor::BrutingJob) return;
    g.JobEnding = false;
    if (direction != 1) g.SinceCut.FeedMovedBack = true;
}

// Pulses toward the wheel granted while a job holds the machine: the most its fed amount may reach
// once they and the pulses still reserved for the moves on the line have gone is told first.
int64_t TellJobFedReach(Station& st, int64_t granted) {
    const auto& g = st.core.Gate;
    if (granted <= 0 || !BrutingJobHolds(st)) return granted;
    int64_t reach = g.FeedPlace + granted;
    for (const auto& m : g.Moving) reach += m.Reserved;
    const double fed = g.FedCountedShown == st.core.Job.Fed.Value ? std::max(g.FedCounted, st.core.Job.Fed.Value)
                                                                  : st.core.Job.Fed.Value;
    Tell(st.events.JobFedMayReach,
         fed + static_cast<double>(std::max<int64_t>(0, reach - g.JobDeepestPlace)) * g.Job.PulseMicrons());
    return granted;
}
}  // namespace

int64_t GrantFeedPulses(Station& st, int64_t n, int direction) {
    if (n <= 0) return 0;
    if (RefuseMachineOutput(st, direction == 1 ? MachineOutput::FeedForward : MachineOutput::FeedBack)) return 0;
    NoteFeedMoveWithNoJob(st, direction);
    int64_t room = JobFeedRoom(st);
    // What the moves on the line may still send toward the wheel is theirs.
    if (room >= 0) {
        for (const auto& m : st.core.Gate.Moving) room -= m.Reserved;
        room = std::max<int64_t>(0, room);
    }
    if (direction != 1) return n;
    if (room < 0 || n <= room) return TellJobFedReach(st, n);
    TellRefusal(st, Refused(st, JobPaused(st) ? MachineWork::BrutingPaused : MachineWork::BrutingRunning,
                            QStringLiteral("the feed goes no further toward the wheel than the job's amount to cut")));
    return TellJobFedReach(st, room);
}

void CountFeedPulses(Station& st, int64_t sent, int direction) {
    if (sent <= 0) return;
    auto& g = st.core.Gate;
    g.FeedPlace += direction == 1 ? sent : -sent;
    // What a job has cut is the deepest the feed has stood since its START, whoever took it there
    // (its own feed, a manual move on its loan); a feed back and forth again cuts nothing more.
    if (!BrutingJobHolds(st) || g.FeedPlace <= g.JobDeepestPlace) return;
    const int64_t deeper = g.FeedPlace - g.JobDeepestPlace;
    g.JobDeepestPlace = g.FeedPlace;
    JobAmount& fed = st.core.Job.Fed;
    // From the unrounded sum while nothing else has changed the counter since (an edit, ZOET's
    // seconds): pulses counted in parts add up to what they would whole.
    const double from = fed.Value == g.FedCountedShown ? g.FedCounted : fed.Value;
    g.FedCounted = from + static_cast<double>(deeper) * g.Job.PulseMicrons();
    StoreJobAmount(fed, g.FedCounted, AmountShown::Hundredths);
    g.FedCountedShown = fed.Value;
    Tell(st.events.JobFedCounted);
}

// ---- Feed moves on the line ----

namespace {
MachineGate::MoveOnLine* FindMove(Station& st, uint64_t move) {
    for (auto& m : st.core.Gate.Moving)
        if (m.Id == move) return &m;
    return nullptr;
}
}  // namespace

void FeedMoveBegins(Station& st, uint64_t move, MachineActor owner, int64_t reservedPulses) {
    st.core.Gate.Moving.push_back({move, owner, false, std::max<int64_t>(0, reservedPulses)});
}

void FeedMoveReserves(Station& st, uint64_t move, int64_t reservedPulses) {
    if (auto* m = FindMove(st, move)) m->Reserved = std::max<int64_t>(0, reservedPulses);
}

void FeedMoveIsCut(Station& st, uint64_t move) {
    if (auto* m = FindMove(st, move)) m->Cut = true;
}

void FeedMoveEnds(Station& st, uint64_t move) {
    auto& moving = st.core.Gate.Moving;
    moving.erase(std::remove_if(moving.begin(), moving.end(), [move](const auto& m) { return m.Id == move; }),
                 moving.end());
    if (moving.empty()) EndNoticesOfWorkGone(st);
}

bool FeedMoveOnLine(const Station& st) { return !st.core.Gate.Moving.empty(); }

int FeedMovesOnLineOf(const Station& st, MachineActor owner) {
    return static_cast<int>(std::count_if(st.core.Gate.Moving.begin(), st.core.Gate.Moving.end(),
                                          [owner](const auto& m) { return !m.Cut && m.Owner == owner; }));
}

bool FeedDirectionInverted(const Station& st, bool heldLine) {
    return BrutingJobHolds(st) ? st.core.Gate.Job.FeedInverted : heldLine;
}

// ---- The bruting job's feed ----

double JobFeedFigures::PulseMicrons() const {
    const double size = MicronsPerStep / PulsesPerStep;
    return std::isfinite(size) && size > 0 ? size : 0;
}

namespace {
// The whole pulses in `pulses` (at least 0), with a slack of 1e-9 pulse against the sums'
// rounding; a count past any feed's is capped.
int64_t WholePulses(double pulses) {
    if (!(pulses > 0)) return 0;
    if (!(pulses < 1e15)) return std::numeric_limits<int32_t>::max();
    return static_cast<int64_t>(std::floor(pulses + 1e-9));
}
}  // namespace

int64_t JobFeedFigures::PulsesPerFeed() const { return WholePulses(FeedSteps * PulsesPerStep); }

int64_t WholePulsesIn(double left, double pulseMicrons) {
    if (!(left > 0) || !(pulseMicrons > 0)) return 0;
    return WholePulses(left / pulseMicrons);
}

namespace {
// The stone's cut place holds while the fed counter reads what the last job left.
bool StoneCutHolds(const Station& st) {
    const auto& g = st.core.Gate;
    return g.StoneCutFed && *g.StoneCutFed == st.core.Job.Fed.Value;
}

// The stone's count ends: what a lost line left unsure of it, which no job's end will tell now, is
// told before it goes.
void TellUntoldFeedCountUnsure(Station& st) {
    const auto& g = st.core.Gate;
    if (g.UnsurePulses > 0 || g.UnsureTenStepPulses > 0)
        Tell(st.events.FeedCountUnsureToTell, FeedCountUnsureTelling::CountEnds);
}
}  // namespace

void FixJobFeed(Station& st, const JobFeedFigures& figures) {
    auto& g = st.core.Gate;
    g.Job = figures;
    g.JobFedAtStart = st.core.Job.Fed.Value;
    // The job's amount counts from the stone's cut place while it holds, or from where the feed
    // stands if that is deeper.
    g.JobAmountFrom = StoneCutHolds(st) ? std::max(g.JobDeepestPlace, g.FeedPlace) : g.FeedPlace;
    // A new count of the stone: what a lost line left unsure before concerns no cut of it. The
    // same stone's job cuts from where the feed stands: what was unsure of that place is its own.
    if (!StoneCutHolds(st)) {
        TellUntoldFeedCountUnsure(st);
        g.UnsurePulses = g.UnsureTenStepPulses = 0;
    } else {
        g.UnsurePulses += g.UnsurePlacePulses;
        g.UnsureTenStepPulses += g.UnsurePlaceTenStepPulses;
    }
    g.UnsurePlacePulses = g.UnsurePlaceTenStepPulses = 0;
    g.ToldAtJobsEnd.reset();
    g.JobCutDone = false;
    g.JobDeepestPlace = g.JobAmountFrom;
    // What happened before this START was answered for (or left nothing to come back over).
    g.SinceCut = {};
    g.JobEnding = false;
}

void EndJobFeed(Station& st) {
    st.core.Gate.StoneCutFed = st.core.Job.Fed.Value;
    st.core.Gate.JobEnding = true;
}

void ForgetStoneCut(Station& st) {
    TellUntoldFeedCountUnsure(st);
    auto& g = st.core.Gate;
    g.StoneCutFed.reset();
    g.SinceCut = {};
    g.UnsurePulses = g.UnsureTenStepPulses = 0;
    // Where a lift or a move with no job left the feed unsure concerns only the next cut of this stone.
    g.UnsurePlacePulses = g.UnsurePlaceTenStepPulses = 0;
    g.ToldAtJobsEnd.reset();
    g.JobEnding = false;
}

int64_t StoneCutBehind(const Station& st) {
    const auto& g = st.core.Gate;
    return !BrutingJobHolds(st) && StoneCutHolds(st) ? std::max<int64_t>(0, g.JobDeepestPlace - g.FeedPlace)
                                                     : 0;
}

void NoteFeedCountUnsure(Station& st, int64_t pulses, bool tenSteps, int direction, bool fed) {
    const bool job = BrutingJobHolds(st);
    if (pulses <= 0 || !(job || StoneCutHolds(st))) return;
    auto& g = st.core.Gate;
    if ((!job && !fed) || (direction != 1 && (!job || g.JobCutDone))) {
        (tenSteps ? g.UnsurePlaceTenStepPulses : g.UnsurePlacePulses) += pulses;
        return;
    }
    (tenSteps ? g.UnsureTenStepPulses : g.UnsurePulses) += pulses;
    // A loss seen after the job's end has told, of the job's own last moves (no one else has moved
    // the feed since): the end said what it knew, and this belongs with it. A note of another's
    // move waits for the next job's end of the stone, or the end of its count.
    if (!job && g.ToldAtJobsEnd && g.JobEnding) g.LateNoteToTell = true;
}

void JobCutsNoMore(Station& st) { st.core.Gate.JobCutDone = true; }

void JobCutsAgain(Station& st) {
    auto& g = st.core.Gate;
    g.UnsurePulses += g.UnsurePlacePulses;
    g.UnsureTenStepPulses += g.UnsurePlaceTenStepPulses;
    g.UnsurePlacePulses = g.UnsurePlaceTenStepPulses = 0;
    g.ToldAtJobsEnd.reset();
    g.JobCutDone = false;
}

FeedCountUnsure TakeFeedCountUnsure(Station& st) {
    auto& g = st.core.Gate;
    const FeedCountUnsure taken{g.UnsurePulses, g.UnsureTenStepPulses};
    g.UnsurePulses = g.UnsureTenStepPulses = 0;
    return taken;
}

void FeedCountUnsureToldAtJobsEnd(Station& st, const FeedCountUnsure& told) { st.core.Gate.ToldAtJobsEnd = told; }

void TellLateFeedCountUnsure(Station& st) {
    if (std::exchange(st.core.Gate.LateNoteToTell, false))
        Tell(st.events.FeedCountUnsureToTell, FeedCountUnsureTelling::AfterTheJobsEnd);
}

StoneCutDoubts StoneCutInDoubt(const Station& st) {
    return StoneCutBehind(st) > 0 ? st.core.Gate.SinceCut : StoneCutDoubts{};
}

namespace {
// The whole pulses of a job's amount to cut (target less safety) less `fed`: a fed counter below 0
// (typed so) gives no room past the amount to cut.
int64_t AmountPulses(const Station& st, double fed, double pulseMicrons) {
    const auto& job = st.core.Job;
    return WholePulsesIn(job.Target.Value - job.Safety.Value - std::max(0.0, fed), pulseMicrons);
}
}  // namespace

int64_t JobAmountPulses(const Station& st, const JobFeedFigures& figures) {
    return AmountPulses(st, st.core.Job.Fed.Value, figures.PulseMicrons());
}

void SetJobFeedSteps(Station& st, double feedSteps) { st.core.Gate.Job.FeedSteps = feedSteps; }

const JobFeedFigures& JobFeed(const Station& st) { return st.core.Gate.Job; }

int64_t JobFeedBehind(const Station& st) {
    if (!BrutingJobHolds(st)) return 0;
    const auto& g = st.core.Gate;
    return std::max<int64_t>(0, g.JobDeepestPlace - g.FeedPlace);
}

int64_t JobFeedRoom(const Station& st) {
    if (!BrutingJobHolds(st)) return -1;
    const auto& g = st.core.Gate;
    const double pulse = g.Job.PulseMicrons();
    // No further than the place its amount counts from plus the whole pulses of its amount then,
    // nor than the fed counter leaves: back to the cut place, then the whole pulses still to cut
    // (ZOET counts its seconds there without a pulse).
    const int64_t toLimit = g.JobAmountFrom + AmountPulses(st, g.JobFedAtStart, pulse) - g.FeedPlace;
    const int64_t toCount = JobFeedBehind(st) + AmountPulses(st, st.core.Job.Fed.Value, pulse);
    return std::max<int64_t>(0, std::min(toLimit, toCount));
}

// ---- Event delivery ----

int EventDeliveryDepth() { return static_cast<int>(TheDeliveries().Under.size()); }

uint64_t EventDeliveryNumber() {
    const auto& d = TheDeliveries();
    return d.Under.empty() ? 0 : d.Under.back();
}

EventDeliveryScope::EventDeliveryScope() {
    auto& d = TheDeliveries();
    d.Under.push_back(++d.Count);
}

EventDeliveryScope::~EventDeliveryScope() {
    auto& d = TheDeliveries();
    if (!d.Under.empty()) d.Under.pop_back();
}
