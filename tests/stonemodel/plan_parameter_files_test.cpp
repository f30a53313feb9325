// Plan parameter files: the plan data file read into plan 0 (Alt+Y), the emerald step values of
// "emr.txt", and the two readers of plan parameter texts.
#include <gtest/gtest.h>

#include <QDir>
#include <cmath>

#include "base/numeric.h"

#include "definitions/definitions_services.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

const QByteArray EmeraldHeader =
    "EMARALD-PARAMETERS\r\ndeg-%-deg-%-deg-%-deg-%\r\nB1-P1-B3-P3-T1-C1-T3-C3\r\n";

// The main values of plan 0, to see that a refused file changed none of them.
struct PlanZero {
    int16_t shape;
    double diameter, ratio, pavilion, crownHeight, girdle;
    float crown;
    int slot;
    bool operator==(const PlanZero&) const = default;
};
PlanZero PlanZeroOf(const Station& st) {
    const auto& p = st.stonemodel.Plans;
    return {p.ShapeType[0],   p.Diameter[0], p.AspectRatio[0], p.BottomAngle[0],
            p.CrownHeight[0], p.Girdle[0],   p.TopAngle[0],    st.stonemodel.PlanSlot};
}

// A pear 5 mm wide and 7.5 mm long.
const QByteArray PearRecords =
    "Shape, 3\r\nDiameter, 5\r\nLength, 7.5\r\nCrown angle, 34\r\nPavilion angle, 41\r\n"
    "Crown height, 14\r\nGirdle, 3.5\r\nStar, 52\r\nLower girdle, 78\r\n";

struct PlanDataStation {
    TestStation ts;
    Station& st = *ts;
    PlanDataStation() {
        st.definitions.PixelsPerMm = 100;
        st.stonemodel.PlanSlot = 1;
        auto& p = st.stonemodel.Plans;
        p.ShapeType[0] = Shapes::Brilliant;
        p.Diameter[0] = 420, p.AspectRatio[0] = 1, p.BottomAngle[0] = 41.2, p.TopAngle[0] = 35;
        p.CrownHeight[0] = 14.4, p.Girdle[0] = 4.2;
    }
};

}  // namespace

TEST(PlanDataFile, AltYReadsThePlanIntoPlanZero) {
    struct Case {
        const char* name;
        QString pointer;  // the text of "diamread.txt"; the data file is written where it names
        QString dataFile;
    };
    QTemporaryDir elsewhere;
    const Case cases[] = {
        {"relative, Windows separators", "plans\\stone1.txt\r\n", "plans/stone1.txt"},
        {"absolute", "\"" + elsewhere.path() + "/stone2.txt\"\r\n", elsewhere.path() + "/stone2.txt"},
    };
    for (const Case& c : cases) {
        PlanDataStation d;
        d.ts.WriteFile("diamread.txt", c.pointer.toUtf8());
        const QString path = QDir::isAbsolutePath(c.dataFile) ? c.dataFile : d.st.FilePath(c.dataFile);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(PearRecords);
        f.close();

        ReadPlanDataFile(d.st);
        const auto& p = d.st.stonemodel.Plans;
        const auto& sm = d.st.stonemodel;
        EXPECT_EQ(sm.PlanSlot, 0) << c.name;
        EXPECT_EQ(p.ShapeType[0], Shapes::Pear) << c.name;
        EXPECT_EQ(p.Diameter[0], 500) << c.name;  // 5 mm at 100 pixels per millimetre
        EXPECT_EQ(p.AspectRatio[0], 1.5) << c.name;
        EXPECT_EQ(p.TopAngle[0], 34.0f) << c.name;
        EXPECT_EQ(p.BottomAngle[0], 41) << c.name;
        EXPECT_EQ(p.CrownHeight[0], 14) << c.name;
        EXPECT_EQ(p.Girdle[0], 3.5) << c.name;
        EXPECT_EQ(sm.ImportedStarRatio, 52.0f) << c.name;
        EXPECT_EQ(sm.ImportedLowerGirdleDepth, 78.0f) << c.name;
        // The pear's tables and values are in force and the side panel shows the plan.
        EXPECT_EQ(d.st.definitions.CurrentShapeName, "Pear") << c.name;
        EXPECT_EQ(sm.StandardsFileName, "STD3.dpf") << c.name;
        EXPECT_EQ(sm.Panel.At("ScDia"), "5.000") << c.name;
        EXPECT_EQ(sm.Panel.At("ScDiaDevi"), "7.500") << c.name;
        EXPECT_EQ(sm.Panel.At("ScCrnA"), "34.0") << c.name;
    }
}

