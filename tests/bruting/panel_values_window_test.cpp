// The bruting panel's working values live in the bruting state: without a panel they are kept,
// a panel made later shows them, and the panel's own edits are the state's values.
#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "core/core_services.h"
#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "core/register/register_services.h"
#include "core/station.h"
#include "test_support.h"

TEST(PanelValues, KeptWithoutAPanelAndShownByAPanelMadeLater) {
    TestStation ts;
    Station& st = *ts;
    auto& r = st.bruting;
    ASSERT_EQ(st.windows.Find<Auto_Form5>(), nullptr);
    EXPECT_FALSE(st.BrutingPanel().Exists());

    SetRunModeCaption(st, "CUT");
    SetRunDirectionCaption(st, "REVERSE");
    SetPanelFeed(st, 12.5);
    SetFeedScroll(st, 250);  // the scroll's range is -100..100
    SetMyPixLimit(st, 3);
    SetZTimeShown(st, 41.6);
    // The speed scrolls take 1..1500 and 1..300.
    SetMotorSpeed(st, RegisterLine::M1Speed, 2000);
    SetMotorSpeed(st, RegisterLine::M2Speed, 0.4);
    r.ScEndTime = "10:20:30";
    r.XXT1 = "00:01:00";
    r.XXT2 = "00:02:00";
    r.TimeLeft = "--:--:--";
    EXPECT_EQ(r.FeedScroll, 100);
    EXPECT_EQ(HeldRegisterNumber(st, RegisterLine::M1Speed), 1500);
    EXPECT_EQ(HeldRegisterNumber(st, RegisterLine::M2Speed), 1);
    ASSERT_EQ(st.windows.Find<Auto_Form5>(), nullptr);

    Auto_Form5& b = GetAuto_Form5(st);
    EXPECT_TRUE(st.BrutingPanel().Exists());
    const struct {
        QString Shown, Expected;
    } shown[] = {
        {b.ScAlt1->text(), "CUT"},      {b.ScAlt2->text(), "REVERSE"},  {b.FeedMotorVal_text->text(), "12.5"},
        {b.TxtMyPix->text(), "3"},      {b.ZtimeVal->text(), "42"},     {b.ScEndTime->text(), "10:20:30"},
        {b.Label7->text(), "00:01:00"}, {b.Label5->text(), "00:02:00"}, {b.Txttime_left->text(), "--:--:--"},
        {b.Label1->text(), "--:--:--"}};
    for (const auto& s : shown) EXPECT_EQ(s.Shown, s.Expected);
    EXPECT_EQ(b.FeedCont->value(), 100);
    EXPECT_EQ(b.MOne->value(), 1500);
    EXPECT_EQ(b.MTwo->value(), 1);

    // The run's changes show at once; the operator's edits are the state's values.
    SetRunModeCaption(st, "AUTO");
    EXPECT_EQ(b.ScAlt1->text(), "AUTO");
    b.TxtMyPix->selectAll();
    QTest::keyClicks(b.TxtMyPix, "7");
    EXPECT_EQ(r.MyPixLimit, 7);
    b.FeedMotorVal_text->setText("");
    EXPECT_EQ(r.PanelFeed, 0);
    b.FeedCont->setValue(-20);
    EXPECT_EQ(r.FeedScroll, -20);
}

TEST(PanelValues, APanelReleasedAndMadeAgainLeavesTheNewPanelShowingTheRun) {
    TestStation ts;
    Station& st = *ts;
    GetAuto_Form5(st);
    st.windows.Release<Auto_Form5>();
    // The old panel is deleted only when the event loop runs, after its successor is made.
    Auto_Form5& b = GetAuto_Form5(st);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(st.windows.Find<Auto_Form5>(), &b);
    EXPECT_TRUE(st.BrutingPanel().Exists());
    SetRunModeCaption(st, "ZOET");
    EXPECT_EQ(b.ScAlt1->text(), "ZOET");

    st.windows.Release<Auto_Form5>();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(st.BrutingPanel().Exists());
    SetRunModeCaption(st, "CUT");
    EXPECT_EQ(st.bruting.RunModeCaption, "CUT");
}

