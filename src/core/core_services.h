#pragma once
// Services of the application core that other subsystems call.
#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <set>

#include "base/numeric.h"
#include "base/record_file.h"
#include "core/station.h"
#include "base/text_files.h"

class QEvent;
class QKeyEvent;
class QWidget;

// ---- Operator state ----
void ReleaseCommandLock(Station& st);
// Fills the per-shape suffixes "_57", "_m", ... of st.core.ShapeSuffixes.
void FillShapeSuffixes(Station& st);

// ---- The bruting job's amounts (st.core.Job) ----
// Stores a value and how its box shows it (General, Whole or Hundredths); the value kept is the
// number the box's text reads (a whole or two-decimal amount is rounded as its box writes it).
void StoreJobAmount(JobAmount& amount, double value, AmountShown shown);
// Stores an operator's edit in an amount's box: the number the text reads (0 when none), and
// the text as typed.
void TypeJobAmount(JobAmount& amount, const QString& text);
// The text an amount's box shows: empty while not set, the text typed after an edit.
QString JobAmountText(const JobAmount& amount);

// Names who asks for changes of the job's amounts (st.core.JobAmountAsker) while it lives; the
// asker before it is named again after. The operator's own edits of the target or safety and the
// measurements hold one around their work, refresh included. A measurement while no job holds the
// machine may be of another stone: it is noted against the stone's cut place (StoneCutInDoubt).
class AmountAsk {
public:
    AmountAsk(Station& st, AmountAsker asker);
    ~AmountAsk();
    AmountAsk(const AmountAsk&) = delete;
    AmountAsk& operator=(const AmountAsk&) = delete;

private:
    Station& st_;
    AmountAsker before_;
};

// ---- What may act while the machine works ----
// The commands and controls that could reach a running job from outside it: each is asked here
// whether it may act in the machine's present state.
enum class GuardedCommand : int8_t {
    FeedCounterReset,  // the feed counters to 0: "R", the side panel's "0" beside the fed counter
    FedCounterEdit,    // typing into the side panel's fed-counter box
    RecordLoad,        // a saved stone, a plan record, "LOAD ZUZ" or a rough folder made the working stone
    RegisterLoad,      // register values loaded from a file (the safety and the feed among them)
    CycleLoad,         // a bruting cycle file made the cycle in force (its rows are a job's feed)
    CycleSave,         // the Cycle Creator's rows saved, which makes them the cycle in force
    OperatorInput,     // any other click, key or close: only the marking table's work holds it back
    MarkingTableStart, // a marking run, a homing or a stroke of the marking table, which holds the
                       // rest of the input while it runs (the marking room orders its own runs)
    JobStart,          // START of a bruting job (a resume included)
    JobFigureEdit,     // an edit of a figure a job took at its START: the feed, its pulses and
                       // their size, the direction signals (the register editor's boxes, the
                       // bruting panel's feed-step list)
    NewStone,          // a new stone begun in place of the working one: File > New, "Unclear the Screen"
    TargetChange,      // a new value of the job's target, asked by whoever `AmountAsk` names now:
                       // only the target's own edit and a measurement may change a job's
    SafetyChange,      // a new value of the job's safety: only the safety's own edit may change a job's
};
// Why `command` may not act in the machine's present state: a bruting job RUNNING or PAUSED, a
// marking run or a homing, the manual marking sequence, a manual move in progress. One line;
// empty when it may act. While the marking table works, every command gets the one line the
// marking windows show.
QString MachineCommandRefusal(const Station& st, GuardedCommand command);
// Tells the operator the refusal (as START tells its own) and answers true; false, telling
// nothing, when the command may act. A stone's load or a new stone let through with no job holding
// the machine is noted against the stone's cut place (StoneCutInDoubt).
bool RefuseMachineCommand(Station& st, GuardedCommand command);
// The refusal told about a bruting job, while it still stands, goes once that job has ended: it
// would no longer be true.
void EndJobRefusalNotice(Station& st);

