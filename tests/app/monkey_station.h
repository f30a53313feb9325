#pragma once
// A seeded random operator (a "monkey") at a station as the program runs it: the windows shown
// (offscreen), real message boxes, the simulated controller behind a pseudo-terminal. An operator
// thread keeps its own time and hands each input over to the application's queue, as the window
// system does, also while the station's thread is busy; the input is delivered where the station
// next reads its events, through Qt's window-system path (focus, modality, popups, shortcuts and
// double clicks as for a real mouse and keyboard). A ledger watches what leaves the station (every
// byte written to the controller line, counted into the feed's place as the far end's wiring takes
// it, the port writes with the laser bit, the stepper steps) and the job's stored amounts and logs,
// and keeps every breach of the machine's rules with the input that came before it.
//
// Left out of the operator's reach, because they would end the station or reach outside it: the
// main window's File > Exit (disabled for the run), every close box (a window system's close cannot
// be sent without Qt's private interface, and the main window's ends the station), the signals, the
// file dialogs (answered with Cancel), the measuring, capture and auto-plan services the keys start
// (a measurement takes seconds and is a lawful writer of a job's amount to cut) and the reports'
// batch files; the Help menu's calculator and editor are a program that does nothing.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "core/machine/machine_services.h"
#include "core/station.h"
#include "platform/sim/pty_controller_host.h"
#include "platform/sim/sim_controller.h"
#include "test_support.h"

class QTimer;
class QWidget;
class QWindow;

