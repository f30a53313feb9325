/*
 * Runs the start-up loading of all definition files and checks the values it leaves in the shared
 * station. One test gives every file a full record, the other gives short, empty or absent ones.
 * Both compare the disk afterwards, because start-up may read and report but must not create or
 * rewrite anything.
 */
#include <QApplication>
#include <gtest/gtest.h>

#include "def_fixtures.h"

namespace {

QStringList VisibleDefinitionWindows() {
    QStringList names;
    // Hidden editors do not count: only a record editor that the operator could see is listed.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<RecordEditorWindow*>(w)) names << w->objectName();
    return names;
}

TEST(Startup, AppliesEverythingWithoutWindowOrAccessAndWritesNothing) {
    TestStation ts(false);
    // Slot 24 of "CLRS" is 1, which permits writing the shape tables, so unchanged files are not
    // merely the result of a write lock.
    const std::map<QString, QByteArray> files = {
        {"CLRS", Int16Record({{24, 1}, {28, 0}, {61, 40}, {33, 0}})},
        {"PLN", Int16Record({{0, 120}, {1, 50}, {3, 200}, {4, 33}, {16, 400}, {49, 300}, {35, 90}, {36, 0}})},
        {"PLN2", Int16Record({{0, 110}, {30, 3}})},
        // Values the display rules would change: they must stay in the files.
        {"clas", DoubleRecord({{9, -150}, {13, 40.6}})},
        {"mxmn1", DoubleRecord({{8, 130}, {0, -100}})},
        {"pet0", DoubleRecord({{0, 0}, {72, 1.3}})},
        {"set0", DoubleRecord({{0, -3}})},
        {"comp.cfg", QByteArray("STONES  ACME    JOHN    STD     .       ", 40)},
    };
    for (const auto& [name, bytes] : files) ts.WriteFile(name, bytes);
    // Cleared first, so that the 1 expected below can only come from start-up.
    ts->core.MachineModel = 0;
    ApplyStartupSettings(*ts);

    EXPECT_FALSE(ts->core.SettingsAccess);
    EXPECT_TRUE(VisibleDefinitionWindows().isEmpty());
    EXPECT_TRUE(ts.Prompts().History.empty());
    for (const auto& [name, bytes] : files) EXPECT_EQ(ts.ReadFile(name), bytes) << name.toStdString();

    const auto& d = ts->definitions;
    EXPECT_EQ(ts->core.MachineModel, 1);
    EXPECT_EQ(ts->core.AxisInversion[0], 1);
    // Calibration set 3 of "PLN2" decides both factors after the second round.
    EXPECT_EQ(d.CalibrationSet, 3);
    // 90 stands only in slot 35 of "PLN"; the 120 and 110 in the first slots of the two
    // calibration records must not win.
    EXPECT_DOUBLE_EQ(d.PixelsPerMm, 90);
    EXPECT_DOUBLE_EQ(d.SecondViewPixelsPerMm, 90);
    EXPECT_EQ(d.SideViewCentre, QPointF(400, 300));
    EXPECT_EQ(d.StepsPer45Degrees, 200);
    EXPECT_EQ(d.CalibrationStepDelay, 33);
    EXPECT_EQ(ts->core.StepDelay[0], 33);
    EXPECT_EQ(d.Calibration1[0], 120);
    EXPECT_EQ(d.Calibration2[30], 3);
    EXPECT_EQ(d.GeneralSettings[24], 1);
    // The stored -150 counts as 0 and is then widened by 0.02.
    EXPECT_EQ(d.CutClassTable.PavilionAngle[0], -0.02);
    EXPECT_NEAR(d.CutClassTable.PavilionAngle[4], 40.58, 1e-12);
    EXPECT_EQ(d.ShapeWeightAdjust[0], 130);
    // Slot 8 of "mxmn1" is the adjustment of shape 1, and start-up also makes it the current one.
    EXPECT_EQ(ts->stonemodel.CurrentWeightAdjust, 130);
    EXPECT_EQ(ts->stonemodel.CurrentGirdleAllowance, 40);
    EXPECT_EQ(d.CurrentShapeName, "Brilliant");
    // The stored 0 counts as 2, as does the -3 in "set0".
    EXPECT_EQ(d.AutoPlanPresets.Rows[0].PavilionAngle, 2);
    EXPECT_EQ(d.AutoPlanPresets.MinLength, 1);  // a Brilliant
    EXPECT_EQ(d.StandardsTable[0].PavilionAngle, 2);
    // Names are fields of eight bytes and keep their padding.
    EXPECT_EQ(d.FileDefinition.DataFileName, "STONES  ");
}

TEST(Startup, MissingAndShortFilesKeepDefaultsAndAreNamed) {
    TestStation ts(false);
    // The length is given because the second byte is zero and would otherwise end the string.
    ts.WriteFile("PLN", QByteArray("\x10\x00", 2));  // short
    ts.WriteFile("CLRS", QByteArray());              // empty: named like a short one
    ApplyStartupSettings(*ts);
    const auto& d = ts->definitions;
    EXPECT_EQ(ts->core.MachineModel, 1);
    EXPECT_EQ(ts->core.AxisInversion[0], 1);
    // The default stays: the two bytes present are not used as a first slot, which would read 16.
    EXPECT_DOUBLE_EQ(d.PixelsPerMm, 100);
    EXPECT_EQ(d.SideViewCentre, QPointF(384, 288));
    // All eight files share a single message, so the operator answers once.
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    const QString text = ts.Prompts().History[0].Text;
    for (const char* name :
         {"\"PLN\"", "\"PLN2\"", "\"clas\"", "\"mxmn1\"", "\"pet0\"", "\"set0\"", "\"comp.cfg\"", "\"CLRS\""})
        EXPECT_TRUE(text.contains(name)) << name;
    EXPECT_TRUE(text.contains("\"CLRS\": the file is empty"));
    EXPECT_TRUE(text.contains("shorter than one record"));
    // Nothing was created or rewritten.
    EXPECT_EQ(ts.ReadFile("PLN"), QByteArray("\x10\x00", 2));
    EXPECT_EQ(ts.ReadFile("CLRS"), QByteArray());
    for (const char* name : {"PLN2", "clas", "mxmn1", "pet0", "set0", "comp.cfg"})
        EXPECT_FALSE(QFile::exists(ts->FilePath(name))) << name;
}

}  // namespace
