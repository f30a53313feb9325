// Bruting jobs on the simulated controller behind a pseudo-terminal, on a new program folder's
// default register, run second by second on the job clock: what reaches the far end of the line,
// the feed counter, the two logs, the second job and the keys typed into the bruting panel.
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/auto_form10.h"
#include "core/register/register_services.h"
#include "core/window/main1.h"
#include "core/window/main_menus.h"
#include "core/window/main_window_services.h"
#include "measurement/measurement_services.h"
#include "records/records_services.h"
#include "platform/diagnostic_log.h"
#include "platform/sim/pty_controller_host.h"
#include "platform/sim/sim_controller.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

const QDateTime ClockStart(QDate(2026, 3, 2), QTime(10, 0, 0));

// What a START of a CUT job sends with the default register: "0", the main motor on, the stroke
// motor's ramp to 113 (50, 100, 113), the slide on.
const QByteArray StartChars = "0" "1" "111" "1K";
// The end of a CUT job: the CUT lift (0 steps by default), then RESET: "7", "J", its lift, the
// stroke and main motors off, "2", "J", and the side panel's "C".
const QByteArray EndChars = "7J" "22" "2J" "C";

QByteArray Feed(int pulses) { return QByteArray("4546").repeated(pulses); }

// The AUTO lift (register line 128, a thousand pulses on a new folder, which take the line four
// seconds) is 40 pulses here.
constexpr int AutoLiftPulses = 40;

class PtyBrutingRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(hostStarted);
        UseManualJobClock(st, ClockStart);
        ASSERT_TRUE(LoadMainWindow(st));
        ASSERT_TRUE(ControllerLinkOpen(st));
        st.core.DelayNanosPerCount = 0;
        SetHeldRegisterText(st, RegisterLine::AutoLift, QString::number(AutoLiftPulses));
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
    // What has reached the far end of the line, once at least `size` bytes have.
    QByteArray Arrived(qsizetype size) {
        WaitUntil([&] { return host.Sim().ReceivedBytes().size() >= size; });
        ProcessEventsFor(20);
        const QByteArray bytes = host.Sim().ReceivedBytes();
        host.Sim().ClearLog();
        return bytes;
    }
    // A CUT job of `toCut` microns: the brut line that far beyond them and the default safety of 50
    // microns, shown by the refresh; the CUT box ticked. At 50 pixels a millimetre the view has
    // room above the stone for a line 1.2 mm beyond it.
    void SetCutJob(int toCut) {
        st.definitions.PixelsPerMm = 50;
        const auto& p = st.stonemodel.Plans;
        st.core.BrutLine =
            p.Obj_Pos_y[0] - p.Diameter[0] / 2 - (toCut + 50) * st.definitions.PixelsPerMm / 1000;
        RefreshProportions(st);
        ASSERT_EQ(side->Mic11->text(), QString::number(toCut + 50));
        ASSERT_EQ(side->ZoetTimeVal_text->text(), "50");
        ASSERT_EQ(side->OfftimeVal->text(), "1");
        for (QCheckBox* box : {b->ModeAuto, b->ModeCut, b->ModeZoet}) box->setChecked(false);
        QTest::mouseClick(b->ModeCut, Qt::LeftButton);
        ASSERT_TRUE(b->ModeCut->isChecked());
    }
    double Fed() const { return num::ReadNumber(side->FeedMotorVal_text->text()); }
    // Runs a started job of `toCut` microns second by second, each second sending its characters
    // (worked by hand), to its end: the whole pulses of 16 microns that fit in the job's amount
    // fed and no more, the feed where those characters moved it, the end's bruting log line with
    // the amounts pulsed and left (under one pulse), and nothing sent in later seconds.
    void RunToTheEnd(const std::string& what, int toCut, const std::vector<QByteArray>& ticks) {
        const int64_t position = host.Sim().FeedPosition();
        int pulses = 0, forward = 0;
        for (size_t t = 0; t < ticks.size(); ++t) {
            ASSERT_EQ(b->ScAlt3->text(), "RUNNING") << what << " second " << t + 1;
            AdvanceJobClockOnLine(st, 1);
            EXPECT_EQ(Arrived(ticks[t].size()), ticks[t]) << what << " second " << t + 1;
            pulses += static_cast<int>(ticks[t].count("4546") - ticks[t].count("3536"));
            forward += static_cast<int>(ticks[t].count("4546"));
        }
        const int pulsed = forward * 16;
        EXPECT_EQ(pulsed, toCut / 16 * 16) << what;
        EXPECT_EQ(b->ScAlt3->text(), "RESET") << what;
        EXPECT_TRUE(ProcessOverShown(st)) << what;
        EXPECT_EQ(Fed(), pulsed) << what;
        EXPECT_EQ(host.Sim().FeedPosition() - position, pulses) << what;
        // The end's bruting log line: To_Cut, Total_Cut and Remain_Cut.
        const QList<QByteArray> fields = BrutingLogLines().last().trimmed().split(',');
        ASSERT_EQ(fields.size(), 19) << what;
        EXPECT_EQ(fields[13], QByteArray::number(toCut) + ".0") << what;
        EXPECT_EQ(fields[14], QByteArray::number(pulsed) + ".0") << what;
        EXPECT_EQ(fields[15], QByteArray::number(toCut - pulsed) + ".0") << what;
        AdvanceJobClockOnLine(st, 3);
        ProcessEventsFor(50);
        EXPECT_EQ(host.Sim().ReceivedBytes(), "") << what;
    }
    // The day's bruting log in the program folder (the data folder of a new station).
    QList<QByteArray> BrutingLogLines() const { return ts.ReadFile("20260302.txt").trimmed().split('\n'); }
    QByteArray DailyLog() const {
        return ts.ReadFile("INSP/" + QDate::currentDate().toString("ddMMyyyy") + ".txt");
    }

    // The station opens the pseudo-terminal as its serial port.
    Station& SerialStation() {
        hostStarted = host.Start();
        PlatformConfig config;
        config.Controller = "serial";
        config.SerialDevice = host.SlaveName();
        config.Prompts = "scripted";
        ts.St = std::make_unique<Station>(ts.Folder.path(), Platform::Create(config));
        WireStation(*ts.St);
        return *ts;
    }

    PtyControllerHost host;
    bool hostStarted = false;
    TestStation ts;
    Station& st = SerialStation();
    Auto_Form3* side = nullptr;
    Auto_Form5* b = nullptr;
};

