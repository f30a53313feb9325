#pragma once
// The controller link and the motors: services that other folders call.
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>

class Station;
struct FeedMovesEnd;
enum class MachineActor : int8_t;

// ---- Controller link ----
// Configures and opens the serial line to the controller on ControllerPort. A line that cannot
// be opened is told (the device, the system's reason, the usual cure) and logged.
bool OpenControllerLink(Station& st);
// Why the line's last open failed (empty when it opened or nothing was said).
QString ControllerLineProblem(const Station& st);
void CloseControllerLink(Station& st);
bool ControllerLinkOpen(const Station& st);
// Closing the line where the station ends: the feed moves on it are cut, the commands asked go
// (waited for at most ExitLineBound), and the line closes.
constexpr std::chrono::seconds ExitLineBound{2};
// True unless the line is down (lost to a hang-up or a read error, or not opened as the station
// started) and cannot be opened now (said only in the log); a line that opens is in use from then
// on.
bool ControllerLineBack(Station& st);
// The first words of a notice that the line is down: "... is lost" once it had been open, else
// "... is not open".
QString ControllerLineDown(const Station& st);
// Hands one command character to the line when the port is open, to go after everything asked
// before it; false when nothing will go. Only this room sends: the other rooms call the machine's
// verbs below.
bool SendMachineCommand(Station& st, char command);

// ---- The line's writer and the feed moves on it ----
// Every character of the line goes through its writer, a thread of its own, in the order asked: a
// command asked after a move reaches the line after it. A feed move goes to the writer whole, which
// makes its characters as the line takes them: the window's thread hands it over and never waits
// on it, and the line never waits on the window's thread. A held move (a jog) asks for its pulses
// a tick of the line's time at a time.
constexpr std::chrono::milliseconds LineTick{20};
// Cuts the feed moves on the line between characters: nothing more of them goes but the rest of a
// pulse whose first edge the line's device already had (a pulse on the line is sent whole; a pulse
// whose first edge had not gone is not sent). Their count settles from what the writer reports.
// STOP, PAUSE, Esc and Exit cut every move and end a held jog or feed scroll arrow (its hold goes
// back, so that its next tick or repeat moves nothing); their release cuts their own
// (CutFeedMovesOf).
void CutFeedMoves(Station& st);
void CutFeedMovesOf(Station& st, MachineActor owner);
// The station ends (Exit, the close box, a signal, the main window's unload): the feed moves on
// the line are cut and none starts from here on, a RESET's lift included; commands still go.
void EndFeedMoves(Station& st);
// Calls `then` once every feed move now on the line has ended (at once when none is), with what
// they did: a sequence waits for its move's end rather than running inside it.
void AfterFeedMoves(Station& st, std::function<void(const FeedMovesEnd&)> then);
// A sequence that asks several moves and reports what they did together: opened before the first
// is asked, so a move the line ends while the next is still being asked counts too; closed by
// AfterFeedMovesSince with what to call once they (and any before them) have ended.
uint64_t OpenFeedMovesWait(Station& st);
void AfterFeedMovesSince(Station& st, uint64_t wait, std::function<void(const FeedMovesEnd&)> then);
// The line's time the feed moves on the line still have to go, before the writer's device has it.
std::chrono::nanoseconds FeedMoveTimeAhead(Station& st);
// How many pulses with `delay` counts after each fill one tick of the line's time (at least one).
int64_t PulsesInLineTick(Station& st, int32_t delay);
// Nothing waits for the line, no feed move is on it (and no sequence waits for one), and every
// character has left it.
bool ControllerLineIdle(Station& st);
// Appends received text to the receive buffer and parses encoder and status frames.
void HandleInput(Station& st, const QString& text);

// ---- The machine's verbs ----
// The machine's actions by name. Each hands its command character to the line when the line is
// open, after what was asked before it (nothing is kept while the line is shut), and answers
// whether it will go. A
// command that moves the machine goes only for the one who holds it (MachineOutputRefusal,
// core_services.h); the refusal is told. The feed pulses are PulseMotorSteps below; SendM2OnOff
// switches the stroke motor as SwitchStrokeMotor does.
// The speed levels as SpeedLevel holds them.
namespace MachineSpeed {
constexpr int16_t Slow = 7, Medium = 8, Fast = 9;
}
// A bruting run starts (START of the bruting panel; the analyser's START too).
bool StartMachineRun(Station& st);
// The stroke motor M2 on or off.
bool SwitchStrokeMotor(Station& st, bool on);
// The machine's speed at a level of MachineSpeed; any other level is Slow.
bool SetMachineSpeed(Station& st, int16_t level);
bool SwitchProbe(Station& st, bool on);
// The controller's encoder count back to 0.
bool ResetEncoder(Station& st);
// The stone's rotation (ROTATE) or still (STILL).
bool SwitchRotation(Station& st, bool on);
// The slide moving (SLIDE) or still (STILL).
bool SwitchSlide(Station& st, bool on);
// Ten feed pulses in direction 0 or 1 (1 toward the wheel), `times` times over: only the whole
// tens the holder of the machine lets go (GrantFeedPulses), each command's direction signal as a
// pulse's (FeedSignal), a move on the line counted as the line carries it (CountFeedPulses). The
// tens handed to the line (a cut or a lost line may end the move sooner: AfterFeedMoves says).
int32_t FeedTenSteps(Station& st, int direction, int32_t times);
// The last character to the machine before the station ends (the one that also sets FAST).
bool EndMachineWork(Station& st);

