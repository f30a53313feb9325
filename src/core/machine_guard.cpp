// The one place that decides whether a command from outside a running job may act in the
// machine's present state, and what the operator is told when it may not.
#include "core/core_services.h"

namespace {

// What the machine is doing, as far as a guarded command cares.
enum class MachineWork { Idle, BrutingRunning, BrutingPaused, MarkingRun, ManualMarking };

MachineWork PresentWork(const Station& st) {
    switch (st.bruting.Run) {
    case RunState::Starting:
    case RunState::Running: return MachineWork::BrutingRunning;
    case RunState::Paused: return MachineWork::BrutingPaused;
    case RunState::Design:
    case RunState::Reset: break;
    }
    // A marking run and a homing hold the run flag (and count as a command run); the manual
    // marking sequence holds its panel's.
    if (st.marking.RunActive) return MachineWork::MarkingRun;
    if (st.marking.Panel.Running) return MachineWork::ManualMarking;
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
    case GuardedCommand::MarkingTableStart:
        return QStringLiteral("the marking table does not start (its run would hold the job's PAUSE and STOP)");
    case GuardedCommand::NewStone:
        return QStringLiteral("no new stone is begun (its plan would change the job's target)");
    case GuardedCommand::TargetChange:
        return QStringLiteral("its target stays ") + microns(st.core.Job.Target) +
               QStringLiteral(" (only the target's own edit or a measurement of the stone changes it)");
    case GuardedCommand::SafetyChange:
        return QStringLiteral("its safety stays ") + microns(st.core.Job.Safety) +
               QStringLiteral(" (only the safety's own edit changes it)");
    case GuardedCommand::OperatorInput: break;
    }
    return {};
}

// The titles of the guard's notices: about a bruting job, about the marking table.
const QString BrutingNoticeTitle = QStringLiteral("Bruting run");
const QString MarkingNoticeTitle = QStringLiteral("Marking");

// While the marking table works (a run, a homing, the manual sequence) only its own stops act.
const QString MarkingTableRefusal = QStringLiteral("Marking table running: only Esc, STOP and Exit act until it stops");

}  // namespace

AmountAsk::AmountAsk(Station& st, AmountAsker asker) : st_(st), before_(st.core.JobAmountAsker) {
    st_.core.JobAmountAsker = asker;
}

AmountAsk::~AmountAsk() { st_.core.JobAmountAsker = before_; }

QString MachineCommandRefusal(const Station& st, GuardedCommand command) {
    const bool amount = command == GuardedCommand::TargetChange || command == GuardedCommand::SafetyChange;
    switch (const MachineWork work = PresentWork(st)) {
    case MachineWork::Idle: return {};
    case MachineWork::BrutingRunning:
    case MachineWork::BrutingPaused: {
        if (amount && AskerMayChange(st, command)) return {};
        const QString what = WhatIsRefused(st, command);
        if (what.isEmpty()) return {};
        return QStringLiteral("A bruting job is ") +
               (work == MachineWork::BrutingPaused ? QStringLiteral("paused") : QStringLiteral("running")) +
               QStringLiteral(", so ") + what + QStringLiteral("; RESET ends the job first.");
    }
    case MachineWork::MarkingRun:
    case MachineWork::ManualMarking:
        // No job's amounts to keep: the marking table's own refresh sets the target as it will.
        return command == GuardedCommand::MarkingTableStart || amount ? QString() : MarkingTableRefusal;
    }
    return {};
}

bool RefuseMachineCommand(Station& st, GuardedCommand command) {
    const QString why = MachineCommandRefusal(st, command);
    if (why.isEmpty()) return false;
    const MachineWork work = PresentWork(st);
    const bool bruting = work == MachineWork::BrutingRunning || work == MachineWork::BrutingPaused;
    qCInfo(CoreLog).noquote() << "refused:" << why;
    st.Ask().Notice(why, bruting ? BrutingNoticeTitle : MarkingNoticeTitle);
    return true;
}

void EndJobRefusalNotice(Station& st) { st.Ask().EndNotice(BrutingNoticeTitle); }