// One feed of the default register is 16 steps ("Feed_Step" of the default cycle) of 16 microns
// ("FEED_STEP_MULTI"), one feed pulse a step, every second (off time 1, off-time multiplier 1 for
// amounts above 15 microns): 256 microns.
TEST_F(PtyBrutingRun, ACutJobFeedsOnlyWhatIsLeftInItsLastFeed) {
    const struct {
        int toCut;
        std::vector<QByteArray> ticks;  // what each second sends, worked by hand
    } jobs[] = {
        // 75 < 256: 75 / 16 = 4.69 steps, 4 of them; the counter stands at 64, and the next
        // second, with 11 microns (under one pulse) left, ends the job.
        {75, {Feed(4), EndChars}},
        // Four whole feeds (1024), then 129 left: 129 / 16 = 8.06 steps, 8 of them (1152).
        {1153, {Feed(16), Feed(16), Feed(16), Feed(16), Feed(8), EndChars}},
    };
    for (const auto& job : jobs) {
        // The feed counters start at 0 for each stone ("R").
        QTest::keyClick(&GetMain1(st), 'r');
        ASSERT_EQ(Fed(), 0);
        ASSERT_NO_FATAL_FAILURE(SetCutJob(job.toCut));
        QTest::mouseClick(b->BtnStart, Qt::LeftButton);
        ASSERT_EQ(b->ScAlt3->text(), "RUNNING");
        EXPECT_EQ(Arrived(StartChars.size()), StartChars) << job.toCut;
        EXPECT_EQ(side->tmic->text(), "256");
        RunToTheEnd("CUT, " + std::to_string(job.toCut), job.toCut, job.ticks);
    }
}

// An AUTO job on the default register works out its excess from the plan and a photo scan that
// finds no edge (192 pixels here, far above the last row's 1): that excess never ends the run, the
// amount to cut does, as for a CUT job, with ZOET ticked or not and "My Auto" ticked or not.
TEST_F(PtyBrutingRun, AnAutoJobFeedsOnlyWhatIsLeftInItsLastFeedAndEndsThere) {
    // The end: the AUTO lift, then RESET with its lift.
    const QByteArray lift = QByteArray("3536").repeated(AutoLiftPulses);
    const QByteArray autoEnd = lift + "7J" + lift + "222JC";
    const struct {
        const char* what;
        bool zoet, myAuto;
    } modes[] = {
        {"AUTO", false, false},
        {"AUTO and ZOET", true, false},
        {"AUTO with My Auto", false, true},
        {"AUTO and ZOET with My Auto", true, true},
    };
    const struct {
        int toCut;
        std::vector<QByteArray> ticks;  // what each second sends, worked by hand
    } jobs[] = {
        // 132 < 256: 132 / 16 = 8.25 steps, 8 of them (128); the next second ends the job.
        {132, {Feed(8), autoEnd}},
        // Four whole feeds (1024), then 121 left: 121 / 16 = 7.56 steps, 7 of them (1136).
        {1145, {Feed(16), Feed(16), Feed(16), Feed(16), Feed(7), autoEnd}},
    };
    const auto& p = st.stonemodel.Plans;
    for (const auto& m : modes) {
        for (const auto& job : jobs) {
            const std::string what = m.what + std::string(", ") + std::to_string(job.toCut);
            QTest::keyClick(&GetMain1(st), 'r');
            ASSERT_EQ(Fed(), 0);
            ASSERT_NO_FATAL_FAILURE(SetCutJob(job.toCut));
            // AUTO ticks ZOET with it; AUTO alone unticks ZOET afterwards.
            QTest::mouseClick(b->ModeAuto, Qt::LeftButton);
            if (!m.zoet) QTest::mouseClick(b->ModeZoet, Qt::LeftButton);
            if (b->CHKMyAuto->isChecked() != m.myAuto) QTest::mouseClick(b->CHKMyAuto, Qt::LeftButton);
            ASSERT_TRUE(b->ModeAuto->isChecked() && !b->ModeCut->isChecked()) << what;
            ASSERT_EQ(b->ModeZoet->isChecked(), m.zoet) << what;
            ASSERT_EQ(b->CHKMyAuto->isChecked(), m.myAuto) << what;
            ASSERT_EQ(p.Obj_Pos_x[0] - p.Diameter[0] / 2, 192) << what;
            // One feed of the default cycle's rows: 16 steps of 16 microns.
            SetHeldRegisterText(st, RegisterLine::FeedMSteps, "16");
            const QByteArray dailyBefore = DailyLog();
            QTest::mouseClick(b->BtnStart, Qt::LeftButton);
            ASSERT_EQ(b->ScAlt3->text(), "RUNNING") << what;
            EXPECT_EQ(b->ScAlt1->text(), "AUTO") << what;
            // START: "0", then the motors on (the AUTO step may switch the stroke motor again
            // for its row's speed) and the slide; no feed.
            ASSERT_TRUE(WaitUntil([&] { return host.Sim().ReceivedBytes().endsWith("1K"); })) << what;
            const QByteArray started = Arrived(0);
            EXPECT_TRUE(started.startsWith("01") && started.count('1') == started.size() - 2) << what << ": "
                                                                                                << started.toStdString();
            ASSERT_NO_FATAL_FAILURE(RunToTheEnd(what, job.toCut, job.ticks));
            // No time left in the end's bruting log line.
            EXPECT_EQ(BrutingLogLines().last().split(',')[5], "00:00:00") << what;
            // The daily log: the start's line and the end's, as for a CUT job.
            QList<QByteArray> actions;
            for (const QByteArray& line : DailyLog().mid(dailyBefore.size()).split('\n'))
                if (line.contains("#Action :#")) actions << line.mid(line.lastIndexOf('#') + 1).trimmed();
            EXPECT_EQ(actions, (QList<QByteArray>{"RUNNING", "RESET"})) << what;
        }
    }
}

