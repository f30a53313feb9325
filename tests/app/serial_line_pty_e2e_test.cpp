// The line to the machine as a serial line is: the station on its serial port, opening a pseudo-
// terminal through a stable device name; at the far end the simulated controller reads the line at
// 9600 baud (960 characters a second), what the station wrote meanwhile waiting in the terminal as
// in a serial port's buffer, and stamps each character as it arrives. The line hangs up in the
// middle of a move and comes back on the same device name. A new program folder's register: 16
// microns a pulse, 16 pulses a feed.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

#include "app/app_services.h"
#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "core/window/main1.h"
#include "core/window/main_window_services.h"
#include "core/window/measuring_view_mouse.h"
#include "platform/sim/pty_controller_host.h"
#include "platform/sim/sim_controller.h"
#include "stonemodel/stonemodel_services.h"
#include "pty_job.h"
#include "test_support.h"

namespace {

const QDateTime ClockStart(QDate(2026, 3, 2), QTime(10, 0, 0));

// The pulses whose second edge ("6") arrived, each with the time it arrived.
std::vector<qint64> PulseArrivals(const SimulatedController& sim) {
    std::vector<qint64> at;
    for (const auto& r : sim.ReceivedLog())
        if (r.Byte == '6') at.push_back(r.Ms);
    return at;
}

class SerialLine : public ::testing::Test {
protected:
    void SetUp() override { StartStation(true); }
    // The station starts with the controller's line up, or with the controller away (hung up, its
    // device name gone), when the line does not open.
    void StartStation(bool lineUp) {
        ASSERT_TRUE(hostStarted);
        if (!lineUp) {
            host.HangUpAfter(0);
            ASSERT_TRUE(WaitUntil([&] { return !host.IsOpen(); }));
        }
        UseManualJobClock(st, ClockStart);
        ASSERT_TRUE(LoadMainWindow(st));
        ASSERT_EQ(ControllerLinkOpen(st), lineUp);
        st.core.DelayNanosPerCount = 0;
        side = &GetAuto_Form3(st);
        b = &GetAuto_Form5(st);
        ProcessEventsFor(100);
        host.Sim().ClearLog();
        ts.Prompts().History.clear();
    }
    void TearDown() override {
        EXPECT_EQ(host.Sim().MalformedPulses(), 0);
        UnloadMainWindow(st);
    }
    Station& SerialStation() {
        host.SetBaud(9600);
        host.SetLinkPath(ts.Folder.filePath("controller-line"));
        hostStarted = host.Start();
        PlatformConfig config;
        config.Controller = "serial";
        config.SerialDevice = host.Device();
        config.Prompts = "scripted";
        ts.St = std::make_unique<Station>(ts.Folder.path(), Platform::Create(config));
        WireStation(*ts.St);
        return *ts;
    }
    qint64 SimNow() { return host.Sim().MsAt(std::chrono::steady_clock::now()); }
    // Waits until the line has carried what the station wrote: `done` says so.
    void Arrives(const std::function<bool()>& done) {
        EXPECT_TRUE(WaitUntil(done, 10000)) << host.Sim().ReceivedBytes().right(40).toStdString();
        ProcessEventsFor(20);
    }
    // Waits until nothing more arrives for a tenth of a second.
    void Quiet() {
        qsizetype seen = -1;
        WaitUntil(
            [&] {
                const qsizetype now = host.Sim().ReceivedBytes().size();
                if (now == seen) return true;
                seen = now;
                ProcessEventsFor(100);
                return false;
            },
            10000);
    }
    // The line hangs up; the station finds it lost.
    void LoseTheLine() {
        host.HangUpAfter(0);
        ASSERT_TRUE(WaitUntil([&] { return !host.IsOpen() && !ControllerLinkOpen(st) && st.core.LinkLost; }));
        ProcessEventsFor(50);
    }
    // A CUT (or AUTO) job of `toCut` microns with the default safety of 50 microns, the feed
    // counters at 0.
    void SetJob(int toCut, bool autoMode) {
        ptyjob::SetJob(st, side, b, toCut, autoMode);
    }
    QStringList Told() {
        QStringList lines;
        for (const auto& p : ts.Prompts().History) lines << p.Text;
        return lines;
    }
    // From here the far end takes each character 14 characters' time after the station's clock says
    // it left (with the one on the wire and the one the station writes as the line goes, up to 16
    // held), and station.ini says serial_hidden_buffer = 16. The line is down until the next
    // LineBack, which brings the queue in.
    void BehindAHiddenQueue() {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        {
            QFile ini(folder.filePath("station.ini"));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write("[platform]\nserial_hidden_buffer=16\n");
        }
        st.platform.Ini = StationIni::Read(folder.path());
        ASSERT_EQ(st.platform.Ini.Whole("platform/serial_hidden_buffer"), 16);
        st.seams.LineCarried = [this](const QByteArray& left, bool) { left_ += static_cast<uint64_t>(left.size()); };
        ASSERT_NO_FATAL_FAILURE(LoseTheLine());
        ASSERT_NO_FATAL_FAILURE(TheLineWent("the queue comes in"));
        host.SetHiddenQueue(14);
    }
    // The characters that have left the station's side of the line by its clock, and those the far
    // end has taken, from where a move begins.
    struct LineCounts {
        uint64_t Left = 0;
        int64_t Arrived = 0;
    };
    LineCounts CountsNow() { return {left_, static_cast<int64_t>(host.Sim().ReceivedLog().size())}; }
    // Of what left the station's side since `from`, the characters that never reached the far end:
    // what the line held out of the station's sight when it went. The pseudo-terminal's kernel
    // buffer, which the station cannot see either, holds characters for as long as a busy machine
    // keeps them from the far end: past the 16 that station.ini says the line may hide, the line hid
    // more than the station is told of, and the case is tried again.
    int64_t HiddenSince(LineCounts from) {
        return static_cast<int64_t>(left_ - from.Left) - (static_cast<int64_t>(host.Sim().ReceivedLog().size()) - from.Arrived);
    }
    // Waits until the station has found the line lost and its far end has closed: what had left the
    // station's side then and never arrived went with the line.
    void TheLineWent(const std::string& what) {
        ASSERT_TRUE(WaitUntil([&] { return st.core.LinkLost && !host.IsOpen(); })) << what;
        ASSERT_TRUE(WaitLineIdle(st)) << what;
        ProcessEventsFor(50);
        lostWithLines_ = static_cast<int64_t>(left_) - Arrived();
    }
    // Hangs the line up once `after` more characters have arrived at the far end, makes `move`, and
    // waits until the line went: `hidden`, how many characters the line hid from the station then.
    void LoseTheLineIn(int64_t after, const std::function<void()>& move, const std::string& what, int64_t& hidden) {
        const LineCounts from = CountsNow();
        host.HangUpAfter(after);
        move();
        ASSERT_NO_FATAL_FAILURE(TheLineWent(what));
        hidden = HiddenSince(from);
    }
    // Since the places the machine and the station stood at: the machine moved, and the station counts
    // it no further from the wheel than the machine and at most `bound` pulses nearer.
    void ExpectWithinBound(int64_t machineFrom, int64_t stationFrom, int bound, const std::string& what) {
        const int64_t machine = host.Sim().FeedPlace() - machineFrom;
        const int64_t station = st.core.Gate.FeedPlace - stationFrom;
        EXPECT_NE(machine, 0) << what;
        EXPECT_GE(station, machine) << what;
        EXPECT_LE(station, machine + bound) << what;
    }
    // Waits until the station's line is at rest and the far end has taken all that left it, however
    // long a busy machine keeps it from the far end.
    void AtRestAtBothEnds(const std::string& what) {
        ASSERT_TRUE(WaitLineIdle(st)) << what;
        ASSERT_TRUE(WaitUntil([&] { return static_cast<int64_t>(left_) - Arrived() == lostWithLines_; }))
            << what << ": " << left_ - static_cast<uint64_t>(Arrived()) << " characters left, " << lostWithLines_
            << " lost";
        ProcessEventsFor(20);
    }
    // What the far end has taken since the queue came in, its log cleared or not.
    int64_t Arrived() { return cleared_ + static_cast<int64_t>(host.Sim().ReceivedLog().size()); }
    void ClearFarEnd() {
        cleared_ += static_cast<int64_t>(host.Sim().ReceivedLog().size());
        host.Sim().ClearLog();
    }
    static constexpr int HiddenAtMost = 16;
    static constexpr int Tries = 10;
    // The line up at both ends and at rest: nothing left to go, and all that went arrived.
    void LineUpAtRest(const std::string& what) {
        ASSERT_TRUE(host.IsOpen() || host.LineBack()) << what;
        ASSERT_TRUE(ControllerLineBack(st)) << what;
        ASSERT_NO_FATAL_FAILURE(AtRestAtBothEnds(what));
    }
    // Holds `jog` down until the line is lost under it, then lets it go.
    void HoldJogUntilTheLineIsLost(QWidget* jog) {
        PressThroughWindowSystem(jog);
        EXPECT_TRUE(WaitUntil([&] { return st.core.LinkLost && !host.IsOpen(); }));
        ReleaseThroughWindowSystem(jog);
    }

