// The bruting run on the simulated controller: START, PAUSE and RESET, the mode boxes, the
// reset-time question and the motor routines, with the exact characters the controller gets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QSignalBlocker>
#include <QTimer>

#include "bruting/auto_form3.h"
#include "bruting/auto_form4.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "platform/sim/sim_controller.h"
#include "test_support.h"

namespace {

class BrutingRun : public ::testing::Test {
protected:
    void SetUp() override {
        st.core.MachineModel = 1;
        UpgradeRegister(st);
        LoadRegister(st);
        st.core.ControllerPort = 1;
        ASSERT_TRUE(OpenControllerLink(st));
        sim = st.platform.SimController;
        ASSERT_NE(sim, nullptr);
        GetAuto_Form3(st);
        b = &GetAuto_Form5(st);
        // The register values of the runs below; the speed scrolls before start-up is done, so
        // that their handling sends nothing.
        for (auto [line, text] :
             std::initializer_list<std::pair<int, const char*>>{{RegisterLine::M1MoveSteps, "1"},
                                                                {RegisterLine::M2MoveSteps, "1"},
                                                                {RegisterLine::M3MoveSteps, "1"},
                                                                {RegisterLine::FeedMSteps, "16"},
                                                                {RegisterLine::AlwaysResetTime, "1"},
                                                                {RegisterLine::CutLift, "1"},
                                                                {RegisterLine::AutoLift, "1000"},
                                                                {RegisterLine::M4Speed, "1000"},
                                                                {RegisterLine::M4Dir, "0"},
                                                                {RegisterLine::ShouldM2Stop, "0"}})
            SetHeldRegisterText(st, line, text);
        b->MTwo->setValue(113);
        st.core.DelayNanosPerCount = 0;
        st.core.StartupDoneFlag = true;
        sim->ClearLog();
    }
    // What reached the controller since the last look, once the line is at rest.
    QByteArray Sent() {
        EXPECT_TRUE(WaitLineIdle(st));
        const QByteArray bytes = sim->ReceivedBytes();
        sim->ClearLog();
        return bytes;
    }
    // A job of 80 microns with nothing of it fed yet. The stone's girdle lies well inside the
    // view, so that the brut line the target puts stays where it is put: the job's own refresh
    // at START then measures the job's target again.
    void SetJob() {
        auto& p = st.stonemodel.Plans;
        p.Obj_Pos_x[0] = p.Obj_Pos_y[0] = 300;
        p.Diameter[0] = 200;
        Auto_Form3& side = GetAuto_Form3(st);
        side.Mic11->setText("100");
        side.ZoetTimeVal_text->setText("20");
        side.FeedMotorVal_text->setText("0");
    }
    // Ticks CUT for the job above.
    void TickCut() {
        SetJob();
        b->ModeCut->setChecked(false);
        b->ModeCut->click();
        ASSERT_TRUE(b->ModeCut->isChecked()) << b->ModeCut->isEnabled() << b->ModeCut->isCheckable();
    }
    // Answers the reset-time question, when it comes, by a key or a button.
    void AnswerQuestion(std::function<void(QWidget*)> answer) {
        QTimer::singleShot(0, &operatorHand, [answer] {
            QWidget* w = QApplication::activeModalWidget();
            if (w && w->objectName() == "FrmMSG1") answer(w);
        });
    }

