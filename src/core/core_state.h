#pragma once
// Operator, command, controller-link and port state of the application core.
#include <QByteArray>
#include <QDateTime>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/port_byte.h"

// Which quantity the mouse and the value keys edit.
namespace EditStates {
constexpr int16_t Nothing = 0, Position = 1, PavilionAngle = 2, CrownAngle = 3, CrownHeight = 4, Diameter = 5,
                  Girdle = 6, TopCameraRotation = 9, XLine = 10, BrutingLine = 12, AdjustLine = 13,
                  OffTime = 15, ZoetTime = 16, Auxiliary = 18, Table = 43, TwoClickDistance = 100,
                  TwoClickDone = 101;
}

// Half-step patterns of the stepper axes: low nibble (axes 1, 2) and high nibble (axis 3).
struct StepperPhaseTable {
    static constexpr std::array<uint8_t, 8> Low{3, 2, 6, 4, 12, 8, 9, 1};
    static constexpr std::array<uint8_t, 8> High{48, 32, 96, 64, 192, 128, 144, 16};
};

// The settings password as the station holds it: a salt, an iteration count and the PBKDF2 key
// derived from the number (never the number itself).
struct PasswordHash {
    QByteArray Salt;
    int Iterations = 0;
    QByteArray Key;
    bool Valid() const { return Iterations > 0 && !Salt.isEmpty() && !Key.isEmpty(); }
};

// The rows of the current bruting cycle. Each array holds one element more than there are rows:
// the element at index Count is zero and stands for the place past the last row.
// A record that keeps the latest Limit entries and counts every entry ever added: when it is full
// the older half goes.
template <typename T, size_t Limit = (size_t(1) << 20)>
struct BoundedRecord {
    std::vector<T> Entries;
    int64_t Total = 0;
    void Add(const T& e) {
        if (Entries.size() >= Limit) Entries.erase(Entries.begin(), Entries.begin() + Limit / 2);
        Entries.push_back(e);
        ++Total;
    }
    void Clear() {
        Entries.clear();
        Total = 0;
    }
};

// What the port-output routines would have put on the port: they write nothing on this station.
struct PortWriteEntry {
    uint16_t Address;
    uint8_t Value;
};

// One stepper step: the axis, the direction asked for and the one the phases took after the
// axis's inversion, the axis's counter after the step and whether the laser was on.
struct StepEntry {
    int8_t Axis;
    int8_t Direction;
    int8_t EffectiveDirection;
    bool LaserOn;
    int32_t Counter;
};

struct CycleTable {
    int32_t Count = 0;
    std::vector<int32_t> Threshold{0};
    std::vector<double> M1Ratio{0};
    std::vector<double> M2Ratio{0};
    std::vector<double> OffTimeMultiplier{0};
    std::vector<double> FeedSteps{0};
    double M1Maximum = 0, M1Minimum = 0, M2Maximum = 0, M2Minimum = 0;
};

// How a job amount's box writes it: not set yet (the box keeps its own text, none without the
// box), the number as it stands, in whole units ("0"), with two decimals (".00"), or as the
// operator typed it (the box keeps the typed text).
enum class AmountShown : int8_t { NotSet, General, Whole, Hundredths, AsTyped };

// The end of the station (Exit, the main window's close box, a signal): not asked for; asked for,
// its steps waiting for a marking run, a homing or the manual marking sequence to stop; under way.
// Once asked for, nothing of the marking table starts any more.
enum class StationEnd : int8_t { NotAsked, WaitingForMarking, UnderWay };

// Who holds the machine, or asks it to move or to light the laser. As a holder Nobody means the
// operator's manual controls act; as an asker it is the operator's own controls and any code that
// names no activity of its own.
enum class MachineActor : int8_t {
    Nobody,
    BrutingJob,     // a bruting job RUNNING or PAUSED: its START, PAUSE, RESET and process ticks
    MarkingRun,     // a marking run of the marking table (a rotate-and-mark turn and the strokes too)
    Homing,         // the homing of the marking table
    ManualMarking,  // the manual marking sequence
    Jog,            // the feed jog, from its picture's press to its release
    ScrollMove,     // the feed scroll
    LiftMove,       // MOVE-FORWARD and MOVE-BACK
    MicronMove,     // the micron moves of the side panel and the camera panel
    TwoClickMove,   // the feed move of a two-click measurement
    Measuring,      // a measuring run or an image-set capture turning the stage
};

