/*
 * Checks the shape-dependent tables from file to values in effect: which files a shape number
 * selects, how stored numbers are adjusted, and which edits reach the disk. Most tests seed a
 * temporary station with records, set the shape of plan 0, call a loader and read the shared
 * definitions back. Others skip the files: they fill an EditorRecord with SetStored, then apply it
 * or recompute its derived columns. The window tests type into boxes and close, since closing is
 * what applies and possibly writes a record.
 */
#include <gtest/gtest.h>

#include "def_fixtures.h"

namespace {

TEST(ShapeTables, EachShapeLoadsItsTablesAndValues) {
    struct Case {
        int shape;
        QString cutClass, symmetry, name;
        int girdleSlot, weightSlot;
    };
    // Emerald (8) and Radiant (10) read the same two files, so only the girdle slot, the weight
    // adjustment and the name tell them apart.
    const Case cases[] = {
        {1, "clas", "mxmn1", "Brilliant", 61, 8},      {2, "clas_m", "mxmn_m", "Marquise", 62, 17},
        {3, "clas_p", "mxmn_p", "Pear", 63, 26},       {4, "clas_o", "mxmn_o", "Oval", 64, 35},
        {5, "clas_h", "mxmn_h", "Heart", 65, 44},      {6, "clas_r", "mxmn_r", "Prince", 66, 53},
        {7, "clas_b", "mxmn_b", "Baguette", 67, 62},   {8, "clas_w", "mxmn_w", "Emerald", 72, 71},
        {9, "clas_t", "mxmn_t", "Triangle", 73, 90},   {10, "clas_w", "mxmn_w", "Radiant", 75, 91},
        {11, "clas_l", "mxmn_l", "Trilliant", 82, 92}, {12, "clas_s", "mxmn_s", "SqrRad", 84, 93},
    };
    for (const auto& c : cases) {
        TestStation ts(false);
        // Every symmetry file carries all twelve weight adjustments.
        std::map<int, double> sym;
        // The adjustments are not evenly spaced: shapes 1 to 8 end each block of nine slots (shape
        // 2 gives 9 x 2 - 1 = 17), while shapes 9 to 12 sit together in slots 90 to 93 (81 + 9 =
        // 90). The values 101 to 112 differ, so a wrong slot shows.
        for (int s = 1; s <= 12; ++s) sym[s <= 8 ? 9 * s - 1 : 81 + s] = 100 + s;
        sym[0] = c.shape;  // which file was read
        ts.WriteFile(c.symmetry, DoubleRecord(sym));
        ts.WriteFile(c.cutClass, DoubleRecord({{0, 10.0 * c.shape}}));
        ts->definitions.GeneralSettings[c.girdleSlot] = 25;
        ts->stonemodel.Plans.ShapeType[0] = static_cast<int16_t>(c.shape);
        LoadShapeClassTables(*ts);
        EXPECT_TRUE(ts.Prompts().History.empty()) << c.shape;
        EXPECT_EQ(ts->definitions.CutClassTable.Rank[0], 10.0 * c.shape);
        EXPECT_EQ(ts->definitions.SymmetryClassTable.Diameter[0], c.shape);
        EXPECT_EQ(ts->definitions.CurrentShapeName, c.name);
        EXPECT_EQ(ts->stonemodel.CurrentGirdleAllowance, 25);
        EXPECT_EQ(ts->definitions.ShapeWeightAdjust[c.shape - 1], 100 + c.shape);
        // The weight adjustment is taken on opening, from the tables applied last.
        SetCurrentShapeValues(*ts);
        EXPECT_EQ(ts->stonemodel.CurrentWeightAdjust, 100 + c.shape);
        EXPECT_EQ(ts.ReadFile(c.cutClass), DoubleRecord({{0, 10.0 * c.shape}}));  // not rewritten
    }
}

TEST(ShapeTables, ShapeOutsideTheRangeAndNetworkFolder) {
    // Just below the range, just above it and negative: each falls back to shape 1, and the
    // correction is stored in the plan itself.
    for (int shape : {0, 13, -4}) {
        TestStation ts(false);
        ts.WriteFile("clas", DoubleRecord({{0, 7}}));
        ts.WriteFile("mxmn1", DoubleRecord({}));
        ts->stonemodel.Plans.ShapeType[0] = static_cast<int16_t>(shape);
        LoadShapeClassTables(*ts);
        EXPECT_EQ(ts->stonemodel.Plans.ShapeType[0], 1);
        EXPECT_EQ(ts->definitions.CutClassTable.Rank[0], 7);
    }
    TestStation ts(false);
    // The tables exist only in the subfolder, so a rank of 3 proves that the prefix was used; its
    // backslashes must work as folder separators.
    ts->definitions.LanFolderPrefix = "\\co\\";
    ts.WriteFile("co/clas_m", DoubleRecord({{0, 3}}));
    ts.WriteFile("co/mxmn_m", DoubleRecord({}));
    ts->stonemodel.Plans.ShapeType[0] = 2;
    LoadShapeClassTables(*ts);
    EXPECT_EQ(ts->definitions.CutClassTable.Rank[0], 3);
}

TEST(ShapeTables, MissingTableGivesZerosAndSaysWhich) {
    TestStation ts(false);
    // A leftover from an earlier shape: it must become 0, or a stone would be graded with another
    // shape's limits.
    ts->definitions.CutClassTable.Rank[3] = 9;
    ts->stonemodel.Plans.ShapeType[0] = 5;
    // A full record is 100 doubles, 800 bytes, so 100 bytes cannot be read as one. The file must
    // be reported but left as it is.
    ts.WriteFile("mxmn_h", QByteArray(100, '\x7f'));  // short
    LoadShapeClassTables(*ts);
    EXPECT_EQ(ts->definitions.CutClassTable.Rank[3], 0);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains("\"clas_h\""));
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains("\"mxmn_h\""));
    EXPECT_FALSE(QFile::exists(ts->FilePath("clas_h")));
    EXPECT_EQ(ts.ReadFile("mxmn_h"), QByteArray(100, '\x7f'));
}

