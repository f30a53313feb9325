#pragma once
// Helpers that the bruting panel's files share.
#include <QString>
#include <cstdint>

class Auto_Form5;
class QWidget;
class Station;
struct JobAmount;
struct JobFeedFigures;
enum class AmountShown : int8_t;
enum class GuardedCommand : int8_t;

// Shows the picture "\images\<name>.jpg" of the program folder on a picture or button, or our own
// drawing of it when the folder has none; the name shown is the widget's property "Picture".
void ShowPanelPicture(Station& st, QWidget* w, const QString& name);
// Shows frame 1..16 of the motor icons on a motor picture (property "Frame").
void ShowMotorFrame(Station& st, QWidget* w, int frame);
// The motor position counters MotoCnt1..MotoCnt3, held register lines.
int MotorCounter(Station& st, int line);
void SetMotorCounter(Station& st, int line, int value);
// The three counters at 1 and the motor icons at their first frame.
void ResetMotorIcons(Station& st);
// A held mode box (0 unticked, 1 ticked, 2 greyed) or direction list, as a whole number; a mode
// box is ticked when it holds 1.
int HeldChoice(Station& st, int line);
bool ModeTicked(Station& st, int line);
// The mark of the job under way (job_mark.cpp): written at a new job's START (its mode's caption);
// ended with the job's RESET, once its bruting-log line is on the disk (`endLogged`), or kept for
// the next start where the station ends with the job (`paused`: as the job stood then).
void MarkJobUnderWay(Station& st, const QString& modeCaption);
void EndJobMark(Station& st, bool endLogged, bool paused);
// The first START of a new job after a start that told a job not ended asks whether the same stone
// is still on the machine (No by default): Yes puts what that job may have fed in the feed counter,
// No starts as a new stone's job. False when START goes no further.
bool AskAboutTheJobNotEnded(Station& st);
// The delay of every feed pulse run: register line 21, held to its bound.
int32_t FeedPulseDelay(Station& st);
// Once start-up is done, the main window becomes the active window again and takes the keys.
void FocusMainAfterStartup(Station& st);
// A forward feed move as RotateM3 makes it, with the given number of feed pulses, and a reverse
// move as RotateM3Rev makes it. A move the feed scroll asked for (showOnScroll false) leaves the
// scroll where it was put.
int32_t FeedForward(Station& st, int16_t moveStep, int32_t pulses, bool showOnScroll = true);
int32_t FeedBack(Station& st, int32_t moveStep, bool showOnScroll);
// The feed lift of PAUSE, RESET and the end of a run, by the mode that was running: the pulses it
// asked for.
int32_t LiftFeedByMode(Station& st);
// The feed figures a job of `mode` (1 AUTO, 2 CUT, 3 ZOET) takes at its START, checked for every
// mode the job can come to run in (a mode box ticked while it runs): false, with the operator told
// which register line or cycle row stops it, when a pulse or its size is 0, negative or no number,
// a feed of a cycle row (or of line 52, which an AUTO or ZOET job feeds till a row's takes its
// place) gives less than one whole pulse, Feed Up is under 1, or the job's amount holds more than
// a feed count or (but in ZOET, which feeds nothing) no whole pulse.
bool TakeJobFeedFigures(Station& st, int16_t mode, JobFeedFigures& figures);
// The START of a job whose feed stands behind the stone's cut place: the feed comes back to it in
// one move within the job's room, cutting nothing.
void ComeBackToTheCut(Station& st);
// Connects the process timer TProcess to its tick and makes the panel's time labels and buttons.
void ConnectProcessTimer(Station& st, Auto_Form5& b);