TEST_F(PtyBrutingRun, ASecondJobWithTheLastJobsAmountFedIsToldToResetAndRunsAfterR) {
    ASSERT_NO_FATAL_FAILURE(SetCutJob(75));
    QTest::mouseClick(b->BtnStart, Qt::LeftButton);
    Arrived(StartChars.size());
    AdvanceJobClockOnLine(st, 2);
    Arrived(Feed(4).size() + EndChars.size());
    ASSERT_EQ(b->ScAlt3->text(), "RESET");
    ASSERT_EQ(Fed(), 64);
    const QByteArray dailyBefore = DailyLog();
    const qsizetype brutingBefore = BrutingLogLines().size();

    // The next stone: START with the counter still at 64 (11 microns, under one pulse, left) runs
    // no feed: it starts and its first second ends it. With the safety raised so that nothing is
    // left, START says so and starts nothing.
    side->ZoetTimeVal_text->setText("61");
    ts.Prompts().History.clear();
    const int beeps = ts.Prompts().Beeps;
    QTest::mouseClick(b->BtnStart, Qt::LeftButton);
    ProcessEventsFor(100);
    EXPECT_EQ(host.Sim().ReceivedBytes(), "");
    EXPECT_EQ(b->ScAlt3->text(), "RESET");
    EXPECT_FALSE(b->TProcess->isActive());
    EXPECT_EQ(ts.Prompts().Beeps, beeps);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_EQ(ts.Prompts().History[0].Text,
              "Nothing is left to cut: the job has 64 microns to cut and the feed counter holds 64 microns "
              "fed, so the run does not start.\nFor a new stone press \"R\" to reset the feed counters, then "
              "START.");
    EXPECT_EQ(DailyLog(), dailyBefore);
    EXPECT_EQ(BrutingLogLines().size(), brutingBefore);
    // The "c" key (a CUT job) is told the same.
    QTest::keyClick(&GetMain1(st), 'c');
    EXPECT_EQ(ts.Prompts().History.size(), 2u);
    EXPECT_EQ(b->ScAlt3->text(), "RESET");

    // "R" resets the feed counters; START runs the job.
    QTest::keyClick(&GetMain1(st), 'r');
    EXPECT_EQ(Fed(), 0);
    QTest::mouseClick(b->BtnStart, Qt::LeftButton);
    EXPECT_EQ(Arrived(StartChars.size()), StartChars);
    EXPECT_EQ(b->ScAlt3->text(), "RUNNING");
    AdvanceJobClockOnLine(st, 1);
    EXPECT_EQ(Arrived(Feed(4).size()), Feed(4));
    EXPECT_EQ(ts.Prompts().History.size(), 2u);
}

// On the line: a CUT job stopped (its lift of 20 pulses), MOVE-BACK with no job (40 pulses), and
// START without "R" asks whether the same stone is on the machine, the feed 60 pulses behind the
// cut. No: no pulse comes back, the job cuts what is left from where the feed stands; Yes: the 60
// pulses come back first. What reaches the far end says it, and station.log has the answer.
TEST_F(PtyBrutingRun, AStoneMovedBackWithNoJobIsAskedForBeforeTheWayBack) {
    ASSERT_TRUE(diagnostic_log::Start(st.ProgramFolder(), st.platform.Ini, nullptr));
    const std::unique_ptr<void, void (*)(void*)> logStops(&st, [](void*) { diagnostic_log::Stop(); });
    SetHeldRegisterText(st, RegisterLine::CutLift, "20");
    SetHeldRegisterText(st, RegisterLine::M4Steps, "40");
    const QByteArray lift = QByteArray("3536").repeated(20);
    for (const PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
        const bool yes = answer == PromptAnswer::Yes;
        SCOPED_TRACE(yes ? "Yes" : "No");
        QTest::keyClick(&GetMain1(st), 'r');
        ASSERT_NO_FATAL_FAILURE(SetCutJob(1153));
        QTest::mouseClick(b->BtnStart, Qt::LeftButton);
        EXPECT_EQ(Arrived(StartChars.size()), StartChars);
        const int64_t start = host.Sim().FeedPlace();
        AdvanceJobClockOnLine(st, 1);
        EXPECT_EQ(Arrived(Feed(16).size()), Feed(16));
        QTest::mouseClick(b->BtnReset, Qt::LeftButton);
        // RESET: "7", "J", the lift, then as ever.
        EXPECT_EQ(Arrived(EndChars.size() + lift.size()), "7J" + lift + EndChars.mid(2));
        ASSERT_TRUE(WaitLineIdle(st));
        QTest::mouseClick(b->take_back, Qt::LeftButton);
        EXPECT_EQ(Arrived(40 * 4), QByteArray("3536").repeated(40));
        ASSERT_TRUE(WaitLineIdle(st));
        const int64_t stood = host.Sim().FeedPlace();
        ASSERT_EQ(start + 16 - stood, 60);

        ts.Prompts().History.clear();
        ts.Prompts().Answers = {answer};
        QTest::mouseClick(b->BtnStart, Qt::LeftButton);
        ASSERT_EQ(ts.Prompts().History.size(), 1u);
        EXPECT_EQ(
            ts.Prompts().History[0].Text,
            "The feed stands 60 pulses (0.96 mm) back from where the last job cut the stone, and since that "
            "job the feed was moved back with no job running.\nIs the same stone still on the machine?\n\n"
            "Yes: the feed comes back the 60 pulses to the stone's cut place, then the job cuts its 897 "
            "microns left.\nNo: the job starts from where the feed stands, as a new stone's job does, and "
            "cuts its 897 microns left there (the feed counter keeps its 256 microns fed until \"R\" resets "
            "the feed counters for a new stone).");
        const QByteArray back = yes ? Feed(60) : QByteArray();
        // The way back goes before the stroke motor and the slide start ("1K").
        EXPECT_EQ(Arrived(StartChars.size() + back.size()), StartChars.chopped(2) + back + "1K");
        ASSERT_TRUE(WaitLineIdle(st));
        EXPECT_EQ(host.Sim().FeedPlace(), yes ? start + 16 : stood);
        EXPECT_EQ(b->ScAlt3->text(), "RUNNING");
        EXPECT_TRUE(
            ts.ReadFile("station.log")
                .contains(
                    yes ? "asked whether the same stone is on the machine (the feed 60 pulses behind the "
                          "stone's cut place; since the last job the feed was moved back with no job "
                          "running): Yes, the feed comes back to the stone's cut place"
                        : "asked whether the same stone is on the machine (the feed 60 pulses behind the "
                          "stone's cut place; since the last job the feed was moved back with no job "
                          "running): No, the job starts from where the feed stands"));
        QTest::mouseClick(b->BtnReset, Qt::LeftButton);
        Arrived(EndChars.size() + lift.size());
        ASSERT_TRUE(WaitLineIdle(st));
    }
}

