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

// What is refused, in the words of the refusal.
QString WhatIsRefused(GuardedCommand command) {
    switch (command) {
    case GuardedCommand::FeedCounterReset: return QStringLiteral("its feed counter is not reset");
    case GuardedCommand::FedCounterEdit: return QStringLiteral("its feed counter takes no typing");
    case GuardedCommand::RecordLoad: return QStringLiteral("no stone is loaded (its target would become the job's)");
    case GuardedCommand::RegisterLoad:
        return QStringLiteral("no register values are loaded (their safety and feed would become the job's)");
    case GuardedCommand::MarkingTableStart:
        return QStringLiteral("the marking table does not start (its run would hold the job's PAUSE and STOP)");
    case GuardedCommand::OperatorInput: break;
    }
    return {};
}

// While the marking table works (a run, a homing, the manual sequence) only its own stops act.
const QString MarkingTableRefusal = QStringLiteral("Marking table running: only Esc, STOP and Exit act until it stops");

}  // namespace

QString MachineCommandRefusal(const Station& st, GuardedCommand command) {
    const QString what = WhatIsRefused(command);
    switch (const MachineWork work = PresentWork(st)) {
    case MachineWork::Idle: return {};
    case MachineWork::BrutingRunning:
    case MachineWork::BrutingPaused:
        if (what.isEmpty()) return {};
        return QStringLiteral("A bruting job is ") +
               (work == MachineWork::BrutingPaused ? QStringLiteral("paused") : QStringLiteral("running")) +
               QStringLiteral(", so ") + what + QStringLiteral("; RESET ends the job first.");
    case MachineWork::MarkingRun:
    case MachineWork::ManualMarking:
        return command == GuardedCommand::MarkingTableStart ? QString() : MarkingTableRefusal;
    }
    return {};
}

bool RefuseMachineCommand(Station& st, GuardedCommand command) {
    const QString why = MachineCommandRefusal(st, command);
    if (why.isEmpty()) return false;
    const MachineWork work = PresentWork(st);
    const bool bruting = work == MachineWork::BrutingRunning || work == MachineWork::BrutingPaused;
    qCInfo(CoreLog).noquote() << "refused:" << why;
    st.Ask().Notice(why, bruting ? QStringLiteral("Bruting run") : QStringLiteral("Marking"));
    return true;
}