    uint64_t left_ = 0;          // the characters that left the line, as the station heard
    int64_t cleared_ = 0;        // the characters the far end took before its log
    int64_t lostWithLines_ = 0;  // the characters that left and never arrived, lost with a line
    PtyControllerHost host;
    bool hostStarted = false;
    TestStation ts;
    Station& st = SerialStation();
    Auto_Form3* side = nullptr;
    Auto_Form5* b = nullptr;
};

// ---- A lift lost with the line ----

// A 1145 micron job (71 whole pulses of 16 microns) feeds twice (32 pulses); its PAUSE lifts the
// feed away from the wheel, and the line hangs up once ten pulses of the lift have arrived (and half
// of the eleventh; what the line carried meanwhile too if the far end was kept waiting): the rest never
// reached the machine. The station's place stands no further back than the machine's (ahead by the
// pulse whose characters were on the line as it went, at most), the loss names its cause, the line
// comes back on the same device, and the job resumed by START takes the machine no further than 71
// pulses past where it started, short of them by what the station took as not made; its end says by
// how much the fed counter may say more than was cut, which covers that.
TEST_F(SerialLine, ALiftLostWithTheLineIsNotFedAgainPastTheJobsAmount) {
    const struct {
        const char* what;
        bool autoMode;
        int liftLine;
        const char* lift;
    } jobs[] = {
        {"CUT, line 129 = 200", false, RegisterLine::CutLift, "200"},
        {"AUTO, line 128 = 120", true, RegisterLine::AutoLift, "120"},
    };
    for (const auto& job : jobs) {
        SetHeldRegisterText(st, job.liftLine, job.lift);
        ASSERT_NO_FATAL_FAILURE(SetJob(1145, job.autoMode));
        ts.Prompts().History.clear();
        const int64_t machineStart = host.Sim().FeedPlace();
        const int64_t stationStart = st.core.Gate.FeedPlace;
        host.Sim().MarkFeedReach();
        QTest::mouseClick(b->BtnStart, Qt::LeftButton);
        ASSERT_EQ(b->ScAlt3->text(), "RUNNING") << job.what;
        Arrives([&] { return host.Sim().ReceivedBytes().endsWith("1K"); });
        AdvanceJobClockOnLine(st, 2);
        Arrives([&] { return host.Sim().FeedPlace() - machineStart == 32; });
        // PAUSE: "7", "J", then the lift, four characters a pulse.
        host.HangUpAfter(2 + 4 * 10 + 2);
        QTest::keyClick(&GetMain1(st), ' ');
        ASSERT_EQ(b->ScAlt3->text(), "PAUSE") << job.what;
        // The far end has taken all it got once it has closed.
        ASSERT_TRUE(WaitUntil([&] { return st.core.LinkLost && !host.IsOpen(); })) << job.what;
        ProcessEventsFor(50);
        const int64_t machinePlace = host.Sim().FeedPlace() - machineStart;
        EXPECT_LE(machinePlace, 22) << job.what;
        // Not the whole lift, however long the far end was kept waiting.
        EXPECT_GT(machinePlace, 32 - QString(job.lift).toInt()) << job.what;
        const int64_t stationPlace = st.core.Gate.FeedPlace - stationStart;
        EXPECT_GE(stationPlace, machinePlace) << job.what;
        // Nearer the wheel by no more than the line's hidden characters (64 by default) may hold.
        EXPECT_LE(stationPlace, machinePlace + 64 / 4 + 1) << job.what;
        // The loss names the device and why, not an error left over from another call.
        const QStringList told = Told();
        ASSERT_FALSE(told.isEmpty()) << job.what;
        EXPECT_TRUE(told[0].startsWith("The line to the machine controller was lost (the line on " +
                                       host.Device() + " hung up: "))
            << told[0].toStdString();

        ASSERT_TRUE(host.LineBack()) << job.what;
        ts.Prompts().History.clear();
        QTest::mouseClick(b->BtnStart, Qt::LeftButton);
        ASSERT_EQ(b->ScAlt3->text(), "RUNNING") << job.what << ": " << Told().join('\n').toStdString();
        for (int t = 0; t < 15 && b->ScAlt3->text() == "RUNNING"; ++t) {
            AdvanceJobClockOnLine(st, 1);
            ProcessEventsFor(10);
        }
        EXPECT_EQ(b->ScAlt3->text(), "RESET") << job.what;
        Arrives([&] { return host.Sim().ReceivedBytes().endsWith("JC"); });
        // 1145 = 71 x 16 + 9: the machine's deepest place is within the job's 71 pulses, short of
        // them by what the station was ahead of it.
        EXPECT_LE(host.Sim().FeedReach() - machineStart, 71) << job.what;
        EXPECT_EQ(host.Sim().FeedReach() - machineStart, 71 - (stationPlace - machinePlace)) << job.what;
        // The job's end says by how much the fed counter may say more than was cut: at least by what
        // the station was ahead of the machine, at most by the line's hidden characters.
        const QStringList ended = Told();
        const auto measure = std::find_if(ended.begin(), ended.end(),
                                          [](const QString& t) { return t.endsWith("Measure the stone."); });
        ASSERT_NE(measure, ended.end()) << job.what << ": " << ended.join('\n').toStdString();
        const QRegularExpressionMatch said = QRegularExpression("\\((\\d+) pulses?\\) of pulse commands").match(*measure);
        ASSERT_TRUE(said.hasMatch()) << measure->toStdString();
        EXPECT_GE(said.captured(1).toInt(), stationPlace - machinePlace) << measure->toStdString();
        EXPECT_LE(said.captured(1).toInt(), 64 / 4 + 1) << measure->toStdString();
        host.Sim().ClearLog();
    }
}

// A line lost during a two-click move (8 mm: 50 ten-step commands) is told, its notice and its log
// line, before the move's report: the report's box, which waits for the operator, does not hold the
// loss back until it is closed.
TEST_F(SerialLine, ALineLostDuringATwoClickMoveIsToldBeforeTheMovesReport) {
    host.HangUpAfter(20);
    {
        const EventDeliveryScope release;
        ASSERT_TRUE(TwoClickFeedMove(st, "8"));
    }
    ASSERT_TRUE(WaitUntil([&] {
        return std::any_of(ts.Prompts().History.begin(), ts.Prompts().History.end(),
                           [](const auto& p) { return p.Title == "Feed Move"; });
    }));
    QStringList titles;
    for (const auto& p : ts.Prompts().History) titles << p.Title;
    EXPECT_EQ(titles, (QStringList{"Controller link", "Feed Move"}));
    EXPECT_TRUE(ts.Prompts().History.back().Text.contains("was lost during the move"));
}

// Behind a queue the station cannot see (the far end takes each character 14 characters' time
// after the station's clock says it left; with the one on the wire and the one the station writes
// as the line goes, up to 16 held), each kind of move lost with the line after N characters have
// reached the machine: the station's place never stands further from the wheel than the
// machine's, and no nearer than station.ini's serial_hidden_buffer = 16 allows: 16 characters and
// the two the device may have been handed as the line went (the one on the line and the next), 5
// pulses, or 18 ten-step commands. The moves of 60
// pulses, or of 8 mm at 16 microns a step (500 steps: 50 ten-step commands), and the jog held until
// the line goes under it, with no job.
TEST_F(SerialLine, BehindAHiddenQueueALostMoveLeavesTheStationWithinItsBoundOfTheMachine) {
    ASSERT_NO_FATAL_FAILURE(BehindAHiddenQueue());
    SetHeldRegisterText(st, RegisterLine::M4Steps, "60");
    SetHeldRegisterText(st, RegisterLine::AutoLift, "60");
    ts.Prompts().Default = PromptAnswer::Yes;
    auto twoClick = [&](const char* yText) {
        const EventDeliveryScope release;
        TwoClickFeedMove(st, yText);
    };
    const struct {
        const char* what;
        std::function<void()> move;
        int bound;  // pulses
    } rows[] = {
        {"MOVE-FORWARD", [&] { QTest::mouseClick(b->take_for, Qt::LeftButton); }, 5},
        {"MOVE-BACK", [&] { QTest::mouseClick(b->take_back, Qt::LeftButton); }, 5},
        {"the micron move", [&] {
             st.core.TwoClickYText = "0.8";
             QTest::mouseDClick(side->Label2[3], Qt::LeftButton);
         }, 5},
        {"the two-click move toward the wheel", [&] { twoClick("8"); }, 180},
        {"the two-click move away from it", [&] { twoClick("-8"); }, 180},
        {"the jog held toward the wheel", [&] { HoldJogUntilTheLineIsLost(b->revr[0]); }, 5},
        {"the jog held away from it", [&] { HoldJogUntilTheLineIsLost(b->forw[0]); }, 5},
    };
    for (const auto& row : rows) {
        for (const int n : {9, 22, 41}) {
            const std::string what = std::string(row.what) + ", lost after " + std::to_string(n);
            int64_t hidden = 0;
            int64_t machineStart = 0, stationStart = 0;
            for (int tries = 0; tries < Tries; ++tries) {
                ASSERT_NO_FATAL_FAILURE(LineUpAtRest(what));
                machineStart = host.Sim().FeedPlace();
                stationStart = st.core.Gate.FeedPlace;
                ASSERT_NO_FATAL_FAILURE(LoseTheLineIn(n, row.move, what, hidden));
                if (hidden <= HiddenAtMost) break;
            }
            ASSERT_LE(hidden, HiddenAtMost) << what << ": the line hid more than its queue in " << Tries << " tries";
            ExpectWithinBound(machineStart, stationStart, row.bound, what);
        }
    }
}

// The same queue under the moves of a job. A CUT (or AUTO) job of 1145 microns (71 whole pulses of
// 16 microns) has fed twice (32 pulses); then one of its moves is lost with the line after N of its
// characters have reached the machine: its first, its middle, and where the station's clock has all
// of it gone while the queue still holds its last. The station stands no further from the wheel
// than the machine, and no nearer than 5 pulses (16 hidden characters and the two handed as the
// line went). The line back, START (Yes where the same-stone question is asked) and the job run to
// its end: the machine's deepest place never past the 71 pulses, short of them by no more than the
// 5 the station may have been ahead, and the fed counter never says more than the machine cut but
// for what the job's end told the loss left unsure ("Measure the stone.", a notice that stands once
// the job's RESET is done), itself within those 5.
//
// STOP that cuts a move away (PAUSE's lift, or a two-click move of 8 mm back lent by the paused
// job, 50 ten-step commands) is followed at once by its own characters, and the line hangs up K
// characters after the STOP, while the queue still holds the cut move's last: those count among the
// hidden ones, not the numbers the cut left unsent. Ten-step commands hidden leave the station up
// to 18 of them nearer. And PAUSE's lift whose end and loss the station reads in one look (its
// window thread busy until the line has gone): settled as a loss, not counted whole.
enum class JobMove {
    WayBackAfterStop,
    WayBackAfterPause,
    PauseLift,
    StopLift,
    AutoEndLift,
    JogToward,
    JogAway,
    StopDuringPauseLift,
    StopDuringLentTwoClickBack,
    PauseLiftEndingAsTheLossIsSeen,
};

struct JobMoveRow {
    const char* what;
    JobMove move;
};

// The lifts (lines 128 and 129) and the way back are 40 pulses, 160 characters; PAUSE and STOP send
// "7J" before their lift, START "01111" before its way back; a jog (line 128: 40 pulses a tick
// asked) is held until the line goes under it.
const JobMoveRow JobMoveRows[] = {
    {"the way back after STOP's lift", JobMove::WayBackAfterStop},
    {"the way back after PAUSE's lift", JobMove::WayBackAfterPause},
    {"PAUSE's lift", JobMove::PauseLift},
    {"STOP's lift", JobMove::StopLift},
    {"the AUTO job's end lift", JobMove::AutoEndLift},
    {"the jog toward the wheel lent by the paused job", JobMove::JogToward},
    {"the jog away from it lent by the paused job", JobMove::JogAway},
    {"STOP during PAUSE's lift", JobMove::StopDuringPauseLift},
    {"STOP during a two-click move back lent by the paused job", JobMove::StopDuringLentTwoClickBack},
    {"PAUSE's lift ending as the loss is seen", JobMove::PauseLiftEndingAsTheLossIsSeen},
};

class SerialLineJobMove : public SerialLine, public ::testing::WithParamInterface<JobMoveRow> {
protected:
    void Pause() { QTest::keyClick(&GetMain1(st), ' '); }
    // From the job's two feeds up to the move.
    void Before(JobMove move) {
        switch (move) {
        case JobMove::WayBackAfterStop: QTest::mouseClick(b->BtnReset, Qt::LeftButton); break;
        case JobMove::WayBackAfterPause:
        case JobMove::JogToward:
        case JobMove::JogAway:
        case JobMove::StopDuringLentTwoClickBack: Pause(); break;
        case JobMove::AutoEndLift:
            // Fed on to its last feed, which takes it to the 71 pulses: its next second ends it.
            for (int t = 0; t < 10 && st.core.Job.Fed.Value < 71 * 16; ++t) AdvanceJobClockOnLine(st, 1);
            ASSERT_EQ(st.core.Job.Fed.Value, 71 * 16);
            ASSERT_EQ(b->ScAlt3->text(), "RUNNING");
            break;
        default: break;
        }
    }
    // The characters that go before the move's own.
    static int Preceding(JobMove move) {
        switch (move) {
        case JobMove::WayBackAfterStop:
        case JobMove::WayBackAfterPause: return 5;
        case JobMove::PauseLift:
        case JobMove::StopLift: return 2;
        default: return 0;
        }
    }
    static bool Held(JobMove move) { return move == JobMove::JogToward || move == JobMove::JogAway; }
    // The rows whose move hangs the line up itself: K characters after its STOP, or once its end
    // has left by the station's clock.
    static bool HangsUpItself(JobMove move) {
        return move == JobMove::StopDuringPauseLift || move == JobMove::StopDuringLentTwoClickBack ||
               move == JobMove::PauseLiftEndingAsTheLossIsSeen;
    }
    static std::vector<int> Ns(JobMove move) {
        if (move == JobMove::PauseLiftEndingAsTheLossIsSeen) return {0};
        if (HangsUpItself(move)) return {1, 6, 12};
        return Held(move) ? std::vector<int>{6, 22, 41} : std::vector<int>{6, 81, 153};
    }
    // Pulses: 16 hidden characters and the two the device may have been handed as the line went,
    // of pulses or of ten-step commands.
    static int Bound(JobMove move) { return move == JobMove::StopDuringLentTwoClickBack ? 180 : 5; }
    // Once `characters` more have reached the far end, the line hangs up `k` characters after STOP.
    void StopAfter(int64_t characters, int k) {
        const int64_t from = Arrived();
        ASSERT_TRUE(WaitUntil([&] { return Arrived() - from >= characters; }));
        host.HangUpAfter(k);
        QTest::mouseClick(b->BtnReset, Qt::LeftButton);
    }
    // PAUSE's lift with the station's look at the line held (its window thread busy) until the
    // lift has left by the station's clock and the line has hung up with the queue's last: the
    // station reads the lift's end and the loss together.
    void PauseLiftEndingAsTheLossIsSeen() {
        ControllerPort& port = *st.platform.Controller;
        const std::function<void()> news = std::exchange(port.OnLineNews, [] {});
        Pause();
        ASSERT_TRUE(WaitUntil([&] { return port.Writer().Idle(); }));
        ASSERT_EQ(port.Writer().HandedNumber(), port.Writer().LastNumber());
        // The writer's news of the lift's last character, read and put aside.
        QCoreApplication::processEvents();
        ASSERT_EQ(st.core.LineWork.Moves.size(), 1u) << "the station saw the lift's end";
        // The port finds the line gone and closes it; the station's first look after that (the
        // port's, or the loss's own) finds the lift's end too.
        host.HangUpAfter(0);
        port.OnLineNews = [&port, news] {
            // This function is replaced as it runs: what it needs is taken out first.
            ControllerPort& line = port;
            const std::function<void()> look = news;
            line.OnLineNews = look;
            look();
        };
        ASSERT_TRUE(WaitUntil([&] { return !host.IsOpen() && !port.IsOpen(); }));
        ASSERT_TRUE(WaitUntil([&] { return st.core.LinkLost; }));
    }
    void Move(JobMove move, int n) {
        switch (move) {
        case JobMove::WayBackAfterStop:
        case JobMove::WayBackAfterPause: QTest::mouseClick(b->BtnStart, Qt::LeftButton); break;
        case JobMove::PauseLift: Pause(); break;
        case JobMove::StopLift: QTest::mouseClick(b->BtnReset, Qt::LeftButton); break;
        case JobMove::AutoEndLift: AdvanceJobClock(st, 1); break;
        case JobMove::JogToward: HoldJogUntilTheLineIsLost(b->revr[0]); break;
        case JobMove::JogAway: HoldJogUntilTheLineIsLost(b->forw[0]); break;
        case JobMove::StopDuringPauseLift:
            // Half of the lift's characters in ("7J" first).
            Pause();
            StopAfter(2 + 80, n);
            break;
        case JobMove::StopDuringLentTwoClickBack: {
            {
                const EventDeliveryScope release;
                ASSERT_TRUE(TwoClickFeedMove(st, "-8"));
            }
            ASSERT_EQ(st.core.LineWork.Moves.size(), 1u);
            ASSERT_TRUE(st.core.LineWork.Moves.front().Tens);
            StopAfter(20, n);
            break;
        }
        case JobMove::PauseLiftEndingAsTheLossIsSeen: PauseLiftEndingAsTheLossIsSeen(); break;
        }
    }
};

TEST_P(SerialLineJobMove, LostBehindAHiddenQueueLeavesTheJobWithinTheStonesAmount) {
    const JobMoveRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(BehindAHiddenQueue());
    for (int line : {RegisterLine::CutLift, RegisterLine::AutoLift}) SetHeldRegisterText(st, line, "40");
    ts.Prompts().Default = PromptAnswer::Yes;
    const int bound = Bound(row.move);
    for (const int n : Ns(row.move)) {
        const std::string what = std::string(row.what) + ", lost after " + std::to_string(n);
        int64_t hidden = 0;
        int64_t machineStart = 0, machineAt = 0, stationAt = 0;
        for (int tries = 0; tries < Tries; ++tries) {
            if (tries > 0) {
                // The job of the try the line hid too much in ends; the stone is a new one.
                ASSERT_TRUE(host.LineBack()) << what;
                if (b->ScAlt3->text() != "RESET") QTest::mouseClick(b->BtnReset, Qt::LeftButton);
                ASSERT_NO_FATAL_FAILURE(AtRestAtBothEnds(what));
                ASSERT_EQ(b->ScAlt3->text(), "RESET") << what;
            }
            ASSERT_NO_FATAL_FAILURE(LineUpAtRest(what));
            ASSERT_NO_FATAL_FAILURE(SetJob(1145, row.move == JobMove::AutoEndLift));
            ts.Prompts().History.clear();
            machineStart = host.Sim().FeedPlace();
            host.Sim().MarkFeedReach();
            QTest::mouseClick(b->BtnStart, Qt::LeftButton);
            ASSERT_EQ(b->ScAlt3->text(), "RUNNING") << what;
            AdvanceJobClockOnLine(st, 2);
            Arrives([&] { return host.Sim().FeedPlace() - machineStart == 32; });
            ASSERT_NO_FATAL_FAILURE(Before(row.move)) << what;
            ASSERT_NO_FATAL_FAILURE(AtRestAtBothEnds(what));

            machineAt = host.Sim().FeedPlace();
            stationAt = st.core.Gate.FeedPlace;
            ASSERT_NO_FATAL_FAILURE(LoseTheLineIn(
                HangsUpItself(row.move) ? 1 << 30 : Preceding(row.move) + n, [&] { Move(row.move, n); }, what, hidden));
            if (hidden <= HiddenAtMost) break;
        }
        ASSERT_LE(hidden, HiddenAtMost) << what << ": the line hid more than its queue in " << Tries << " tries";
        ExpectWithinBound(machineAt, stationAt, bound, what);

        // The line back; the job resumed, or a new one on the same stone, runs to its end (one paused
        // with nothing left to cut ends with STOP).
        ASSERT_TRUE(host.LineBack()) << what;
        QTest::mouseClick(b->BtnStart, Qt::LeftButton);
        for (int t = 0; t < 15 && b->ScAlt3->text() == "RUNNING"; ++t) AdvanceJobClockOnLine(st, 1);
        if (b->ScAlt3->text() == "PAUSE") QTest::mouseClick(b->BtnReset, Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(AtRestAtBothEnds(what));
        EXPECT_EQ(b->ScAlt3->text(), "RESET") << what << ": " << Told().join('\n').toStdString();
        const int64_t reach = host.Sim().FeedReach() - machineStart;
        EXPECT_LE(reach, 71) << what;
        EXPECT_GE(reach, 71 - bound) << what;
        // What the job's end said the fed counter may say more than was cut, in pulses.
        int64_t unsure = 0;
        const QRegularExpression said("\\((\\d+) pulses?\\) of (pulse|ten-step) commands");
        for (const QString& t : Told())
            if (t.endsWith("Measure the stone."))
                for (auto m = said.globalMatch(t); m.hasNext();) unsure += m.next().captured(1).toInt();
        const double fed = st.core.Job.Fed.Value;
        EXPECT_GE(fed, reach * 16.0) << what;
        EXPECT_LE(fed, (reach + unsure) * 16.0) << what << ": " << Told().join('\n').toStdString();
        EXPECT_LE(unsure, bound) << what;
        // The job's end's note stands after its RESET, which ends the job's other notices.
        if (unsure > 0) EXPECT_EQ(ts.Prompts().StandingNotice, QString("Bruting run")) << what;
        ClearFarEnd();
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, SerialLineJobMove, ::testing::ValuesIn(JobMoveRows),
                         [](const ::testing::TestParamInfo<JobMoveRow>& info) { return CaseName(info.param.what); });

// ---- The pace of a move ----

// MOVE-FORWARD of 50 pulses with 10 ms after each (line 21 = 10 at 1 ms a count): each pulse
// reaches the machine as it is sent, the first at once and each one its 10 ms after the one before,
// not all of them in one piece at the move's end.
TEST_F(SerialLine, AMoveWithDelaysReachesTheMachineAtItsPace) {
    st.core.DelayNanosPerCount = 1e6;
    st.core.StepDelay[0] = 0;
    SetHeldRegisterText(st, RegisterLine::M4Steps, "50");
    SetHeldRegisterText(st, RegisterLine::M4Speed, "10");
    const qint64 pressed = SimNow();
    QTest::mousePress(b->take_for, Qt::LeftButton);
    QTest::mouseRelease(b->take_for, Qt::LeftButton);
    Arrives([&] { return PulseArrivals(host.Sim()).size() >= 50; });
    const std::vector<qint64> at = PulseArrivals(host.Sim());
    ASSERT_EQ(at.size(), 50u);
    // Each pulse 14 ms after the one before: four characters of a millisecond and its 10 ms. (The
    // far end may find a character some milliseconds late when the machine is busy, and stamp it as
    // early as it can have come: the median gap.)
    EXPECT_LT(at[0] - pressed, 150);
    EXPECT_GE(at.back() - at.front(), 49 * 10);
    std::vector<qint64> gaps;
    for (size_t k = 1; k < at.size(); ++k) gaps.push_back(at[k] - at[k - 1]);
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    EXPECT_GE(gaps[gaps.size() / 2], 12);
    EXPECT_EQ(host.Sim().FeedPlace(), 50);
}

// ---- A held jog ----

// The jog R1 (line 128 = 1000 pulses a tick) held 100 ms and let go, with no job and lent by a
// paused job: nothing is sent after the release, and what the station had sent by then had reached
// the machine but for what the line still carried: one tick of the line's time (10 ms, under three
// pulses of four characters), and what the pseudo-terminal hands over late when the machine is busy
// (a few milliseconds).
TEST_F(SerialLine, AJogLetGoReachesTheMachineNoFurtherThanItsTick) {
    SetHeldRegisterText(st, RegisterLine::AutoLift, "1000");
    for (const bool job : {false, true}) {
        const std::string what = job ? "lent by a paused job" : "no job";
        if (job) {
            ASSERT_NO_FATAL_FAILURE(SetJob(1145, false));
            QTest::mouseClick(b->BtnStart, Qt::LeftButton);
            Arrives([&] { return host.Sim().ReceivedBytes().endsWith("1K"); });
            QTest::keyClick(&GetMain1(st), ' ');
            ASSERT_EQ(b->ScAlt3->text(), "PAUSE");
            Quiet();
        }
        host.Sim().ClearLog();
        const int64_t place = st.core.Gate.FeedPlace;
        PressThroughWindowSystem(b->revr[0]);
        ProcessEventsFor(100);
        ReleaseThroughWindowSystem(b->revr[0]);
        const qint64 released = SimNow();
        const int64_t sent = st.core.Gate.FeedPlace - place;
        // All that was sent has arrived, however long a busy machine keeps it from the far end.
        Arrives([&] { return static_cast<int64_t>(PulseArrivals(host.Sim()).size()) >= sent; });
        ProcessEventsFor(100);
        const std::vector<qint64> at = PulseArrivals(host.Sim());
        EXPECT_GT(sent, 0) << what;
        EXPECT_EQ(static_cast<int64_t>(at.size()), sent) << what;
        const auto after = std::count_if(at.begin(), at.end(), [&](qint64 ms) { return ms > released; });
        EXPECT_LE(after, 6) << what << ": " << at.size() << " pulses";
        if (job)
            EXPECT_EQ(MachineHolder(st), MachineActor::BrutingJob) << what;
        else
            EXPECT_EQ(MachineHolder(st), MachineActor::Nobody) << what;
    }
}

// ---- Placing the feed after a lost line ----

// After the line was lost, MOVE-FORWARD, MOVE-BACK and the jog each try the line again: back on
// its device, the move goes; still gone, the move sends nothing and says that the line to the
// controller is lost.
TEST_F(SerialLine, AManualMoveAfterALostLineTriesTheLineAgain) {
    SetHeldRegisterText(st, RegisterLine::M4Steps, "3");
    SetHeldRegisterText(st, RegisterLine::AutoLift, "2");
    const struct {
        const char* what;
        std::function<void()> move;
        int pulses;  // toward the wheel (+) or away (-), with the line back
    } moves[] = {
        {"MOVE-FORWARD", [&] { QTest::mouseClick(b->take_for, Qt::LeftButton); }, 3},
        {"MOVE-BACK", [&] { QTest::mouseClick(b->take_back, Qt::LeftButton); }, -3},
        {"the jog R1",
         [&] {
             PressThroughWindowSystem(b->revr[0]);
             ProcessEventsFor(60);
             ReleaseThroughWindowSystem(b->revr[0]);
         },
         0},
    };
    for (const auto& m : moves) {
        for (const bool back : {true, false}) {
            const std::string what = m.what + std::string(back ? ", the line back" : ", the line still gone");
            // The line up at both ends, then lost; back on its device, or not.
            if (!host.IsOpen()) ASSERT_TRUE(host.LineBack());
            ASSERT_TRUE(ControllerLineBack(st)) << what;
            ASSERT_NO_FATAL_FAILURE(LoseTheLine());
            if (back) ASSERT_TRUE(host.LineBack()) << what;
            host.Sim().ClearLog();
            ts.Prompts().History.clear();
            const int64_t place = host.Sim().FeedPlace();
            m.move();
            ProcessEventsFor(100);
            const QStringList told = Told();
            if (back) {
                EXPECT_TRUE(ControllerLinkOpen(st)) << what;
                if (m.pulses != 0)
                    Arrives([&] { return host.Sim().FeedPlace() - place == m.pulses; });
                else
                    Arrives([&] { return host.Sim().FeedPlace() - place >= 2; });
                EXPECT_TRUE(told.isEmpty()) << what << ": " << told.join('\n').toStdString();
            } else {
                EXPECT_FALSE(ControllerLinkOpen(st)) << what;
                EXPECT_EQ(host.Sim().ReceivedBytes(), "") << what;
                ASSERT_EQ(told.size(), 1) << what << ": " << told.join('\n').toStdString();
                EXPECT_TRUE(
                    told[0].startsWith("The line to the machine controller is lost, so the feed does not "
                                       "move.\nThe line to the machine controller cannot be opened on " +
                                       host.Device()))
                    << what << ": " << told[0].toStdString();
            }
        }
    }
}

// ---- A line that did not open as the station started ----

class SerialLineAwayAtStart : public SerialLine {
protected:
    void SetUp() override { StartStation(false); }
};

// The controller was away as the station started. While it is still away, MOVE-FORWARD and START
// send nothing, start no run and say that the line is not open, with the device's own cause; once
// it is there, MOVE-FORWARD goes and START runs the job on the line.
TEST_F(SerialLineAwayAtStart, ALineThatDidNotOpenIsTriedAgainByAManualMoveAndByStart) {
    SetHeldRegisterText(st, RegisterLine::M4Steps, "3");
    ASSERT_NO_FATAL_FAILURE(SetJob(1145, false));
    const QString notOpen =
        "The line to the machine controller is not open, so the %1.\nThe line to the "
        "machine controller cannot be opened on " +
        host.Device();
    ts.Prompts().History.clear();
    QTest::mouseClick(b->take_for, Qt::LeftButton);
    ProcessEventsFor(100);
    QStringList told = Told();
    ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
    EXPECT_TRUE(told[0].startsWith(notOpen.arg("feed does not move"))) << told[0].toStdString();
    ts.Prompts().History.clear();
    QTest::mouseClick(b->BtnStart, Qt::LeftButton);
    ProcessEventsFor(100);
    EXPECT_NE(b->ScAlt3->text(), "RUNNING");
    told = Told();
    ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
    EXPECT_TRUE(told[0].startsWith(notOpen.arg("run does not start"))) << told[0].toStdString();
    EXPECT_FALSE(ControllerLinkOpen(st));

    ASSERT_TRUE(host.LineBack());
    host.Sim().ClearLog();
    ts.Prompts().History.clear();
    const int64_t place = host.Sim().FeedPlace();
    QTest::mouseClick(b->take_for, Qt::LeftButton);
    EXPECT_TRUE(ControllerLinkOpen(st));
    Arrives([&] { return host.Sim().FeedPlace() - place == 3; });
    QTest::mouseClick(b->BtnStart, Qt::LeftButton);
    EXPECT_EQ(b->ScAlt3->text(), "RUNNING") << Told().join('\n').toStdString();
    Arrives([&] { return host.Sim().ReceivedBytes().endsWith("1K"); });
    EXPECT_TRUE(Told().isEmpty()) << Told().join('\n').toStdString();
    QTest::mouseClick(b->BtnReset, Qt::LeftButton);
    Quiet();
}

}  // namespace
