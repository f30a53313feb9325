// The shortcut keys typed into the main window: shapes, standards, plan slots, display styles,
// the ZOET and CUT starts, the tail that works under the command lock, and the change check.
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QtEndian>

#include "dispatch_fixture.h"
#include "core/register/register_services.h"
#include "core/commands/commands_services.h"

namespace {

struct ShortcutKeys : DispatchFixture {
    // Distinct standard sets, so that a test can tell which one was applied; every value is one
    // a stone can have, so the refresh keeps it.
    void FillStandards() {
        for (int n = 0; n < 12; ++n) {
            StandardRow& r = st().definitions.StandardsTable[n];
            r.PavilionAngle = 40 + n;
            r.CrownAngle = 30 + n;
            r.Girdle = 2 + n;
            r.CrownHeight = 8 + n;
        }
    }
    // A shape's standards table file whose set 0 holds the given proportions.
    void WriteStandardSetZero(const char* file, double pavilion, double crown, double crownHeight,
                              double girdle) {
        QByteArray record(800, '\0');
        const double values[] = {pavilion, crown, crownHeight, girdle};
        for (int i = 0; i < 4; ++i) qToLittleEndian<double>(values[i], record.data() + 8 * 12 * i);
        ts.WriteFile(file, record);
    }
    void ExpectStandardSet(int n) {
        const StandardRow& r = st().definitions.StandardsTable[n];
        EXPECT_EQ(plans().BottomAngle[k()], r.PavilionAngle) << "set " << n;
        EXPECT_EQ(plans().TopAngle[k()], static_cast<float>(r.CrownAngle)) << "set " << n;
        EXPECT_EQ(plans().Girdle[k()], r.Girdle) << "set " << n;
        EXPECT_EQ(plans().CrownHeight[k()], r.CrownHeight) << "set " << n;
    }
};

TEST_F(ShortcutKeys, FunctionKeysSelectTheShapeWithItsDefaultProportions) {
    struct Case {
        Qt::Key key;
        int16_t shape;
        double ratio, taper, corner, pavilion;
    } cases[] = {
        {Qt::Key_F9, 9, 1.155, 15, 33, 42}, {Qt::Key_F10, 10, 1.3, 55, 15, 41.5},
        {Qt::Key_F11, 11, 1, 7, 33, 40.5},  {Qt::Key_F12, 12, 1, 60, 15, 43},
        {Qt::Key_F1, 1, 1, 7, 33, 40.8},
    };
    // Each shape's own standard set 0, so that the values show which table was read.
    WriteStandardSetZero("set0_t", 42, 33, 12.5, 3.1);
    WriteStandardSetZero("set0_n", 41.5, 32, 11, 2.9);
    WriteStandardSetZero("set0_l", 40.5, 31, 13.5, 2.7);
    WriteStandardSetZero("set0_s", 43, 35, 15, 3.3);
    WriteStandardSetZero("set0", 40.8, 34.5, 15.5, 3.5);
    for (const Case& c : cases) {
        plans().AspectRatio[0] = 7;
        plans().TaperAngle[0] = 7;
        plans().Corner[0] = 33;
        const int before = Refreshes();
        Press(c.key);
        EXPECT_EQ(plans().ShapeType[0], c.shape);
        EXPECT_EQ(plans().AspectRatio[0], c.ratio);
        EXPECT_EQ(plans().TaperAngle[0], c.taper);
        EXPECT_EQ(plans().Corner[0], c.corner);
        // The angles, girdle and crown height then come from standard set 0 of the shape's
        // standards table, read afresh for the new shape.
        ExpectStandardSet(0);
        EXPECT_EQ(plans().BottomAngle[0], c.pavilion);
        EXPECT_EQ(Refreshes(), before + 1);
    }
}

TEST_F(ShortcutKeys, FancyShapesNeedTheFancySetting) {
    plans().ShapeType[0] = 1;
    plans().AspectRatio[0] = 1;
    Press(Qt::Key_F5);
    EXPECT_EQ(plans().ShapeType[0], 1);
    Press(Qt::Key_F6);
    EXPECT_EQ(plans().ShapeType[0], 1);
    st().definitions.GeneralSettings[33] = 1;
    Press(Qt::Key_F6);
    EXPECT_EQ(plans().ShapeType[0], 6);
    EXPECT_EQ(plans().TaperAngle[0], 58);
    Press(Qt::Key_F2);
    EXPECT_EQ(plans().ShapeType[0], 2);
    EXPECT_EQ(plans().AspectRatio[0], 2);
    // Shift with a function key does nothing.
    Press(Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_EQ(plans().ShapeType[0], 2);
}

TEST_F(ShortcutKeys, CtrlOrAltFunctionKeysApplyAStandardSetAndSelectNoShape) {
    FillStandards();
    // An oval, whose ratio the refresh keeps as it is.
    plans().ShapeType[0] = Shapes::Oval;
    plans().AspectRatio[0] = 1.25;
    Press(Qt::Key_F3, Qt::ControlModifier);
    ExpectStandardSet(2);
    EXPECT_EQ(plans().Obj_Rot_z[0], 90);
    EXPECT_EQ(plans().ShapeType[0], Shapes::Oval);
    EXPECT_EQ(plans().AspectRatio[0], 1.25);
    Press(Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    ExpectStandardSet(11);
}

TEST_F(ShortcutKeys, AltF6AppliesStandardSetFiveAndStartsNoZoetRun) {
    FillStandards();
    Auto_Form5& b = GetAuto_Form5(st());
    ASSERT_EQ(st().core.CuttingModeOff, 0);
    b.ModeZoet->setChecked(false);
    b.ModeCut->setChecked(true);
    b.OpnZoet->setCurrentIndex(0);
    Press(Qt::Key_F6, Qt::AltModifier);
    ExpectStandardSet(5);
    EXPECT_FALSE(b.ModeZoet->isChecked());
    EXPECT_TRUE(b.ModeCut->isChecked());
    EXPECT_EQ(b.OpnZoet->currentIndex(), 0);

    // Alt+U itself starts the ZOET mode.
    Press(Qt::Key_U, Qt::AltModifier);
    EXPECT_TRUE(b.ModeZoet->isChecked());
    EXPECT_FALSE(b.ModeCut->isChecked());
    EXPECT_FALSE(b.ModeAuto->isChecked());
    EXPECT_EQ(b.OpnZoet->currentIndex(), 1);
}

TEST_F(ShortcutKeys, KeypadKeysNeverStartMachineMotion) {
    Auto_Form5& b = GetAuto_Form5(st());
    b.ModeCut->setChecked(false);
    b.ModeZoet->setChecked(true);
    QStringList started;
    st().seams.ServiceStandIn = [&](const QString& s) { started << s; };
    // Alt+keypad 3 shares the code of "c", Ctrl+keypad + that of "k".
    Press(Qt::Key_3, Qt::AltModifier | Qt::KeypadModifier);
    Press(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_FALSE(b.ModeCut->isChecked());
    EXPECT_TRUE(b.ModeZoet->isChecked());
    EXPECT_TRUE(started.isEmpty());
    // Ctrl+keypad 4 acts as Ctrl+D.
    Press(Qt::Key_4, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(st().core.EditState, 5);
    EXPECT_EQ(st().core.DiameterKeepsLength, 1);
    // The letters themselves start them.
    Press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(started, QStringList{"CaptureImageSet"});
    Press(Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(b.ModeCut->isChecked());
    EXPECT_EQ(b.OpnCut->currentIndex(), 2);
}

TEST_F(ShortcutKeys, AltCWithCutDisabledSetsTheBoxesButStartsNothing) {
    Auto_Form5& b = GetAuto_Form5(st());
    b.ModeCut->setEnabled(false);
    b.ModeZoet->setChecked(true);
    Press(Qt::Key_C, Qt::AltModifier);
    EXPECT_FALSE(b.ModeZoet->isChecked());
    EXPECT_TRUE(b.ModeCut->isChecked());
    EXPECT_EQ(b.OpnCut->currentIndex(), 2);
    // With the cutting mode off nothing changes.
    st().core.CuttingModeOff = 1;
    b.ModeCut->setChecked(false);
    Press(Qt::Key_C, Qt::AltModifier);
    EXPECT_FALSE(b.ModeCut->isChecked());
}

TEST_F(ShortcutKeys, DeleteAndInsertStepThePlanSlots) {
    Press(Qt::Key_Delete);
    EXPECT_EQ(k(), 0);
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        Press(Qt::Key_Insert, i == 2 ? Qt::ShiftModifier : Qt::NoModifier);
        seen.push_back(k());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0}));
    st().stonemodel.PlanSlot = 2;
    const int before = Refreshes();
    Press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(k(), 1);
    EXPECT_EQ(Refreshes(), before + 1);
}

TEST_F(ShortcutKeys, CtrlHCyclesEveryStyleAndKeepsItInRegisterLine27) {
    st().core.OverlayStyle = 3;
    std::vector<int16_t> styles;
    for (int i = 0; i < 5; ++i) {
        Press(Qt::Key_H, Qt::ControlModifier);
        styles.push_back(st().core.OverlayStyle);
        EXPECT_EQ(RegisterValue(st(), 27), QString::number(st().core.OverlayStyle));
        if (st().core.OverlayStyle == 1) {
            EXPECT_EQ(st().display.Overlay3D, 0);
            EXPECT_EQ(st().display.PlansHidden, 1);
        } else {
            EXPECT_EQ(st().display.Overlay3D, 1);
            EXPECT_EQ(st().display.PlansHidden, 0);
            EXPECT_EQ(st().display.DrawStyle, st().core.OverlayStyle);
        }
    }
    EXPECT_EQ(styles, (std::vector<int16_t>{4, 0, 1, 2, 3}));
}

TEST_F(ShortcutKeys, DisplayKeys) {
    // Ctrl+F shows all plans or only the current one.
    st().display.AllPlansShown = 0;
    Press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(st().display.AllPlansShown, 1);
    Press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(st().display.AllPlansShown, 0);
    // Ctrl+I from the start-up pen 13 (copy): 10, 7, 13, 10.
    EXPECT_EQ(st().core.OverlayPenMode, 13);
    std::vector<int16_t> pens;
    for (int i = 0; i < 4; ++i) {
        Press(Qt::Key_I, Qt::ControlModifier);
        pens.push_back(st().core.OverlayPenMode);
    }
    EXPECT_EQ(pens, (std::vector<int16_t>{10, 7, 13, 10}));
    // Ctrl+P on an oval turns it about axis 2.
    plans().ShapeType[0] = 4;
    plans().Obj_Rot_y[0] = 0;
    Press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(st().measurement.FancyOutlineMode, 1);
    EXPECT_EQ(plans().Obj_Rot_y[0], 90);
    Press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(st().measurement.FancyOutlineMode, 0);
}

TEST_F(ShortcutKeys, RotationResetTurnsThePlansBackForTheView) {
    for (int view : {1, 0}) {
        st().core.ViewFlag = view;
        for (int i = 0; i < 3; ++i) {
            plans().Obj_Rot_x[i] = plans().Obj_Rot_y[i] = 12;
            plans().Obj_Rot_z[i] = 123;
        }
        st().core.EncoderAngle = 40;
        st().core.AngleOffset = 5;
        RefreshProportions(st());  // the tilted plans are what the operator sees
        const int before = Refreshes();
        Press(Qt::Key_R, Qt::ControlModifier);
        // In the top view the plans turn to 270; the refresh then brings the current plan's
        // rotation into (-180, 180], to the same -90, and the other plans keep 270.
        for (int i = 1; i < 3; ++i) EXPECT_EQ(plans().Obj_Rot_z[i], view == 0 ? 270 : 90);
        EXPECT_EQ(plans().Obj_Rot_z[0], view == 0 ? -90 : 90);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(plans().Obj_Rot_x[i] + plans().Obj_Rot_y[i], 0);
        EXPECT_EQ(plans().Obj_Rot_x[2], 12);  // plan 2 keeps its tilt
        EXPECT_EQ(st().core.StoneAngle, 0);
        EXPECT_EQ(st().core.AngleOffset, 0);
        // The inner change check shows the reset. In the top view that refresh records the 270
        // it started from and leaves -90, so the key's own check finds the turned value and
        // shows it once more.
        EXPECT_EQ(Refreshes(), before + (view == 0 ? 2 : 1));
    }
}

TEST_F(ShortcutKeys, MoreMainBodyKeys) {
    // Ctrl+L toggles the stepped flag and shows it.
    const int before = Refreshes();
    Press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(st().core.AxisOneStepped, 1);
    EXPECT_EQ(Refreshes(), before + 1);
    // Ctrl+C puts plans 0 and 1 back at the view centres.
    st().stonemodel.PlanSlot = 1;
    plans().Obj_Pos_x[0] = plans().Obj_Pos_x[1] = 1;
    plans().Obj_Pos_z[1] = 1;
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(k(), 0);
    EXPECT_EQ(plans().Obj_Pos_x[0], st().definitions.SideViewCentre.x());
    EXPECT_EQ(plans().Obj_Pos_x[1], st().definitions.SideViewCentre.x());
    EXPECT_EQ(plans().Obj_Pos_z[1], st().definitions.TopViewCentre.y());
    // Ctrl+Shift+D acts as Ctrl+D.
    st().core.EditState = 0;
    Press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(st().core.EditState, 5);
    EXPECT_EQ(w().cursor().shape(), Qt::SizeHorCursor);
    // Ctrl+M switches the rotation image series.
    Press(Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(st().core.ImageSeriesIndex, 1);
    EXPECT_EQ(st().core.LastImageAngle, -1);
}

TEST_F(ShortcutKeys, UnderTheCommandLockOnlyTheTailWorks) {
    st().core.CommandLock = true;
    QStringList started;
    st().seams.ServiceStandIn = [&](const QString& s) { started << s; };
    Press(Qt::Key_S, Qt::ControlModifier);
    Press(Qt::Key_A, Qt::ControlModifier);
    Press(Qt::Key_Insert);
    Press(Qt::Key_H, Qt::ControlModifier);
    Press(Qt::Key_F9);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(k(), 0);
    EXPECT_EQ(st().core.OverlayStyle, 0);
    EXPECT_EQ(plans().ShapeType[0], 1);

    Press(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(st().core.TableLock, 1);
    EXPECT_EQ(st().core.EditState, 43);
    Press(Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(st().core.TableLock, 0);
    EXPECT_EQ(st().core.EditState, 43);
    st().core.ViewFlag = 0;
    Press(Qt::Key_R, Qt::AltModifier);
    // 270 for the top view; the refresh shows the current plan's as the same -90.
    EXPECT_EQ(plans().Obj_Rot_z[0], -90);
    EXPECT_EQ(plans().Obj_Rot_z[1], 270);
    // The change check still runs.
    const int before = Refreshes();
    plans().Girdle[0] += 1;
    HandleShortcutKey(st(), 1, 0);
    EXPECT_EQ(Refreshes(), before + 1);
}

TEST_F(ShortcutKeys, ChangeCheckRefreshesOnceAndOnlyOnAChange) {
    const int quiet = Refreshes();
    HandleShortcutKey(st(), 1, 0);
    HandleShortcutKey(st(), 1, ShortcutFlags::Shift);
    HandleShortcutKey(st(), 0, 0);
    EXPECT_EQ(Refreshes(), quiet);

    st().core.AdjustLineColumn += 7;
    HandleShortcutKey(st(), 1, 0);
    EXPECT_EQ(Refreshes(), quiet + 1);
    HandleShortcutKey(st(), 1, 0);
    EXPECT_EQ(Refreshes(), quiet + 1);

    // A minimised main window shows nothing: the check stores the copy of the value it found
    // changed, so it does not ask again for that value.
    w().showMinimized();
    plans().Obj_Pos_x[1] += 3;
    HandleShortcutKey(st(), 1, 0);
    EXPECT_EQ(st().stonemodel.Snapshot.Plan1PosX, plans().Obj_Pos_x[1]);
    EXPECT_EQ(Refreshes(), quiet + 1);
}

}  // namespace

namespace {

TEST(KeyTranslation, QtKeysBecomeWindowsKeyCodesWithModifierBits) {
    using M = Qt::KeyboardModifier;
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int16_t code, flags;
        bool functionOrKeypad;
    } cases[] = {
        {Qt::Key_A, M::ControlModifier | M::ShiftModifier, 65, 3, false},
        {Qt::Key_F1, M::NoModifier, 112, 0, true},
        {Qt::Key_F6, M::AltModifier, 117, 4, true},
        {Qt::Key_F12, M::ControlModifier, 123, 2, true},
        {Qt::Key_4, M::KeypadModifier | M::ControlModifier, 100, 2, true},
        {Qt::Key_4, M::NoModifier, 52, 0, false},
        {Qt::Key_Plus, M::KeypadModifier, 107, 0, true},
        {Qt::Key_Exclam, M::ShiftModifier, 49, 1, false},
        {Qt::Key_Semicolon, M::ControlModifier, 186, 2, false},
        {Qt::Key_BracketLeft, M::ControlModifier, 219, 2, false},
        {Qt::Key_Insert, M::NoModifier, 45, 0, false},
        {Qt::Key_Delete, M::ShiftModifier, 46, 1, false},
        {Qt::Key_Up, M::NoModifier, 38, 0, false},
        {Qt::Key_Escape, M::NoModifier, 27, 0, false},
    };
    for (const Case& c : cases) {
        const WindowsKey k = TranslateKey(c.key, c.mods);
        EXPECT_TRUE(k.Known) << c.key;
        EXPECT_EQ(k.Code, c.code) << c.key;
        EXPECT_EQ(k.Flags, c.flags) << c.key;
        EXPECT_EQ(k.FunctionOrKeypadKey, c.functionOrKeypad) << c.key;
    }
    EXPECT_FALSE(TranslateKey(Qt::Key_VolumeUp, Qt::NoModifier).Known);
}

TEST(KeyTranslation, OnlyPlainCharacterKeysAndEscGiveACommandCharacter) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        int code;
    } cases[] = {
        {Qt::Key_E, Qt::NoModifier, "e", 'e'},
        {Qt::Key_E, Qt::ShiftModifier, "E", 'E'},
        {Qt::Key_Exclam, Qt::ShiftModifier, "!", '!'},
        {Qt::Key_8, Qt::KeypadModifier, "8", '8'},
        {Qt::Key_Escape, Qt::ControlModifier, "\x1b", 27},
        {Qt::Key_BracketLeft, Qt::ControlModifier, "\x1b", -1},  // Ctrl+[ is no Esc
        {Qt::Key_A, Qt::ControlModifier, "\x01", -1},
        {Qt::Key_A, Qt::AltModifier, "a", -1},
        {Qt::Key_F1, Qt::NoModifier, "", -1},
        {Qt::Key_Up, Qt::NoModifier, "", -1},
    };
    for (const Case& c : cases) {
        const QKeyEvent e(QEvent::KeyPress, c.key, c.mods, c.text);
        EXPECT_EQ(CommandCharacter(e), c.code) << c.key;
    }
}

}  // namespace