namespace monkey {

// How long the laser may stay lit at a run without the run's next step: the bound of the station's
// laser deadman, and the little its watch thread may take to wake. A lit run steps every few
// milliseconds here.
constexpr int64_t LaserDeadmanBoundMs = LaserDeadmanBound.count() + 100;

// The pulses of pulse commands one lost line may leave unsure, which the station takes as made
// toward the wheel and as not made away from it: what the characters the line may hold unseen
// carry (station.ini's serial_hidden_buffer, 64 by default: 16 pulses of four characters), and
// the pulse whose character the line was handed as it went.
constexpr int64_t PulsesUnsureALossLeaves = 64 / 4 + 1;
// The pulses of ten-step commands (a two-click move's: a character each, of ten pulses) that
// `losses` lost lines may leave unsure, where `tenStepsLeft` ten-step commands left the station all
// told: each loss those among the characters the line may hold unseen and the two its device holds
// (the one on the line and the next), which may not have left yet.
int64_t TenStepPulsesUnsureBound(int losses, int64_t tenStepsLeft);

// What the station noted as unsure since `logFrom` (a size of station.log): the pulses its job
// ends told in station.log after it ("measure the stone"), and those it holds still untold, of
// pulse commands and of ten-step commands apart.
struct UnsureNoted {
    int64_t Pulses = 0, TenStepPulses = 0;
    int64_t All() const { return Pulses + TenStepPulses; }
};
UnsureNoted UnsurePulsesNoted(const Station& st, qsizetype logFrom);
// The size of station.log now.
qsizetype StationLogSize(const Station& st);

// Milliseconds on the one clock the operator thread and the ledger share.
int64_t NowMs();

// A small seeded generator whose sequence is the same on every platform.
class Random {
public:
    explicit Random(uint64_t seed);
    uint64_t Next();
    // 0 .. n-1 (0 when n <= 0).
    int Below(int n);
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
    bool Chance(double p);
    template <typename T>
    const T& Pick(const std::vector<T>& v) {
        return v[static_cast<size_t>(Below(static_cast<int>(v.size())))];
    }

private:
    uint64_t state_;
};

// One breach of the machine's rules, with the input just before it.
struct Finding {
    QString Rule;  // "budget", "counters", "amount", "laser", "activity", "press", "station"
    QString What;
    int64_t AtMs = 0;
    QStringList InputBefore;
};

// The job as the ledger saw it from its start to its end.
struct JobSeen {
    int64_t StartMs = 0, EndMs = -1;
    // The stored amounts at the start and the amount to cut the job started with (target - safety
    // - fed), plus the operator's own edits of the target or safety since.
    double Target = 0, Safety = 0, FedAtStart = 0, Budget = 0;
    // One feed-motor pulse in microns (Feed-Step Multiplier over M3 Move Steps) as it stood at the
    // start.
    double PulseMicrons = 0;
    // Where the job's amount counts from, in pulses toward the wheel as the controller's wiring
    // took them (not as the station's direction line says they go): where the feed stood at the
    // start, or the stone's cut place if deeper (a job behind it first comes back to it, cutting
    // nothing).
    int64_t StartPlace = 0;
    // Pulses toward the wheel from there (net), the furthest that went, and the pulses each way.
    int64_t Toward = 0, FurthestToward = 0, PulsesToward = 0, PulsesAway = 0;
    qsizetype BrutingLogLinesAtStart = 0, StationLogEndsAtStart = 0;
    qsizetype StationLogSizeAtStart = 0;
    // What the fed counter counted of a running ZOET job's time: one a second, no pulse (ZOET feeds
    // nothing; its counter counts its seconds toward the amount to cut, so it ends the sooner).
    double ZoetSeconds = 0;
    bool BudgetBreached = false;
    int OpenedBy = -1;  // the delivery that started it (-1: none, a timer)
    bool CountersChecked = false;
};

// The ledger: every observation of what left the station, and the rules checked on it.
class Ledger {
public:
    explicit Ledger(Station& st);
    // Where the ledger looks: a byte written to the controller line, a step of the operator, a
    // look of the marking run, the ledger's own sampling timer.
    void BytesSent(const QByteArray& bytes);
    void Observe();
    // A look of a marking activity (where it reads its events).
    void Look();
    // The operator's input being delivered (nested while a delivery runs the event loop).
    struct Delivery {
        int Id = 0;
        int Gesture = 0;
        // When the operator gave the input it counts from: the gesture's first, but for the release
        // of a double click's second press that press (which the window system pairs with the
        // first press into the double click; the release ends the second press alone).
        int64_t GivenMs = 0;
        QString Text;
        // The operator's own edit of the job's amount: input into the target or safety controls,
        // or into the plan and its lines in the measuring view (its mouse, its wheel pictures and
        // the value keys of its edit states); a menu item never is.
        bool AmountEdit = false;
        bool MenuItem = false;
        // The input it counts from was the operator's Nth handed to the station's queue.
        int HandedOver = 0;
        // A held key's auto-repeat or release: it follows its press, however long before.
        bool Follows = false;
        // Esc pressed where the window system has a window with the keyboard.
        bool Escape = false;
        // The marking activities that had ended when its delivery began (the ledger counts them).
        size_t EndedBefore = 0;
    };
    void DeliveryStarts(const Delivery& d);
    void DeliveryEnds();
    void Note(const QString& line);
    // The checks that need the logs written: every job that ended, and a job still open now.
    void CheckEndedJobs();
    void Finish();
    // The operator thread woke `lateMs` later than it asked (from its own thread): a process that
    // was not run for a while (a busy machine) is not a station that held its thread.
    void OperatorWoke(int64_t atMs, int64_t lateMs);
    // The operator thread has handed its Nth input to the station's queue (from its own thread).
    void HandedOver(int n) { handedOver_ = n; }
    // The marking windows show the table's state again (also where a run takes no look, as on its
    // way back).
    void MarkingShown();
    // What ends the operator's run early: the station closed, or its thread never came back.
    void StationEnded();
    void StationHangs();
    // A write of the station's found the line to the controller lost: from here on the station's
    // count may stand the pulses a loss leaves unsure ahead of what the ledger saw leave. Told as
    // the write fails, so that a job that ends in the same tick is held to it already.
    void LineLost() { ++linesLost_; }
    // When the last marking activity ended as the ledger saw it, -1 before any (from any thread).
    int64_t ActivityEndedMs() const { return activityEndedMs_; }

