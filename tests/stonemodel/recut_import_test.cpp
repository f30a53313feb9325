// The import of the outside planning program's export: the checks of "test.txt", the plans it
// makes, the machine file "diam_.txt" and the INI reader it uses.
#include <QFile>
#include <gtest/gtest.h>

#include "base/text_files.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

// Builds an export that passes the checks when the stone file's name does; extra lines join the
// same section. Tests make faulty variants by replacing exact pieces of this text. A replacement
// that finds no match changes nothing and leaves a valid export, so keep those pieces in step with
// the lines here.
QByteArray Export(const QByteArray& stoneFile, const QByteArray& extra = {}) {
    return "[NumericalParameters]\r\n"
           "SHAPE=Brilliant\r\n"
           "VERSION_NUMBER=PLANNER 1.4.2\r\n"
           "STONE_FILENAME=" +
           stoneFile +
           "\r\n"
           "CUTTING_NAME=Bruting_ZUN round\r\n"
           "DIAMETER_MM=6.5\r\n"
           "CROWN_ANGLE_DEG=34.5\r\n"
           "PAVILION_ANGLE_DEG=40.75\r\n"
           "CROWN_HEIGHT_PC=15\r\n"
           "GIRDLE_WIDE_BEZEL=3.5\r\n" +
           extra;
}

// A station prepared for an import, with values the import must visibly replace or leave alone.
// The references point into ts, which has to be declared first because members are initialised in
// the order of declaration.
struct ImportStation {
    TestStation ts;
    Station& st = *ts;
    PlanParameters& p = st.stonemodel.Plans;
    ImportStation() {
        // The import looks for its files in the data folder, so this must be the folder WriteFile
        // writes to.
        st.core.DataFolder = ts.Folder.path();
        // At 100 pixels per mm the export's 6.5 mm become a diameter of 650.
        st.definitions.PixelsPerMm = 100;
        st.measurement.ScaleWidth = 1280;
        st.measurement.ScaleHeight = 1024;
        // The four coordinates all differ, so a position taken from the wrong view or axis is
        // noticed.
        st.definitions.SideViewCentre = {384, 288};
        st.definitions.TopViewCentre = {300, 250};
        for (int k = 0; k < 4; ++k) {
            // Neither 111 nor the positions and the Oval shape below can result from the export,
            // so finding them later proves that a plan was left alone.
            p.Diameter[k] = 111;
            p.Obj_Pos_x[k] = 10 + k;
            p.Obj_Pos_y[k] = 20 + k;
            p.ShapeType[k] = Shapes::Oval;
        }
        p.Obj_Rot_z[0] = 0;
    }
};

TEST(RecutImport, StoneFileMustEndInOx2zOrOx2Z) {
    // Just the last letter may be of either case. A capital elsewhere in the ending, or a missing
    // last letter, refuses the file.
    const std::pair<const char*, bool> cases[] = {{"R123.ox2z", true},
                                                  {"R123.ox2Z", true},
                                                  {"R123.OX2Z", false},
                                                  {"R123.Ox2z", false},
                                                  {"R123.ox2", false}};
    for (auto [name, accepted] : cases) {
        ImportStation s;
        // The check starts as passed, so a refusal has to clear it actively.
        s.st.stonemodel.RecutExportChecked = true;
        s.ts.WriteFile("test.txt", Export(name));
        ImportRecutExport(s.st);
        EXPECT_EQ(s.st.stonemodel.RecutExportChecked, accepted) << name;
        EXPECT_EQ(s.p.Diameter[0], accepted ? 650 : 111) << name;
    }
}