// A bruting job's feed as its START took it: feed steps of one feed (line 52, and the job's own
// cycle rows after it), microns a feed step (line 115), feed pulses a feed step (line 135), the
// feed direction signal (line 19) and the feeds toward the wheel and back of one round of off
// times (lines 2 and 3). They hold until the job ends.
struct JobFeedFigures {
    double FeedSteps = 0;
    double MicronsPerStep = 0;
    double PulsesPerStep = 0;
    bool FeedInverted = false;
    double FeedsUp = 0;
    double FeedsDown = 0;
    // Microns one feed pulse moves (0 while the figures give none).
    double PulseMicrons() const;
    // The whole pulses of one feed: FeedSteps x PulsesPerStep, never rounded up.
    int64_t PulsesPerFeed() const;
};

// What the station saw happen to the feed and the stone, with no job holding the machine, that may
// have changed the stone on the machine: a feed move away from the wheel (the stone can come off), a
// measurement (a new stone is measured), a stone's record loaded or a new stone begun.
struct StoneCutDoubts {
    bool FeedMovedBack = false;
    bool StoneMeasured = false;
    bool StoneLoaded = false;
    bool Any() const { return FeedMovedBack || StoneMeasured || StoneLoaded; }
};

// The pulses the fed counter may say more than was cut, of pulse commands and of ten-step commands.
struct FeedCountUnsure {
    int64_t Pulses = 0;
    int64_t TenStepPulses = 0;
    bool Any() const { return Pulses > 0 || TenStepPulses > 0; }
};

// The one place that knows who holds the machine (core/machine_guard.cpp).
struct MachineGate {
    // The activity or manual move that holds the machine apart from a bruting job (a job holds it
    // by its run state; while it pauses it lends the machine to one manual feed move at a time).
    MachineActor Holder = MachineActor::Nobody;
    // The mouse button whose press holds the holder's move (the jog from its press, the feed
    // scroll's press once it goes on moving): the move lasts only while the window system says it
    // is down.
    Qt::MouseButtons HolderPress = Qt::NoButton;
    // The mouse press of a manual move's control under way (the jog's, the feed scroll's), from
    // its press to its release, and the number of the command it is: whatever its steps, ticks or
    // repeats ask is asked as one command, so that a refusal is told once a press.
    MachineActor PressOf = MachineActor::Nobody;
    uint64_t PressCommand = 0;
    // Who the code now running asks for, innermost last, each with the event depth it asks at and
    // the number of its command (a refusal is told once a command).
    struct Ask {
        MachineActor Who;
        int Depth;
        uint64_t Command;
        bool Refused;  // a hold that could not take the machine: everything it asks is refused
    };
    std::vector<Ask> Asking;
    uint64_t Commands = 0;
    // The command whose refusal was told last.
    uint64_t ToldCommand = 0;
    // The feed's place in pulses, toward the wheel counting up: every pulse and ten-step command
    // sent, whoever sent it, in the direction it moved the feed.
    int64_t FeedPlace = 0;
    // The bruting job: its feed figures, the fed amount when it started, and the place its amount
    // to cut counts from (the stone's cut place, or where the feed stood at START when deeper).
    JobFeedFigures Job;
    double JobFedAtStart = 0;
    int64_t JobAmountFrom = 0;
    // The stone's cut place: the deepest place toward the wheel the feed has reached while a job
    // held the machine. It holds across jobs until "R" or an edit of the fed counter: the fed
    // counter the last job left (none while no cut place holds) must still read the same at the
    // next START.
    int64_t JobDeepestPlace = 0;
    // The fed counter shows hundredths of a micron; a feed counted in parts as the line carries it
    // adds up here unrounded, while the counter still shows what was added here last.
    double FedCounted = 0;
    double FedCountedShown = -1;
    std::optional<double> StoneCutFed;
    // What happened since the last job's START that the station cannot vouch left the stone as that
    // job cut it: a START behind the cut place then asks before it comes back to it.
    StoneCutDoubts SinceCut;
    // Pulses the fed counter may say more than was cut, since the stone's count began (its first
    // START, "R", an edit of the fed counter) or a job's end last told them: a lost line left the
    // machine's side of a move unsure by that many, counted on the safe side. Apart for moves of
    // pulse commands and of ten-step commands.
    int64_t UnsurePulses = 0;
    int64_t UnsureTenStepPulses = 0;
    // The same left by a move that the fed counter did not count (one with no job) or a move away
    // from the wheel once the job cut no more (its end's lifts): where the feed stands, which the
    // next job of the stone cuts from, not what was cut.
    // The next START that comes back to the stone's cut place adds it to the above.
    int64_t UnsurePlacePulses = 0;
    int64_t UnsurePlaceTenStepPulses = 0;
    // From a job's end telling what was unsure until the next START, "R" or an edit of the fed
    // counter: what it told. A note that comes later (a loss seen after the end, of a move whose last
    // characters may have been hidden) is told at once, together with it.
    std::optional<FeedCountUnsure> ToldAtJobsEnd;
    // Such a later note was taken: told once the line's count is settled, so that the notes of the
    // moves one loss leaves unsure are told in one.
    bool LateNoteToTell = false;
    // From a job's end until the next START (a paused job's resume too): the job cuts no more.
    bool JobCutDone = false;
    // From a job's end until the next START, "R" or a feed move anyone else asks for: the bruting
    // job's moves (its STOP's lift, its end's) are still its own though it no longer holds the machine.
    bool JobEnding = false;
    // The feed moves on the controller line, as core/machine notes them from their hand-over to
    // the line's writer to their end: whose each is, whether it was cut, and the pulses toward the
    // wheel granted to it and not yet counted, which no other grant may take.
    struct MoveOnLine {
        uint64_t Id = 0;
        MachineActor Owner = MachineActor::Nobody;
        bool Cut = false;
        int64_t Reserved = 0;
    };
    std::vector<MoveOnLine> Moving;
};