TEST(PlanDataFile, AFileThatCannotBeUsedChangesNothingAndIsNamed) {
    struct Case {
        const char* name;
        QByteArray pointer;  // empty: no "diamread.txt"
        QByteArray records;  // empty: no data file
        QString told;        // what the message names
    };
    const QByteArray eight = PearRecords.left(PearRecords.lastIndexOf("Lower"));
    QByteArray notANumber = PearRecords;
    notANumber.replace("Length, 7.5", "Length, x");
    QByteArray shape13 = PearRecords;
    shape13.replace("Shape, 3", "Shape, 13");
    QByteArray noDiameter = PearRecords;
    noDiameter.replace("Diameter, 5", "Diameter, 0");
    QByteArray noValue = PearRecords;
    noValue.replace("Girdle, 3.5", "Girdle");
    const Case cases[] = {
        {"no pointer file", "", PearRecords, "\"diamread.txt\" is missing"},
        {"empty pointer file", "\r\n", PearRecords, "\"diamread.txt\" names no plan data file"},
        {"no data file", "stone.txt", "", "\"stone.txt\""},
        {"length not a number", "stone.txt", notANumber,
         "\"stone.txt\": record 3 (length) is not a number: \"x\""},
        {"eight records", "stone.txt", eight, "\"stone.txt\": record 9 (lower-girdle depth) is missing"},
        {"no value", "stone.txt", noValue, "\"stone.txt\": record 7 (girdle) has no value"},
        {"shape 13", "stone.txt", shape13, "record 1 (shape) is no shape code"},
        {"diameter 0", "stone.txt", noDiameter, "record 2 (diameter) is not above 0"},
    };
    for (const Case& c : cases) {
        PlanDataStation d;
        if (!c.pointer.isEmpty()) d.ts.WriteFile("diamread.txt", c.pointer);
        if (!c.records.isEmpty()) d.ts.WriteFile("stone.txt", c.records);
        const PlanZero before = PlanZeroOf(d.st);
        ReadPlanDataFile(d.st);
        EXPECT_TRUE(PlanZeroOf(d.st) == before) << c.name;
        const auto& told = d.ts.Prompts().History;
        ASSERT_EQ(told.size(), 1u) << c.name;
        EXPECT_TRUE(told[0].Text.contains(c.told)) << c.name << ": " << told[0].Text.toStdString();
        EXPECT_TRUE(told[0].Text.contains("plan 0 stays as it was")) << c.name;
    }
}

TEST(EmeraldParameters, WrittenAndReadBack) {
    TestStation ts(false);
    Station& st = *ts;
    ASSERT_FALSE(QFileInfo::exists(st.FilePath("emr.txt")));
    auto& v = st.stonemodel.EmeraldParameters;
    v = {41, 41, 41, 41, 41, 41, 41, 41};
    // Written where there was no file: the three header lines, then " 41 " eight times.
    ASSERT_TRUE(WriteEmeraldParameters(st));
    EXPECT_EQ(ts.ReadFile("emr.txt"), EmeraldHeader + QByteArray(" 41 ").repeated(8) + "\r\n");
    EXPECT_EQ(QByteArray(" 41 ").repeated(8).size(), 32);
    v = {};
    ASSERT_TRUE(ReadEmeraldParameters(st));
    for (const double x : {v.B1, v.P1, v.B3, v.P3, v.T1, v.C1, v.T3}) EXPECT_EQ(x, 41);
    EXPECT_EQ(v.C3, 41.0f);
    // A negative value has no blank before it; the single C3 is written from its single text.
    v = {-2.5, 30, 50, 40, 35, 25, 45, 34.35f};
    ASSERT_TRUE(WriteEmeraldParameters(st));
    EXPECT_EQ(ts.ReadFile("emr.txt"), EmeraldHeader + "-2.5  30  50  40  35  25  45  34.35 \r\n");
    v = {};
    ASSERT_TRUE(ReadEmeraldParameters(st));
    EXPECT_EQ(v.B1, -2.5);
    EXPECT_EQ(v.C3, 34.35f);
    EXPECT_TRUE(ts.Prompts().History.empty());
}

