// The emerald parameters dialog: steps by the adjustment step, the step index keys and the
// centre-step check.
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "definitions/window_show.h"
#include "stonemodel/form2.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

QByteArray EmrFile(const char* values) {
    return QByteArray("EMARALD-PARAMETERS\r\ndeg-%-deg-%-deg-%-deg-%\r\nB1-P1-B3-P3-T1-C1-T3-C3\r\n") +
           values + "\r\n";
}

struct EmeraldFixture : ::testing::Test {
    TestStation ts{false};
    void SetUp() override {
        // An emerald plan: pavilion depth 50 %, crown height 14.3 %, table 60 %.
        auto& p = ts->stonemodel.Plans;
        ts->stonemodel.PlanSlot = 0;
        p.ShapeType[0] = 8;
        p.BottomAngle[0] = 50;
        p.CrownHeight[0] = 14.3;
        ts->stonemodel.TablePercent = 60;
    }
    Form2* Open() { return &ShowSingleWindow<Form2>(*ts); }
    static void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QCoreApplication::sendEvent(w, &e);
    }
};

TEST_F(EmeraldFixture, StepIndexThreeStepsAValueByAQuarterAndTheCheckedValuesAreWritten) {
    // Centre bottom 44.35 lies between B1 40 and B3 50, centre top 42.94 between T1 20 and T3 50.
    ts.WriteFile("emr.txt", EmrFile(" 40  30  50  40  20  25  50  40 "));
    ts->core.AdjustStepIndex = 3;
    ApplyAdjustStepIndex(*ts);
    Form2* w = Open();
    EXPECT_EQ(w->windowTitle(), "Emarald Parameters");
    EXPECT_EQ(w->text2[4]->text(), "20.0");
    QTest::mouseClick(w->text2[4], Qt::LeftButton);
    EXPECT_DOUBLE_EQ(w->Values()[4], 20.25);
    EXPECT_EQ(w->text2[4]->text(), "20.3");
    EXPECT_EQ(w->Selected(), 4);
    EXPECT_TRUE(ts.Prompts().History.empty());
    ts->stonemodel.EmeraldParameters = {};
    ASSERT_TRUE(ReadEmeraldParameters(*ts));
    EXPECT_DOUBLE_EQ(ts->stonemodel.EmeraldParameters.T1, 20.25);
    EXPECT_DOUBLE_EQ(ts->stonemodel.EmeraldParameters.B1, 40);
    // The accepted save refreshed the plan, which computed its table anew: put the test's back.
    SetUp();
    QTest::mouseClick(w->text2[4], Qt::RightButton);
    EXPECT_DOUBLE_EQ(w->Values()[4], 20);
    EXPECT_TRUE(ts.Prompts().History.empty());
}

TEST_F(EmeraldFixture, PlusWrapsTheStepIndexAndZeroKeepsTheStep) {
    ts.WriteFile("emr.txt", EmrFile(" 40  30  50  40  20  25  50  40 "));
    ts->core.AdjustStepIndex = 9;
    ApplyAdjustStepIndex(*ts);
    EXPECT_FLOAT_EQ(ts->core.MoveStepSize, 100);
    Form2* w = Open();
    Key(w->Text1[0], Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(ts->core.AdjustStepIndex, 0);
    EXPECT_FLOAT_EQ(ts->core.MoveStepSize, 100);
    EXPECT_DOUBLE_EQ(ts->core.FineStep, 10);
    Key(w->Text1[0], Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(ts->core.AdjustStepIndex, 1);
    EXPECT_FLOAT_EQ(ts->core.MoveStepSize, 1);
    EXPECT_DOUBLE_EQ(ts->core.FineStep, 0.1);
    // "-" of the main keyboard goes down and wraps below 0 to 9.
    Key(w->Text1[0], Qt::Key_Minus);
    Key(w->Text1[0], Qt::Key_Minus);
    EXPECT_EQ(ts->core.AdjustStepIndex, 9);
    // Enter moves the selection on, from the last value back to the first.
    for (int i = 0; i < 8; ++i) Key(w->Text1[w->Selected()], Qt::Key_Return);
    EXPECT_EQ(w->Selected(), 0);
    // Up raises the value of the box by one step (10 at index 9): T3 50 -> 60 leaves the centre
    // top step at atan(5.005 / (20 - 9.822 - 5.72 / tan 60)) = 36.1 degrees, between 20 and 60.
    Key(w->Text1[6], Qt::Key_Up);
    EXPECT_DOUBLE_EQ(w->Values()[6], 60);
    EXPECT_EQ(w->Selected(), 0);
}

TEST_F(EmeraldFixture, AStepThatMakesP1AndP3ReachNinetyIsRefusedAndTheStoredValueReturns) {
    const QByteArray stored = EmrFile(" 40  30  50  50  20  25  50  40 ");
    ts.WriteFile("emr.txt", stored);
    ts->core.AdjustStepIndex = 9;  // a step of 10
    ApplyAdjustStepIndex(*ts);
    Form2* w = Open();
    QTest::mouseClick(w->text2[3], Qt::LeftButton);  // P3 50 -> 60
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    // bw1 = 15 / tan 40 = 17.876, bw3 = 30 / tan 50 = 25.173: atan(5 / 6.951) = 35.7 degrees.
    EXPECT_EQ(ts.Prompts().History[0].Text,
              "The center value for Bottom Angle is  35.7  and for Top Angle is 42.9");
    EXPECT_DOUBLE_EQ(w->Values()[3], 50);
    EXPECT_EQ(w->text2[3]->text(), "50.0");
    EXPECT_EQ(ts.ReadFile("emr.txt"), stored);
}

TEST_F(EmeraldFixture, ALoadAndUnloadWithNothingEditedWritesNothing) {
    const QByteArray stored = EmrFile(" 41.04  30  50  40  20  25  50  40 ");
    ts.WriteFile("emr.txt", stored);
    Form2* w = Open();
    EXPECT_EQ(w->text2[0]->text(), "41.0");
    w->close();
    EXPECT_EQ(ts.ReadFile("emr.txt"), stored);
    EXPECT_DOUBLE_EQ(ts->stonemodel.EmeraldParameters.B1, 41.04);
}

}  // namespace