// What the feed moves that a sequence waits for did (AfterFeedMoves): the pulses the machine's side
// of the line has of them (a ten-step command counts ten), and whether one of them was cut (STOP,
// PAUSE, Esc, a jog's release, Exit) or the line went during one.
struct FeedMovesEnd {
    int64_t Pulses = 0;
    bool Cut = false;
    bool Lost = false;
};

// A feed move on the controller line (core/machine's controller_line.cpp), from its hand-over to
// the line's writer to its end.
struct LineMove {
    uint64_t Id = 0;
    MachineActor Owner = MachineActor::Nobody;  // who asked for it
    int Direction = 0;                          // 1 toward the wheel
    bool Tens = false;                          // ten-step commands, one character each; else pulses
    std::array<char, 4> Chars{};                // a pulse's four characters, or the ten-step command
    std::chrono::nanoseconds StepDelay{0};      // after each of a pulse's first three characters
    std::chrono::nanoseconds PulseDelay{0};     // after a pulse's last character (or a ten-step command)
    int64_t DelayCounts = 0;                    // the delay counts of one command, as Delay counts them
    int64_t Granted = 0;                        // the commands the holder of the machine let go
    int64_t Handed = 0;                         // the commands handed to the writer
    uint64_t FirstChar = 0;                     // the writer's number of its first character (0: none)
    int64_t Counted = 0;                        // the commands counted into the feed's place
    bool Cut = false;
    bool Fed = false;  // counted on the fed counter: a job held the machine as it was asked
};