// Each kind of start, and the PAUSE and RESET between them, against the bytes they add to the day's
// daily log and bruting log.
TEST_F(PtyBrutingRun, EachKindOfStartWritesItsDailyLogLine) {
    ASSERT_NO_FATAL_FAILURE(SetCutJob(1000));
    main1& w = GetMain1(st);
    const struct {
        const char* what;
        std::function<void()> action;
        QByteArray sent;
        const char* state;    // the state the daily log's one action line names
        int brutingLogLines;  // lines added to the bruting log
    } steps[] = {
        {"a fresh START after the start-up's RESET", [&] { QTest::mouseClick(b->BtnStart, Qt::LeftButton); },
         StartChars, "RUNNING", 0},
        {"space pauses", [&] { QTest::keyClick(&w, ' '); }, "7J222J", "PAUSE", 1},
        {"a resume", [&] { QTest::mouseClick(b->BtnStart, Qt::LeftButton); }, StartChars, "RUNNING", 0},
        {"\"a\" resets", [&] { QTest::keyClick(&w, 'a'); }, "7J222JC", "RESET", 1},
        {"a CUT job from the key \"c\"", [&] { QTest::keyClick(&w, 'c'); }, StartChars, "RUNNING", 0},
        {"RESET", [&] { QTest::mouseClick(b->BtnReset, Qt::LeftButton); }, "7J222JC", "RESET", 1},
        {"an AUTO start",
         [&] {
             QTest::mouseClick(b->ModeAuto, Qt::LeftButton);
             ASSERT_TRUE(b->ModeAuto->isChecked() && !b->ModeCut->isChecked());
             QTest::mouseClick(b->BtnStart, Qt::LeftButton);
         },
         // The AUTO step sets the speeds of the cycle row: more stroke-motor switches.
         "", "RUNNING", 0},
    };
    for (const auto& step : steps) {
        const QByteArray dailyBefore = DailyLog();
        const qsizetype brutingBefore = BrutingLogLines().size();
        step.action();
        if (step.sent.isEmpty()) {
            ASSERT_TRUE(WaitUntil([&] { return host.Sim().ReceivedBytes().endsWith("1K"); })) << step.what;
            const QByteArray sent = Arrived(0);
            EXPECT_TRUE(sent.startsWith("01")) << step.what << ": " << sent.toStdString();
        } else {
            EXPECT_EQ(Arrived(step.sent.size()), step.sent) << step.what;
        }
        // A line break, the action line, a line break and the 212 register values.
        const QByteArray added = DailyLog().mid(dailyBefore.size());
        const QList<QByteArray> lines = added.split('\n');
        ASSERT_EQ(lines.size(), 3) << step.what << ": " << added.left(200).toStdString();
        EXPECT_EQ(lines[0], "\r") << step.what;
        EXPECT_EQ(lines[1], "Weight :#" + side->ScWeight->text().toLatin1() + "#Diameter :#" +
                                side->ScMainP[0]->text().toLatin1() + "#Action :#" + step.state + "\r")
            << step.what;
        EXPECT_EQ(lines[2].count('#'), 211) << step.what;
        EXPECT_EQ(b->ScAlt3->text(), step.state) << step.what;
        EXPECT_EQ(BrutingLogLines().size() - brutingBefore, step.brutingLogLines) << step.what;
    }
}

TEST_F(PtyBrutingRun, KeysTypedInTheBrutingPanelAreCommandKeysAndLeaveItsBoxesAlone) {
    ASSERT_NO_FATAL_FAILURE(SetCutJob(1000));
    QTest::mouseClick(b->BtnStart, Qt::LeftButton);
    Arrived(StartChars.size());
    b->TxtMyPix->setText("7");
    b->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b));
    b->TxtMyPix->setFocus();
    ASSERT_TRUE(b->TxtMyPix->hasFocus());

    // Space in "My Auto" pauses: the box keeps its value.
    QTest::keyClick(b->TxtMyPix, ' ');
    EXPECT_EQ(Arrived(6), "7J222J");
    EXPECT_EQ(b->ScAlt3->text(), "PAUSE");
    EXPECT_EQ(b->TxtMyPix->text(), "7");

    // The digits and the point of a number stay in the box and command nothing.
    b->TxtMyPix->setFocus();
    b->TxtMyPix->setText("");
    QTest::keyClicks(b->TxtMyPix, "2.5");
    EXPECT_EQ(b->TxtMyPix->text(), "2.5");
    ProcessEventsFor(50);
    EXPECT_EQ(host.Sim().ReceivedBytes(), "");

    // A letter is a command key: "a" resets, and the box keeps "2.5".
    QTest::keyClick(b->TxtMyPix, 'a');
    EXPECT_EQ(Arrived(7), "7J222JC");
    EXPECT_EQ(b->ScAlt3->text(), "RESET");
    EXPECT_EQ(b->TxtMyPix->text(), "2.5");

    // Space on the "My Auto" box pauses a run and does not tick the box.
    QTest::keyClick(&GetMain1(st), 'r');
    QTest::mouseClick(b->BtnStart, Qt::LeftButton);
    Arrived(StartChars.size());
    const bool myAuto = b->CHKMyAuto->isChecked();
    QTest::keyClick(b->CHKMyAuto, ' ');
    EXPECT_EQ(Arrived(6), "7J222J");
    EXPECT_EQ(b->ScAlt3->text(), "PAUSE");
    EXPECT_EQ(b->CHKMyAuto->isChecked(), myAuto);
}


// ---- A running job owns the machine ----

