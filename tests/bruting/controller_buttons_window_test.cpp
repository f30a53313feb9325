// The side-panel and bruting-panel buttons that send command characters.
#include <gtest/gtest.h>

#include <QTest>

#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "test_support.h"
#include "test_support_port.h"
#include "core/machine/machine_services.h"

namespace {

class ControllerButtons : public ::testing::Test {
protected:
    void SetUp() override {
        port = OpenRecordingLink(*ts);
        ASSERT_NE(port, nullptr);
        GetAuto_Form5(*ts);  // its load sets the speed level, as start-up does
        side = &GetAuto_Form3(*ts);
        bruting = &GetAuto_Form5(*ts);
    }
    template <typename T>
    T* Find(QWidget* window, const char* name) {
        T* w = window->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

    TestStation ts;
    RecordingControllerPort* port = nullptr;
    Auto_Form3* side = nullptr;
    Auto_Form5* bruting = nullptr;
};

TEST_F(ControllerButtons, TheBrutingPanelLoadSetsSlow) {
    EXPECT_EQ(ts->core.SpeedLevel, 7);
    EXPECT_EQ(Find<QPushButton>(bruting, "Command31")->text(), "SLOW");
    EXPECT_EQ(Find<QLabel>(side, "Command31")->text(), "SLOW");
}

TEST_F(ControllerButtons, TheSpeedLabelsCycleMedFastSlow) {
    auto* label = Find<QLabel>(side, "Command31");
    auto* timer = Find<QTimer>(side, "Timer1");
    EXPECT_EQ(timer->interval(), 500);
    struct Step {
        const char* caption;
        QColor back;
        bool blinking;
    } steps[] = {{"MED", QColor(255, 255, 0), false},
                 {"FAST", QColor(255, 0, 0), true},
                 {"SLOW", QColor(0, 255, 0), false}};
    for (const auto& s : steps) {
        Click(label);
        EXPECT_EQ(label->text(), s.caption);
        EXPECT_EQ(BackColour(label), s.back) << s.caption;
        EXPECT_EQ(timer->isActive(), s.blinking) << s.caption;
    }
    EXPECT_EQ(port->Written(), "897");
    EXPECT_EQ(ts->core.SpeedLevel, 7);

    auto* button = Find<QPushButton>(bruting, "Command31");
    for (int i = 0; i < 3; ++i) Click(button);
    EXPECT_EQ(port->Written(), "897897");
    EXPECT_EQ(button->text(), "SLOW");
    EXPECT_EQ(BackColour(button), QColor(0, 255, 0));
}

TEST_F(ControllerButtons, TheSpeedLabelBlinksOnlyAtFast) {
    auto* label = side->Command31;
    side->Timer1_Timer();  // SLOW: nothing
    EXPECT_EQ(BackColour(label), QColor(0, 255, 0));
    StepSidePanelSpeed(*ts);
    StepSidePanelSpeed(*ts);  // FAST, red
    ASSERT_EQ(label->text(), "FAST");
    side->Timer1_Timer();
    EXPECT_EQ(BackColour(label), QColor(255, 255, 255));
    side->Timer1_Timer();
    EXPECT_EQ(BackColour(label), QColor(255, 0, 0));
    // The timer itself drives it.
    EXPECT_TRUE(WaitUntil([&] { return BackColour(label) == QColor(255, 255, 255); }, 3000));
}

TEST_F(ControllerButtons, RotationAndSlideToggleTheirCaptions) {
    auto* rotation = Find<QLabel>(side, "Command13");
    auto* slide = Find<QLabel>(side, "Command14");
    EXPECT_EQ(slide->text(), "SLIDE");
    const int refreshes = ts->stonemodel.RefreshCount;
    Click(rotation);
    EXPECT_EQ(rotation->text(), "ROTATE");
    EXPECT_EQ(ForeColour(rotation), QColor(0, 200, 0));
    Click(rotation);
    EXPECT_EQ(rotation->text(), "STILL");
    EXPECT_EQ(ForeColour(rotation), QColor(200, 0, 0));
    EXPECT_EQ(ts->stonemodel.RefreshCount, refreshes + 2);
    Click(slide);
    EXPECT_EQ(slide->text(), "STILL");
    EXPECT_EQ(ForeColour(slide), QColor(200, 0, 0));
    Click(slide);
    EXPECT_EQ(slide->text(), "SLIDE");
    EXPECT_EQ(ForeColour(slide), QColor(0, 200, 0));
    EXPECT_EQ(port->Written(), "IHJK");
}

TEST_F(ControllerButtons, TheProbeButtonTogglesItsTextBox) {
    auto* probe = Find<QPushButton>(side, "Command6");
    auto* text = Find<QLineEdit>(side, "Text11");
    EXPECT_EQ(probe->text(), "Probe Off");
    text->setText("old");
    Click(probe);
    EXPECT_EQ(probe->text(), "Probe ON");
    EXPECT_TRUE(text->isVisibleTo(side));
    EXPECT_TRUE(text->isEnabled());
    EXPECT_TRUE(text->text().isEmpty());
    Click(probe);
    EXPECT_EQ(probe->text(), "Probe OFF");
    EXPECT_FALSE(text->isEnabled());
    EXPECT_EQ(port->Written(), "AB");
}

TEST_F(ControllerButtons, NothingIsSentWhileThePortIsClosed) {
    CloseControllerLink(*ts);
    auto* probe = Find<QPushButton>(side, "Command6");
    Click(probe);
    EXPECT_EQ(probe->text(), "Probe ON");  // the button still toggles
    EXPECT_TRUE(side->Text11->isVisibleTo(side));
    Click(probe);
    EXPECT_EQ(probe->text(), "Probe OFF");
    Click(side->Command13);
    EXPECT_EQ(side->Command13->text(), "ROTATE");
    Click(side->Command14);
    Click(side->Command31);
    EXPECT_EQ(side->Command31->text(), "MED");
    Click(bruting->Command31);
    Click(bruting->BtnReset);
    Click(side->Command8);
    EXPECT_TRUE(port->Written().isEmpty());
    EXPECT_TRUE(ts.Prompts().History.empty());
}

TEST_F(ControllerButtons, TheSidePanelResetZeroesTheAnglesOnlyWithThePortOpen) {
    auto& c = ts->core;
    auto* reset = Find<QPushButton>(side, "Command8");
    EXPECT_EQ(reset->text(), "RESET");
    c.EncoderAngle = 12.5;
    c.AngleOffset = 3;
    c.ViewAngle = 4;
    CloseControllerLink(*ts);
    const int redraws = ts->display.RedrawCount;
    Click(reset);
    EXPECT_EQ(c.EncoderAngle, 12.5);
    EXPECT_EQ(c.AngleOffset, 3);
    EXPECT_EQ(c.ViewAngle, 4);
    EXPECT_EQ(ts->display.RedrawCount, redraws + 1);  // redrawn in every case

    ASSERT_TRUE(OpenControllerLink(*ts));
    const int refreshes = ts->stonemodel.RefreshCount;
    Click(reset);
    EXPECT_EQ(port->Written(), "C");
    EXPECT_EQ(c.EncoderAngle, 0);
    EXPECT_EQ(c.AngleOffset, 0);
    EXPECT_EQ(c.ViewAngle, 0);
    EXPECT_EQ(ts->stonemodel.RefreshCount, refreshes + 1);
}

TEST_F(ControllerButtons, TheBrutingPanelResetStopsEveryMotion) {
    auto& c = ts->core;
    StepBrutingPanelSpeed(*ts);
    StepBrutingPanelSpeed(*ts);  // FAST
    ts->bruting.Run = RunState::Running;
    c.EncoderAngle = 30;
    c.DelayNanosPerCount = 0;
    c.StartupDoneFlag = true;
    port->ClearWritten();
    Click(Find<QPushButton>(bruting, "BtnReset"));
    // Slow, slide off, stroke motor off and the main motor's stop, then the side panel's RESET.
    EXPECT_EQ(port->Written(), "7J222JC");
    // The side panel's label shows the "7" sent; the panel's speed button keeps the operator's
    // level.
    EXPECT_EQ(Find<QLabel>(side, "Command31")->text(), "SLOW");
    EXPECT_EQ(c.SpeedLevel, 9);
    EXPECT_EQ(bruting->Command31->text(), "FAST");
    EXPECT_FALSE(ts->bruting.BrutingRunActive());
    EXPECT_EQ(Find<QLabel>(bruting, "ScAlt3")->text(), "RESET");
    EXPECT_EQ(c.EncoderAngle, 0);
}

TEST(SpeedLevels, TheNextLevelStaysWithinSlowMedFast) {
    struct Case {
        int16_t from, to;
    } cases[] = {{7, 8}, {8, 9}, {9, 7}, {0, 7}, {5, 7}, {6, 7}, {10, 7}, {-3, 7}};
    for (const auto& c : cases) EXPECT_EQ(NextSpeedLevel(c.from), c.to) << c.from;
}

}  // namespace