// The controller line as the user-interface thread keeps it: what waits to be handed to the line's
// writer (a move goes to it whole, and the writer makes its characters), the feed moves on the
// line, and the sequences that wait for their end.
struct ControllerLineWork {
    // A command character, or the move MoveId, in the order asked.
    struct Entry {
        char Command = 0;
        uint64_t MoveId = 0;
    };
    std::deque<Entry> Waiting;
    std::vector<LineMove> Moves;
    // The writer's ranges of move characters it cut, while a move on the line may hold one.
    std::vector<std::pair<uint64_t, uint64_t>> Cuts;
    struct After {
        uint64_t UpTo = 0;  // the last move it waits for (OpenWait while its moves are being asked)
        uint64_t From = 0;  // the first move it counts
        uint64_t Key = 0;   // an open wait's own number
        FeedMovesEnd End;
        std::function<void(const FeedMovesEnd&)> Then;
    };
    static constexpr uint64_t OpenWait = UINT64_MAX;
    std::vector<After> Afters;
    // Moves that ended whole by the writer's clock while their last characters may still have been
    // among the line's hidden characters: a loss seen later notes what of them may not have reached
    // the machine, and takes it back where they moved away from the wheel.
    std::vector<LineMove> HiddenTail;
    uint64_t NextMove = 1;
    uint64_t NextWaitKey = 1;
    uint64_t LastChar = 0;  // the writer's number of the last character handed to it
    bool LossSeen = false;  // the writer's loss of the line has been read
    bool Ending = false;    // the station ends: no feed move starts any more (EndFeedMoves)
    bool Pumping = false;
    bool PumpAgain = false;
};

// One of the bruting job's amounts: the number the runs read and write, and how its box shows it
// (an operator's edit keeps the text typed, which the box and the bruting log show).
struct JobAmount {
    double Value = 0;
    AmountShown Shown = AmountShown::NotSet;
    QString Typed;
};

// The bruting job's amounts, as the side panel's boxes show them: the target in microns (Mic11),
// the safety in microns (ZoetTimeVal_text), the microns fed so far (FeedMotorVal_text) and the
// off time (OfftimeVal). Here in core because the plan (stonemodel) sets the target and the
// guide lines (display) draw the safety, both below the bruting room.
struct JobAmounts {
    JobAmount Target, Safety, Fed, OffTime;
};

// Who asks, at this moment, for a change of the job's amount to cut: nobody named (any other
// code), the operator's own edit of the target (its box, the brut line moved) or of the safety
// (its box and scroll bar, its edit keys), a measurement of the stone. While a bruting job runs or
// pauses only the three named change its target or safety (`AmountAsk` names the asker).
enum class AmountAsker : int8_t { Nobody, TargetEdit, SafetyEdit, Measurement };

struct CoreState {
    // Operator and command state.
    bool StartupDoneFlag = false;
    int16_t EditState = EditStates::Nothing;
    bool CommandLock = false;
    int16_t CancelFlag = 0;
    // Set while a marking activity (a run, a homing, the manual marking sequence) owns the cancel
    // request: only a run's own start clears it then, a feed pulse does not.
    bool CancelOwnedByRun = false;
    StationEnd End = StationEnd::NotAsked;
    int16_t AbortFlag = 0;
    bool FitCancelFlag = false;
    int16_t MachineModel = 0;
    int16_t ViewFlag = 1;
    int16_t PreviewFlag = 0;
    int16_t MarkingOption = 0;
    int16_t ClientMarkerFlag = 0;
    int16_t PendingShapeApply = 0;
    // Set only by a correct settings-password entry in this run of the program.
    bool SettingsAccess = false;
    // The stored settings password ("pas.pas", or the configured default while there is no file);
    // not valid while the file cannot be used, so no entry matches. Legacy: the file holds the
    // number in the clear and is rewritten hashed at the next correct entry.
    PasswordHash SettingsPassword;
    bool SettingsPasswordLegacy = false;
    float XLinePosition = 0;
    double BrutLine = 0;
    JobAmounts Job;
    // Who asks for a change of the job's amounts now (see AmountAsker).
    AmountAsker JobAmountAsker = AmountAsker::Nobody;
    int16_t AdjustLineColumn = 0;
    std::array<int16_t, 3> CriticalFlags{};  // weight, diameter, cut
    bool CriticalFlagsChecked = false;       // the critical check has set the flags
    float MoveStepSize = 1;
    double FineStep = 0.1;  // a tenth of MoveStepSize
    // The adjustment keys' step index 0..9: 1..9 choose MoveStepSize and FineStep from their
    // table, 0 keeps them.
    int16_t AdjustStepIndex = 1;
    int PictureCounter = 1;