// ---- Who holds the machine ----
// One holder at a time owns the machine: nobody (the operator's manual controls act), a bruting
// job RUNNING or PAUSED, a marking run, a homing, the manual marking sequence, or a manual move in
// progress. Every output that moves the machine or lights the laser asks here (core/machine sends
// nothing else): an output asked by anyone but the holder is not sent. A paused job lends the
// machine to one manual feed move at a time, within the job's amount to cut. A move held by a
// mouse button's press lasts only while the window system says that button is down, whichever
// window took its release: from then on it holds nothing, and the next output it asks for ends it
// (not sent, nothing told: its operator let go).
MachineActor MachineHolder(const Station& st);
// Who the code now running asks for: the innermost MachineAsk or MachineHold at the present
// event depth; Nobody (the operator's controls) for code an event ran that no activity named, also
// an event let through inside an activity's work.
MachineActor MachineAsker(const Station& st);
// Whether `who` is a manual move of the feed: the jog, the feed scroll, MOVE-FORWARD and MOVE-BACK,
// a micron move, the two-click move.
bool IsManualFeedMove(MachineActor who);
// Tells `line` as a notice titled `title` that leaves every window usable, once for the command
// under way, as the guard tells its refusals.
void TellOncePerCommand(Station& st, const QString& line, const QString& title);

// Asks for `who` while it lives.
class MachineAsk {
public:
    MachineAsk(Station& st, MachineActor who, bool refused = false);
    ~MachineAsk();
    MachineAsk(const MachineAsk&) = delete;
    MachineAsk& operator=(const MachineAsk&) = delete;

private:
    Station& st_;
};

// Takes the machine for `who` while it lives, and asks for it: when nobody holds it, as a part of
// the holder's own work when the holder's code takes it, or lent by a paused job to a manual feed
// move. Otherwise it holds nothing (Held() false) and every output it asks for is refused.
// `press`: the mouse button whose held press the move is a tick of; once the window system says it
// is up, the hold ends at the move's next output.
class MachineHold {
public:
    MachineHold(Station& st, MachineActor who, Qt::MouseButtons press = Qt::NoButton);
    ~MachineHold();
    // Whether it holds the machine: false when it could not take it, and once its press ended.
    bool Held() const;
    MachineHold(const MachineHold&) = delete;
    MachineHold& operator=(const MachineHold&) = delete;

private:
    Station& st_;
    MachineActor who_;
    bool took_ = false;
    bool held_ = false;
    MachineAsk ask_;
};
// A hold that outlasts one event (the jog, from its press to its release; the feed scroll's press
// once it goes on moving, to its release): takes the machine for `who` as MachineHold does; false,
// with the refusal told, when it may not. `press`: the mouse button whose press it lasts for (its
// release may go to another window: a box that came up meanwhile takes it, and Qt drops it there).
// Taken for a press, the press is under way (MachinePressBegins) until the hold is given back.
bool TakeMachine(Station& st, MachineActor who, Qt::MouseButtons press = Qt::NoButton);
// Gives back a hold that TakeMachine took (nothing when `who` does not hold it), and ends its press.
void ReleaseMachine(Station& st, MachineActor who);
// A mouse press on the control of `who`'s manual move (the jog, the feed scroll) begins or ends:
// whatever its steps, ticks and repeats ask for meanwhile is asked as one command, so that a
// refusal is told once a press.
void MachinePressBegins(Station& st, MachineActor who);
void MachinePressEnds(Station& st, MachineActor who);
// Whether the move that holds the machine lasts for a mouse button's press that the window system
// says is up now (its release may have gone to another window): it ends at the next output it asks
// for, or sooner where it looks.
bool HeldPressLetGo(const Station& st);