// ---- The output port byte ----
// What the bits of OutputPortByte drive. Bits 0 to 3 carry a stepper phase pattern when the byte
// goes out together with axis 1.
namespace PortBit {
enum Bit : uint8_t {
    TopView = 16,         // the top view is selected
    MeasuringLight = 32,  // vacuum and measuring light: cleared while a run measures
    Laser = 64,           // the marking laser
    Lights = 128,         // the lights
};
}  // namespace PortBit
// Sets (on) or clears the bits of mask in OutputPortByte and leaves the others: the one place
// that changes the byte. Like the other port-byte changes it writes nothing itself: the byte
// reaches the port with the next port write (the sensor read; WritePortByte writes nothing).
void SetPortBits(Station& st, uint8_t mask, bool on);
// The laser bit of OutputPortByte at the level that means on or off by LaserPolarity. The laser is
// held off this way wherever it is not deliberately on: after the byte is set whole, at exit.
void SetLaserBit(Station& st, bool on);
// Whether OutputPortByte, or another port byte, switches the laser on under LaserPolarity.
bool LaserBitOn(const Station& st);
bool PortByteLaserOn(const Station& st, uint8_t byte);

// ---- The laser's deadman ----
// While a marking activity (a run, a homing, the manual marking sequence) has it armed, a thread of
// its own watches the laser bit: a laser on for LaserDeadmanBound without a step of the table (since
// it came on or since the last step, the run's own waits counted) is switched off, in OutputPortByte and with the laser-off byte on the configured port, whatever the
// station's thread is doing (a box, a lock, a look that does not come back). From then on the laser
// bit stays at its off level until the activity ends; the run finds LaserDeadmanTripped at its next
// look, stops and says why. A lit run's step with its look takes a few milliseconds.
constexpr std::chrono::milliseconds LaserDeadmanBound{2000};
// Nested arms count: the watch ends with the last disarm.
void ArmLaserDeadman(Station& st);
void DisarmLaserDeadman(Station& st);
bool LaserDeadmanTripped(const Station& st);

// ---- A marking activity's stop ----
// A stop of the marking activity that holds the station (its cancel request, as Esc, the manual
// window's STOP and the laser deadman's stop set it, or the station's end: Exit, the close box, a
// signal) ends its moves and stands until the activity ends: no step of the table goes (a move
// under way ends at its next step, and none starts), the laser does not light, and no wait of the
// machine's is made, since no step follows to be paced.
bool MarkingActivityStopped(const Station& st);

// ---- Motor timing, stepper steps and port byte ----
// A wait of n counts of DelayNanosPerCount (none before start-up is done, none once a marking
// activity is stopped). A wait longer than a look is cut into looks (StationEvents::WaitLook),
// where a marking activity's stop that comes during it ends it.
void Delay(Station& st, int32_t n);
// One step of axis 1, 2 or 3; every step is kept in the station's step record. A step asked by
// anyone but the holder of the machine is not made (its refusal told), nor one of a stopped
// marking activity; false then. A laser left on by '5' goes off before it (LaserLitByOperator).
bool StepMotor(Station& st, int axis, int direction);
// The port-output routines write nothing on this station: the byte each would have written is
// kept in the station's port-write record (WritePortByte: the data register at PortBase).
void WritePortByte(Station& st);
void WritePort(Station& st, uint16_t address, uint8_t value);
// The laser-off write straight to the port (the marking window's close, '5' off, Esc, Exit and the
// unloads): the port byte with the axis-1 phase pattern and the laser held off to the data
// register, then 0 to the control register, twice, through the configured port. The port byte
// keeps the laser off from then on.
void WriteMarkingWindowPortBytes(Station& st);
int16_t ReadPortByte(Station& st, uint16_t address);
uint8_t ReadPortSensorByte(Station& st);
// n feed pulses in direction 0 or 1 (1 toward the wheel) with the given delay after each: only
// those the holder of the machine lets go (GrantFeedPulses: none for anyone else, none past a
// holding job's amount to cut), a move on the line counted as the line carries it
// (CountFeedPulses); a line that fails ends the move. The pulses handed to the line (a cut or a
// lost line may end the move sooner: AfterFeedMoves says).
int32_t PulseMotorSteps(Station& st, int32_t n, int direction, int32_t delay);
// How long a move of `pulses` feed pulses with `delay` takes on the line, as PulseMotorSteps sends
// it: each pulse's four characters at the line's rate (ten bits at 9600 baud), the step delay
// after each of its first three and `delay` after the fourth (Delay's waits: none before start-up
// is done).
std::chrono::nanoseconds FeedMoveTime(const Station& st, int64_t pulses, int32_t delay);
// The direction signal (0 or 1) that moves the feed in `direction` (1 toward the wheel): the feed
// direction signal in force (line 19; a holding job's own) inverts it.
int FeedSignal(Station& st, int direction);
void SendM2OnOff(Station& st, int speed, int direction, int on);
void SetFrontLight(Station& st, int level);
void SetBackLight(Station& st, int level);
// The micron-move dialogs of the side panel and the tool window. The side panel's move takes
// its distance from TwoClickYText; the tool window's from TwoClickYText or TwoClickXText by the
// general settings' "Tbl/Con" option. The feed resolution comes from register line 115.
void MicronMoveSidePanel(Station& st);
void MicronMoveToolWindow(Station& st);
// Asks to move the feed by captionText x micronsPerUnit microns and, on Yes, hands the feed
// steps (stepText microns a step) with the given delay to the line, as a manual move that holds
// the machine while it is on the line (refused, told, while anyone else holds it; a paused job
// lends it within its amount to cut). A step of 0 or a non-number refuses with a message and sends
// nothing. True when the move went to the line.
bool MicronMove(Station& st, const QString& captionText, double micronsPerUnit, const QString& stepText,
                int32_t delay);
