#pragma once
// The ways a lower room tells the rooms above it what happened, by name (StationEvents, set by
// app/ when it wires the station), and the seams through which tests stand in for services or
// watch a step (TestSeams). Every member may be empty; its caller then does without it.
#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QWidget;
class main1;

// The commands that the controls and runs of the rooms below ask of the key dispatchers, by
// name. Each runs as its key does there; core/commands holds which key that is.
enum class KeyCommand {
    // No command of their own: the character keys' value keys and change check, as the key that
    // the caller's step ends with (code 1; 'u' after a measuring run; the grave key after its
    // statistics; 'D' after a record operation and from the side panel's third icon; '1' after
    // going to a record).
    ChangeCheck,
    MeasuringRefresh,
    MeasuredPlanCheck,
    DataKey,
    RecordGoneTo,
    // The shortcut keys' change check alone.
    ShortcutChangeCheck,
    ViewToggle,          // E: top and side view
    RunReset,            // A: the bruting panel's RESET
    EntryWindow,         // V: the Entry Window
    Space,               // space
    StepUp,              // 8: the value keys' step up (in the two-click state: rotate and mark)
    StepDown,            // 2: the value keys' step down
    MarkingLaserToggle,  // 5 in the two-click state
    LightsToggle,        // ! in the two-click state
    // The task panel's start, by its start mode: 'S', 'C' (the cut job), Alt+C (the cut run),
    // Alt+U (the zoet run), 'U'.
    AutoStart,
    CutJobStart,
    CutRunStart,
    ZoetRunStart,
    ZoetStart,
    // The side panel's icons: the edit states B, T, G, H, P, X and [, and L (load).
    PavilionAngleEdit,
    CrownAngleEdit,
    GirdleEdit,
    CrownHeightEdit,
    LoadZuz,
    PositionEdit,
    XLineEdit,
    BrutingLineEdit,
    AxisOneSteppedToggle,  // Ctrl+L
};

// What the rooms below ask of the key dispatchers: commands by name, a shape by its type, and the
// operator's own keys pressed in one of their windows, handed on as the main window takes them.
struct CommandEvents {
    std::function<void(KeyCommand command)> CommandWanted;
    // A shape type 1..12 chosen as its function key chooses it.
    std::function<void(int shapeType)> ShapeWanted;
    // A character the operator typed (the character-key dispatcher), or a Windows key code with
    // the modifier bits 1 Shift, 2 Ctrl, 4 Alt (the shortcut dispatcher).
    std::function<void(int16_t character)> KeyPressed;
    std::function<void(int16_t code, int16_t shift)> ShortcutPressed;
};

// The fitting workspace and the rooms around it (set in app/fitting_wiring.cpp).
struct FittingEvents {
    // ApplyPlanShape asks for the fitting workspace's density check.
    std::function<void()> DensityCheck;
    // The fit results list or the workspace's fields changed: their windows show them again.
    std::function<void()> ResultsChanged;
    std::function<void()> FieldsChanged;
};

// When what a lost line left unsure of the stone's count is told: at a job's end, after that end
// has told its own, or as the stone's count ends.
enum class FeedCountUnsureTelling { AtTheJobsEnd, AfterTheJobsEnd, CountEnds };

struct StationEvents {
    CommandEvents Commands;
    FittingEvents Fitting;
    // The measuring view's press handler: button, shift state, position in view pixels.
    std::function<void(int button, int shift, double x, double y)> MeasuringViewPress;
    // The manual marking window's place on the screen (reading it loads that window, hidden).
    std::function<QPoint()> ManualMarkingPlace;