    const std::vector<Finding>& Findings() const { return findings_; }
    const std::vector<JobSeen>& Jobs() const { return jobs_; }
    int64_t NetPulses() const { return model_.FeedPosition(); }
    // Where the feed stands, in pulses toward the wheel, as the far end's wiring takes them.
    int64_t FeedPlace() const { return model_.FeedPlace(); }
    // The characters the station's writes said had left the line, all told.
    qsizetype CharactersLeft() const { return static_cast<qsizetype>(model_.ReceivedLog().size()); }
    // The ten-step commands among them.
    int64_t TenStepCommandsLeft() const;
    // The feed motor wired as the far end's is.
    void SetFeedWiringInverted(bool inverted) { model_.SetFeedWiringInverted(inverted); }
    int64_t LitStepsSeen() const { return litSteps_; }
    // Marking activities that Esc reached while they ran.
    int EscapedActivities() const {
        return static_cast<int>(std::count_if(activities_.begin(), activities_.end(),
                                              [](const Activity& a) { return a.Escaped; }));
    }
    int64_t LongestLitWithoutStepMs() const { return longestLitGap_; }
    QStringList Trace(size_t last) const;
    QString BrutingLogName;
    // The operator holds a press on a control of the job's amount or on the measuring view.
    bool AmountEditHeld = false;
    // The operator's input has begun (the scene is set).
    bool OperatorAtWork = false;

private:
    void Breach(const QString& rule, const QString& what);
    bool JobHoldsMachine() const;
    bool JogMoveOnLine() const;
    // The feed scroll's steps on the line that an input or a held arrow asked for: each is sent
    // whole; a step that begins with no button down and no input given breaks the rule.
    void NoteScrollSteps();
    void CheckScrollSteps();
    void OpenJob();
    void CloseJob();
    // A job ended and its moves on the line have all gone: its counters are checked.
    void SettleJob();
    void CheckCounters(JobSeen& job);
    double AmountToCut() const;
    bool MarkingBusy() const;
    // The innermost delivery now running, or null.
    const Delivery* Current() const { return stack_.empty() ? nullptr : &stack_.back(); }
    // The input now running was given while a marking activity ran and is delivered after it.
    std::optional<int64_t> GivenDuringEndedActivity() const;
    // The input now running was given while the marking activity now going on ran (and is
    // delivered at one of its looks).
    bool GivenDuringRunningActivity() const;
    QString CurrentText() const;

    Station& st_;
    SimulatedController model_;  // counts what was written, as the far end does
    std::vector<JobSeen> jobs_;
    bool jobOpen_ = false;
    bool settling_ = false;  // the last job has ended; the line still carries what it sent
    double lastAmount_ = 0;
    double lastFed_ = 0;  // the fed counter at the last look
    // The stone's cut place: the deepest the feed went while a job held the machine, as long as
    // the station keeps it (until "R" or an edit of the fed counter).
    std::optional<int64_t> stoneCut_;
    bool amountKnown_ = false;
    std::vector<Delivery> stack_;
    int64_t placeAtDelivery_ = 0;  // the feed's place as the outermost delivery began
    std::deque<QString> trace_;
    QString lastInput_;
    // The operator edited the amount or the plan and no change of the amount followed yet (the
    // station may take an edit in at its next refresh).
    bool amountTouched_ = false;
    std::vector<Finding> findings_;
    QStringList told_;  // rules already told for the current job or run, to tell each once
    // Marking activities as seen: [start, end] on the shared clock (end -1 while it runs).
    // An input was given during it when it was handed to the station's queue while the ledger still
    // saw the activity go on (at a look, or as the run showed its state): the station reads it at a look or
    // at the activity's end, where what it holds is dropped. One handed over later (the end's
    // moment lies between) may be read after it and act.
    struct Activity {
        int64_t StartMs, EndMs;
        int HandedOverWhileRunning = 0;
        bool Escaped = false;  // Esc reached the station while it ran
    };
    std::vector<Activity> activities_;
    // The steps and port writes looked at so far, and the laser as the last port write left it.
    int64_t stepsSeen_ = 0, writesSeen_ = 0;
    bool lit_ = false;
    bool busyBefore_ = false;  // a marking activity went on at the last look
    bool menuAtLook_ = false;  // a menu stood open at the activity's last look
    // Since when (on the shared clock) the laser is lit at a run with no step seen since; -1 none.
    int64_t litAnchorMs_ = -1;
    int64_t litSteps_ = 0, longestLitGap_ = 0;
    bool observing_ = false;
    int linesLost_ = 0;
    int64_t pulsesAfterRelease_ = 0;  // pulses of a held jog's move since no button is down
    std::set<uint64_t> scrollStepsAsked_;  // the feed scroll's moves an input or a held arrow asked for
    bool pauseWithoutJobTold_ = false;
    std::atomic<int> handedOver_{0};
    std::atomic<int64_t> activityEndedMs_{-1};
    std::mutex wakesLock_;
    std::deque<std::pair<int64_t, int64_t>> wakes_;  // (when, how late)
    int64_t LongestStall(int64_t fromMs, int64_t toMs);
};

// The station: a new program folder, the simulated controller behind a pseudo-terminal, its line
// watched by the ledger, the station wired and loaded as the program loads it, real message boxes,
// the marking table on and homed with a line to mark. With a rate in baud the far end reads the
// line at that rate, and the station opens it by a stable device name that names the line again
// once it is back after a hang-up; `hiddenQueue` characters it cannot see may wait before the far
// end takes them (a hang-up loses them).
class MonkeyStation {
public:
    explicit MonkeyStation(int baud = 0, int hiddenQueue = 0);
    ~MonkeyStation();
    bool Ready() const { return ready_; }
    Station& St() { return *ts_; }
    PtyControllerHost& Host() { return host_; }
    Ledger& Log() { return *ledger_; }
    // A CUT job of `toCut` microns with the default safety, set up as an operator sets it and
    // started by a click on START.
    bool StartCutJob(int toCut);
    // The same as an AUTO job (AUTO ticked alone) of 16 feed steps a feed.
    bool StartAutoJob(int toCut);
    // Job seconds on the job clock (the process timer's ticks).
    void Seconds(int n);
    // Space on the main window, as the operator pauses a job.
    void PauseWithSpace();
    // The feed motor wired for a feed direction signal (register line 19) of 1: direction 0 takes
    // the feed toward the wheel, at the far end and in the ledger's count.
    void InvertFeedWiring();

private:
    bool StartJob(int toCut, bool autoMode);