// The outputs that move the machine or light the laser.
enum class MachineOutput : int8_t {
    Command,       // a controller command that moves the machine: run start, stroke motor,
                   // rotation, slide, speed
    FeedForward,   // a feed pulse toward the wheel
    FeedBack,      // a feed pulse away from it
    TableStep,     // a stepper step of the marking table or the stage
    LaserOn,       // the laser switched on
};
// Why an output asked now may not go: the guard's line; empty when it may.
QString MachineOutputRefusal(const Station& st, MachineOutput output);
// Tells that refusal (once a command, as RefuseMachineCommand tells it) and answers true; false,
// telling nothing, when the output may go.
bool RefuseMachineOutput(Station& st, MachineOutput output);
// How many of `n` feed pulses in `direction` (1 toward the wheel) may go now: none when refused,
// all but those past a holding job's amount to cut. What is held back is told. A move away from the
// wheel let go while no job holds the machine (other than the lift of the job that has just ended)
// is noted against the stone's cut place (StoneCutInDoubt), from its grant, so that one the line
// cuts short counts too. A grant toward the wheel while a job holds the machine first tells the most
// the job's fed amount may reach once every pulse granted to it has gone (JobFedMayReach), so that
// the mark of the job under way says it before the pulses go.
int64_t GrantFeedPulses(Station& st, int64_t n, int direction);
// Counts `sent` feed pulses in `direction`, whoever sent them, as the machine's side of the line
// has them: the sender counts a pulse toward the wheel once it is handed to the line and a pulse
// away from it only once its characters have left, so that the feed's place never stands behind
// where the feed is. While a job holds the machine, a place deeper toward the wheel than the
// stone's cut place adds to the job's fed amount (what was cut; a move back and the way back to the
// cut give nothing), told by the JobFedCounted event.
void CountFeedPulses(Station& st, int64_t sent, int direction);
// The feed direction signal in force: the job's while a job holds the machine, else line 19's
// (read by core/machine, given here).
bool FeedDirectionInverted(const Station& st, bool heldLine);

// ---- Feed moves on the line ----
// core/machine notes each feed move from its hand-over to the line's writer to its end. While one
// is on the line and not cut, the machine is its owner's: every other output that moves the
// machine is refused (a measuring run's stage turns aside), and no other manual move takes the
// machine (a held jog or feed scroll goes on with its own). START and a start of the marking table
// wait until every move on the line has ended, a cut one too. The pulses toward the wheel granted
// to a move and not yet counted are held back from every other grant (GrantFeedPulses), so moves on
// the line together never pass a job's room.
void FeedMoveBegins(Station& st, uint64_t move, MachineActor owner, int64_t reservedPulses);
// The pulses toward the wheel the move may still send and the feed's place has not counted yet.
void FeedMoveReserves(Station& st, uint64_t move, int64_t reservedPulses);
// The move was cut (STOP, PAUSE, Esc, a jog's release, Exit): it holds the machine no more.
void FeedMoveIsCut(Station& st, uint64_t move);
void FeedMoveEnds(Station& st, uint64_t move);
// Whether a feed move is on the line, cut or not.
bool FeedMoveOnLine(const Station& st);
// The feed moves of `owner` on the line that are not cut: the one the line carries and those that
// wait behind it.
int FeedMovesOnLineOf(const Station& st, MachineActor owner);

