/*
 * Checks the general settings from the CLRS file, 100 slots of 16 bits, through the window's boxes
 * to the values in effect. Applying a record keeps the stored numbers in SettingsRecord and puts
 * the overridden ones in GeneralSettings, and it also sets station state such as the axis
 * inversion, the LAN prefix and the edit state. Some tests apply a record directly; others open
 * the window, type and close it, which writes the file and applies the result.
 */
#include <gtest/gtest.h>

#include "def_fixtures.h"

namespace {

// Builds the record in memory, so the overrides can be tested without a file or a window.
EditorRecord SettingsFrom(const std::map<int, int>& values) {
    EditorRecord rec(recspec::Settings());
    rec.SetStored(Int16Record(values));
    return rec;
}

TEST(GeneralSettings, EmptyFileBecomesOneZeroRecordAndOverridesApply) {
    TestStation ts(false);
    ts.WriteFile("CLRS", QByteArray());
    ts->core.SettingsAccess = true;
    auto* w = OpenWindow<CLRS>(*ts, DefinitionWindow::CLRS);
    ASSERT_NE(w, nullptr);
    // Asked first, then created on opening.
    ASSERT_FALSE(ts.Prompts().History.empty());
    EXPECT_EQ(ts.Prompts().History[0].Text,
              "The file CLRS is empty. Do you want to start a new record in it?");
    EXPECT_EQ(ts.ReadFile("CLRS"), QByteArray(200, '\0'));
    EXPECT_EQ(Box(w, 0)->text(), "0");
    EXPECT_TRUE(w->close());
    // Slot 28 is in effect as 1 below, yet the file still holds 0: overrides are not written back.
    EXPECT_EQ(ts.ReadFile("CLRS"), QByteArray(200, '\0'));
    const auto& g = ts->definitions.GeneralSettings;
    EXPECT_EQ(ts->core.MachineModel, 1);
    EXPECT_EQ(g[14], 0);  // Dcam
    EXPECT_EQ(g[28], 1);  // Motor 0 in effect 1
    EXPECT_EQ(ts->core.AxisInversion[0], 1);
    EXPECT_EQ(g[35], 0);
    EXPECT_EQ(g[37], 0);
    EXPECT_EQ(ts->definitions.LanFolderPrefix, "    ");
}

TEST(GeneralSettings, OverridesOnApply) {
    struct Case {
        std::map<int, int> values;
        int slot;
        double inEffect;
    };
    // Slot 28 is turned round: 0 gives 1, while 1 and 5 give 0. Slot 35 keeps 23, but 24 and -1
    // fall back to 0. A stored 7 in slot 29 takes effect as 70. With slot 33 at 1, slot 14 takes
    // effect as 1 although 0 is stored, and slots 17 and 77 as 0 although 1 is stored.
    const Case cases[] = {
        {{{28, 1}}, 28, 0},
        {{{28, 0}}, 28, 1},
        {{{28, 5}}, 28, 0},
        {{{35, 24}}, 35, 0},
        {{{35, -1}}, 35, 0},
        {{{35, 23}}, 35, 23},
        {{{37, 40}}, 37, 0},
        {{{29, 7}}, 29, 70},
        {{{59, 12}}, 59, 0},
        {{{14, 1}}, 14, 0},
        {{{33, 1}, {14, 0}, {17, 1}, {77, 1}}, 14, 1},
        {{{33, 1}, {14, 0}, {17, 1}, {77, 1}}, 17, 0},
        {{{33, 1}, {14, 0}, {17, 1}, {77, 1}}, 77, 0},
        {{{93, 4321}}, 93, 4321},
    };
    for (const auto& c : cases) {
        TestStation ts(false);
        // Starting from 0 shows that applying the record is what sets the model to 1.
        ts->core.MachineModel = 0;
        ApplySettingsRecord(*ts, SettingsFrom(c.values));
        EXPECT_EQ(ts->definitions.GeneralSettings[c.slot], c.inEffect) << "slot " << c.slot;
        EXPECT_EQ(ts->core.MachineModel, 1);
        // The record keeps what was typed.
        for (const auto& [slot, v] : c.values) EXPECT_EQ(ts->definitions.SettingsRecord[slot], v);
    }
}

TEST(GeneralSettings, MotorSetsAxisInversionAndLanSetsPrefix) {
    TestStation ts(false);
    // Slot 28 drives the axis inversion and slot 23 the LAN prefix.
    ApplySettingsRecord(*ts, SettingsFrom({{28, 1}, {23, 1}}));
    EXPECT_EQ(ts->core.AxisInversion[0], 0);
    EXPECT_EQ(ts->definitions.MotorOption, 1);
    EXPECT_EQ(ts->definitions.LanFolderPrefix, "\\co\\");
    // The prefix goes straight in front of the table's file name, so it has to bring its own
    // closing backslash.
    EXPECT_EQ(ShapeTableFileName(*ts, ShapeTableKind::CutClass, 2), "\\co\\clas_m");
}

TEST(GeneralSettings, XlockLeavesXLineEditing) {
    TestStation ts(false);
    ts->core.EditState = EditStates::XLine;
    // A 1 in slot 15 moves the station out of XLine into Position; the 0 applied below leaves
    // XLine as it is.
    ApplySettingsRecord(*ts, SettingsFrom({{15, 1}}));
    EXPECT_EQ(ts->core.EditState, EditStates::Position);
    ts->core.EditState = EditStates::XLine;
    ApplySettingsRecord(*ts, SettingsFrom({{15, 0}}));
    EXPECT_EQ(ts->core.EditState, EditStates::XLine);
}

TEST(GeneralSettings, TypedSlotsLandAtTheirOffsets) {
    TestStation ts(false);
    // Slots 93..99 carry values the window never shows; they must survive.
    ts.WriteFile("CLRS", Int16Record({{93, 111}, {99, -7}, {10, 9}}));
    ts->core.SettingsAccess = true;
    auto* w = OpenWindow<CLRS>(*ts, DefinitionWindow::CLRS);
    // Halves round to the even number, so 1.5 and 2.5 are both stored as 2.
    TypeInto(Box(w, 3), "1.5");
    TypeInto(Box(w, 4), "2.5");
    TypeInto(Box(w, 5), "abc");
    // Box 92 is the last one shown, so this also checks the far end of the slots that can be
    // typed.
    TypeInto(Box(w, 92), "-300");
    // 32767 and -32768 are the ends of the 16-bit range and must still be accepted.
    TypeInto(Box(w, 0), "32767");
    TypeInto(Box(w, 1), "-32768");
    EXPECT_TRUE(w->close());
    const QByteArray b = ts.ReadFile("CLRS");
    ASSERT_EQ(b.size(), 200);
    EXPECT_EQ(Int16At(b, 3), 2);
    EXPECT_EQ(Int16At(b, 4), 2);
    EXPECT_EQ(Int16At(b, 5), 0);
    EXPECT_EQ(Int16At(b, 92), -300);
    // -300 is FED4 in 16 bits. Slot 92 starts at byte 2 x 92 = 184, with the low byte first.
    EXPECT_EQ(static_cast<uint8_t>(b[184]), 0xD4);  // -300 little-endian
    EXPECT_EQ(static_cast<uint8_t>(b[185]), 0xFE);
    EXPECT_EQ(Int16At(b, 0), 32767);
    EXPECT_EQ(Int16At(b, 1), -32768);
    // Slot 10 has a box that was not typed in, so it must keep its 9 through the save.
    EXPECT_EQ(Int16At(b, 10), 9);
    EXPECT_EQ(Int16At(b, 93), 111);
    EXPECT_EQ(Int16At(b, 99), -7);
    // The non-number text was pointed out while typing.
    bool asked = false;
    // The whole history is searched, because the prompt came during typing and need not be the
    // last one.
    for (const auto& a : ts.Prompts().History) asked |= a.Text == "Please insert a numeric number ";
    EXPECT_TRUE(asked);
}

TEST(GeneralSettings, ValuesOutside16BitsAreRefusedAtBothEnds) {
    struct Case {
        QString text;
        QString message;
    };
    // 32768 and -32769 are the first values outside the range on either side; the other two lie
    // well beyond it.
    const Case cases[] = {{"32768", "Enter a number less than 32,768"},
                          {"40000", "Enter a number less than 32,768"},
                          {"-32769", "Enter a number greater than -32,769"},
                          {"-40000", "Enter a number greater than -32,769"}};
    for (const auto& c : cases) {
        TestStation ts(false);
        const QByteArray before = Int16Record({{7, 5}});
        ts.WriteFile("CLRS", before);
        ts->core.SettingsAccess = true;
        auto* w = OpenWindow<CLRS>(*ts, DefinitionWindow::CLRS);
        QPointer<QWidget> alive(w);
        TypeInto(Box(w, 7), c.text);
        // The check is run directly first; closing then has to refuse the same box by itself with
        // the same message.
        EXPECT_FALSE(w->CheckBoxRange(7));
        ASSERT_FALSE(ts.Prompts().History.empty());
        EXPECT_EQ(ts.Prompts().History.back().Text, c.message);
        EXPECT_FALSE(w->close()) << c.text.toStdString();
        EXPECT_EQ(ts.Prompts().History.back().Text, c.message);
        EXPECT_FALSE(alive.isNull());
        // A refused close writes nothing, so slot 7 still holds its 5.
        EXPECT_EQ(ts.ReadFile("CLRS"), before);
        // Mended, the window closes and writes.
        TypeInto(Box(w, 7), "12");
        EXPECT_TRUE(w->CheckBoxRange(7));
        EXPECT_TRUE(w->close());
        EXPECT_EQ(Int16At(ts.ReadFile("CLRS"), 7), 12);
    }
}

TEST(GeneralSettings, BoxesNeedSettingsAccess) {
    for (bool access : {false, true}) {
        TestStation ts(false);
        ts.WriteFile("CLRS", Int16Record({}));
        ts->core.SettingsAccess = access;
        auto* w = OpenWindow<CLRS>(*ts, DefinitionWindow::CLRS);
        // The boxes cover slots 0 to 92; slots 93 to 99 exist in the record but have no box.
        for (int n = 0; n < 93; ++n) {
            ASSERT_NE(Box(w, n), nullptr) << n;
            EXPECT_EQ(Box(w, n)->isEnabled(), access) << n;
        }
        EXPECT_EQ(Box(w, 93), nullptr);
        // Locked, typing reaches nothing and closing leaves the file as it was.
        QTest::keyClicks(Box(w, 24), "1");
        w->close();
        // With access, the 1 is typed behind the 0 already shown, and 01 is stored as 1. Without
        // access the record stays all zero.
        EXPECT_EQ(ts.ReadFile("CLRS"), access ? Int16Record({{24, 1}}) : Int16Record({}));
    }
}

TEST(GeneralSettings, CalibrationFactorBoxesStayEnabledWithoutAccess) {
    TestStation ts(false);
    ts.WriteFile("PLN", Int16Record({{0, 100}}));
    // Settings access is not switched on here, and box 3 is locked for that reason, while boxes 0
    // and 1 stay open for typing.
    auto* w = OpenWindow<form1>(*ts, DefinitionWindow::form1);
    EXPECT_TRUE(Box(w, 0)->isEnabled());
    EXPECT_TRUE(Box(w, 1)->isEnabled());
    EXPECT_FALSE(Box(w, 3)->isEnabled());
    w->close();
}

}  // namespace

namespace {

TEST(GeneralSettings, ClosingWithTheTableBlockerLevelsTheYLine) {
    struct Case {
        int tblCon;
        float yLine;
        double rotZ;
    } cases[] = {{1, 0, -180}, {0, 12.5f, 90}};
    for (const Case& c : cases) {
        TestStation ts(false);
        // Slot 39 decides what closing does: at 1 the Y line goes to 0 and the rotation to -180;
        // at 0 the line keeps its 12.5 and the rotation is 90.
        ts.WriteFile("CLRS", Int16Record({{39, c.tblCon}}));
        ts->core.SettingsAccess = true;
        // A start value other than 0 is needed, or a levelled line could not be told from an
        // untouched one.
        ts->stonemodel.YLineAngle = 12.5f;
        auto* w = OpenWindow<CLRS>(*ts, DefinitionWindow::CLRS);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->close());
        EXPECT_EQ(ts->stonemodel.YLineAngle, c.yLine) << c.tblCon;
        EXPECT_EQ(ts->stonemodel.Plans.Obj_Rot_z[0], c.rotZ) << c.tblCon;
    }
}

}  // namespace