    TestStation ts;
    Station& st = *ts;
    SimulatedController* sim = nullptr;
    Auto_Form5* b = nullptr;
    // Owns the answers of this test: one not given in it is never given.
    QObject operatorHand;
};

TEST_F(BrutingRun, StartPauseAndResetSendTheirCharactersInOrder) {
    TickCut();
    b->BtnStart->click();
    EXPECT_EQ(Sent(), "011111K");
    EXPECT_EQ(b->ScAlt3->text(), "RUNNING");
    EXPECT_EQ(b->ScAlt1->text(), "CUT");
    EXPECT_TRUE(sim->StrokeMotorOn());
    EXPECT_TRUE(sim->SlideOn());
    EXPECT_EQ(sim->RunStarts(), 1);
    EXPECT_FALSE(b->BtnStart->isEnabled());
    EXPECT_EQ(b->BtnStart->property("Picture"), "start");

    b->BtnPause->click();
    EXPECT_EQ(Sent(), "7J3536222J");  // the CUT lift of one pulse back, then M2 off, main motor stop
    EXPECT_EQ(b->ScAlt3->text(), "PAUSE");
    EXPECT_FALSE(sim->StrokeMotorOn());
    EXPECT_FALSE(sim->SlideOn());
    EXPECT_EQ(b->BtnPause->property("Picture"), "Pause");

    // The resume comes back the lift's pulse to where the job cut, before the slide moves.
    SetJob();
    b->BtnStart->click();
    EXPECT_EQ(Sent(), QByteArray("01111") + "4546" + "1K");
    b->BtnReset->click();
    EXPECT_EQ(Sent(), "7J3536222JC");
    EXPECT_EQ(b->ScAlt3->text(), "RESET");
    EXPECT_EQ(b->ScAlt1->text(), "");
    EXPECT_EQ(st.bruting.BrutMode, 0);
    EXPECT_EQ(sim->MalformedPulses(), 0);
    EXPECT_EQ(sim->FeedPosition(), -1);
}

TEST_F(BrutingRun, WithThePortClosedNothingIsSentAndTheLabelsChangeAllTheSame) {
    CloseControllerLink(st);
    TickCut();
    b->BtnStart->click();
    EXPECT_EQ(b->ScAlt3->text(), "RUNNING");
    b->BtnPause->click();
    EXPECT_EQ(b->ScAlt3->text(), "PAUSE");
    b->BtnReset->click();
    EXPECT_EQ(b->ScAlt3->text(), "RESET");
    EXPECT_EQ(Sent(), "");
}

TEST_F(BrutingRun, StartWithoutAModeChangesNothing) {
    for (QCheckBox* box : {b->ModeAuto, b->ModeCut, b->ModeZoet}) box->setChecked(false);
    b->BtnStart->click();
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(b->ScAlt3->text(), "START");
    EXPECT_FALSE(st.bruting.BrutingRunActive());
    EXPECT_TRUE(b->Command31->isEnabled());
}

TEST_F(BrutingRun, OnTheAnalyserStartHandsItsKeyOnAndStartsNoRun) {
    TickCut();
    st.core.MachineModel = 0;
    std::vector<int> keys;
    RecordDispatchedKeys(st, [&keys](int key, int) { keys.push_back(key); }, DispatchedKeys::Characters);
    b->BtnStart->click();
    EXPECT_EQ(Sent(), "0");
    EXPECT_EQ(keys, std::vector<int>{'A'});
    EXPECT_FALSE(st.bruting.BrutingRunActive());
    EXPECT_EQ(b->ScAlt3->text(), "START");
    EXPECT_TRUE(b->BtnStart->isEnabled());
}

TEST_F(BrutingRun, TickingAutoTicksZoetToo) {
    b->ModeCut->setChecked(true);
    b->ModeAuto->click();
    EXPECT_TRUE(b->ModeAuto->isChecked());
    EXPECT_TRUE(b->ModeZoet->isChecked());
    EXPECT_FALSE(b->ModeCut->isChecked());
    EXPECT_EQ(st.bruting.BrutMode, 1);
    EXPECT_EQ(b->ScAlt1->text(), "AUTO");
    EXPECT_EQ(b->modAuto->property("Picture"), "auto_");
    EXPECT_EQ(b->modzoet->property("Picture"), "zoet_");
    EXPECT_EQ(b->modCut->property("Picture"), "cut");
    // The mode table: AUTO and ZOET in the ZOET phase run as ZOET, with ZOET's direction box.
    b->OpnZoet->setCurrentIndex(2);
    st.bruting.ZoetPhase = 1;
    ASSERT_TRUE(ResolveBrutingMode(st));
    EXPECT_EQ(st.bruting.BrutMode, 3);
    EXPECT_EQ(st.bruting.DirectionOption, 2);
    EXPECT_EQ(b->ScAlt1->text(), "ZOET");
}

TEST_F(BrutingRun, TheResetTimeQuestion) {
    SetHeldRegisterText(st, RegisterLine::AlwaysResetTime, "0");
    TickCut();
    // Esc changes nothing and START goes on.
    b->ScStartTime->setText("11:11");
    AnswerQuestion([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    b->BtnStart->click();
    EXPECT_EQ(b->ScAlt3->text(), "RUNNING");
    EXPECT_EQ(b->ScStartTime->text(), "11:11");
    EXPECT_EQ(HeldRegisterText(st, RegisterLine::AlwaysResetTime), "0");
    // A resume keeps the feed display, the counters and the start time, without the question.
    b->FeedMotorVal_text->setText("42");
    st.bruting.DutyCounter = 7;
    b->BtnPause->click();
    ASSERT_TRUE(WaitLineIdle(st));  // its lift
    bool asked = false;
    AnswerQuestion([&asked](QWidget* w) {
        asked = true;
        QTest::keyClick(w, Qt::Key_Escape);
    });
    SetJob();
    b->BtnStart->click();
    QApplication::processEvents();
    EXPECT_FALSE(asked);
    EXPECT_EQ(b->FeedMotorVal_text->text(), "42");
    EXPECT_EQ(st.bruting.DutyCounter, 7);
    EXPECT_EQ(b->ScStartTime->text(), "11:11");
    // CANCEL ends in RESET.
    b->BtnReset->click();
    Sent();
    AnswerQuestion([](QWidget* w) { w->findChild<QPushButton*>("CmdCancel")->click(); });
    SetJob();
    b->BtnStart->click();
    EXPECT_EQ(b->ScAlt3->text(), "RESET");
    EXPECT_TRUE(Sent().endsWith("2JC"));
}

TEST_F(BrutingRun, FeedMovesSendTheirPulses) {
    struct Case {
        const char* what;
        const char* m4Dir;
        bool reverse;
        int32_t moveStep;
        const char* pulse;
    } cases[] = {
        {"forward", "0", false, 1, "4546"},
        {"reverse", "0", true, 1, "3536"},
        {"forward, M4Dir 1", "1", false, 1, "3536"},
        {"reverse, M4Dir 1", "1", true, 1, "4546"},
        {"reverse, move step 0", "0", true, 0, "3536"},
    };
    for (const Case& c : cases) {
        SetHeldRegisterText(st, RegisterLine::M4Dir, c.m4Dir);
        const int feedBefore = b->FeedCont->value();
        if (c.reverse)
            RotateM3Rev(st, c.moveStep);
        else
            RotateM3(st, static_cast<int16_t>(c.moveStep));
        EXPECT_EQ(Sent(), QByteArray(c.pulse).repeated(16)) << c.what;
        if (c.moveStep == 0) EXPECT_EQ(b->FeedCont->value(), feedBefore) << c.what;
    }
    EXPECT_EQ(sim->MalformedPulses(), 0);
}

TEST_F(BrutingRun, DraggingTheFeedScrollMakesOneMove) {
    const int64_t before = sim->FeedPosition();
    b->FeedCont->setValue(5);
    EXPECT_EQ(Sent(), QByteArray("4546").repeated(16));
    EXPECT_EQ(sim->FeedPosition(), before + 16);
    EXPECT_EQ(b->FeedCont->value(), 5);
    b->FeedCont->setValue(2);
    EXPECT_EQ(Sent(), QByteArray("3536").repeated(16));
    EXPECT_EQ(sim->FeedPosition(), before);
}

TEST_F(BrutingRun, SpeedScrollsAndJog) {
    b->Tmoto1->start();
    b->MOne->setValue(500);
    EXPECT_EQ(b->Tmoto1->interval(), 40);
    b->MOne->setValue(1080);
    EXPECT_EQ(b->Tmoto1->interval(), 19);
    EXPECT_EQ(MotorIconInterval(50, 113), 44);
    Sent();
    // Holding forw(2): 3^2 x 1000 pulses a tick, back, with the delay 1000 / 3 (sent in slices, so
    // that the release is seen between them).
    const int64_t counted = st.core.DelayedCounts;
    WindowSystemButton held;
    // The test plays the part of the panel's jog timer: the timer's own ticks would go on jogging
    // while the line carries the last slice.
    const QSignalBlocker panelTimer(b->Timer2);
    ASSERT_TRUE(JogPressed(st, false, 2, Qt::LeftButton));
    do JogTick(st, false, 2);
    while (st.bruting.JogPulsesLeft > 0);
    // Let go once the line has carried the last slice: the release cuts what is still on it.
    ASSERT_TRUE(WaitLineIdle(st));
    EndJog(st);
    const QByteArray bytes = Sent();
    EXPECT_EQ(bytes.size(), 9000 * 4);
    EXPECT_TRUE(bytes.startsWith("3536"));
    EXPECT_EQ(st.core.DelayedCounts - counted, 9000 * (3 * st.core.StepDelay[0] + 333));
}

TEST_F(BrutingRun, AJogOrLiftOfNoStepsSaysSoOnceAndSendsNothing) {
    SetHeldRegisterText(st, RegisterLine::AutoLift, "0");
    QTest::mousePress(b->forw[0], Qt::LeftButton);
    ASSERT_TRUE(b->Timer2->isActive());
    // The jog's ticks come and say it once, however long the button stays down.
    ASSERT_TRUE(WaitUntil([&] { return !ts.Prompts().History.empty(); }));
    ProcessEventsFor(60);
    QTest::mouseRelease(b->forw[0], Qt::LeftButton);
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(ts.Prompts().History.size(), 1u);
    SetHeldRegisterText(st, RegisterLine::M4Steps, "abc");
    LiftFeed(st, true);
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(ts.Prompts().History.size(), 2u);
}

TEST_F(BrutingRun, AResumedStartSetsTheChartKindBackAndKeepsItsRows) {
    Auto_form4& chart = GetAuto_form4(st);
    TickCut();
    b->BtnStart->click();
    RepaintBrutingChart(st, true);  // a CUT run shows the progress chart
    ASSERT_EQ(chart.togglegraf, -1);
    ASSERT_EQ(chart.Rows().size(), 1u);
    b->BtnPause->click();
    ASSERT_TRUE(WaitLineIdle(st));  // its lift
    SetJob();
    b->BtnStart->click();
    EXPECT_EQ(chart.togglegraf, 0);
    EXPECT_EQ(chart.Rows().size(), 1u);
}

TEST_F(BrutingRun, AControllerThatHangsUpMidRunPausesItAndIsToldOnce) {
    TickCut();
    b->BtnStart->click();
    Sent();
    sim->HangUp();
    ASSERT_TRUE(WaitUntil([&] { return b->ScAlt3->text() == "PAUSE"; }));
    EXPECT_FALSE(b->TProcess->isActive());
    EXPECT_EQ(Sent(), "");  // the pause's characters went nowhere
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains("stop it at the machine"));
    // The simulated controller answers again: START opens the line anew and the run goes on.
    SetJob();
    b->BtnStart->click();
    EXPECT_EQ(b->ScAlt3->text(), "RUNNING");
    EXPECT_TRUE(ControllerLinkOpen(st));
    EXPECT_TRUE(Sent().endsWith("1K"));
    EXPECT_EQ(ts.Prompts().History.size(), 1u);
}

// The pause a lost line makes cannot lift the feed: the STOP after it lifts as every STOP does,
// the line tried again for it (here it opens at once).
TEST_F(BrutingRun, AStopAfterALostLinesPauseLiftsAsEveryStopDoes) {
    TickCut();
    b->BtnStart->click();
    ASSERT_TRUE(WaitLineIdle(st));
    Sent();
    sim->HangUp();
    ProcessEventsFor(30);
    ASSERT_EQ(b->ScAlt3->text(), "PAUSE");
    ASSERT_TRUE(WaitLineIdle(st));
    Sent();
    const int64_t place = sim->FeedPosition();
    sim->Reconnect();
    b->BtnReset->click();
    ASSERT_TRUE(WaitLineIdle(st));
    EXPECT_EQ(b->ScAlt3->text(), "RESET");
    EXPECT_TRUE(ControllerLinkOpen(st));
    // The CUT lift of one pulse back, then M2 off, main motor stop (the speed's "7J" went before the
    // line was tried again).
    EXPECT_EQ(Sent(), "3536222JC");
    EXPECT_EQ(sim->FeedPosition(), place - 1);
    EXPECT_EQ(st.bruting.BrutMode, 0);
}

}  // namespace