// ---- The bruting job's feed, fixed at START ----
// Microns of whole pulses that still fit in `left` microns: floor(left / pulse size), with a
// slack of 1e-9 pulse against the sums' rounding; 0 for nothing left or no pulse size.
int64_t WholePulsesIn(double left, double pulseMicrons);
// The job holds the machine from its START: its feed figures, the fed amount it starts with and
// the place its amount to cut counts from: the stone's cut place while it holds (the fed counter
// reads what the last job left), or the feed's place when that is deeper.
void FixJobFeed(Station& st, const JobFeedFigures& figures);
// The job has ended: the stone's cut place holds for the next job while the fed counter keeps what
// this one left.
void EndJobFeed(Station& st);
// "R" or an edit of the fed counter, or START told that another stone is on the machine: the
// stone's cut place holds no more (the next job's amount counts from where its feed stands at START).
void ForgetStoneCut(Station& st);
// How many pulses a new job's START would come back to the stone's cut place: how far the feed
// stands behind it while it holds (the fed counter reads what the last job left); 0 when it holds
// no more or the feed stands at it or deeper.
int64_t StoneCutBehind(const Station& st);
// A lost line left a feed move's count unsure by `pulses` (`tenSteps`: of ten-step commands): noted
// against the stone's count while a job holds the machine or the stone's cut place holds; a move
// that neither concerns leaves no note, since the next job counts from where the feed stands. A
// move the fed counter did not count (`fed` false: asked while no job held the machine) or one away
// from the wheel (`direction` 0) once the job cuts no more leaves the feed's place unsure, not what
// was cut: the next job of the stone takes that note at its START.
void NoteFeedCountUnsure(Station& st, int64_t pulses, bool tenSteps, int direction, bool fed);
// The job's end has begun: it cuts no more until the next START.
void JobCutsNoMore(Station& st);
// A paused job STARTed again (its end's lift paused) cuts again from where the feed stands: what a
// lost line left unsure of that place is its own from then on.
void JobCutsAgain(Station& st);
// The pulses the fed counter may say more than was cut, as noted since the stone's count began;
// taken, so that the next job's end says only its own. Every note is told once: the job's end tells
// what it takes; a note that comes after that end has told, or one that "R", an edit of the fed
// counter or a new stone's START would drop, is told then (StationEvents::FeedCountUnsureToTell).
FeedCountUnsure TakeFeedCountUnsure(Station& st);
// The job's end told `told` of the stone's count: a note that comes after it is told at once,
// together with it, until the next START, "R" or an edit of the fed counter.
void FeedCountUnsureToldAtJobsEnd(Station& st, const FeedCountUnsure& told);
// The line's count is settled: a note taken meanwhile after the job's end had told is told now, all
// of it at once.
void TellLateFeedCountUnsure(Station& st);
// What, since the last job's START, the station cannot vouch left the stone on the machine as that
// job cut it, where a START now would come back to its cut place (nothing otherwise): a move away
// from the wheel while no job held the machine (the job's own lifts, its STOP's and a paused job's
// lent moves are its own), a measurement with no job (AmountAsk), a stone's record loaded or a new
// stone begun (the RecordLoad and NewStone commands let through). START then asks whether the same
// stone is on the machine before it comes back.
StoneCutDoubts StoneCutInDoubt(const Station& st);
// The whole pulses of the amount a job would cut if it started now: its amount to cut (target less
// safety) less what the fed counter holds, never more than the amount to cut; 0 when not one.
int64_t JobAmountPulses(const Station& st, const JobFeedFigures& figures);
// The job's own cycle row sets its feed steps.
void SetJobFeedSteps(Station& st, double feedSteps);
// The job's figures (valid while a job holds the machine).
const JobFeedFigures& JobFeed(const Station& st);
// The forward feed pulses the holding job still lets go: from the place its amount counts from,
// the whole pulses of its amount to cut then (target less safety less the fed amount it started
// with, never more than target less safety), less where the feed stands now; and no more than
// back to the stone's cut place (which cuts nothing) plus the whole pulses of what the fed counter
// leaves of the amount. -1 when no job holds the machine.
int64_t JobFeedRoom(const Station& st);
// How many pulses the feed stands behind the stone's cut place while a job holds the machine (0
// when it stands there or deeper, or no job holds it).
int64_t JobFeedBehind(const Station& st);

// ---- Event delivery ----
// How deep the UI thread is in delivering events, and the number of the delivery under way at
// that depth (0 outside every delivery): the station's application counts each event it delivers
// (app/'s StationApplication), so code that an event runs inside an activity's own work is told
// apart from the activity.
int EventDeliveryDepth();
uint64_t EventDeliveryNumber();
class EventDeliveryScope {
public:
    EventDeliveryScope();
    ~EventDeliveryScope();
    EventDeliveryScope(const EventDeliveryScope&) = delete;
    EventDeliveryScope& operator=(const EventDeliveryScope&) = delete;
};