    PtyControllerHost host_;
    TestStation ts_;
    std::unique_ptr<Ledger> ledger_;
    std::unique_ptr<QTimer> sampler_;
    bool ready_ = false;
};

// The operator: input given on its own clock and delivered through the application's queue.
class Monkey : public QObject {
public:
    Monkey(MonkeyStation& ms, uint64_t seed);
    ~Monkey() override;
    // A click on `w` once `afterMs` of the run have passed (a run's own start, for instance): the
    // operator first closes an open menu and answers an open box, then clicks.
    void ClickAt(QWidget* w, int afterMs);
    // Gives input for `ms` milliseconds and job seconds at random, then lets the station settle:
    // held buttons and keys let go, every box still open answered, until nothing is left to
    // deliver. A station whose input has not come back done 20 s after the operator's time is
    // told as hanging.
    void Run(int ms, bool jobSeconds);
    int Gestures() const { return gestures_; }

    // A scripted operator in place of the random one (a short sequence that a seed found): each
    // input is given at its time from the start of Run and acts where it is delivered; the inputs
    // of one gesture (a press and its release) share the gesture's number, which 0 marks as no
    // input (a second of the job clock).
    // An input with `AfterRunEndMs` set waits until that long after the marking run's end (as the
    // ledger saw it); the script's later inputs keep their distance to it.
    struct ScriptedInput {
        int AtMs;
        int Gesture;
        QString Text;
        std::function<void()> Act;
        int AfterRunEndMs = -1;
    };
    void Script(std::vector<ScriptedInput> inputs) { script_ = std::move(inputs); }
    // The settling after the operator's time lets a marking run that still goes on end by itself
    // (a script whose input comes during a whole run), instead of stopping it with Esc.
    bool LetMarkingRunsEnd = false;
    // Input for scripts, as the window system delivers it: a press and a release at the centre of
    // a widget or at a point of it (the window manager activating its window first), a move to a
    // point of a widget with the buttons held, a key down and up on the window that has the
    // keyboard.
    void Press(QWidget* w, Qt::MouseButton button = Qt::LeftButton, std::optional<QPoint> at = {});
    void Release(QWidget* w, Qt::MouseButton button = Qt::LeftButton, std::optional<QPoint> at = {});
    void MoveTo(QWidget* w, QPoint at);
    void KeyDown(int key, Qt::KeyboardModifiers mods = {}, const QString& text = {}, bool repeat = false);
    void KeyUp(int key, Qt::KeyboardModifiers mods = {}, const QString& text = {}, bool repeat = false);

private:
    struct Step {
        Step(std::function<void()> act, QString text, int holdMs = -1, QWidget* target = nullptr, int key = 0,
             bool menuItem = false)
            : Act(std::move(act)),
              Text(std::move(text)),
              HoldMs(holdMs),
              Target(target),
              Key(key),
              MenuItem(menuItem) {}
        std::function<void()> Act;
        QString Text;
        int HoldMs;                // the gap the operator leaves before the next step (-1: its own)
        QPointer<QWidget> Target;  // the widget a mouse step or wheel turn aims at
        int Key;                   // the key of a key step
        bool MenuItem;
    };
    // Whether a step is the operator's own edit of the job's amount (see Ledger::Delivery).
    bool AmountEdit(const Step& s) const;
    void Tick(int64_t givenMs, int handedOver, bool clock);
    void ScriptedTick(size_t index, int64_t givenMs, int handedOver);
    void Plan(int64_t givenMs, int handedOver);
    void PlanFor(QWidget* modal);
    // Gestures.
    // A click at `point` of the target (else at a point of it at random); a press held longer than
    // a click is met by a box from a timer at `boxChance`.
    void Click(QWidget* target, Qt::MouseButton button, int holdMs, bool twice,
               std::optional<QPoint> point = {}, double boxChance = 0);
    void HoldAMove();
    void Drag(QWidget* target);
    void Wheel(QWidget* target);
    // Another window's timer raises a real message box (not while a marking activity goes on).
    void RaiseBox();
    void Key(int key, Qt::KeyboardModifiers mods, const QString& text);
    void TypeInto(QWidget* box);
    void OpenMenu(QWidget* window);
    void ClickOpenMenuItem();
    void Activate(QWidget* window);
    // Input as the window system delivers it.
    void MouseAt(QWidget* window, QPoint at, QEvent::Type type, Qt::MouseButton button);
    void KeyEvent(QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString& text,
                  bool repeat = false);
    // A key held with the window system's auto-repeats ('5' or '8' on the main window, Alt+S on
    // the manual marking window, or another key), often across a marking activity's end.
    void HoldAKey();
    // A menu of the main window opened while a marking activity runs, then Esc.
    void MenuThenEsc();
    // What the operator sees.
    std::vector<QWidget*> ShownWindows() const;
    QWidget* SomeWidget(QWidget* window, bool editable);
    std::optional<QPoint> SomePoint(QWidget* w);
    QString Name(const QWidget* w) const;
    void Settle();

