// The character keys typed into the main window reach their rows of the command dispatcher.
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>

#include "dispatch_fixture.h"
#include "core/register/register_services.h"
#include "core/commands/commands_services.h"

namespace {

using CommandKeys = DispatchFixture;

TEST_F(CommandKeys, ZeroAndPointStepThePlanSlot) {
    ASSERT_EQ(k(), 0);
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        Type("0");
        seen.push_back(k());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 1}));
    Type(".");
    EXPECT_EQ(k(), 0);
    Type(".");
    EXPECT_EQ(k(), 1);
}

TEST_F(CommandKeys, IStepsTheThreeDimensionalStylesAndKeepsThemInRegisterLine27) {
    struct Case {
        int16_t from;
        std::vector<int16_t> steps;
    } cases[] = {{0, {2, 3, 4, 0, 2}}, {1, {2}}};
    for (const Case& c : cases) {
        st().core.OverlayStyle = c.from;
        st().display.Overlay3D = 0;
        st().display.PlansHidden = 1;
        for (int16_t expected : c.steps) {
            Type("i");
            EXPECT_EQ(st().core.OverlayStyle, expected) << "from " << c.from;
            EXPECT_EQ(RegisterValue(st(), 27), QString::number(expected));
            EXPECT_EQ(st().display.DrawStyle, expected);
            EXPECT_EQ(st().display.Overlay3D, 1);
            EXPECT_EQ(st().display.PlansHidden, 0);
            EXPECT_EQ(k(), 0);
        }
    }
}

TEST_F(CommandKeys, ETogglesTheViewWithPortBit16AndTurnsEveryPlanBack) {
    std::array<double, 4> rotX{}, rotZ{};
    for (int i = 0; i < 4; ++i) {
        plans().Obj_Rot_x[i] = 10.5 * i;
        plans().Obj_Rot_z[i] = 90 + i;
        rotX[i] = plans().Obj_Rot_x[i];
        rotZ[i] = plans().Obj_Rot_z[i];
    }
    ASSERT_EQ(st().core.ViewFlag, 1);
    const uint8_t before = st().core.OutputPortByte & ~16;
    st().core.OutputPortByte = before;

    Type("e");
    EXPECT_EQ(st().core.ViewFlag, 0);
    EXPECT_EQ(st().core.OutputPortByte, before | 16);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(plans().Obj_Rot_x[i], rotX[i] - 90);
        EXPECT_EQ(plans().Obj_Rot_z[i], rotZ[i] - 90);
    }
    Type("E");
    EXPECT_EQ(st().core.ViewFlag, 1);
    EXPECT_EQ(st().core.OutputPortByte, before);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(plans().Obj_Rot_x[i], rotX[i]);
        EXPECT_EQ(plans().Obj_Rot_z[i], rotZ[i]);
    }
}

TEST_F(CommandKeys, LettersSelectWhatTheMouseAndTheValueKeysEdit) {
    struct Case {
        char key;
        int16_t state;
        Qt::CursorShape cursor;
    } cases[] = {
        {'p', 1, Qt::ArrowCursor},    {'B', 2, Qt::SizeBDiagCursor}, {'t', 3, Qt::SizeFDiagCursor},
        {'H', 4, Qt::SizeVerCursor},  {'g', 6, Qt::SizeVerCursor},   {'w', 9, Qt::ForbiddenCursor},
        {'x', 10, Qt::UpArrowCursor},
    };
    for (const Case& c : cases) {
        st().core.EditState = 0;
        QTest::keyClick(&w(), c.key);
        EXPECT_EQ(st().core.EditState, c.state) << c.key;
        EXPECT_EQ(w().cursor().shape(), c.cursor) << c.key;
    }
    // Keys that set the state without a cursor of their own.
    const std::pair<char, int16_t> plain[] = {{'[', 12}, {'{', 12}, {']', 13}, {'}', 13},
                                              {'z', 16}, {'Y', 18}, {'m', 100}};
    for (auto [key, state] : plain) {
        st().core.EditState = 0;
        QTest::keyClick(&w(), key);
        EXPECT_EQ(st().core.EditState, state) << key;
    }
}

TEST_F(CommandKeys, XLineLockKeepsTheXLineFromBeingSelected) {
    st().definitions.GeneralSettings[15] = 1;
    st().core.EditState = 2;
    Type("X");
    EXPECT_EQ(st().core.EditState, 2);
}

TEST_F(CommandKeys, MachineKeysSendTheirCommandCharacters) {
    struct Case {
        const char* keys;
        QByteArray sent;
    } cases[] = {
        {"f", "8"},      // SLOW -> MED
        {"F", "9"},      // MED -> FAST
        {"k", "I"},      // rotation on
        {"K", "H"},      // and off again
        {"a", "7J222JC"},  // RESET: slow, slide off, M2 off, main motor stop, then the encoder back to 0
    };
    for (const Case& c : cases) {
        port->ClearWritten();
        Type(c.keys);
        EXPECT_EQ(port->Written(), c.sent) << c.keys;
    }
}

