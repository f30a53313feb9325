// The value and stage keys: digits, "+", "-" and "!" by EditState, and the cursor keys that the
// shortcut keys forward to them.
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>

#include "dispatch_fixture.h"
#include "core/commands/commands_services.h"

namespace {

struct ValueKeys : DispatchFixture {
    void SetUp() override {
        DispatchFixture::SetUp();
        if (HasFatalFailure()) return;
        SelectMoveStep("1");
        // The bruting line a little above plan 0's top edge (row 288 - 500 / 2 = 38), where the
        // refresh leaves it; the start-up value 10 is the lowest it may take.
        st().core.BrutLine = 20;
    }
    // Chooses the move step as the side panel's list does.
    void SelectMoveStep(const QString& text) {
        QComboBox* list = GetAuto_Form3(st()).MoveStep;
        list->setCurrentIndex(list->findText(text));
        st().core.MoveStepSize = static_cast<float>(text.toDouble());
        st().core.FineStep = 0.1 * st().core.MoveStepSize;
    }
    void Edit(int16_t state) { st().core.EditState = state; }
};

TEST_F(ValueKeys, PlusAndMinusStepTheMoveStepRoundTheList) {
    QComboBox* list = GetAuto_Form3(st()).MoveStep;
    SelectMoveStep("100");
    Type("+");
    EXPECT_EQ(list->currentText(), "1");
    EXPECT_EQ(st().core.MoveStepSize, 1.0f);
    Type("-");
    EXPECT_EQ(list->currentText(), "100");
    EXPECT_EQ(st().core.MoveStepSize, 100.0f);
    Type("-");
    EXPECT_EQ(list->currentText(), "50");
    Type("-");
    EXPECT_EQ(st().core.MoveStepSize, 25.0f);
    EXPECT_DOUBLE_EQ(st().core.FineStep, 2.5);
    // On the keypad the signs work the same.
    QTest::keyClick(&w(), Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(list->currentText(), "50");
}

TEST_F(ValueKeys, DigitsMoveTheEditedValueByTheMoveStep) {
    SelectMoveStep("2.5");
    const double s = 2.5, f = static_cast<float>(0.1 * 2.5f);
    struct Case {
        int16_t state;
        const char* keys;
        std::function<double()> value;
        double change;
    } cases[] = {
        {2, "8", [&] { return plans().BottomAngle[0]; }, f},
        {2, "6", [&] { return plans().BottomAngle[0]; }, f},
        {2, "2", [&] { return plans().BottomAngle[0]; }, -f},
        {2, "4", [&] { return plans().BottomAngle[0]; }, -f},
        {2, "5139", [&] { return plans().BottomAngle[0]; }, 0},
        {4, "88", [&] { return plans().CrownHeight[0]; }, 2 * f},
        {6, "4", [&] { return plans().Girdle[0]; }, -f},
        {10, "2", [&] { return st().core.XLinePosition; }, s},
        {10, "8", [&] { return st().core.XLinePosition; }, -s},
        {10, "6", [&] { return st().core.XLinePosition; }, f},
        {12, "8", [&] { return st().core.BrutLine; }, -f},
        {12, "6", [&] { return st().core.BrutLine; }, f},
        {18, "6", [&] { return plans().PlanAuxValue[0]; }, s},
        {18, "2", [&] { return plans().PlanAuxValue[0]; }, -s},
        {9, "9", [&] { return st().core.AngleOffset; }, 0.9 * s},
        {1, "9", [&] { return plans().Obj_Pos_x[0]; }, s},
        {1, "3", [&] { return plans().Obj_Pos_y[0]; }, 2 * s},
        {1, "1", [&] { return plans().Obj_Pos_y[0]; }, -2 * s},
        {1, "6", [&] { return plans().Obj_Pos_x[1]; }, s},
        {1, "8", [&] { return plans().Obj_Pos_x[0]; }, -s},
    };
    for (const Case& c : cases) {
        Edit(c.state);
        const double before = c.value();
        // Typed on the main keys and on the keypad alike.
        for (bool keypad : {false, true}) {
            const double start = c.value();
            for (const char* key = c.keys; *key; ++key)
                QTest::keyClick(&w(), Qt::Key(*key), keypad ? Qt::KeypadModifier : Qt::NoModifier);
            EXPECT_NEAR(c.value() - start, c.change, 1e-5) << "state " << c.state << " keys " << c.keys;
        }
        EXPECT_NEAR(c.value() - before, 2 * c.change, 1e-5);
    }
    // The crown angle stays in single precision.
    Edit(3);
    plans().TopAngle[0] = 34;
    Type("8");
    EXPECT_EQ(plans().TopAngle[0], 34.0f + static_cast<float>(0.1 * 2.5f));
}

TEST_F(ValueKeys, PositionKeysSetTheViewCentreToo) {
    Edit(1);
    SelectMoveStep("5");
    plans().Obj_Pos_x[0] = 300;
    plans().Obj_Pos_y[0] = 200;
    Type("9");
    EXPECT_EQ(plans().Obj_Pos_x[0], 305);
    EXPECT_EQ(st().definitions.SideViewCentre.x(), 305);
    Type("3");
    EXPECT_EQ(plans().Obj_Pos_y[0], 210);
    EXPECT_EQ(st().definitions.SideViewCentre.y(), 210);
}

TEST_F(ValueKeys, TopViewKeysMoveOnlyAPlanOtherThanPlanZero) {
    Edit(1);
    st().core.ViewFlag = 0;
    const double x0 = plans().Obj_Pos_x_Top[0], y0 = plans().Obj_Pos_z[0];
    Type("6428");
    EXPECT_EQ(plans().Obj_Pos_x_Top[0], x0);
    EXPECT_EQ(plans().Obj_Pos_z[0], y0);
    Type("99");
    EXPECT_EQ(plans().Obj_Pos_x_Top[0], x0 + 2);
    Type("7");
    EXPECT_EQ(plans().Obj_Pos_x_Top[0], x0 + 1);
    Type("3");
    EXPECT_EQ(plans().Obj_Pos_z[0], y0 + 1);
    EXPECT_EQ(st().definitions.TopViewCentre, QPointF(x0 + 1, y0 + 1));
    Type("1");
    EXPECT_EQ(plans().Obj_Pos_z[0], y0);

    st().stonemodel.PlanSlot = 1;
    const double x1 = plans().Obj_Pos_x_Top[1], y1 = plans().Obj_Pos_z[1];
    Type("66");
    Type("8");
    EXPECT_EQ(plans().Obj_Pos_x_Top[1], x1 + 2);
    EXPECT_EQ(plans().Obj_Pos_z[1], y1 - 1);
}

TEST_F(ValueKeys, KeypadLineModeMovesTheAngleOffsetAndBrutLineUnlessARunIsActive) {
    Edit(1);
    st().definitions.GeneralSettings[20] = 1;
    const double x0 = plans().Obj_Pos_x[0];
    Type("93");
    EXPECT_NEAR(st().core.AngleOffset, 0.1, 1e-6);
    EXPECT_NEAR(st().core.BrutLine, 20.1, 1e-6);
    EXPECT_EQ(plans().Obj_Pos_x[0], x0);

    st().bruting.Run = RunState::Running;
    const double offset = st().core.AngleOffset, brut = st().core.BrutLine;
    Type("9731");
    EXPECT_EQ(st().core.AngleOffset, offset);
    EXPECT_EQ(st().core.BrutLine, brut);
    EXPECT_EQ(plans().Obj_Pos_x[0], x0);
}

TEST_F(ValueKeys, DiameterMovesByHundredthsOfAMillimetreAndCanKeepTheLength) {
    Edit(5);
    st().definitions.PixelsPerMm = 100;
    // An oval: the refresh keeps a Brilliant's ratio at 1, an oval's above 1.
    plans().ShapeType[0] = Shapes::Oval;
    plans().Diameter[0] = 500;
    plans().AspectRatio[0] = 1.5;
    Type("8");
    EXPECT_NEAR(plans().Diameter[0], 501, 1e-9);
    EXPECT_EQ(plans().AspectRatio[0], 1.5);

    plans().Diameter[0] = 500;
    st().core.DiameterKeepsLength = 1;
    Type("6");
    EXPECT_NEAR(plans().Diameter[0], 501, 1e-9);
    EXPECT_NEAR(plans().AspectRatio[0], 1.5 * 500 / 501, 1e-12);
    Type("2");
    EXPECT_NEAR(plans().Diameter[0], 500, 1e-9);
}

TEST_F(ValueKeys, AdjustLineRoundsHalvesToEven) {
    Edit(13);
    SelectMoveStep("2.5");
    st().core.AdjustLineColumn = 100;
    Type("2");
    EXPECT_EQ(st().core.AdjustLineColumn, 102);
    Type("8");
    EXPECT_EQ(st().core.AdjustLineColumn, 100);
}

TEST_F(ValueKeys, ZoetTimeStaysInItsRange) {
    Edit(16);
    SelectMoveStep("10");
    QScrollBar* zoet = GetAuto_Form3(st()).ZoetTime;
    zoet->setValue(zoet->maximum() - 15);
    Type("8");
    EXPECT_EQ(zoet->value(), zoet->maximum() - 5);
    Type("6");  // past the end: refused
    EXPECT_EQ(zoet->value(), zoet->maximum() - 5);
    Type("4");
    EXPECT_EQ(zoet->value(), zoet->maximum() - 15);
}

TEST_F(ValueKeys, StageKeysTurnFourStepsPerMoveStep) {
    Edit(100);
    SelectMoveStep("2.5");
    st().core.StepsPerDegree = 4;
    st().core.AxisInversion = {0, 0, 0};
    st().core.AxisOneStepped = 0;
    st().marking.Position.MarkAngle = 100;
    Type("4");
    EXPECT_EQ(st().core.StepCounter[0], 10);
    EXPECT_DOUBLE_EQ(st().marking.Position.MarkAngle, 102.5);
    EXPECT_EQ(st().core.AxisOneStepped, 0);  // the steps leave the flag as it was
    Type("8");
    EXPECT_EQ(st().core.StepCounter[0], 0);
    EXPECT_DOUBLE_EQ(st().marking.Position.MarkAngle, 100);

    // In photo mode, and in state 9, nothing turns.
    st().measurement.PhotoMode = 1;
    Type("4");
    st().measurement.PhotoMode = 0;
    Edit(9);
    Type("2");
    EXPECT_EQ(st().core.StepCounter[0], 0);
    EXPECT_DOUBLE_EQ(st().marking.Position.MarkAngle, 100);
}

// A stage or marking key held and let go during one of its moves. Each move takes 10 or 20 steps of
// a millisecond; the window system makes a repeat every 2 ms of its clock while the key is held (held
// a second, two and five at its usual 660 ms delay and 25 repeats a second: 9, 34 and 109 repeats),
// whether the station reads or moves, so that the repeats made during a move are queued behind it
// and the release behind them. The key moved the table more than once while held, each move whole,
// and after its release nothing but the rest of the move under way then.
TEST_F(ValueKeys, AHeldStageOrMarkingKeysMovesEndWithTheOneUnderWayAtItsRelease) {
    Edit(EditStates::TwoClickDistance);
    SelectMoveStep("2.5");
    st().marking.Parameters.AdjustEnable = 1;
    st().core.DelayNanosPerCount = 1000;
    st().core.StepDelay[0] = 1000;
    const struct {
        const char* what;
        Qt::Key key;
        const char* text;
        int16_t marking;
        int64_t steps;  // of one move
    } keys[] = {
        {"'4' turning the stage", Qt::Key_4, "4", 0, 10},
        {"'6' turning the stage", Qt::Key_6, "6", 0, 10},
        {"'9' raising the height", Qt::Key_9, "9", 1, 20},
        {"'1' moving the focus", Qt::Key_1, "1", 1, 20},
    };
    // The window system's clock, in milliseconds.
    QElapsedTimer clock;
    clock.start();
    const auto now = [&] { return static_cast<quint64>(1'000'000 + clock.elapsed()); };
    for (const auto& k : keys) {
        for (const int repeats : {9, 34, 109}) {
            const std::string what = std::string(k.what) + ", " + std::to_string(repeats) + " repeats";
            st().core.MarkingOption = k.marking;
            int made = 0;
            quint64 nextRepeat = 0;
            std::optional<int64_t> stepsAtRelease;
            const auto post = [&](QEvent::Type type, bool repeat) {
                auto* e = new QKeyEvent(type, k.key, Qt::NoModifier, k.text, repeat);
                e->setTimestamp(now());
                QCoreApplication::postEvent(&w(), e);
            };
            // The window system while the key is held: a repeat when one is due, or at once when the
            // station is idle (the last one always then, so that one comes after a move on a busy
            // machine too), the release after the last.
            const auto windowSystem = [&](bool idle) {
                if (stepsAtRelease || (!idle && (now() < nextRepeat || made + 1 == repeats))) return;
                post(QEvent::KeyPress, true);
                nextRepeat = now() + 2;
                if (++made < repeats) return;
                post(QEvent::KeyRelease, false);
                stepsAtRelease = st().core.Steps.Total;
            };
            st().seams.DelayAsked = [&](int32_t) { windowSystem(false); };
            const int64_t start = st().core.Steps.Total;
            post(QEvent::KeyPress, false);
            while (!stepsAtRelease) {
                QCoreApplication::processEvents();
                // Idle, past the last move's end by the window system's clock.
                for (const quint64 idle = now() + 3; now() < idle;) {}
                windowSystem(true);
            }
            ASSERT_TRUE(WaitUntil([&] { return !KeysHeld().count(k.key); })) << what;
            st().seams.DelayAsked = nullptr;
            const int64_t moved = st().core.Steps.Total - start;
            EXPECT_EQ(moved % k.steps, 0) << what << ": " << moved << " steps";
            EXPECT_GE(moved, 2 * k.steps) << what;
            EXPECT_LE(st().core.Steps.Total - *stepsAtRelease, k.steps) << what << ": " << moved << " steps";
        }
    }
}

TEST_F(ValueKeys, ExclamationTogglesTheLightsBit) {
    Edit(100);
    // Start-up's "E", "E" leave the side view with bit 16 cleared: 224.
    const uint8_t start = st().core.OutputPortByte;
    ASSERT_TRUE(start & 128);
    Type("!");
    EXPECT_EQ(st().core.OutputPortByte, start);  // bit 128 set (it was already set)
    EXPECT_EQ(st().core.LightsFlag, 1);
    Type("!");
    EXPECT_EQ(st().core.OutputPortByte, start - 128);
    EXPECT_EQ(st().core.LightsFlag, 0);
    Type("!");
    EXPECT_EQ(st().core.OutputPortByte, start);
}

TEST_F(ValueKeys, CursorKeysReachTheValueKeysOnlyWithoutModifiers) {
    Edit(2);
    SelectMoveStep("10");
    plans().BottomAngle[0] = 41;
    const double f = st().core.FineStep;
    Press(Qt::Key_Up);
    Press(Qt::Key_Right);
    EXPECT_NEAR(plans().BottomAngle[0], 41 + 2 * f, 1e-6);
    Press(Qt::Key_Down);
    Press(Qt::Key_Left);
    EXPECT_NEAR(plans().BottomAngle[0], 41, 1e-6);
    Press(Qt::Key_Up, Qt::ShiftModifier);
    Press(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_NEAR(plans().BottomAngle[0], 41, 1e-6);
}

TEST_F(ValueKeys, AChangedValueRefreshesOnce) {
    Edit(2);
    const int before = Refreshes();
    HandleCommandKey(st(), '8');
    EXPECT_EQ(Refreshes(), before + 1);
    HandleCommandKey(st(), '5');
    EXPECT_EQ(Refreshes(), before + 1);
}

}  // namespace