// ---- Keys held down ----
// The keys the window system has reported down and not yet up, as the station's application
// delivers their events (app/'s StationApplication): a press, an auto-repeat or the key of a
// shortcut puts a key down, its release (not an auto-repeat's) takes it up. A key is known by its
// scan code where the window system gives one (the same at its press and at its release, whatever
// the modifiers did meanwhile), else by its key.
void NoteKeyDelivered(const QEvent& e);
int HeldKeyOf(const QKeyEvent& e);
std::set<int> KeysHeld();
// A move of the machine that a key's press makes (a stage key's turn, a marking key's height or
// focus steps), for as long as the move lasts. The move is made at once, the window's thread
// reading nothing meanwhile, so a key held through it has its auto-repeats queued behind it, and
// its release behind them: a repeat that the window system made while the same key's last move
// still ran comes late and makes no move (Late). The key's release then finds nothing more going
// than the move it came during. Code that no key press runs is never late.
class KeyPressMove {
public:
    KeyPressMove();
    ~KeyPressMove();
    bool Late() const { return late_; }
    KeyPressMove(const KeyPressMove&) = delete;
    KeyPressMove& operator=(const KeyPressMove&) = delete;

private:
    int key_ = 0;
    bool keys_ = false;  // a key's press makes it
    bool late_ = false;
};

// ---- Files that could not be used as they stand ----
// Tells the operator about a file (problem names it first): during start-up the line joins the
// one start-up message; otherwise it is shown at once under the title.
void ReportFileProblem(Station& st, const QString& problem, const QString& title);
// The one start-up message of every file problem collected; nothing when there was none.
void TellStartupProblems(Station& st);
// A quoted value cut to a short excerpt, so that a damaged file cannot fill a message.
QString Excerpt(const QString& text, int maxChars = 40);
// The file name as the operator knows it: the path inside the program folder.
QString FileLabel(const Station& st, const QString& path);
// A picture file (BMP, JPEG, PNG), read only when it is a regular file of a sane size: a named
// pipe or a folder in its place gives a null picture at once.
QImage ReadPictureFile(const QString& path);

// ---- Windows kept above the others ----
// Shows a window that is kept above the station's other windows once start-up is done, and
// raises it. The flag is set before the window shows: changed on a shown window it hides the
// window and the window system maps it anew, where the window manager may put it past the place
// it was given.
void ShowTopmost(Station& st, QWidget* w);

// ---- Information box ----
// The title of the station's information messages.
extern const char* const InformationTitle;
// Shows the text in the information box `FrmMSG` and returns at once: one box, whose text the
// next call replaces; Esc, Enter and its OK button close it.
void ShowInformation(Station& st, const QString& text);

// ---- Wheel notches ----
// Modifier codes of a mouse or wheel event: Shift 1, Ctrl 2, Alt 4, added.
int ModifierCode(Qt::KeyboardModifiers modifiers);
// One notch on a value box: the box's number (0 when it holds none) moved by f x direction x step,
// f by the modifiers held (none or Shift 0.1, Ctrl 0.2, Shift+Ctrl 0.5, Alt 0.3, Shift+Alt 1,
// Ctrl+Alt 2, anything else 0.1). The new text; "0" for a result below 0.
QString TextBoxWheelValue(const QString& text, int direction, int modifier, double step);
// One notch over wheel picture `index` (0 plan 0 x, 1 plan 1 x, 2 angle offset, 3 brut line,
// 4 X-line) toward direction +1 (away from the operator) or -1; Ctrl is tested before Shift.
// The angle offset and the brut line stay while a bruting run runs. The proportions are
// refreshed after every notch.
void WheelAction(Station& st, int index, int direction, int modifier);

// ---- The measuring view ----
// Sets measurement's ViewFrozen, with or without a main window; the Video menu's Freeze item
// mirrors it.
void SetViewFrozen(Station& st, bool frozen);
// Ticks item `item` of the Plan menu (0 "Plan-&1" .. 3), or of the draw-style menu (0 "Wireframe",
// 1 "Solid", 2 "Shaded"); the main window's menu shows the tick.
void TickPlanMenuItem(Station& st, int item, bool checked);
void TickDrawStyleMenuItem(Station& st, int item, bool checked);