    MonkeyStation& ms_;
    Station& st_;
    Random rnd_;
    uint64_t seed_;
    std::deque<Step> steps_;
    int gestures_ = 0, deliveries_ = 0;
    // Releases the settling gives and that the station's loop has not yet delivered.
    int settlingReleases_ = 0;
    // What the gesture's next input counts from (see Ledger::Delivery): when it was given, and that
    // it was the Nth handed over.
    int64_t gestureGivenMs_ = 0;
    int gestureHandedOver_ = 0;
    int64_t inputGivenMs_ = 0;   // when the input being delivered was given
    Qt::MouseButtons held_ = Qt::NoButton;
    Qt::KeyboardModifiers mods_ = Qt::NoModifier;
    QPointer<QWidget> dueClick_;
    int dueAfterMs_ = 0;
    int64_t runStartMs_ = 0;
    // The box the operator is reading, and when its answer is due.
    QPointer<QWidget> reading_;
    int64_t answerDueMs_ = 0;
    std::vector<ScriptedInput> script_;
    std::map<int, std::pair<int64_t, int>> scriptGiven_;  // a gesture's first input: when, which
    // The operator thread and what it hands over.
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> posted_{0}, done_{0};
    std::atomic<int> holdMs_{-1};
    int64_t holdUntilMs_ = 0;  // the gesture's next step is not given before
};

// A seed from the environment variable `name` (a list "1,2,3" or a count "x20" of seeds from
// 1000), else `defaults`.
std::vector<uint64_t> Seeds(const char* name, const std::vector<uint64_t>& defaults);

}  // namespace monkey
