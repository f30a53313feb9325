// One holder of the machine, on the simulated controller behind a pseudo-terminal, with a new
// program folder's default register (16 microns a pulse, 16 pulses a feed): the operator's manual
// moves of the feed during a CUT job, the register editor's feed boxes during a job, a jog that is
// let go and a marking turn asked while the jog is held. Every feed character is counted at the far
// end of the line.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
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
#include "core/window/measuring_view_mouse.h"
#include "core/window/main1.h"
#include "core/window/main_window_services.h"
#include "marking/marking_services.h"
#include "platform/sim/pty_controller_host.h"
#include "platform/sim/sim_controller.h"
#include "stonemodel/stonemodel_services.h"
#include "pty_job.h"
#include "test_support.h"

namespace {

const QDateTime ClockStart(QDate(2026, 3, 2), QTime(10, 0, 0));
constexpr int PulseMicrons = 16;

// Feed pulses toward the wheel in what reached the controller: single pulses and tens.
int ForwardPulses(const QByteArray& bytes) { return static_cast<int>(bytes.count("4546") + 10 * bytes.count('G')); }
int BackPulses(const QByteArray& bytes) { return static_cast<int>(bytes.count("3536") + 10 * bytes.count('F')); }

class PtyMachineHolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(hostStarted);
        UseManualJobClock(st, ClockStart);
        ASSERT_TRUE(LoadMainWindow(st));
        ASSERT_TRUE(ControllerLinkOpen(st));
        st.core.DelayNanosPerCount = 0;
        // The AUTO lift (and the jog's tick) of 40 pulses, not a new folder's thousand, which take
        // the line four seconds.
        SetHeldRegisterText(st, RegisterLine::AutoLift, "40");
        side = &GetAuto_Form3(st);
        b = &GetAuto_Form5(st);
        ProcessEventsFor(100);
        Take();
        ts.Prompts().History.clear();
    }
    void TearDown() override {
        EXPECT_EQ(host.Sim().MalformedPulses(), 0);
        UnloadMainWindow(st);
    }
    Station& SerialStation() {
        hostStarted = host.Start();
        PlatformConfig config;
        config.Controller = "serial";
        config.SerialDevice = host.SlaveName();
        config.Prompts = "scripted";
        ts.St = std::make_unique<Station>(ts.Folder.path(), Platform::Create(config));
        WireStation(*ts.St);
        ts.St->seams.LineCarried = [this](const QByteArray& left, bool) { left_ += left.size(); };
        return *ts;
    }
    // What has arrived since the last look, once the line has stood still at `end`.
    // (`before` is what was taken already since the bytes ending there began.)
    QByteArray ArrivedUpTo(const QByteArray& end, const QByteArray& before = {}) {
        EXPECT_TRUE(WaitUntil([&] { return (before + host.Sim().ReceivedBytes()).endsWith(end); }, 30000))
            << (before + host.Sim().ReceivedBytes()).right(40).toStdString();
        return Take();
    }
    // What has arrived since the last look, once everything the station handed the line has left
    // it and reached the far end, however long a busy machine keeps the far end waiting.
    QByteArray Take() {
        EXPECT_TRUE(WaitLineIdle(st));
        EXPECT_TRUE(WaitUntil([&] { return taken_ + host.Sim().ReceivedBytes().size() >= left_; }, 30000))
            << "the far end has " << taken_ + host.Sim().ReceivedBytes().size() << " of the " << left_
            << " characters that left";
        ProcessEventsFor(20);
        const QByteArray bytes = host.Sim().ReceivedBytes();
        taken_ += bytes.size();
        host.Sim().ClearLog();
        return bytes;
    }
    // A CUT (or AUTO) job of `toCut` microns with the default safety of 50 microns, the feed
    // counters at 0.
    void SetJob(int toCut, bool autoMode = false) {
        ptyjob::SetJob(st, side, b, toCut, autoMode);
    }
    double Fed() const { return num::ReadNumber(side->FeedMotorVal_text->text()); }
    QList<QByteArray> LastLogLine() const {
        return ts.ReadFile("20260302.txt").trimmed().split('\n').last().trimmed().split(',');
    }
    // The guard's lines told since the history was cleared.
    QStringList Refusals() {
        QStringList lines;
        for (const auto& p : ts.Prompts().History)
            if (p.Text.contains(", so ")) lines << p.Text;
        return lines;
    }
    // Runs the job second by second to its end; what it sent.
    QByteArray RunToTheEnd() {
        QByteArray sent;
        for (int t = 0; t < 12 && b->ScAlt3->text() == "RUNNING"; ++t) {
            AdvanceJobClockOnLine(st, 1);
            sent += Take();
        }
        EXPECT_EQ(b->ScAlt3->text(), "RESET");
        return sent + ArrivedUpTo("JC", sent);
    }

    // Made before the station, whose line may carry characters as it starts.
    qsizetype left_ = 0;   // the characters that left the line, as the station heard
    qsizetype taken_ = 0;  // the characters the far end took before its log
    PtyControllerHost host;
    bool hostStarted = false;
    TestStation ts;
    Station& st = SerialStation();
    Auto_Form3* side = nullptr;
    Auto_Form5* b = nullptr;
};

