#pragma once
// What the marking sources share among themselves.
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "core/core_services.h"
#include "core/station.h"

namespace marking {

// The title of the messages of the marking part that are its own.
inline const QString MessageTitle = "Marking";

// What a marking routine says when the table was never homed.
inline const QString NotHomedText = "Please Do the Homing ( Intialisation)  First ! ";

// The base delay d1: the calibration's motor step delay, which is axis 1's step delay.
int32_t BaseDelay(const Station& st);
// The marking windows show the state again.
void Refresh(Station& st);
// Pending window events are let through (where Esc reaches CancelFlag). While the station ends,
// the cancel request stands after every look (a run that cleared it at its start is asked again),
// and so it does once the laser's deadman switched the laser off, but at a homing's looks (a
// homing never lases: an interrupted sequence's homings go on after the deadman's stop). The
// operator's input reaches only the run's own stops meanwhile (see PassRunEvents).
void LetEventsThrough(Station& st);
// The pending events of a look of a run of the marking table: paint, timers, the signals' notifiers
// and the window system's other events go on; of the operator's input only the run's own stops get
// through: Esc (wherever the focus is), the manual window's STOP while its sequence runs (a click,
// its mnemonic Alt+S, Space, Enter or Return on it: its keys stop the sequence at their press), the
// main window's Exit item and its close box. Every other click, key, wheel turn, shortcut or close
// of another window is refused: dropped, not kept for after the run. The first refused one of a
// run is told in the status line (and the operator's beep); the others, and a modifier key pressed
// on its way to a chord, are dropped silently.
void PassRunEvents(Station& st);
// The look a run takes before it first lights the laser: window work left waiting from before the
// run is done while the laser is off, never at a lit look, where the deadman counts it. True when
// the cancel request came: the run stops without lighting it.
bool CancelledBeforeLighting(Station& st);

// The station is ending (Exit, the close box, a signal): no marking run, homing, manual marking
// sequence or table move starts any more, and every look of a run finds the cancel request.
bool StationEnding(const Station& st);
// A marking run or a homing goes on, or the station is ending: no other run, homing or target move
// starts.
// A bruting job running or paused refuses a start of the table too, and says why: the table's run
// would hold the job's keys.
bool RunRefused(Station& st);
// A marking run, a homing or the manual marking sequence is going on, or the station is ending:
// the table's park, height and focus keys and the laser's switching on are refused meanwhile.
bool TableBusy(const Station& st);
// The table is about to move: a laser left on by '5' goes off first (nothing when it is off).
void LaserOffBeforeMoving(Station& st);
// The laser is on by the flag or by the port byte.
bool LaserIsOn(const Station& st);

// A point of a point file: three numbers.
struct Point3 {
    double A = 0, B = 0, C = 0;
};
// Reads the points of a point file: numbers separated by blanks, commas or line ends, three to a
// point. False with a reason the operator can read when the file is missing, holds something
// that is not a number, ends inside a point or holds no point.
bool ReadPointFile(const QString& path, std::vector<Point3>& points, QString& error);

// A marking activity (a marking run, a homing, the manual marking sequence) holds the station for
// its whole length, from its start to its end, not only at its looks: the operator's input is
// gated as PassRunEvents says (and what was not read at a look is dropped at the end, not
// delivered after it; a release whose press came before the end does nothing), the timers and
// sockets of the other rooms' windows wait (their work runs once it has ended), a box left meanwhile
// checks its value after it, the cancel request is the activity's (a feed pulse does not clear
// it), and the laser's deadman watches. Nested holds count: the outermost one holds. Its start
// clears the status line and the manual window's message line of what an earlier activity left
// there (they show this activity's own state); its end leaves the laser off and, after a deadman's
// stop, says why in both.
class RunHold {
public:
    explicit RunHold(Station& st);
    ~RunHold();
    RunHold(const RunHold&) = delete;
    RunHold& operator=(const RunHold&) = delete;

private:
    Station& st_;
    std::unique_ptr<QObject> gate_;
};

// The end of a run that told its refused input in the status line and the manual window's message
// line: each of them that still shows the refusal shows again what it showed before it.
void EndRefusalLine(Station& st);

// The marking run and the homing hold the station's marking run flag and tell the key
// dispatchers that a run is going on; they hold the machine for the run (or the homing) while
// they last.
class RunScope {
public:
    explicit RunScope(Station& st, MachineActor who = MachineActor::MarkingRun)
        : st_(st), machine_(st, who), hold_(st) {
        // Every run tells a refused input afresh.
        st_.marking.InputRefusalTold = false;
        st_.marking.RunActive = true;
        ++st_.core.CommandRunDepth;
    }
    ~RunScope() {
        EndRefusalLine(st_);
        st_.marking.RunActive = false;
        --st_.core.CommandRunDepth;
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    Station& st_;
    MachineHold machine_;
    RunHold hold_;
};

}  // namespace marking