    // The controller link read an encoder frame: the angle as counted and the stone's angle.
    std::function<void(const QString& angleText, const QString& stoneAngleText)> EncoderFrameRead;
    // The controller link's receive buffer changed.
    std::function<void()> ReceiveBufferChanged;
    // The line to the controller was lost: a running job stops sending (before the operator is
    // told).
    std::function<void()> ControllerLineLost;
    // A manual feed move that a paused job lent the machine to changed the job's fed amount: the
    // panels show it and the figures that follow it.
    std::function<void()> JobFedCounted;
    // Feed pulses toward the wheel were granted while a job holds the machine: once they and every
    // pulse granted before have gone, the job's fed amount may reach `fedMicrons` at most. The
    // bruting run's mark of the job under way says so before they go.
    std::function<void(double fedMicrons)> JobFedMayReach;
    // What a lost line left unsure of the stone's count (MachineGate::UnsurePulses) would go untold
    // by a job's end: it came after the job's end had told its own, before anyone else moved the
    // feed (AfterTheJobsEnd), or the stone's count ends with it held ("R", an edit of the fed
    // counter, a START told another stone is on the machine: CountEnds). The bruting run tells it
    // now (TakeFeedCountUnsure).
    std::function<void(FeedCountUnsureTelling when)> FeedCountUnsureToTell;
    // A feed size (tmic) was set by the running job or the feed-step list: the main window's
    // feed label shows the same text.
    std::function<void(const QString& text)> FeedSizeShown;
    // The stone turned or moved, or the calibration was checked: the current plan is computed
    // and shown again.
    std::function<void()> PlanInputsChanged;
    // The register's values are in their holder windows.
    std::function<void()> RegisterValuesShown;
    // The general settings window put its values in force.
    std::function<void()> GeneralSettingsApplied;
    // A window of a lower room asks for a report by its number (the Entry Window's "Print&1" and
    // "Print&2").
    std::function<void(int reportNumber)> ReportWanted;
    // A row of the values database is in the side panel's boxes.
    std::function<void()> ValuesRecordShown;
    // The refresh found a diameter below the machine's minimum.
    std::function<void()> StoneTooSmall;
    // The result panel state (texts and colours) changed.
    std::function<void()> ResultPanelChanged;
    // The current plan was computed again.
    std::function<void()> PlanChanged;
    // A plan's mesh (1 plan 0, 2 plan 1, ...) was shown or hidden.
    std::function<void(int mesh, bool visible)> PlanVisibilityChanged;
    // A save wants the report pictures of the current view (after a picture report).
    std::function<void()> ReportPicturesWanted;
    // The window of a higher room that holds register lines under a holder letter (bruting B, S,
    // L, D, A; measurement V): made on first use when make is set, otherwise null until made.
    std::function<QWidget*(char holder, bool make)> RegisterHolder;
    // The critical check wants the main window's alarm tick (the blink of the critical boxes)
    // started (true) or stopped.
    std::function<void(bool on)> CriticalAlarmWanted;
    // The register editor's cycle button "New" asks for the Cycle Creator, modal.
    std::function<void()> NewCycleWanted;
    // The main window was made: app/ connects its closing, layout and minimising.
    std::function<void(main1& w)> MainWindowMade;
    // A long wait of the machine's (Delay) is cut into looks: between its parts the marking activity
    // that holds the station reads its stops. True when the wait ends there (its stop came).
    std::function<bool()> WaitLook;
    // A laser left on by the operator's '5' was switched off (in the port byte and on the port)
    // because something is about to move the machine: the marking windows show it off.
    std::function<void()> LaserOutBeforeMove;
};

// Where tests stand in for a service, or watch a step; app/ sets none of them.
struct TestSeams {
    // The laser marking part: its windows show its state again on MarkingRefresh;
    // MarkingEventsLetThrough is called where a marking run or the homing lets pending events
    // through (tests stand in for the operator there).
    std::function<void()> MarkingRefresh;
    std::function<void()> MarkingEventsLetThrough;
    // Delay was asked for a wait of this many counts (tests add up the time a run waits between
    // its steps without a clock).
    std::function<void(int32_t counts)> DelayAsked;
    // Stands in for the measuring, capture and auto-plan services that the key dispatchers start
    // (tests); when set it is called with the service's name instead of the service.
    std::function<void(const QString& service)> ServiceStandIn;
    // The settings file that holds the stone data export's profiles in place of the user's own
    // (tests); used when not empty.
    QString ExportProfilesFile;
    // The settings file that stands in for the user's own settings store (the fitting
    // workspace's) (tests); used when not empty.
    QString UserSettingsFile;
    // The screen area the window layout fills instead of the real screen's (tests); used when
    // valid. The areas of screens beside it stand in for the other screens' (tests).
    QRect LayoutScreenArea;
    std::vector<QRect> LayoutOtherScreenAreas;
    // A save reached one of its steps: "keys awaited" (the save waits for the data file's
    // look-up, still being built), "row noted" (the stone's database row is noted, its record
    // not yet written), "record written" (the record is in the data file, the row not yet in the
    // database), "row write begun" (the row's transaction holds the table, no statement of it has
    // run) and "row written" (the row is in, its note not yet dropped). Tests stop a saving
    // station there.
    std::function<void(const QString& step)> SaveStepReached;
    // Called on the thread that builds a data file's look-up, before it reads the file (tests
    // hold the build there).
    std::function<void()> DataFileKeysBuildStarts;
    // Stands in for the start of a report's batch file (tests); when set it is called with the
    // batch file's name instead of starting it.
    std::function<void(const QString& batch)> ReportBatchStandIn;
    // The files that hold the machine's id in place of the system's (/etc/machine-id, then
    // D-Bus's), read in that order (tests: a station on "another computer", an id missing or new);
    // used when not empty.
    QStringList MachineIdFiles;
    // The characters that left the controller line since its writer's last news, in order, and
    // whether the line was found lost then: told as the news arrive, before the feed's place
    // counts them (tests watch what left the station).
    std::function<void(const QByteArray& left, bool lost)> LineCarried;
    // The file that says how long the computer has run, in place of /proc/uptime, and "boot_id" beside
    // it in place of this boot's id (tests: a computer started anew, or another); used when not empty.
    QString UptimeFile;
};

// Calls an event or a seam when it is set.
template <typename Event, typename... Args>
void Tell(const Event& event, Args&&... args) {
    if (event) event(std::forward<Args>(args)...);
}