TEST(RecutImport, ValidExportMakesPlanZeroABrilliantAndPlansOneAndTwoTheModelMeshesOnTheAxis) {
    ImportStation s;
    // By line: controller port 3, mesh scale 2.5, three values the positions must not follow, and
    // 800 counts per turn.
    s.ts.WriteFile("diam_.txt", "3\r\n2.5\r\n17\r\n18\r\n19\r\n800\r\n");
    s.ts.WriteFile("test.txt", Export("R1.ox2z"));
    ImportRecutExport(s.st);
    // Stops here on a refused export, as the checks below would then fail for that one reason.
    ASSERT_TRUE(s.st.stonemodel.RecutExportChecked);
    EXPECT_EQ(s.st.stonemodel.PlanSlot, 0);
    EXPECT_EQ(s.p.ShapeType[0], Shapes::Brilliant);
    EXPECT_EQ(s.p.ShapeType[1], 11);
    EXPECT_EQ(s.p.ShapeType[2], 9);
    // The top angle is single precision, hence the float comparison; the other proportions are
    // doubles.
    EXPECT_FLOAT_EQ(s.p.TopAngle[0], 34.5f);
    EXPECT_DOUBLE_EQ(s.p.BottomAngle[0], 40.75);
    EXPECT_DOUBLE_EQ(s.p.Girdle[0], 3.5);
    // Plans 0 to 2 take the export's diameter and the 90 degree rotation. Plan 3 is left out here
    // and takes part in the position checks below.
    for (int k = 0; k <= 2; ++k) {
        EXPECT_DOUBLE_EQ(s.p.Diameter[k], 650) << k;
        EXPECT_EQ(s.p.Obj_Rot_z[k], 90) << k;
    }
    // Every plan on the machine-axis centres, whatever lines 3 to 5 of "diam_.txt" hold; the top
    // view's centre x becomes the side view's.
    for (int k = 0; k <= 3; ++k) {
        EXPECT_DOUBLE_EQ(s.p.Obj_Pos_x[k], 384) << k;
        EXPECT_DOUBLE_EQ(s.p.Obj_Pos_y[k], 288) << k;
        EXPECT_DOUBLE_EQ(s.p.Obj_Pos_x_Top[k], 384) << k;
        // z is the top view's own y of 250, while y above is the side view's 288.
        EXPECT_DOUBLE_EQ(s.p.Obj_Pos_z[k], 250) << k;
    }
    EXPECT_EQ(s.st.display.AllPlansShown, 1);
    EXPECT_EQ(s.st.core.ControllerPort, 3);
    EXPECT_EQ(s.st.core.CountsPerRevolution, 800);
    EXPECT_DOUBLE_EQ(s.st.stonemodel.ModelMeshScale, 2.5);
}

TEST(RecutImport, TheExportAndTheMachineFileAreFoundWhateverTheirCase) {
    // Written on a file system that does not tell case apart, the files keep any case.
    const std::pair<const char*, const char*> names[] = {
        {"Test.txt", "Diam_.txt"}, {"TEST.TXT", "DIAM_.TXT"}, {"test.TXT", "diam_.Txt"}};
    for (auto [exportName, machineName] : names) {
        ImportStation s;
        // A new folder holds the machine file by its own name; here only the other case does.
        ASSERT_TRUE(QFile::remove(s.st.FilePath("diam_.txt")));
        s.ts.WriteFile(machineName, "3\r\n2.5\r\n17\r\n18\r\n19\r\n800\r\n");
        s.ts.WriteFile(exportName, Export("R1.ox2z"));
        ImportRecutExport(s.st);
        EXPECT_TRUE(s.st.stonemodel.RecutExportChecked) << exportName;
        EXPECT_DOUBLE_EQ(s.p.Diameter[0], 650) << exportName;
        // Reading a single value has to find the same file as the import does, whatever its case.
        EXPECT_EQ(ReadRecutExportValue(s.st, "STONE_FILENAME"), "R1.ox2z") << exportName;
        EXPECT_EQ(s.st.core.ControllerPort, 3) << machineName;
        EXPECT_EQ(s.st.core.CountsPerRevolution, 800) << machineName;
        // An export that was not found would have raised the "absent" prompt, so an empty history
        // confirms that both names were resolved.
        EXPECT_TRUE(s.ts.Prompts().History.empty()) << exportName;
    }
    // The file of exactly the name wins over one that differs in case.
    ImportStation s;
    QByteArray other = Export("R2.ox2z");
    other.replace("DIAMETER_MM=6.5", "DIAMETER_MM=7");
    // The rival file is valid too and would give 7 x 100 = 700, so a diameter of 650 shows which
    // of the two was read. On a file system that ignores case the second write replaces the first,
    // and the result is the same.
    s.ts.WriteFile("TEST.TXT", other);
    s.ts.WriteFile("test.txt", Export("R1.ox2z"));
    ImportRecutExport(s.st);
    EXPECT_DOUBLE_EQ(s.p.Diameter[0], 650);
}