TEST_F(CommandKeys, CStartsACutJobButNotWhileARunIsRunning) {
    Auto_Form5& b = GetAuto_Form5(st());
    b.ModeZoet->setChecked(true);
    b.ModeAuto->setChecked(true);
    b.OpnCut->setCurrentIndex(0);
    st().bruting.Run = RunState::Running;
    Type("c");
    EXPECT_TRUE(b.ModeCut->isChecked());
    EXPECT_FALSE(b.ModeZoet->isChecked());
    EXPECT_FALSE(b.ModeAuto->isChecked());
    EXPECT_EQ(b.OpnCut->currentIndex(), 1);

    // With the cutting mode off the key does nothing.
    b.ModeCut->setChecked(false);
    b.ModeZoet->setChecked(true);
    st().core.CuttingModeOff = 1;
    Type("C");
    EXPECT_FALSE(b.ModeCut->isChecked());
    EXPECT_TRUE(b.ModeZoet->isChecked());
}

TEST_F(CommandKeys, YSavesThePanelPictureUnderCounterAndStoneAngle) {
    st().measurement.ZoomPicture = QImage(40, 20, QImage::Format_RGB32);
    st().measurement.ZoomPicture.fill(Qt::blue);
    st().core.PictureCounter = 7;
    st().core.EncoderAngle = 12.5;
    st().core.StoneAngle = 12.5;
    Type("y");
    const QString path = st().FilePath("\\7_12.5.bmp");
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QImage(path).size(), QSize(40, 20));
    EXPECT_EQ(st().core.PictureCounter, 8);
    // "y" also makes the auxiliary value the edited one (a later row of the same key).
    EXPECT_EQ(st().core.EditState, 18);
    EXPECT_TRUE(ts.Prompts().History.empty());
}

TEST_F(CommandKeys, APictureThatCannotBeSavedSaysSo) {
    st().measurement.ZoomPicture = QImage(10, 10, QImage::Format_RGB32);
    st().core.DataFolder = st().FilePath("\\no such folder\\deeper");
    st().core.PictureCounter = 3;
    Type("Y");
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains("could not be saved"));
    EXPECT_EQ(st().core.PictureCounter, 4);
}

TEST_F(CommandKeys, EscAsksTheRunsToStop) {
    struct Case {
        double old3d;
        int16_t abort;
        bool fitCancel;
    } cases[] = {{0, -1, true}, {1, 0, false}};
    for (const Case& c : cases) {
        st().definitions.GeneralSettings[77] = c.old3d;
        st().core.CancelFlag = st().core.AbortFlag = 0;
        st().core.FitCancelFlag = false;
        Press(Qt::Key_Escape);
        EXPECT_EQ(st().core.CancelFlag, -1);
        EXPECT_EQ(st().core.AbortFlag, c.abort);
        EXPECT_EQ(st().core.FitCancelFlag, c.fitCancel);
    }
}

TEST_F(CommandKeys, CommaTracesAFreshFrameOnlyWhenItTurnsOn) {
    // An old frame of another size still lies in the measuring picture; "," traces what the
    // camera shows now.
    st().definitions.Calibration1[7] = 128;
    st().measurement.MeasuringPicture = QImage(320, 240, QImage::Format_RGB32);
    st().measurement.ViewWidth = 0;
    const int grabs = st().measurement.GrabCount;
    Type(",");
    EXPECT_EQ(st().core.TraceDetailFlag, 1);
    EXPECT_EQ(st().measurement.GrabCount, grabs + 1);
    EXPECT_EQ(st().measurement.ViewWidth, st().measurement.MeasuringPicture.width());
    EXPECT_NE(st().measurement.ViewWidth, 320);
    st().measurement.ViewWidth = 0;
    Type("<");
    EXPECT_EQ(st().core.TraceDetailFlag, 0);
    EXPECT_EQ(st().measurement.ViewWidth, 0);  // nothing traced
    EXPECT_EQ(st().measurement.GrabCount, grabs + 1);
}

TEST_F(CommandKeys, NAsksForTheShapeOnTheNextCall) {
    // The popup takes the focus, so the next key reaches the dispatcher through another window.
    HandleCommandKey(st(), 'n');
    EXPECT_EQ(st().core.PendingShapeApply, 1);
    plans().ShapeType[0] = 40;  // forced back into 1..12 when the shape is applied
    HandleCommandKey(st(), 'u');
    EXPECT_EQ(st().core.PendingShapeApply, 0);
    EXPECT_EQ(plans().ShapeType[0], 1);
}