TEST(ShapeTables, CutClassBandsAreWidened) {
    TestStation ts(false);
    EditorRecord rec(recspec::CutClass());
    // Each column is a block of nine rows: ranks from slot 0, pavilion angles from 9, tables from
    // 36, length to width from 54. The direction of the 0.02 depends on column and row: pavilion
    // row 4 goes down and row 5 up, but table row 2 goes up and row 7 down.
    rec.SetStored(
        DoubleRecord({{9 + 4, 40.6}, {9 + 5, 41.0}, {36 + 2, 60}, {36 + 7, 60}, {54, 1.5}, {4, 5}}));
    ApplyCutClassRecord(*ts, rec);
    const auto& t = ts->definitions.CutClassTable;
    EXPECT_DOUBLE_EQ(t.PavilionAngle[4], 40.6 - 0.02);
    EXPECT_NEAR(t.PavilionAngle[4], 40.58, 1e-12);
    EXPECT_NEAR(t.PavilionAngle[5], 41.02, 1e-12);
    EXPECT_NEAR(t.Table[2], 60.02, 1e-12);
    EXPECT_NEAR(t.Table[7], 59.98, 1e-12);
    // The ratio moves by 0.004 rather than 0.02: 1.5 - 0.004 = 1.496.
    EXPECT_EQ(t.LWRatio[0], 1.496f);
    EXPECT_EQ(t.Rank[4], 5);
    // An unset slot is widened as well, from 0 to 0.02.
    EXPECT_NEAR(t.Girdle[8], 0.02, 1e-12);
    // Half the tangent of the angle, in percent: tan 41 = 0.8693, so 43.46.
    EXPECT_EQ(PavilionHeightLabel(41), "43.46");
}

TEST(ShapeTables, CutClassWindowShowsPavilionHeights) {
    TestStation ts(false);
    ts.WriteFile("clas", DoubleRecord({{9, 41}, {10, -99}}));
    ts->core.SettingsAccess = true;
    auto* w = OpenWindow<clas>(*ts, DefinitionWindow::clas);
    EXPECT_EQ(w->PavilionHeightLabels[0]->text(), "43.46");
    // The stored -99 shows as an empty box, so there is no angle to derive a height from.
    EXPECT_EQ(w->PavilionHeightLabels[1]->text(), "");
    TypeInto(Box(w, 10), "40");
    w->Refresh->trigger();
    EXPECT_EQ(w->PavilionHeightLabels[1]->text(), "41.95");
    // "Allow" 0: the tables change in effect, the file does not.
    w->close();
    EXPECT_NEAR(ts->definitions.CutClassTable.PavilionAngle[1], 39.98, 1e-12);
    EXPECT_EQ(ts.ReadFile("clas"), DoubleRecord({{9, 41}, {10, -99}}));
}

TEST(ShapeTables, SymmetryPavilionHeightRows) {
    TestStation ts(false);
    std::map<int, double> v;
    // Each slot holds its own number, so a row read from the wrong place shows up at once.
    for (int s = 94; s <= 98; ++s) v[s] = s;
    v[5] = 1.5;
    v[81] = 0.1;
    EditorRecord rec(recspec::Symmetry());
    rec.SetStored(DoubleRecord(v));
    ApplySymmetryRecord(*ts, rec);
    const auto& t = ts->definitions.SymmetryClassTable;
    for (int r = 0; r < 5; ++r) EXPECT_EQ(t.PavilionHeight[r], 94 + r);
    for (int r = 5; r < 8; ++r) EXPECT_EQ(t.PavilionHeight[r], 0);
    EXPECT_EQ(t.Diameter[5], 1.5);
    EXPECT_EQ(t.TableOffCentre[0], 0.1f);
}