    // Controller link.
    int16_t ControllerPort = 0;
    int16_t CountsPerRevolution = 0;
    double EncoderAngle = 0;
    double AngleOffset = 0;
    double StoneAngle = 0;
    float LastShownAngle = 0;
    double ViewAngle = 0;
    double ViewTiltX = 0;  // the 3D view's tilt about X, degrees
    QString ControllerStatus;
    int16_t SpeedLevel = 0;
    QString ReceiveBuffer;  // text received and not yet cut by the parser
    // The line to the controller is down and has not been opened since: lost (a hang-up, a read
    // error; reported once), or not opened as the station started. START and the feed's manual
    // moves try it again.
    bool LinkLost = false;
    // The line has been open since the station started: a line down is lost, not yet opened.
    bool LinkOpenedOnce = false;
    // What waits for the line's writer, and the feed moves on the line.
    ControllerLineWork LineWork;

    // Port byte and stepper axes. The byte is shared with the laser's deadman (core/port_byte.h):
    // it reads and sets as a byte, under the lock.
    SharedPortByte OutputPortByte{240};
    // 0: the laser is on while bit 64 of OutputPortByte is set; any other value: while it is clear.
    double LaserPolarity = 0;
    // The laser was switched on while nobody held the machine (the operator's '5'): it goes off
    // before anything moves the machine.
    bool LaserLitByOperator = false;
    uint16_t PortBase = 0;
    int16_t PortBaseFileFlag = 0;
    std::array<int, 3> PhaseIndex{};
    std::array<int32_t, 3> StepCounter{};
    int16_t AxisOneStepped = 0;
    double StepsPerDegree = 0;
    std::array<int16_t, 3> AxisInversion{};
    std::array<int32_t, 3> StepDelay{0, 10, 10};
    // Nanoseconds one count of Delay lasts once start-up is done.
    double DelayNanosPerCount = 50;

    // Settings register values by line position (212 lines).
    QStringList RegisterValues;

    // Grading text tables.
    std::array<QString, 20> ClassNames;
    std::array<QString, 13> SizeNames;
    std::array<QString, 8> GirdleNames;
    std::array<QString, 9> SizeWords;
    std::array<double, 10> IdealWindow{};

    // Marker-file menu ticks.
    bool ShowDebugTicked = false;
    bool ShowLabelsTicked = false;
    // Ticks of the Plan menu's items "Plan-&1" .. "Plan-&4".
    std::array<bool, 4> PlanMenuChecked{true, false, false, false};
    // Ticks of the draw-style menu's items "Wireframe", "Solid", "Shaded".
    std::array<bool, 3> DrawStyleMenuChecked{false, false, true};

    // Motor timing and the port byte.
    int64_t DelayedCounts = 0;       // sum of the counts Delay has waited since start-up, and of
                                     // the waits of the feed moves' commands handed to the line
    int64_t WritePortByteCalls = 0;  // the port-output routine writes nothing; calls are counted
    // The bytes WritePortByte and WritePort would have written, and every stepper step.
    BoundedRecord<PortWriteEntry> PortWrites;
    BoundedRecord<StepEntry> Steps;
    // Captions of the side panel's distance labels Label2 (2) (X) and Label2 (3) (Y), read by the
    // micron moves, and the two-click measurement's press point and drag point that the side
    // panel's micron move sets back to 0.
    QString TwoClickXText;
    QString TwoClickYText;
    QPointF TwoClickPressPoint{100, 100};
    QPointF DragPoint{120, 120};
    // Settings register: the key part of each line (up to and including its "~"), the number of
    // lines the last load read, and how far restores went in this run (1 backup copied back,
    // 2 built-in lines written); the stage never falls.
    QStringList RegisterKeys;
    int RegisterLineCount = 0;
    int16_t RestoreStage = 0;
    // Files that start-up could not use as they stand, one line each (the file named first).
    // While CollectingStartupProblems is set (the main window's load), they are kept here and
    // told once, in one message, when the main window is up.
    bool CollectingStartupProblems = false;
    QStringList StartupProblems;
    // The lines of the last bruting program file loaded.
    QStringList ProgramKeys;
    QStringList ProgramValues;
    // Overlay style kept in register line 27.
    int16_t OverlayStyle = 0;
    // 1 while the cutting mode is not offered.
    int16_t CuttingModeOff = 0;
    // File-name suffixes of the per-shape files, index 0..11 for shape types 1..12.
    std::array<QString, 12> ShapeSuffixes;