TEST(RecutImport, FailedChecksLeaveThePlansAndClearTheCheck) {
    struct Case {
        const char* name;
        QByteArray text;  // empty: no "test.txt"
        // Null stands for a refusal without any prompt, as with the other version.
        const char* message;
    };
    QByteArray oval = Export("R1.ox2z");
    oval.replace("SHAPE=Brilliant", "SHAPE=Oval");
    QByteArray version = Export("R1.ox2z");
    // Turns version 1.4.2 into 2.4.2 and leaves everything else valid, so the version alone causes
    // the refusal.
    version.replace("PLANNER 1", "PLANNER 2");
    const Case cases[] = {
        {"no export", {}, "Test.txt is absent !!! Please export from "},
        {"oval", oval, "Not a Round Stone"},
        {"other version", version, nullptr},
    };
    for (const auto& c : cases) {
        ImportStation s;
        s.st.stonemodel.RecutExportChecked = true;
        if (!c.text.isEmpty()) s.ts.WriteFile("test.txt", c.text);
        ImportRecutExport(s.st);
        EXPECT_FALSE(s.st.stonemodel.RecutExportChecked) << c.name;
        EXPECT_EQ(s.p.Diameter[0], 111) << c.name;
        EXPECT_EQ(s.p.ShapeType[1], Shapes::Oval) << c.name;
        const auto& asked = s.ts.Prompts().History;
        if (c.message) {
            // Must hold before the first entry is read, because indexing an empty history is
            // undefined.
            ASSERT_EQ(asked.size(), 1u) << c.name;
            EXPECT_TRUE(asked[0].Text.startsWith(c.message)) << c.name;
            EXPECT_EQ(asked[0].Icon, PromptIcon::Critical) << c.name;
        } else {
            EXPECT_TRUE(asked.empty()) << c.name;
        }
    }
}

TEST(RecutImport, MissingOrNonNumericKeysKeepThePlanValues) {
    ImportStation s;
    // Differs from the export's 34.5, as the girdle's 4 does from 3.5, so a kept value cannot be
    // mistaken for an imported one.
    s.p.TopAngle[0] = 33;
    s.p.Girdle[0] = 4;
    QByteArray text = Export("R1.ox2z");
    // One key keeps its line but loses its number, the other loses its whole line. Both count as
    // not given, and the import goes on with the remaining keys.
    text.replace("CROWN_ANGLE_DEG=34.5", "CROWN_ANGLE_DEG=steep");
    text.replace("GIRDLE_WIDE_BEZEL=3.5\r\n", "");
    s.ts.WriteFile("test.txt", text);
    ImportRecutExport(s.st);
    EXPECT_TRUE(s.st.stonemodel.RecutExportChecked);
    EXPECT_FLOAT_EQ(s.p.TopAngle[0], 33);
    EXPECT_DOUBLE_EQ(s.p.Girdle[0], 4);
    EXPECT_DOUBLE_EQ(s.p.Diameter[0], 650);
}

TEST(RecutImport, CountsPerTurnOfZeroOrLessAreRefusedWithAWarning) {
    // Text that is no number is refused just like zero and a negative count.
    for (const char* counts : {"0", "-400", "none"}) {
        ImportStation s;
        s.st.core.CountsPerRevolution = 400;
        // The count is the sixth line. The five before it are plain numbers, so the count is what
        // the warning is about.
        s.ts.WriteFile("diam_.txt", QByteArray("1\r\n1\r\n0\r\n0\r\n0\r\n") + counts + "\r\n");
        ImportRecutExport(s.st);
        EXPECT_EQ(s.st.core.CountsPerRevolution, 400) << counts;
        bool warned = false;
        // Searches the whole history, so the test does not depend on how many prompts there are or
        // on their order.
        for (const auto& a : s.ts.Prompts().History) warned = warned || a.Text.contains("diam_.txt");
        EXPECT_TRUE(warned) << counts;
    }
}

TEST(RecutImport, IniValueAsTheReaderDeliversIt) {
    TestStation ts(false);
    QByteArray longValue(300, 'x');
    ts.WriteFile("a.ini",
                 "[Other]\r\nKEY=wrong\r\n[numericalparameters]\r\n  key =  \"quoted value\"  \r\nLONG=" +
                     longValue + "\r\n");
    const QString path = ts.Folder.filePath("a.ini");
    // The value comes from the right section although its name and the key differ in case. The
    // blanks around key and value and the enclosing quotes are gone, and the same key under
    // [Other] is passed over.
    EXPECT_EQ(textfile::ReadIniValue(path, "NumericalParameters", "KEY"), "quoted value");
    // A value is cut at 254 characters, here from 300.
    EXPECT_EQ(textfile::ReadIniValue(path, "NumericalParameters", "LONG").size(), 254);
    EXPECT_EQ(textfile::ReadIniValue(path, "NumericalParameters", "MISSING"), "");
    // A missing file gives the same empty text as a missing key, so a caller cannot tell the two
    // apart from the value.
    EXPECT_EQ(textfile::ReadIniValue(ts.Folder.filePath("none.ini"), "NumericalParameters", "KEY"), "");
}

}  // namespace