TEST(ShapeTables, StandardsAndAutoPlanDerivedColumns) {
    EditorRecord rec(recspec::Standards());
    // Row 0 uses slots 0, 12, 24 and 36. Depth in slot 48 is 50 x tan 40.75 + 15 + 3 = 61.1; table
    // in slot 60 is 100 - 2 x 15 / tan 34.5 = 56.3.
    rec.SetStored(DoubleRecord({{0, 40.75}, {24, 15}, {36, 3}, {12, 34.5}, {1, 41}, {13, -1}}));
    RecomputeDerivedColumns(rec);
    EXPECT_EQ(rec.Text(48), "61.1");
    EXPECT_EQ(rec.Text(60), "56.3");
    // A new table shows "2" everywhere; the derived columns follow.
    EditorRecord fresh(recspec::AutoPlan());
    fresh.SetStored(QByteArray());
    RecomputeDerivedColumns(fresh);
    EXPECT_EQ(fresh.Text(5), "2");
    EXPECT_EQ(fresh.Text(72), "2");
    // With 2 in every input: 50 x tan 2 + 2 + 2 = 5.7, and 100 - 4 / tan 2 = -14.5. A negative
    // table is kept, not clamped.
    EXPECT_EQ(fresh.Text(48), "5.7");
    EXPECT_EQ(fresh.Text(60), "-14.5");
    EXPECT_FALSE(fresh.AnyEdited());
    // A crown angle of 0 leaves the table box as it was.
    fresh.EditText(12, "0");
    RecomputeDerivedColumns(fresh);
    EXPECT_EQ(fresh.Text(60), "-14.5");
    // An edit in a row marks its derived boxes too, so they are written together with it.
    EXPECT_TRUE(fresh.Edited(48));
}

TEST(ShapeTables, AutoPlanLengthsAndStandardsRows) {
    for (int shape : {1, 3}) {
        TestStation ts(false);
        ts->stonemodel.Plans.ShapeType[0] = static_cast<int16_t>(shape);
        ts.WriteFile(shape == 1 ? "pet0" : "pet0_p",
                     DoubleRecord({{72, 1.2}, {73, 1.8}, {0, 41}, {24, 14.3}}));
        ts.WriteFile(shape == 1 ? "set0" : "set0_p", DoubleRecord({{11, 42}, {47, 3.5}}));
        DefinitionProblems problems;
        LoadAutoPlanTable(*ts, problems);
        LoadStandardsTable(*ts, problems);
        EXPECT_TRUE(problems.Lines.isEmpty());
        const auto& a = ts->definitions.AutoPlanPresets;
        // Shape 1 ignores the stored lengths and uses 1 for both; shape 3 takes slots 72 and 73.
        EXPECT_EQ(a.MinLength, shape == 1 ? 1 : 1.2);
        EXPECT_EQ(a.MaxLength, shape == 1 ? 1.0f : 1.8f);
        EXPECT_EQ(a.Rows[0].PavilionAngle, 41);
        EXPECT_EQ(a.Rows[0].CrownHeight, 14.3f);
        EXPECT_EQ(a.Rows[1].PavilionAngle, 2);  // stored 0 counts as 2
        EXPECT_EQ(ts->definitions.StandardsTable[11].PavilionAngle, 42);
        EXPECT_EQ(ts->definitions.StandardsTable[11].Girdle, 3.5);
    }
}

TEST(ShapeTables, StandardsWindowWritesEditedRowWithItsDerivedValues) {
    TestStation ts(false);
    const QByteArray before = DoubleRecord({{0, 40}, {1, -3}, {24, 15}, {36, 3}, {12, 34}});
    ts.WriteFile("set0", before);
    ts->definitions.GeneralSettings[24] = 1;
    ts->core.SettingsAccess = true;
    auto* w = ShowDefinitionWindow(*ts, DefinitionWindow::set0);
    EXPECT_EQ(Box(w, 1)->text(), "2");
    TypeInto(Box(w, 0), "40.75");
    EXPECT_EQ(Box(w, 48)->text(), "61.1");
    w->close();
    const QByteArray after = ts.ReadFile("set0");
    EXPECT_EQ(DoubleAt(after, 0), 40.75);
    EXPECT_EQ(DoubleAt(after, 48), 61.1);
    EXPECT_EQ(DoubleAt(after, 1), -3);  // untouched rows keep their bytes
    // Row 1 was not edited, so its derived depth is not written either, although the window
    // computes one.
    EXPECT_EQ(DoubleAt(after, 49), 0);
    // Slots 0 to 71 are the six columns of twelve rows; everything behind them must stay byte for
    // byte.
    EXPECT_EQ(after.mid(8 * 72), before.mid(8 * 72));
}

}  // namespace