    // The current bruting cycle, read by the run steps; a default cycle file that could not be
    // written has been reported in this run.
    CycleTable Cycle;
    bool DefaultCycleWriteReported = false;

    // ---- Key-command dispatchers ----
    // Folder of the pictures the key "Y" saves; empty: the program folder ("LOAD ZUZ" sets it).
    QString DataFolder;
    // The file last chosen in the main window's file dialog; empty before it was first used.
    QString MainDialogFile;
    int16_t TraceDetailFlag = 0;      // "," / "<": trace the outline in detail
    int16_t DiameterKeepsLength = 0;  // Ctrl+D: a diameter edit keeps diameter x L/W ratio
    // Crown angle and crown height move together with the table: Ctrl+T / Alt+T and a right
    // press on the side panel's icon 8 set and clear it; the 8-view run and a standard set clear it.
    int16_t TableLock = 0;
    int16_t LightsFlag = 0;        // "!" in state 100: bit 128 of OutputPortByte
    int16_t AngleLineStep = 0;     // Ctrl+[: tilt, tilt + pavilion angle, tilt - pavilion angle
    int16_t OverlayPenMode = 13;   // Ctrl+I: 13, 10, 7
    int16_t ImageSeriesIndex = 0;  // Ctrl+M / Alt+M: the stored rotation series shown
    double LastImageAngle = 0;     // angle of the rotation image last shown; -1 reloads
    double ViewTurnAngle = 90;     // the fitting view's turn angle, reset by Ctrl+R
    // The last three left presses on the measuring view (entry 0 the latest).
    std::array<QPointF, 3> PressHistory{QPointF(100, 300), QPointF(200, 200), QPointF(300, 100)};
    // ---- Measuring-view mouse ----
    // The last left press on the measuring view (the drag copy; TwoClickPressPoint is the
    // distance copy), 1 from that press until the release, and the line the last hover found.
    QPointF PressPoint;
    int16_t DragActive = 0;
    int16_t HoverState = 0;
    // The pointer position of the last magnifier refresh.
    QPointF MagnifierPoint;
    // The main window's run label Label9 (0) reads "PAUSE" while set ("START" otherwise); its
    // feed label label10 (0) reads "Manual" while set ("Auto-Feed" otherwise).
    bool RunLabelStarted = false;
    bool FeedLabelManual = false;
    // Runs started by the dispatchers that have not ended yet; while one runs, keys that would
    // start another run (or turn the stage) are ignored.
    int CommandRunDepth = 0;
    // Who holds the machine and who asks it to move.
    MachineGate Gate;
    // The start mode 1..7 of the main window's start-mode menu, which the floating task panel's
    // start label follows (start-up sets 2).
    int16_t StartMode = 2;
    // The main window's option flag that the task panel's off-time label sets.
    int16_t TaskPanelOptionFlag = 0;
};

// The values of the settings register lines that a control holds: the store of record for them.
// The controls show these values and write them back when the operator changes them.
struct HeldValue {
    double Number = 0;  // scroll bars, check boxes, list positions, bars, colours, counters
    QString Text;       // text boxes, lists by text, captions
};

struct RegisterState {
    // By register line; a line not held yet reads the register's own line.
    std::map<int, HeldValue> Held;
    // The ranges of the bruting panel's speed scroll bars MOne and MTwo, and the maximum of its job
    // bar ZTime.
    int16_t M1SpeedMin = 1, M1SpeedMax = 1500, M2SpeedMin = 1, M2SpeedMax = 300;
    float ZTimeMaximum = 100;  // single precision, as the bar keeps its values
    // Above 0 while the station shows a held value on its control (not an operator's edit).
    int ShowingValue = 0;
};