// The ways from outside a job to its fed counter and its amount to cut.
enum class Way {
    MainWindowR,     // "r" in the main window
    PanelBoxR,       // "r" typed into a box of the bruting panel
    SideZero,        // the side panel's "0" beside the fed counter
    FedBoxTyped,     // "0" typed into the side panel's fed counter
    RecordLoad,      // File > Data > Load, "Found!! Want to Load ?" answered Yes
};

struct GuardCase {
    const char* name;
    Way way;
    bool paused;
    bool autoMode;
    int toCut;
};

void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

// One feed-motor pulse moves 16 microns (FEED_STEP_MULTI 16, M3MoveSteps 1), a feed 16 of them.
constexpr int PulseMicrons = 16;

class PtyJobGuard : public PtyBrutingRun, public ::testing::WithParamInterface<GuardCase> {
protected:
    // The saved stone of the record load: a job of 600 microns to cut (the working stone's differ).
    void SaveStoneToCut600() {
        st.definitions.FileDefinition.DataFileName = "stones";
        auto& g = st.definitions.GeneralSettings;
        g[26] = 0;  // no Auto-In
        g[34] = 0;  // no "ORACLE.BAT"
        ASSERT_NO_FATAL_FAILURE(SetCutJob(600));
        PackResultRecord(st);
        ts.WriteFile("stones.dpf", st.records.ResultWriteBuffer.Bytes());
    }
    // What has arrived since the last look, once the line has stood still at `end`.
    QByteArray ArrivedUpTo(const QByteArray& end) {
        EXPECT_TRUE(WaitUntil([&] { return host.Sim().ReceivedBytes().endsWith(end); }, 30000))
            << host.Sim().ReceivedBytes().right(40).toStdString();
        const QByteArray bytes = host.Sim().ReceivedBytes();
        host.Sim().ClearLog();
        return bytes;
    }
    void TakeTheWay(Way way) {
        switch (way) {
        case Way::MainWindowR: QTest::keyClick(&GetMain1(st), 'r'); break;
        case Way::PanelBoxR:
            b->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(b));
            b->TxtMyPix->setFocus();
            QTest::keyClick(b->TxtMyPix, 'r');
            break;
        case Way::SideZero: QTest::mouseClick(side->Lreset, Qt::LeftButton); break;
        case Way::FedBoxTyped:
            EXPECT_TRUE(side->FeedMotorVal_text->isReadOnly());
            side->FeedMotorVal_text->selectAll();
            QTest::keyClick(side->FeedMotorVal_text, '0');
            break;
        case Way::RecordLoad:
            ts.Prompts().Answers = {PromptAnswer::Yes};
            MainMenuItem(st, "mnuDataLoad")->trigger();
            ts.Prompts().Answers.clear();
            break;
        }
    }
};

// Each way, while the job runs or pauses, is refused and says why in one line; the job then feeds
// the whole pulses that fit in its amount to cut and no more, and the counter, the side panel and
// the bruting log's end line count what was pulsed.
TEST_P(PtyJobGuard, AWayFromOutsideTheJobIsRefusedAndTheJobFeedsOnlyWholePulsesOfItsAmount) {
    const GuardCase& c = GetParam();
    if (c.way == Way::RecordLoad) ASSERT_NO_FATAL_FAILURE(SaveStoneToCut600());
    QTest::keyClick(&GetMain1(st), 'r');
    ASSERT_EQ(Fed(), 0);
    ASSERT_NO_FATAL_FAILURE(SetCutJob(c.toCut));
    if (c.autoMode) {
        // AUTO alone: AUTO ticks ZOET with it, a second click unticks ZOET.
        QTest::mouseClick(b->ModeAuto, Qt::LeftButton);
        QTest::mouseClick(b->ModeZoet, Qt::LeftButton);
        ASSERT_TRUE(b->ModeAuto->isChecked() && !b->ModeZoet->isChecked() && !b->ModeCut->isChecked());
        SetHeldRegisterText(st, RegisterLine::FeedMSteps, "16");
    }
    ts.Prompts().History.clear();
    QByteArray sent;
    // Where the machine's feed stands as the job starts.
    host.Sim().MarkFeedReach();
    const int64_t startPlace = host.Sim().FeedPlace();
    QTest::mouseClick(b->BtnStart, Qt::LeftButton);
    ASSERT_EQ(b->ScAlt3->text(), "RUNNING");
    sent += ArrivedUpTo("1K");
    // Two feeds of a job that has room for them, none of the 24 microns' job.
    const int before = c.toCut >= 2 * 256 ? 2 : 0;
    for (int t = 0; t < before; ++t) AdvanceJobClockOnLine(st, 1);
    if (c.paused) {
        QTest::keyClick(&GetMain1(st), ' ');
        ASSERT_EQ(b->ScAlt3->text(), "PAUSE");
        // The PAUSE's characters whole, its lift among them, before anything else is given.
        sent += ArrivedUpTo("222J");
        ASSERT_TRUE(WaitLineIdle(st));
    }
    const double fed = Fed();
    EXPECT_EQ(fed, before * 256);
    const QString target = side->Mic11->text();

    ASSERT_NO_FATAL_FAILURE(TakeTheWay(c.way));
    ProcessEventsFor(50);
    EXPECT_EQ(ts.Prompts().History.size(), 1u);
    const QString told = ts.Prompts().History.empty() ? QString() : ts.Prompts().History[0].Text;
    EXPECT_TRUE(told.startsWith(c.paused ? "A bruting job is paused, so " : "A bruting job is running, so "))
        << told.toStdString();
    EXPECT_TRUE(told.endsWith("; RESET ends the job first.")) << told.toStdString();
    EXPECT_FALSE(told.contains('\n'));
    EXPECT_EQ(Fed(), fed);
    EXPECT_EQ(st.core.Job.Fed.Value, fed);
    EXPECT_EQ(side->Mic11->text(), target);
    EXPECT_EQ(b->ScAlt3->text(), c.paused ? "PAUSE" : "RUNNING");

    if (c.paused) {
        QTest::mouseClick(b->BtnStart, Qt::LeftButton);
        ASSERT_EQ(b->ScAlt3->text(), "RUNNING");
        sent += ArrivedUpTo("1K");
    }
    // A paused AUTO job's PAUSE lifted the feed: it feeds the lift back, cutting nothing, before it
    // cuts the rest.
    for (int t = 0; t < 80 && b->ScAlt3->text() == "RUNNING"; ++t) AdvanceJobClockOnLine(st, 1);
    ASSERT_EQ(b->ScAlt3->text(), "RESET");
    sent += ArrivedUpTo("JC");

    // Worked by hand: 1145 = 71 x 16 + 9, 1030 = 64 x 16 + 6, 24 = 1 x 16 + 8. The machine's feed
    // went that many pulses deepest toward the wheel from where it stood at START.
    const int pulses = c.toCut / PulseMicrons;
    const int pulsed = pulses * PulseMicrons;
    EXPECT_EQ(host.Sim().FeedReach() - startPlace, pulses);
    EXPECT_EQ(sent.count("4546") - (c.paused && c.autoMode ? AutoLiftPulses : 0), pulses);
    EXPECT_EQ(Fed(), pulsed);
    EXPECT_EQ(side->Mic11->text(), target);
    const QList<QByteArray> fields = BrutingLogLines().last().trimmed().split(',');
    ASSERT_EQ(fields.size(), 19);
    EXPECT_EQ(fields[13], QByteArray::number(c.toCut) + ".0");
    EXPECT_EQ(fields[14], QByteArray::number(pulsed) + ".0");
    EXPECT_EQ(fields[15], QByteArray::number(c.toCut - pulsed) + ".0");
    // The feed of the job's feeds, whatever its mode.
    EXPECT_EQ(fields[16], "256.0");
    ts.Prompts().History.clear();
}