// The panel's working values: each setter stores into the bruting state and the panel shows it.
void SetRunModeCaption(Station& st, const QString& caption);
void SetRunDirectionCaption(Station& st, const QString& caption);
void SetPanelFeed(Station& st, double feed);
// The feed scroll FeedCont put at a value (kept inside its range). SetFeedScroll is the scroll's
// own change, as an operator's move makes it (FeedScrollMoved): the range widens by the move step,
// the feed bar follows, and the feed moves by one move step towards the value when it differs from
// the last value set by hand (not while the feed counters are reset). ShowFeedScroll only shows a
// feed move on the scroll and the bar.
void SetFeedScroll(Station& st, int32_t value);
// The pulses handed to the line (0 when the scroll's value moves no step or nothing went).
int32_t FeedScrollMoved(Station& st, int32_t value);
// The operator's turn of the feed scroll: FeedScrollMoved as a manual move of the feed (refused,
// the scroll put back, while anyone else holds the machine). `press`: the mouse button of the press
// on the scroll under way (FeedScrollPressed to FeedScrollReleased), none for a key, the wheel or
// code. The press's own first step is one step, as a click's, which goes whole. A press that goes
// on moving (an arrow or page held, its repeats; the slider dragged) holds the machine from its
// next step until its release, and no longer than the window system says its button is down; each
// step more goes only while no more than one step waits behind the one on the line (else the
// scroll stays), so that the steps go no faster than the line carries them. Its release cuts what
// it moved (CutFeedMovesOf), STOP, PAUSE and Esc cut it and take the machine back, and a step
// refused ends it (told once a press). False when the move did not go or the press has ended: the
// scroll's press then ends.
void FeedScrollPressed(Station& st);
bool FeedScrollTurned(Station& st, int32_t value, Qt::MouseButtons press = Qt::NoButton);
void FeedScrollReleased(Station& st);
void ShowFeedScroll(Station& st, int32_t value);
// The side panel's feed bar after a move of the feed scroll: the bruting panel's fed amount, or 0
// once the bar is nearly full or the amounts lie beyond it.
void FeedBarFollowsScroll(Station& st);
void SetMyPixLimit(Station& st, double limit);
void SetZTimeShown(Station& st, double value);
// The panel shows the run's look as the state holds it (BrutingState::Look).
void ShowRunLook(Station& st);

// The job bar ZTime, a held register line of single-precision values: its value, its maximum (a
// value above it comes down to it; one not finite or below 0 is not taken) and a new value (one
// outside 0..maximum is not taken).
double ZTimeValue(Station& st);
void SetZTimeMaximum(Station& st, double maximum);
void SetZTimeValue(Station& st, double value);

// One of the job's amounts (st.core.Job) set, and shown in its side-panel box.
void SetJobAmount(Station& st, JobAmount& amount, double value, AmountShown shown);
// The text of the side panel's target or safety box taken into its amount, as the operator
// typed it. A running or paused job's target or safety changes only as the guard lets whoever
// asks now (`change`: TargetChange or SafetyChange); otherwise the refusal is told and false
// answered, the amount as it was.
bool TypeGuardedJobAmount(Station& st, JobAmount& amount, const QString& text, GuardedCommand change);
// The side panel's figures that follow from the job's amounts (left to cut, fed, to cut), filled
// and shown; every change of an amount shows them anew, so they never lag behind a feed.
void ShowFeedFigures(Station& st);
// The job's results as the side panel's boxes show them (by box name: "TxtPix", "tmic", "TMICL",
// ...), kept in the result panel's texts; the side panel shows a text when one is set.
void SetJobText(Station& st, const QString& name, const QString& text);
void ShowSidePanelText(Station& st, const QString& name);
// The side panel shows the run's images and whether its reports can be opened.
void ShowSidePanelRunLook(Station& st);
// The main window becomes the active window and takes the keys.
void FocusMainWindow(Station& st);
// The plans drawn again with the dial, and shown.
void RedrawPlansAndDial(Station& st);

// The held speed of the turning motor M1 (the stroke motor M2) comes into force: its icon timer,
// its speed label and the motor.
void M1SpeedChanged(Station& st);
void M2SpeedChanged(Station& st);
// A motor speed set by the run (line RegisterLine::M1Speed or M2Speed): held, shown on its scroll
// and in force, once it differs from the held speed.
void SetMotorSpeed(Station& st, int line, double speed);