TEST(EmeraldParameters, ReadingTakesAllEightOrNone) {
    struct Case {
        const char* name;
        QByteArray body;  // after the header; "-" for no file at all
        bool read;
    };
    const Case cases[] = {
        {"blanks, commas and line ends", "40,30\r\n50 40, 35\r\n25\r\n45 40\r\n", true},
        {"seven values", " 40  30  50  40  35  25  45 \r\n", false},
        {"a value that is no number", " 40  30  50  x  35  25  45  40 \r\n", false},
        {"no file", "-", false},
    };
    for (const Case& c : cases) {
        TestStation ts(false);
        Station& st = *ts;
        if (c.body != "-") ts.WriteFile("emr.txt", EmeraldHeader + c.body);
        st.stonemodel.EmeraldParameters = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(ReadEmeraldParameters(st), c.read) << c.name;
        const auto& v = st.stonemodel.EmeraldParameters;
        const std::array<double, 8> got{v.B1, v.P1, v.B3, v.P3, v.T1, v.C1, v.T3, v.C3};
        const std::array<double, 8> expected = c.read ? std::array<double, 8>{40, 30, 50, 40, 35, 25, 45, 40}
                                                      : std::array<double, 8>{1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(got, expected) << c.name;
        // A file that is there but cannot be used is named; an absent one is not an error.
        const auto& told = ts.Prompts().History;
        const bool named = !told.empty() && told[0].Text.contains("\"emr.txt\"");
        EXPECT_EQ(named, !c.read && c.body != "-") << c.name;
    }
}

TEST(EmeraldParameters, ANewFolderHoldsUsualStepValues) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(ReadEmeraldParameters(st));
    const auto& v = st.stonemodel.EmeraldParameters;
    const std::array<double, 8> got{v.B1, v.P1, v.B3, v.P3, v.T1, v.C1, v.T3, v.C3};
    EXPECT_EQ(got, (std::array<double, 8>{40, 30, 50, 40, 35, 25, 45, 40}));
    // For the F8 emerald (pavilion 49.5 % deep) the pavilion steps turn one way: the middle step,
    // which follows from the other two, lies between them at about 43.4 degrees.
    const double Hp = 49.5, r1 = Hp * 0.30 / std::tan(40 * num::DegreeFactor),
                 r2 = Hp * 0.40 / std::tan(50 * num::DegreeFactor);
    const double middle = std::atan(Hp * 0.30 / (50 - r1 - r2)) / num::DegreeFactor;
    EXPECT_GT(middle, v.B1);
    EXPECT_LT(middle, v.B3);
}