// Each way in both states and both modes; the three job sizes in turn.
INSTANTIATE_TEST_SUITE_P(
    Ways, PtyJobGuard,
    ::testing::Values(GuardCase{"MainWindowR_Running_Cut_1145", Way::MainWindowR, false, false, 1145},
                      GuardCase{"MainWindowR_Paused_Auto_1030", Way::MainWindowR, true, true, 1030},
                      GuardCase{"PanelBoxR_Running_Auto_24", Way::PanelBoxR, false, true, 24},
                      GuardCase{"PanelBoxR_Paused_Cut_1145", Way::PanelBoxR, true, false, 1145},
                      GuardCase{"SideZero_Running_Cut_1030", Way::SideZero, false, false, 1030},
                      GuardCase{"SideZero_Paused_Auto_24", Way::SideZero, true, true, 24},
                      GuardCase{"FedBoxTyped_Running_Auto_1145", Way::FedBoxTyped, false, true, 1145},
                      GuardCase{"FedBoxTyped_Paused_Cut_1030", Way::FedBoxTyped, true, false, 1030},
                      GuardCase{"RecordLoad_Running_Cut_24", Way::RecordLoad, false, false, 24},
                      GuardCase{"RecordLoad_Paused_Auto_1145", Way::RecordLoad, true, true, 1145},
                      GuardCase{"RecordLoad_Running_Auto_1030", Way::RecordLoad, false, true, 1030}),
    [](const ::testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

// RESET after the job ended lets the feed counters be reset again.
TEST_F(PtyBrutingRun, TheFeedCounterResetWorksAgainOnceResetEndsTheJob) {
    ASSERT_NO_FATAL_FAILURE(SetCutJob(1000));
    QTest::mouseClick(b->BtnStart, Qt::LeftButton);
    Arrived(StartChars.size());
    AdvanceJobClockOnLine(st, 1);
    Arrived(Feed(16).size());
    ASSERT_EQ(Fed(), 256);
    QTest::mouseClick(b->BtnReset, Qt::LeftButton);
    ASSERT_EQ(b->ScAlt3->text(), "RESET");
    EXPECT_FALSE(side->FeedMotorVal_text->isReadOnly());
    QTest::mouseClick(side->Lreset, Qt::LeftButton);
    EXPECT_EQ(Fed(), 0);
    EXPECT_TRUE(ts.Prompts().History.empty());
}

// The bruting log holds a line for each job that ran and no other: none for the start-up's
// RESETs of a restart, one for a whole job, one for a job that Exit ends.
TEST_F(PtyBrutingRun, TheBrutingLogHoldsOneLineForEachJobAndNoneForARestart) {
    // The start-up ran RESET (a folder with a saved stone, too); a restart runs it again.
    EXPECT_EQ(ts.ReadFile("20260302.txt"), "");
    UnloadMainWindow(st);
    ASSERT_TRUE(LoadMainWindow(st));
    ASSERT_TRUE(ControllerLinkOpen(st));
    side = &GetAuto_Form3(st);
    b = &GetAuto_Form5(st);
    EXPECT_EQ(ts.ReadFile("20260302.txt"), "");

    // A whole job: its end's line.
    ASSERT_NO_FATAL_FAILURE(SetCutJob(75));
    QTest::mouseClick(b->BtnStart, Qt::LeftButton);
    AdvanceJobClockOnLine(st, 3);
    ASSERT_EQ(b->ScAlt3->text(), "RESET");
    ASSERT_EQ(BrutingLogLines().size(), 2);  // the header and the line
    EXPECT_EQ(BrutingLogLines()[1].split(',')[14], "64.0");

    // Exit during a job: the job's end once.
    QTest::keyClick(&GetMain1(st), 'r');
    ASSERT_NO_FATAL_FAILURE(SetCutJob(1000));
    QTest::mouseClick(b->BtnStart, Qt::LeftButton);
    AdvanceJobClockOnLine(st, 1);
    ASSERT_EQ(b->ScAlt3->text(), "RUNNING");
    EXPECT_TRUE(RunsToQuit([&] { ExitStation(st); }));
    UnloadMainWindow(st);
    const QList<QByteArray> lines = BrutingLogLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2].split(',')[14], "256.0");
    // Loaded again for the fixture's end.
    ASSERT_TRUE(LoadMainWindow(st));
    EXPECT_EQ(BrutingLogLines().size(), 3);
}


// ---- A running job's target and safety ----