TEST(PanelValues, TheRunsLookAndTheJobKeptWithoutPanelsAreShownByPanelsMadeLater) {
    TestStation ts;
    Station& st = *ts;
    auto& k = st.bruting.Look;
    // The run's look as a paused CUT run leaves it, with the bruting time shown.
    SetHeldValue(st, RegisterLine::ModeCut, "1");
    ModeCut_Click(st);
    k.StartEnabled = false;
    k.PauseEnabled = true;
    k.StartCaption = "PAUSE";
    k.AlertBack[2] = Qt::black;
    k.CycleCaption = "fine";
    k.CycleTip = "/cycles/fine.CYS";
    st.bruting.Run = RunState::Paused;
    BtnRealTime_Click(st);
    StoreJobAmount(st.core.Job.Target, 640, AmountShown::Whole);
    st.bruting.SideRunImages = {false, true, true};
    st.bruting.SideReportsEnabled = false;
    st.bruting.SideSlide = {"STILL", QColor(200, 0, 0)};
    ASSERT_EQ(st.windows.Find<Auto_Form5>(), nullptr);
    ASSERT_EQ(st.windows.Find<Auto_Form3>(), nullptr);

    Auto_Form5& b = GetAuto_Form5(st);
    EXPECT_EQ(b.ScAlt1->text(), "CUT");
    EXPECT_EQ(b.modCut->property("Picture"), "cut_");
    EXPECT_EQ(b.modAuto->property("Picture"), "auto");
    EXPECT_FALSE(b.BtnStart->isEnabled());
    EXPECT_TRUE(b.BtnPause->isEnabled());
    EXPECT_EQ(b.BtnPause->property("Picture"), "Pause");
    EXPECT_EQ(b.BtnStart->property("Picture"), "start_");
    EXPECT_EQ(b.Label9[0]->text(), "PAUSE");
    EXPECT_EQ(BackColour(b.ScAlt3), QColor(Qt::black));
    EXPECT_EQ(b.LBCyCle->text(), "fine");
    EXPECT_EQ(b.LBCyCle->toolTip(), "/cycles/fine.CYS");
    EXPECT_EQ(b.BtnRealTime->property("Picture"), "real_");
    EXPECT_EQ(b.BtnActualTime->property("Picture"), "total");

    // The side panel shows the job's amounts and writes the operator's edits back; the run's
    // results show on it.
    Auto_Form3& s = GetAuto_Form3(st);
    EXPECT_EQ(s.Mic11->text(), "640");
    EXPECT_TRUE(s.Label9[0]->isHidden() && !s.Label9[1]->isHidden() && !s.Label9[2]->isHidden());
    EXPECT_FALSE(s.ImgReports->isEnabled());
    EXPECT_EQ(s.Command14->text(), "STILL");
    // The operator's click steps the slide on from what the state holds (the machine's manual
    // controls act once no job holds the machine).
    st.bruting.Run = RunState::Reset;
    s.Command14_Click();
    EXPECT_EQ(st.bruting.SideSlide.Caption, "SLIDE");
    EXPECT_EQ(s.Command14->text(), "SLIDE");
    // The operator types the paused job's target (his own edit of it, which the job takes).
    s.Mic11->setReadOnly(false);
    s.Mic11->selectAll();
    QTest::keyClicks(s.Mic11, "700");
    EXPECT_EQ(st.core.Job.Target.Value, 700);
    SetJobText(st, "TxtPix", "12.0");
    EXPECT_EQ(s.TxtPix->text(), "12.0");
}

TEST(PanelValues, TheJobBarShowsTheHeldValueWithinTheHeldMaximum) {
    TestStation ts;
    Station& st = *ts;
    SetZTimeMaximum(st, 30.25);
    SetZTimeValue(st, 30.25);
    Auto_Form5& b = GetAuto_Form5(st);
    EXPECT_EQ(b.ZTime->maximum(), 30);
    EXPECT_EQ(b.ZTime->value(), 30);
    // A lower maximum brings the value down with it; the bar would otherwise show no progress.
    SetZTimeMaximum(st, 10);
    EXPECT_EQ(b.ZTime->maximum(), 10);
    EXPECT_EQ(b.ZTime->value(), 10);
    EXPECT_FLOAT_EQ(ZTimeValue(st), 10);
}