// ---- The change check ----

TEST_F(CommandKeys, RefreshCodesRefreshOnlyWhenSomethingChanged) {
    for (char code : {'u', 'D', '`'}) {
        const int before = Refreshes();
        Type(std::string(1, code).c_str());
        EXPECT_EQ(Refreshes(), before) << code;
    }
    const int quiet = Refreshes();
    HandleCommandKey(st(), 1);
    HandleCommandKey(st(), 96);
    EXPECT_EQ(Refreshes(), quiet);

    // Each watched value, changed alone, refreshes exactly once.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"diameter", [&] { plans().Diameter[0] += 1; }},
        {"pavilion angle", [&] { plans().BottomAngle[0] += 0.5; }},
        {"crown angle", [&] { plans().TopAngle[0] += 0.25f; }},
        {"girdle", [&] { plans().Girdle[0] += 0.1; }},
        {"crown height", [&] { plans().CrownHeight[0] += 0.1; }},
        {"side x", [&] { plans().Obj_Pos_x[0] += 1; }},
        {"top x", [&] { plans().Obj_Pos_x_Top[0] += 1; }},
        {"top y", [&] { plans().Obj_Pos_z[0] += 1; }},
        {"plan 0 side y", [&] { plans().Obj_Pos_y[0] += 1; }},
        {"plan 1 side x", [&] { plans().Obj_Pos_x[1] += 1; }},
        {"rotation 3", [&] { plans().Obj_Rot_z[0] += 1; }},
        {"rotation 1", [&] { plans().Obj_Rot_x[0] += 1; }},
        {"rotation 2", [&] { plans().Obj_Rot_y[0] += 1; }},
        {"angle offset", [&] { st().core.AngleOffset += 2.5; }},
        {"X-line", [&] { st().core.XLinePosition += 1; }},
        {"brut line", [&] { st().core.BrutLine += 0.1; }},
        {"adjust line", [&] { st().core.AdjustLineColumn += 1; }},
        {"plan slot", [&] { st().stonemodel.PlanSlot = 2; }},
        {"plan 2 watched alone", [&] { plans().Girdle[2] += 1; }},
    };
    for (const auto& [what, change] : changes) {
        change();
        const int before = Refreshes();
        Type("u");
        EXPECT_EQ(Refreshes(), before + 1) << what;
        Type("u");
        EXPECT_EQ(Refreshes(), before + 1) << what << " (second time)";
    }
}

TEST_F(CommandKeys, StoneAngleIsFoldedIntoOneTurnBeforeTheComparison) {
    // The check compares encoder + offset folded into one turn; the refresh it starts records
    // that folded angle as shown last, then turns each part of the angle into (-180, 180] and
    // shows their plain sum.
    struct Case {
        double encoder, offset, angle, shown;
    } cases[] = {{10, -30, 340, -20}, {350, 20, 10, 10}, {350, 10, 360, 0}, {0, -400, -40, -40}};
    for (const Case& c : cases) {
        st().core.EncoderAngle = c.encoder;
        st().core.AngleOffset = c.offset;
        const int before = Refreshes();
        HandleCommandKey(st(), 'u');
        EXPECT_EQ(Refreshes(), before + 1) << c.encoder << " + " << c.offset;
        EXPECT_EQ(st().stonemodel.Snapshot.StoneAngle, static_cast<float>(c.angle))
            << c.encoder << " + " << c.offset;
        EXPECT_DOUBLE_EQ(st().core.StoneAngle, c.shown) << c.encoder << " + " << c.offset;
    }
}

TEST_F(CommandKeys, WithTheCommandLockNothingActsAndNothingRefreshes) {
    st().core.CommandLock = true;
    plans().Diameter[0] += 10;  // a change that would refresh
    const int before = Refreshes();
    st().core.CancelFlag = 0;
    for (int16_t code : std::initializer_list<int16_t>{'0', 'P', 'i', '9', 'e', 'u', 27})
        HandleCommandKey(st(), code);
    EXPECT_EQ(Refreshes(), before);
    EXPECT_EQ(st().core.CancelFlag, 0);

    // Typed, the keys change nothing either (their releases reach the shortcut keys, whose
    // change check still shows the changed diameter).
    const int16_t state = st().core.EditState;
    Type("0Pi9e");
    EXPECT_EQ(k(), 0);
    EXPECT_EQ(st().core.EditState, state);
    EXPECT_EQ(st().core.ViewFlag, 1);
    EXPECT_EQ(st().core.OverlayStyle, 0);
    // Esc typed on the keyboard still asks a run to stop.
    Press(Qt::Key_Escape);
    EXPECT_EQ(st().core.CancelFlag, -1);
}

}  // namespace