// The ways to a job's amount to cut that come through the station's windows. While the job runs
// or pauses each leaves the target, the safety, their boxes and the safety's scroll bar as they
// were and says why in one line; with no job each changes the amount.
TEST_F(PtyBrutingRun, TheWindowsWaysToAJobsAmountToCutAreRefusedWhileItRunsOrPauses) {
    main1& w = GetMain1(st);
    auto& editor = st.windows.Get<Auto_Form10>(st);
    const struct {
        const char* what;
        std::function<void()> way;
        const char* refused;
    } ways[] = {
        {"File > New", [&] { MainMenuItem(st, "mnuNew")->trigger(); }, "no new stone is begun"},
        {"Unclear the Screen", [&] { MainMenuItem(st, "mnuUnclear")->trigger(); }, "no new stone is begun"},
        // The bruting panel's own safety box puts the brut line at its Microns label's "1".
        {"Enter in the bruting panel's safety box",
         [&] {
             b->ZoetTimeVal_text->setFocus();
             QTest::keyClick(b->ZoetTimeVal_text, Qt::Key_Return);
             RefreshProportions(st);
         },
         "its target stays 1195 microns"},
        {"\"p\" and \"3\": the plan's position keys",
         [&] {
             QTest::keyClick(&w, 'p');
             QTest::keyClick(&w, '3');
         },
         "its target stays 1195 microns"},
        // A maximum under the safety would pull the safety's scroll bar down with it.
        {"the register editor's Maximum ZoetTime", [&] { editor.TxtMaxZoetTime->setText("20"); },
         "its safety stays 50 microns"},
    };
    // The working stone lies 40 pixels right of the view's centre, where a new stone would not.
    auto& p = st.stonemodel.Plans;
    p.Obj_Pos_x[0] += 40;
    const PlanParameters working = p;
    for (const auto& way : ways) {
        const bool newStone = std::string(way.refused) == "no new stone is begun";
        for (const int job : {0, 1, 2}) {  // none, running, paused
            const std::string what = way.what + std::string(job == 0 ? ", no job" : job == 1 ? ", running" : ", paused");
            p = working;
            editor.TxtMaxZoetTime->setText("250");
            side->ZoetTime->setValue(50);
            QTest::keyClick(&w, 'r');
            ASSERT_NO_FATAL_FAILURE(SetCutJob(1145));
            ts.Prompts().History.clear();
            if (job > 0) {
                QTest::mouseClick(b->BtnStart, Qt::LeftButton);
                ASSERT_EQ(b->ScAlt3->text(), "RUNNING") << what;
            }
            if (job == 2) QTest::keyClick(&w, ' ');
            ts.Prompts().History.clear();
            way.way();
            ProcessEventsFor(20);
            const double amount = st.core.Job.Target.Value - st.core.Job.Safety.Value;
            if (job == 0) {
                // The way acts: a new stone is begun (at the view's centre), the amount changes.
                if (newStone)
                    EXPECT_NE(p.Obj_Pos_x[0], working.Obj_Pos_x[0]) << what;
                else
                    EXPECT_NE(amount, 1145) << what;
            } else {
                if (newStone) EXPECT_EQ(p.Obj_Pos_x[0], working.Obj_Pos_x[0]) << what;
                ASSERT_EQ(ts.Prompts().History.size(), 1u) << what;
                const QString told = ts.Prompts().History[0].Text;
                EXPECT_TRUE(told.startsWith(QString(job == 2 ? "A bruting job is paused, so " : "A bruting job is running, so ") +
                                            way.refused))
                    << what << ": " << told.toStdString();
                EXPECT_EQ(st.core.Job.Target.Value, 1195) << what;
                EXPECT_EQ(st.core.Job.Safety.Value, 50) << what;
                EXPECT_EQ(side->Mic11->text(), "1195") << what;
                EXPECT_EQ(side->ZoetTimeVal_text->text(), "50") << what;
                EXPECT_EQ(side->ZoetTime->value(), 50) << what;
                EXPECT_EQ(b->ScAlt3->text(), job == 2 ? "PAUSE" : "RUNNING") << what;
            }
            QTest::mouseClick(b->BtnReset, Qt::LeftButton);
            ProcessEventsFor(20);
            host.Sim().ClearLog();
        }
    }
}

// The operator's own edits of a paused job's target (the Microns box) and safety (its scroll
// bar) change its amount to cut, and the job then feeds the whole pulses of that amount and no
// more, after File > New was refused while it ran.
TEST_F(PtyBrutingRun, TheOperatorsOwnEditsOfAPausedJobsAmountAct) {
    main1& w = GetMain1(st);
    QTest::keyClick(&w, 'r');
    ASSERT_NO_FATAL_FAILURE(SetCutJob(1145));
    QTest::mouseClick(b->BtnStart, Qt::LeftButton);
    QByteArray sent = Arrived(StartChars.size());
    MainMenuItem(st, "mnuNew")->trigger();
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    AdvanceJobClockOnLine(st, 1);
    QTest::keyClick(&w, ' ');
    ASSERT_EQ(b->ScAlt3->text(), "PAUSE");
    ts.Prompts().History.clear();

    // 600 typed into the Microns box, then Enter; the safety's bar two clicks on its right
    // arrow (50 -> 52).
    side->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(side));
    side->Mic11->setReadOnly(false);
    side->Mic11->setFocus();
    side->Mic11->selectAll();
    QTest::keyClicks(side->Mic11, "600");
    QTest::keyClick(side->Mic11, Qt::Key_Return);
    EXPECT_EQ(st.core.Job.Target.Value, 600);
    QScrollBar* bar = side->ZoetTime;
    ASSERT_TRUE(bar->isVisible());
    for (int i = 0; i < 2; ++i) QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 3, bar->height() / 2));
    EXPECT_EQ(st.core.Job.Safety.Value, 52);
    EXPECT_EQ(side->ZoetTimeVal_text->text(), "52");
    EXPECT_TRUE(ts.Prompts().History.empty()) << ts.Prompts().History[0].Text.toStdString();

    // 548 to cut, 256 of them fed: 292 left, 18 whole pulses (288) in two seconds.
    QTest::mouseClick(b->BtnStart, Qt::LeftButton);
    for (int t = 0; t < 6 && b->ScAlt3->text() == "RUNNING"; ++t) AdvanceJobClockOnLine(st, 1);
    ASSERT_EQ(b->ScAlt3->text(), "RESET");
    ASSERT_TRUE(WaitUntil([&] { return host.Sim().ReceivedBytes().endsWith("JC"); }));
    sent += Arrived(0);
    EXPECT_EQ(sent.count("4546"), 16 + 18);
    EXPECT_EQ(Fed(), 544);
    const QList<QByteArray> fields = BrutingLogLines().last().trimmed().split(',');
    ASSERT_EQ(fields.size(), 19);
    EXPECT_EQ(fields[13], "548.0");
    EXPECT_EQ(fields[14], "544.0");
}