// ---- The operator's manual moves of the feed during a job ----

enum class Move { JogR1Click, FeedScrollArrowTwice, FeedScrollArrowHeld, MoveForward, SideMicronMove, TwoClickMove };

struct MoveCase {
    const char* name;
    Move move;
    bool paused;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class PtyManualMove : public PtyMachineHolder, public ::testing::WithParamInterface<MoveCase> {
protected:
    void MakeTheMove(Move move) {
        switch (move) {
        case Move::JogR1Click:
            // A 0.1 s click on the jog picture R1.
            PressThroughWindowSystem(b->revr[0]);
            ProcessEventsFor(100);
            ReleaseThroughWindowSystem(b->revr[0]);
            break;
        case Move::FeedScrollArrowTwice:
            // Two clicks on the scroll's arrow toward the wheel.
            for (int i = 0; i < 2; ++i)
                QTest::mouseClick(b->FeedCont, Qt::LeftButton, {},
                                  QPoint(b->FeedCont->width() - 4, b->FeedCont->height() / 2));
            break;
        case Move::FeedScrollArrowHeld: {
            // The scroll's arrow toward the wheel held through twenty repeats, each once the line
            // carried the step before, then let go.
            const QPoint arrow(b->FeedCont->width() - 4, b->FeedCont->height() / 2);
            PressThroughWindowSystem(b->FeedCont, Qt::LeftButton, arrow);
            const int timer = ptyjob::ScrollRepeatTimer(b->FeedCont);
            for (int i = 0; i < 20 && timer != 0; ++i) {
                ptyjob::RepeatScroll(b->FeedCont, timer);
                ASSERT_TRUE(WaitLineIdle(st));
            }
            ReleaseThroughWindowSystem(b->FeedCont, Qt::LeftButton, arrow);
            break;
        }
        case Move::MoveForward: QTest::mousePress(b->take_for, Qt::LeftButton); break;
        case Move::SideMicronMove:
            // 0.5 mm at 16 microns a step: 31 steps, on the operator's Yes.
            st.core.TwoClickYText = "0.5";
            ts.Prompts().Answers = {PromptAnswer::Yes};
            QTest::mouseDClick(side->Label2[3], Qt::LeftButton);
            ts.Prompts().Answers.clear();
            break;
        case Move::TwoClickMove: {
            // The release of a two-click measurement 0.5 mm long: 31 steps, three tens and one.
            const EventDeliveryScope release;
            TwoClickFeedMove(st, "0.5");
            break;
        }
        }
        ProcessEventsFor(100);
    }
};

// During a 1145 micron CUT job (71 whole pulses) each manual move of the feed: refused while the
// job runs, said in the guard's line; lent by the paused job within its amount to cut and counted
// as fed. Either way the feed never passes the job's 71 pulses, and the fed box and the bruting
// log's end line say what was pulsed.
TEST_P(PtyManualMove, AManualMoveDuringAJobNeverFeedsPastItsAmount) {
    const MoveCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(SetJob(1145));
    QByteArray sent;
    QTest::mouseClick(b->BtnStart, Qt::LeftButton);
    ASSERT_EQ(b->ScAlt3->text(), "RUNNING");
    sent += ArrivedUpTo("1K");
    // Two feeds: 512 microns, 32 pulses.
    AdvanceJobClockOnLine(st, 2);
    sent += Take();
    if (c.paused) {
        QTest::keyClick(&GetMain1(st), ' ');
        ASSERT_EQ(b->ScAlt3->text(), "PAUSE");
        sent += ArrivedUpTo("J");
    }
    ASSERT_EQ(Fed(), 512);
    ts.Prompts().History.clear();

    const int before = ForwardPulses(sent);
    ASSERT_NO_FATAL_FAILURE(MakeTheMove(c.move));
    const QByteArray moved = Take();
    const QStringList refusals = Refusals();
    if (!c.paused) {
        EXPECT_EQ(ForwardPulses(moved) + BackPulses(moved), 0) << moved.toStdString();
        // Each click told once, a held press once (the scroll takes none while a job runs when the
        // register editor keeps it still then).
        const bool scroll = c.move == Move::FeedScrollArrowTwice || c.move == Move::FeedScrollArrowHeld;
        const int told = scroll && !b->FeedCont->isEnabled() ? 0 : c.move == Move::FeedScrollArrowTwice ? 2 : 1;
        ASSERT_EQ(refusals.size(), told) << refusals.join('\n').toStdString();
        for (const QString& r : refusals)
            EXPECT_TRUE(r.startsWith("A bruting job is running, so ")) << r.toStdString();
        EXPECT_EQ(Fed(), 512);
    } else {
        // Lent: at most the 39 pulses left of the job's 71, counted as fed.
        const int lent = ForwardPulses(moved);
        EXPECT_GT(lent, 0);
        EXPECT_LE(before + lent, 71);
        EXPECT_EQ(Fed(), 512 + lent * PulseMicrons);
        for (const QString& r : refusals)
            EXPECT_EQ(r.toStdString(),
                      "A bruting job is paused, so the feed goes no further toward the wheel than the job's amount "
                      "to cut; RESET ends the job first.");
        // The held arrow up to the job's amount, and told so once for the press.
        if (c.move == Move::FeedScrollArrowHeld) {
            EXPECT_EQ(before + lent, 71);
            EXPECT_EQ(refusals.size(), 1) << refusals.join('\n').toStdString();
        }
        QTest::mouseClick(b->BtnStart, Qt::LeftButton);
        if (b->ScAlt3->text() == "RUNNING") sent += ArrivedUpTo("1K");
    }
    sent += moved;
    if (b->ScAlt3->text() == "RUNNING") sent += RunToTheEnd();
    // Worked by hand: 1145 = 71 x 16 + 9. (A scroll moved by hand goes back to 0 at the job's end,
    // which takes the feed back from the wheel.)
    EXPECT_EQ(ForwardPulses(sent), 71) << sent.toStdString();
    EXPECT_EQ(Fed(), 1136);
    const QList<QByteArray> fields = LastLogLine();
    ASSERT_EQ(fields.size(), 19);
    EXPECT_EQ(fields[13], "1145.0");
    EXPECT_EQ(fields[14], "1136.0");
    EXPECT_EQ(fields[15], "9.0");
}

INSTANTIATE_TEST_SUITE_P(
    Moves, PtyManualMove,
    ::testing::Values(MoveCase{"JogR1Click_Running", Move::JogR1Click, false},
                      MoveCase{"JogR1Click_Paused", Move::JogR1Click, true},
                      MoveCase{"FeedScrollArrowTwice_Running", Move::FeedScrollArrowTwice, false},
                      MoveCase{"FeedScrollArrowTwice_Paused", Move::FeedScrollArrowTwice, true},
                      MoveCase{"FeedScrollArrowHeld_Running", Move::FeedScrollArrowHeld, false},
                      MoveCase{"FeedScrollArrowHeld_Paused", Move::FeedScrollArrowHeld, true},
                      MoveCase{"MoveForward_Paused", Move::MoveForward, true},
                      MoveCase{"SideMicronMove_Running", Move::SideMicronMove, false},
                      MoveCase{"SideMicronMove_Paused", Move::SideMicronMove, true},
                      MoveCase{"TwoClickMove_Running", Move::TwoClickMove, false},
                      MoveCase{"TwoClickMove_Paused", Move::TwoClickMove, true}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// ---- The register editor's feed boxes during a job ----

// The editor's boxes for the feed, its pulses, Feed Up and the direction signal are refused while a
// job runs or pauses: the box shows the job's value again and the guard says why; the job feeds by the
// figures its START took. A 1030 micron CUT job feeds 64 pulses; an AUTO job lifts away from the
// wheel at its end.
TEST_F(PtyMachineHolder, TheEditorsFeedBoxesAreRefusedDuringAJob) {
    Auto_Form10& editor = st.windows.Get<Auto_Form10>(st);
    editor.show();
    const struct {
        const char* what;
        bool autoMode;
        std::function<void()> edit;
        std::function<QString()> shown;
        QString before;
    } edits[] = {
        {"Feed-Step Multiplier 16 -> 8", false,
         [&] {
             editor.TxtStepMulti->selectAll();
             QTest::keyClicks(editor.TxtStepMulti, "8");
         },
         [&] { return editor.TxtStepMulti->text(); }, "16"},
        {"M3 Move Steps 1 -> 2", false,
         [&] {
             editor.M3MoveSteps->lineEdit()->selectAll();
             QTest::keyClicks(editor.M3MoveSteps->lineEdit(), "2");
         },
         [&] { return editor.M3MoveSteps->currentText(); }, "1"},
        {"M4 Direction Signal 0 -> 1", true, [&] { editor.TxtM4Dir->setCurrentIndex(1); },
         [&] { return editor.TxtM4Dir->currentText(); }, "0"},
        // With no feed toward the wheel the job would feed only back, and never end.
        {"Feed Up 5 -> 0", false, [&] { editor.ScFeedUp->setValue(0); },
         [&] { return QString::number(editor.ScFeedUp->value()) + " " + editor.TxtFeedUp->text(); }, "5 5"},
    };
    for (const auto& e : edits) {
        ASSERT_NO_FATAL_FAILURE(SetJob(1030, e.autoMode));
        ASSERT_EQ(e.shown(), e.before) << e.what;
        QByteArray sent;
        QTest::mouseClick(b->BtnStart, Qt::LeftButton);
        ASSERT_EQ(b->ScAlt3->text(), "RUNNING") << e.what;
        sent += ArrivedUpTo("1K");
        AdvanceJobClockOnLine(st, 1);
        sent += Take();
        ts.Prompts().History.clear();
        {
            const EventDeliveryScope typed;
            e.edit();
        }
        ProcessEventsFor(50);
        EXPECT_EQ(e.shown(), e.before) << e.what;
        const QStringList refusals = Refusals();
        ASSERT_FALSE(refusals.isEmpty()) << e.what;
        EXPECT_EQ(refusals[0].toStdString(),
                  "A bruting job is running, so its feed, feed pulses and direction signals stay as its START took "
                  "them; RESET ends the job first.")
            << e.what;
        EXPECT_TRUE(editor.isVisible()) << e.what;
        sent += RunToTheEnd();
        // 1030 = 64 x 16 + 6; every pulse toward the wheel, every lift away from it.
        EXPECT_EQ(ForwardPulses(sent), 64) << e.what;
        EXPECT_EQ(Fed(), 1024) << e.what;
        EXPECT_EQ(LastLogLine()[14], "1024.0") << e.what;
        EXPECT_EQ(e.shown(), e.before) << e.what;
    }
    editor.hide();
}

// ---- The jog ----

// A jog that is let go stops: its pulses go out in slices, so the release is seen at once and not
// after its tick's thousand pulses (here about a millisecond each).
TEST_F(PtyMachineHolder, AJogThatIsLetGoStopsWithinItsTick) {
    st.core.DelayNanosPerCount = 50;
    st.core.StepDelay[0] = 0;
    SetHeldRegisterText(st, RegisterLine::M4Speed, "20000");  // 1 ms a pulse
    SetHeldRegisterText(st, RegisterLine::AutoLift, "1000");
    PressThroughWindowSystem(b->revr[0]);
    ASSERT_TRUE(WaitUntil([&] { return host.Sim().ReceivedBytes().count("4546") >= 5; }, 10000));
    ReleaseThroughWindowSystem(b->revr[0]);
    const int atRelease = static_cast<int>(host.Sim().ReceivedBytes().count("4546"));
    ProcessEventsFor(300);
    const QByteArray sent = Take();
    EXPECT_LT(ForwardPulses(sent), 1000);
    EXPECT_LT(ForwardPulses(sent) - atRelease, 200);
    ProcessEventsFor(300);
    EXPECT_EQ(Take(), "");
    EXPECT_EQ(MachineHolder(st), MachineActor::Nobody);
}

// With the feed jog held, '8' starts no lit marking turn: the jog holds the machine. Let go, the
// jog stops, and '8' turns the stone with the laser.
TEST_F(PtyMachineHolder, AMarkingTurnDoesNotStartWhileTheJogIsHeld) {
    st.core.MarkingOption = 1;
    st.marking.HomingState = HomingStates::Homed;
    st.definitions.StepsPer45Degrees = 10;
    st.core.EditState = EditStates::TwoClickDistance;
    main1& w = GetMain1(st);
    PressThroughWindowSystem(b->revr[0]);
    ASSERT_TRUE(WaitUntil([&] { return host.Sim().ReceivedBytes().contains("4546"); }, 10000));
    const int64_t steps = st.core.Steps.Total;
    ts.Prompts().History.clear();
    QTest::keyClick(&w, '8');
    ProcessEventsFor(50);
    EXPECT_EQ(st.core.Steps.Total, steps);
    for (const auto& write : st.core.PortWrites.Entries) EXPECT_FALSE(PortByteLaserOn(st, write.Value));
    ASSERT_FALSE(ts.Prompts().History.empty());
    EXPECT_EQ(ts.Prompts().History[0].Text.toStdString(),
              "A manual move holds the machine (the feed jog is held), so the marking table does not start; the "
              "move ends first.");
    ReleaseThroughWindowSystem(b->revr[0]);
    ProcessEventsFor(100);
    Take();
    ProcessEventsFor(100);
    EXPECT_EQ(Take(), "");
    // Nobody holds the machine now: '8' turns the stone, and no feed pulse goes with it.
    QTest::keyClick(&w, '8');
    ProcessEventsFor(50);
    EXPECT_GT(st.core.Steps.Total, steps);
    EXPECT_EQ(ForwardPulses(Take()), 0);
}

}  // namespace