TEST(PlanParameterTexts, ShapeFileTagsSetTheCurrentPlan) {
    TestStation ts(false);
    Station& st = *ts;
    st.definitions.SideViewCentre = {300, 250};
    st.definitions.TopViewCentre = {310, 260};
    st.stonemodel.PlanSlot = 2;
    st.core.StoneAngle = 40, st.core.EncoderAngle = 30, st.core.AngleOffset = 10, st.core.ViewAngle = 5;
    // S12 comes after S1, so the pear's diameter is halved; the seventh value after S2 is skipped.
    ts.WriteFile(
        "shape.txt",
        "S1,3\r\nS2,400,1.5,34,41,3,14,99\r\nS3,10\r\nS10,1,2,3\r\nS11,5,30,7\r\nS12,6\r\nS4,46000\r\n");
    ASSERT_TRUE(ReadShapeParameterFile(st, st.FilePath("shape.txt")));
    const auto& p = st.stonemodel.Plans;
    EXPECT_EQ(p.ShapeType[2], Shapes::Pear);
    EXPECT_EQ(p.Diameter[2], 300);
    EXPECT_EQ(p.AspectRatio[2], 1.5);
    EXPECT_EQ(p.TopAngle[2], 34.0f);
    EXPECT_EQ(p.BottomAngle[2], 41);
    EXPECT_EQ(p.Girdle[2], 3);
    EXPECT_EQ(p.CrownHeight[2], 14);
    EXPECT_EQ(p.TaperAngle[2], 10);
    EXPECT_EQ(p.Obj_Rot_z[2], 3);
    EXPECT_EQ(p.Obj_Pos_x[2], 305);
    EXPECT_EQ(p.Obj_Pos_y[2], 200);
    EXPECT_EQ(p.Obj_Pos_z[2], 267);
    EXPECT_DOUBLE_EQ(st.stonemodel.UserWeight, 0.2);
    EXPECT_EQ(st.core.StoneAngle, 0);
    EXPECT_EQ(st.core.EncoderAngle, 0);
    EXPECT_EQ(st.core.AngleOffset, 0);
    EXPECT_EQ(st.core.ViewAngle, 0);
    EXPECT_EQ(p.ShapeType[0], 0);  // other plans keep theirs

    // A tag without its values changes nothing and names the file.
    ts.Prompts().History.clear();
    ts.WriteFile("shape.txt", "S1,4\r\nS3\r\n");
    EXPECT_FALSE(ReadShapeParameterFile(st, st.FilePath("shape.txt")));
    EXPECT_EQ(p.ShapeType[2], Shapes::Pear);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains("\"shape.txt\""))
        << ts.Prompts().History[0].Text.toStdString();
}

TEST(PlanParameterTexts, FiveLineTextInWholeNumbers) {
    TestStation ts(false);
    Station& st = *ts;
    st.definitions.SideViewCentre = {300, 250};
    st.definitions.TopViewCentre = {310, 260};
    st.core.XLinePosition = 200;
    st.stonemodel.PlanSlot = 1;
    ts.WriteFile("param.txt", "shape,2\r\np,100,2,35,41,3,14.4\r\nr,10,20,30\r\npos,5,6,7\r\nscale,2\r\n");
    ASSERT_TRUE(ReadParameterText(st, st.FilePath("param.txt")));
    const auto& p = st.stonemodel.Plans;
    EXPECT_EQ(p.ShapeType[1], Shapes::Pear);  // the character after the comma, plus 1
    EXPECT_EQ(p.AspectRatio[1], 2);
    EXPECT_EQ(p.TopAngle[1], 35.0f);
    EXPECT_EQ(p.BottomAngle[1], 41);
    EXPECT_EQ(p.Girdle[1], 3);
    EXPECT_EQ(p.CrownHeight[1], 14);  // 14.4 taken whole
    EXPECT_EQ(p.Obj_Rot_x[1], 10);
    EXPECT_EQ(p.Obj_Rot_y[1], 20);
    EXPECT_EQ(p.Obj_Rot_z[1], -30);
    EXPECT_EQ(p.Obj_Pos_x[1], 305);
    // 6 + X-line 200 - (3 + 14) x 480 / 100, with the diameter 4.8 x 100 before line 5 doubles it.
    EXPECT_NEAR(p.Obj_Pos_y[1], 124.4, 1e-9);
    EXPECT_EQ(p.Obj_Pos_z[1], 267);
    EXPECT_EQ(p.Diameter[1], 960);

    ts.WriteFile("param.txt", "shape,3\r\np,100,2,35,41,3,14.4\r\nr,10,20,30\r\npos,5,6,7\r\n");
    EXPECT_FALSE(ReadParameterText(st, st.FilePath("param.txt")));
    EXPECT_EQ(p.ShapeType[1], Shapes::Pear);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains("4 of its five lines"));
}