// ---- The operator's day ----

// Space once the process-over cover has gone pauses no job: the run stays at RESET, and "r" then
// resets the feed counters with nothing said.
TEST_F(PtyBrutingRun, SpaceAfterTheProcessOverCoverHasGonePausesNoJob) {
    main1& w = GetMain1(st);
    ASSERT_NO_FATAL_FAILURE(SetCutJob(75));
    QTest::mouseClick(b->BtnStart, Qt::LeftButton);
    AdvanceJobClockOnLine(st, 2);
    Arrived(StartChars.size() + Feed(4).size() + EndChars.size());
    ASSERT_EQ(b->ScAlt3->text(), "RESET");
    ASSERT_TRUE(ProcessOverShown(st));
    // The click on the cover sends space: RESET, and the cover goes.
    QTest::keyClick(&w, ' ');
    ASSERT_FALSE(ProcessOverShown(st));
    EXPECT_EQ(b->ScAlt3->text(), "RESET");
    // The operator's space: no job to pause.
    QTest::keyClick(&w, ' ');
    EXPECT_EQ(b->ScAlt3->text(), "RESET");
    EXPECT_EQ(st.bruting.BrutingRunState(), "RESET");
    QTest::keyClick(&w, 'r');
    EXPECT_EQ(Fed(), 0);
    EXPECT_TRUE(ts.Prompts().History.empty()) << ts.Prompts().History[0].Text.toStdString();
}

// A job that ends at its first second logs its own times (as its START took them, the end line
// taking the times of the last full tick), not the last job's and no empty end time.
TEST_F(PtyBrutingRun, AJobThatEndsAtItsFirstSecondLogsItsOwnTimes) {
    ASSERT_NO_FATAL_FAILURE(SetCutJob(75));
    QTest::mouseClick(b->BtnStart, Qt::LeftButton);
    AdvanceJobClockOnLine(st, 2);
    ASSERT_EQ(b->ScAlt3->text(), "RESET");
    QList<QByteArray> first = BrutingLogLines().last().trimmed().split(',');
    ASSERT_EQ(first.size(), 19);
    EXPECT_EQ(first[4], "00:00:01");  // Bruting_Time
    EXPECT_EQ(first[8], "10:00:01");  // End_Time
    // A minute later the next job starts with 27 microns (one pulse) left; the operator's own edit
    // of the target (the brut line moved) takes it back to what was fed, so the job ends at its
    // first second.
    AdvanceJobClockOnLine(st, 60);
    ASSERT_NO_FATAL_FAILURE(SetCutJob(91));
    QTest::mouseClick(b->BtnStart, Qt::LeftButton);
    ASSERT_EQ(b->ScAlt3->text(), "RUNNING");
    {
        const AmountAsk edit(st, AmountAsker::TargetEdit);
        const auto& p = st.stonemodel.Plans;
        st.core.BrutLine = p.Obj_Pos_y[0] - p.Diameter[0] / 2 - (64 + 50) * st.definitions.PixelsPerMm / 1000;
        RefreshProportions(st);
    }
    ASSERT_EQ(side->Mic11->text(), "114");
    AdvanceJobClockOnLine(st, 1);
    ASSERT_EQ(b->ScAlt3->text(), "RESET");
    const QList<QByteArray> second = BrutingLogLines().last().trimmed().split(',');
    ASSERT_EQ(second.size(), 19);
    EXPECT_EQ(second[2], "10:01:03");  // Time
    EXPECT_EQ(second[4], "00:00:00");  // Bruting_Time
    EXPECT_EQ(second[7], "10:01:02");  // Brut_Time: the run's start
    EXPECT_EQ(second[8], "10:01:02");  // End_Time
}

// A target the view cannot hold (its brut line would lie past the view's top, row 10) becomes
// the target the view holds, and the operator is told so.
TEST_F(PtyBrutingRun, ATargetTheViewCannotHoldIsSaidAsItIsPutBack) {
    st.definitions.PixelsPerMm = 100;
    const auto& p = st.stonemodel.Plans;
    // The plan lies: its girdle's upper edge is a row, and the line stops at row 10, each pixel
    // 10 microns.
    const double edge = p.Obj_Pos_y[0] - p.Diameter[0] / 2;
    const int held = qRound((edge - 10) * 10);
    ASSERT_LT(held, 1195);
    ASSERT_GT(held, 100);
    side->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(side));
    side->Mic11->setReadOnly(false);
    side->Mic11->setFocus();
    side->Mic11->selectAll();
    QTest::keyClicks(side->Mic11, "1195");
    QTest::keyClick(side->Mic11, Qt::Key_Return);
    EXPECT_EQ(st.core.Job.Target.Value, held);
    EXPECT_EQ(side->Mic11->text(), QString::number(held));
    EXPECT_EQ(st.core.BrutLine, 10);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_EQ(ts.Prompts().History[0].Text,
              QString("The view holds a target of %1 microns at most (the brut line stops at its edge), so the "
                      "target is %1 microns, not the 1195 typed.")
                  .arg(held));
    // A target it holds is taken as typed, with nothing said.
    ts.Prompts().History.clear();
    side->Mic11->setFocus();
    side->Mic11->selectAll();
    QTest::keyClicks(side->Mic11, "100");
    QTest::keyClick(side->Mic11, Qt::Key_Return);
    EXPECT_EQ(st.core.Job.Target.Value, 100);
    EXPECT_TRUE(ts.Prompts().History.empty());
}

}  // namespace
