// The proportion refresh: its ranges and couplings, and what the result panel shows.
#include <gtest/gtest.h>

#include <cmath>

#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "definitions/definitions_services.h"
#include "stonemodel/stonemodel_services.h"
#include "class_tables_fixture.h"
#include "test_support.h"

namespace {

// A station after start-up defaults, with the pinned stone of the weight estimate as plan 0:
// 6.5 mm, crown 34 degrees and 14.4 %, pavilion 41 degrees, girdle 3.5 % (1.030 ct).
struct RefreshStation {
    // Declared before the references below, which are bound to parts of this station in the order
    // of declaration.
    TestStation ts;
    Station& st = *ts;
    StoneModelState& sm = st.stonemodel;
    PlanParameters& p = st.stonemodel.Plans;
    RefreshStation() {
        InitTextTables(st);
        // Has to run before the plan values below are set, as it writes the same fields, among
        // them a diameter of 384 for the 768 passed.
        SetPlanStartupDefaults(st, 768);
        fixtures::FillBrilliantClassTables(st.definitions);
        st.definitions.PixelsPerMm = 100;
        // The diameter may not exceed this height. With 700 the stone of 650 pixels fits and keeps
        // its size.
        st.measurement.ScaleHeight = 700;  // room for a 6.5 mm stone
        st.core.MachineModel = 1;
        st.core.XLinePosition = 500;
        st.core.BrutLine = 100;
        p.Diameter[0] = 650;
        p.TopAngle[0] = 34;
        p.BottomAngle[0] = 41;
        p.CrownHeight[0] = 14.4;
        p.Girdle[0] = 3.5;
    }
    QString Box(const char* name) const { return sm.Panel.At(name); }
    // Class codes count from 1. The name is cut or filled with blanks to five characters, because
    // that is the form the panel holds and the comparison is exact.
    QString ClassName(int code) const { return st.core.ClassNames[code - 1].left(5).leftJustified(5); }
};

TEST(Refresh, AMeasuredStoneFillsEveryResultBox) {
    // What a measuring run leaves: plan 0's proportions, the view diameters and the height.
    RefreshStation r;
    // At 100 pixels per mm, 645 and 655 show as 6.450 and 6.550, with a deviation of 0.100.
    r.st.measurement.ViewDiameterStats.Minimum = 645;
    r.st.measurement.ViewDiameterStats.Maximum = 655;
    // A height of 399 pixels is 3.990 mm, or 399 / 650 = 61.4 % of the diameter.
    r.sm.UsableHeight = 399;
    RefreshProportions(r.st);

    // The table follows from the crown: 100 - 2 x 14.4 / tan 34 = 57.3 %, or 3.725 mm of 6.5. The
    // depth is 14.4 + 3.5 + 50 x tan 41 = 61.4 %, or 3.989 mm.
    const std::pair<const char*, const char*> expected[] = {
        {"ScDia", "6.500"},     {"ScMainP(0)", "6.500"}, {"ScBotA", "41.0"},       {"ScMainP(1)", "41.0"},
        {"ScCrnA", "34.0"},     {"ScMainP(2)", "34.0"},  {"ScCrnH", "14.4"},       {"ScMainP(3)", "14.4"},
        {"ScGrd", "3.5"},       {"ScMainP(4)", "3.5"},   {"ScTbl", "57.3"},        {"ScMainTbl", "57.3"},
        {"ScTblMm", "3.725"},   {"ScTht", "61.4"},       {"ScMainTht", "61.4"},    {"ScThtMm", "3.989"},
        {"ScBotH", "43.5"},     {"ScBotHMm", "2.825"},   {"ScCrnHMm", "0.936"},    {"ScGrdMm", "0.228"},
        {"ScWeight", "1.0300"}, {"ScSpread", "-1.58"},   {"ScDeduc", "0"},         {"ScSize", "+1.0"},
        {"ScCharni", "30"},     {"Text7", "Char= 30"},   {"ScShape", "Brilliant"}, {"ScTilt", "90.00"},
        {"ScDiaMin", "6.450"},  {"ScDiaMax", "6.550"},   {"ScDiaDev", "0.100"},    {"ScDia2", "6.550"},
        {"ScDiaDevi", "6.450"}, {"Text9(0)", "6.450"},   {"Text9(1)", "6.550"},    {"Text9(2)", "100"},
        {"ScActH", "61.4"},     {"ScActHMm", "3.990"},   {"ScStar", "50.0"},       {"ScUpper", "50.0"},
        {"ScGRD1", "3.5"},
    };
    for (const auto& [box, text] : expected) EXPECT_EQ(r.Box(box).toStdString(), text) << box;
    EXPECT_EQ(r.sm.MainWeightLabel.toStdString(), " 1.030 Crt");

    // Every graded value lies in row 5, whose rank 1 colours the names red 240.
    for (const char* box : {"ScBotACut", "ScCrnACut", "ScGrdCut", "ScDiaSym", "ScTblCut", "ScCrnHCut",
                            "ScBotHCut", "ScThtCut", "ScCutOver"}) {
        EXPECT_EQ(r.Box(box), r.ClassName(5)) << box;
        EXPECT_EQ(r.sm.Panel.Fore.at(box), QColor(240, 0, 0)) << box;
    }
    EXPECT_EQ(r.Box("Text1"), r.ClassName(5));
    EXPECT_EQ(r.p.PlanCutName[0], r.ClassName(5));
}

TEST(Refresh, TheTableGradeBelongsToTheTableShownInTheSameRefresh) {
    RefreshStation r;
    RefreshProportions(r.st);
    ASSERT_EQ(r.Box("ScTbl"), "57.3");
    ASSERT_EQ(r.Box("ScTblCut"), r.ClassName(5));  // 54 .. 59
    // A lower crown opens the table to 67.4 (row 1: 66 .. 70), in this very refresh.
    r.p.CrownHeight[0] = 11;
    // The table becomes 100 - 2 x 11 / tan 34 = 67.4 %. A grade worked out before the new table
    // would still be that of 57.3 % and lag one refresh behind.
    RefreshProportions(r.st);
    EXPECT_EQ(r.Box("ScTbl"), "67.4");
    EXPECT_EQ(r.Box("ScTblCut"), r.ClassName(1));
    EXPECT_EQ(r.sm.Panel.Fore.at("ScTblCut"), RankColour(5));
}

TEST(Refresh, TheDiameterIsRoundedAndKeptInRange) {
    struct Case {
        double minimum, diameter, result;  // minimum: the "DIa-M" value in effect, pixels
        size_t reports;
    } cases[] = {
        {0, 10, 20, 0},           // below 20 without a minimum
        {50, 10, 50, 1},          // below the machine's minimum: reported, raised
        {50, 50, 50, 0},          // at the minimum
        {0, 123.456, 123.46, 0},  // two decimals
        {0, 900, 700, 0},         // not beyond the view's height
    };
    for (const auto& c : cases) {
        RefreshStation r;
        // Slot 29 is in pixels like the diameter. With 0 here the floor of 20 still applies, but
        // raising a stone to it is not reported.
        r.st.definitions.GeneralSettings[29] = c.minimum;
        r.p.Diameter[0] = c.diameter;
        RefreshProportions(r.st);
        EXPECT_DOUBLE_EQ(r.p.Diameter[0], c.result) << c.diameter;
        // Stops the case when the count is wrong, because the title check below indexes the
        // history.
        ASSERT_EQ(r.ts.Prompts().History.size(), c.reports) << c.diameter;
        if (c.reports) {
            EXPECT_EQ(r.ts.Prompts().History[0].Title, "Stone Too Small");
        }
    }
}

TEST(Refresh, TheMinimumIsTheSettingsRecordsDiaMTimesTen) {
    // "DIa-M" 2 in the settings record: 20 pixels, the same minimum the profile analysis uses.
    RefreshStation r;
    QByteArray clrs(200, '\0');
    // A byte of 2 at this place becomes 20 in slot 29 once the settings are loaded. The loading
    // must come before the first refresh, which would otherwise work without a minimum.
    clrs[58] = 2;
    r.ts.WriteFile("CLRS", clrs);
    DefinitionProblems problems;
    LoadGeneralSettings(r.st, problems);
    ASSERT_EQ(r.st.definitions.GeneralSettings[29], 20);
    r.p.Diameter[0] = 30;
    RefreshProportions(r.st);
    EXPECT_DOUBLE_EQ(r.p.Diameter[0], 30);
    EXPECT_TRUE(r.ts.Prompts().History.empty());
    r.p.Diameter[0] = 19.5;
    RefreshProportions(r.st);
    EXPECT_DOUBLE_EQ(r.p.Diameter[0], 20);
    // 19.5 would be raised to 20 without a minimum too, but then silently. The single report shows
    // that the loaded minimum was in force.
    EXPECT_EQ(r.ts.Prompts().History.size(), 1u);
}

TEST(Refresh, StoneTooSmallIsReportedOncePerRefresh) {
    RefreshStation r;
    r.st.definitions.GeneralSettings[29] = 50;
    for (int i = 1; i <= 3; ++i) {
        // The refresh writes the raised value of 50 back into the plan, so the small measurement
        // has to be entered again for each pass.
        r.p.Diameter[0] = 10;  // a measurement below the minimum each time
        RefreshProportions(r.st);
        EXPECT_EQ(r.ts.Prompts().History.size(), static_cast<size_t>(i));
    }
    // Raised to the minimum, the plan is no longer reported.
    RefreshProportions(r.st);
    EXPECT_EQ(r.ts.Prompts().History.size(), 3u);
}

TEST(Refresh, RatioRulesPerShape) {
    // Hearts keep ratios from 1 to 1.5 and otherwise fall back to 1. Marquise and Oval fall back
    // to 1.001, also for a ratio of exactly 1, so they stay just off round. Brilliant gives up its
    // 1.3 for 1, while Emerald keeps 1.5 and is raised from 0.6. Ratios above 100 are discarded as
    // well, as Oval 150 and Princess 101 show.
    struct Case {
        int shape;
        double ratio, result;
    } cases[] = {
        {Shapes::Heart, 1.6, 1},   {Shapes::Heart, 0.7, 1},        {Shapes::Heart, 1.2, 1.2},
        {Shapes::Heart, 1.5, 1.5}, {Shapes::Marquise, 0.5, 1.001}, {Shapes::Marquise, 1, 1.001},
        {Shapes::Pear, 1.3, 1.3},  {Shapes::Oval, 150, 1.001},     {Shapes::Brilliant, 1.3, 1},
        {Shapes::Emerald, 0.6, 1}, {Shapes::Emerald, 1.5, 1.5},    {Shapes::Princess, 101, 1},
    };
    for (const auto& c : cases) {
        RefreshStation r;
        r.p.ShapeType[0] = static_cast<int16_t>(c.shape);
        r.p.AspectRatio[0] = c.ratio;
        RefreshProportions(r.st);
        EXPECT_DOUBLE_EQ(r.p.AspectRatio[0], c.result) << "shape " << c.shape << " ratio " << c.ratio;
    }
}

TEST(Refresh, RotationsWrapByOneStep) {
    struct Case {
        // One turn of 360 degrees is added or taken away. The range includes 180 but not -180, so
        // -180 becomes 180; 540 comes down to 180 and -200 goes up to 160.
        double angle, result;
    } cases[] = {{190, -170}, {-180, 180}, {540, 180}, {180, 180}, {-179, -179}, {-200, 160}};
    for (const auto& c : cases) {
        RefreshStation r;
        r.p.Obj_Rot_x[0] = c.angle;
        r.p.Obj_Rot_y[0] = c.angle;
        r.p.Obj_Rot_z[0] = c.angle;
        r.sm.World_Rot_x = c.angle;
        r.st.core.ViewAngle = c.angle;
        // The offset is left at zero, so the stone angle must come out equal to the wrapped
        // encoder angle.
        r.st.core.EncoderAngle = c.angle;
        RefreshProportions(r.st);
        for (double v : {r.p.Obj_Rot_x[0], r.p.Obj_Rot_y[0], r.p.Obj_Rot_z[0], r.sm.World_Rot_x,
                         r.st.core.ViewAngle, r.st.core.EncoderAngle})
            EXPECT_DOUBLE_EQ(v, c.result) << c.angle;
        // The stone angle is the sum of the encoder angle and its offset at the end.
        EXPECT_DOUBLE_EQ(r.st.core.StoneAngle, c.result);
    }
}

TEST(Refresh, CrownLinkCouplesCrownAngleAndHeight) {
    struct Case {
        // The link works when it is on and the edit state names one of the two crown values. The
        // value being edited stays and the other follows. While the diameter is edited, or with
        // the link off, both stay as they are.
        int16_t link, editState;
        float angle;
        double height;
        float angleAfter;
        double heightAfter;
    } cases[] = {
        // tan(34) x 0.5 x (100 - 57) = 14.50
        {1, EditStates::CrownAngle, 34, 10, 34, 14.5018},
        // atan(14.5 / 21.5) = 33.996 degrees
        {1, EditStates::CrownHeight, 40, 14.5, 33.9961f, 14.5},
        {1, EditStates::Diameter, 34, 10, 34, 10},
        {0, EditStates::CrownAngle, 34, 10, 34, 10},
    };
    for (const auto& c : cases) {
        RefreshStation r;
        // The table lock is the link: it holds the table, so crown angle and crown height depend
        // on each other.
        r.st.core.TableLock = c.link;
        r.st.core.EditState = c.editState;
        // The coupling starts from this table, so it has to be set before the refresh. Half of the
        // open 43 % is 21.5, the base of the crown's slope.
        r.sm.TablePercent = 57;
        r.p.TopAngle[0] = c.angle;
        r.p.CrownHeight[0] = c.height;
        RefreshProportions(r.st);
        EXPECT_NEAR(r.p.TopAngle[0], c.angleAfter, 1e-3) << c.link << " " << c.editState;
        EXPECT_NEAR(r.p.CrownHeight[0], c.heightAfter, 1e-3) << c.link << " " << c.editState;
    }
}

TEST(Refresh, ValuesAreClampedIntoTheirRanges) {
    RefreshStation r;
    r.p.BottomAngle[0] = 10;
    r.p.TopAngle[0] = 75;
    r.p.CrownHeight[0] = 0;
    r.p.Girdle[0] = 25;
    r.p.PlanAuxValue[0] = -1;
    r.p.TaperAngle[0] = -3;
    r.p.Corner[0] = 120;
    // Out of range does not mean cut to the nearest limit here: 60 goes back to 1, and the 1500
    // below does too.
    r.sm.UserWeight = 60;
    r.st.definitions.Calibration1[22] = 0;     // off time
    r.st.definitions.Calibration1[23] = 1500;  // zoet time
    // The highest row allowed is ten less than the view's height, 700 - 10 = 690.
    r.st.core.XLinePosition = 1000;
    r.st.core.AdjustLineColumn = 2;
    r.p.Obj_Pos_x[0] = -5;
    r.p.Obj_Pos_z[0] = 600;
    RefreshProportions(r.st);
    EXPECT_DOUBLE_EQ(r.p.BottomAngle[0], 20);
    EXPECT_FLOAT_EQ(r.p.TopAngle[0], 60);
    EXPECT_DOUBLE_EQ(r.p.CrownHeight[0], 1);
    EXPECT_DOUBLE_EQ(r.p.Girdle[0], 20);
    EXPECT_DOUBLE_EQ(r.p.PlanAuxValue[0], 0);
    EXPECT_DOUBLE_EQ(r.p.TaperAngle[0], 0);
    EXPECT_DOUBLE_EQ(r.p.Corner[0], 100);
    EXPECT_DOUBLE_EQ(r.sm.UserWeight, 1);
    // Zero is a valid off time and stays.
    EXPECT_EQ(r.st.definitions.Calibration1[22], 0);
    EXPECT_EQ(r.st.definitions.Calibration1[23], 1);
    EXPECT_FLOAT_EQ(r.st.core.XLinePosition, 690);  // a row: inside the view's height
    EXPECT_EQ(r.st.core.AdjustLineColumn, 5);
    EXPECT_DOUBLE_EQ(r.p.Obj_Pos_x[0], 20);
    EXPECT_DOUBLE_EQ(r.p.Obj_Pos_z[0], 556);
    // The three line positions follow the X-line after its clamping, so they hold 690 and not the
    // 1000 entered.
    for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(r.p.XLine[i], 690);
}

TEST(Refresh, TotalDepthPerShape) {
    // Brilliant adds half the width times the tangent, about 61.4 % in all. Princess measures
    // along the diagonal, which brings in the root of 2 and gives about 79.4 %. For Emerald and
    // SquareRadiant the bottom value is itself a percentage and is simply added: 14.4 + 3.5 + 43 =
    // 60.9.
    struct Case {
        int shape;
        double bottom, depth;
    } cases[] = {
        {Shapes::Brilliant, 41, 14.4 + 3.5 + 50 * std::tan(41 * 3.14159265358979 / 180)},
        {Shapes::Princess, 41, 14.4 + 3.5 + 50 * std::sqrt(2.0) * std::tan(41 * 3.14159265358979 / 180)},
        {Shapes::Emerald, 43, 14.4 + 3.5 + 43},
        {Shapes::SquareRadiant, 43, 14.4 + 3.5 + 43},
    };
    for (const auto& c : cases) {
        RefreshStation r;
        r.p.ShapeType[0] = static_cast<int16_t>(c.shape);
        r.p.BottomAngle[0] = c.bottom;
        RefreshProportions(r.st);
        EXPECT_NEAR(r.p.TotalDepth[0], c.depth, 1e-4) << c.shape;
    }
}

TEST(Refresh, BrutingTargetAndFeedFigures) {
    struct Case {
        double slot39;
        int16_t option;
        const char* mic11;
    } cases[] = {
        {0, -1, "100"},  // (300 - 200 / 2 - 190) x 1000 / 100
        {1, 0, "2500"},  // TABLE: (X-line 440 - 190) x 1000 / 100
        {1, 1, "1887"},  // PAVILION: x cos 41
        {1, 2, "2073"},  // CROWN: x cos 34
        {1, -1, "777"},  // no option chosen: the box keeps its text
    };
    for (const auto& c : cases) {
        RefreshStation r;
        // Centre 300 less the radius of 100 puts the stone's edge at row 200. The line at 190 is
        // 10 pixels away, which is 0.1 mm or 100 micrometres.
        r.p.Obj_Pos_y[0] = 300;
        r.p.Diameter[0] = 200;
        r.st.core.BrutLine = 190;
        r.st.core.XLinePosition = 440;
        // Zero measures the target from the stone's edge. One measures it from the X-line, and the
        // option then decides which cosine, if any, scales the 2500.
        r.st.definitions.GeneralSettings[39] = c.slot39;
        r.st.bruting.BrutTargetOption = c.option;
        // 777 is no result of the formulas, so finding it afterwards proves that the target was
        // not written.
        StoreJobAmount(r.st.core.Job.Target, 777, AmountShown::General);
        StoreJobAmount(r.st.core.Job.Safety, 30, AmountShown::General);
        StoreJobAmount(r.st.core.Job.Fed, 20, AmountShown::General);
        RefreshProportions(r.st);
        EXPECT_EQ(JobAmountText(r.st.core.Job.Target), c.mic11) << c.slot39 << " " << c.option;
    }
    RefreshStation r;
    r.p.Obj_Pos_y[0] = 300;
    r.p.Diameter[0] = 200;
    r.st.core.BrutLine = 190;
    // Safety and fed amounts must be stored before the refresh, because the boxes checked below
    // are filled during it.
    StoreJobAmount(r.st.core.Job.Safety, 30, AmountShown::General);
    StoreJobAmount(r.st.core.Job.Fed, 20, AmountShown::General);
    RefreshProportions(r.st);
    EXPECT_EQ(r.Box("TxtPix"), "50.0");
    EXPECT_EQ(r.Box("TMICL"), "50.0");
    EXPECT_EQ(r.Box("ScMainActH"), "20");
    EXPECT_EQ(r.Box("ScMainActHDash"), "70");
    EXPECT_EQ(r.Box("Mic12"), "70");
}

TEST(Refresh, TheBrutingLineStaysAboveThePlansEdge) {
    RefreshStation r;
    r.p.Obj_Pos_y[0] = 300;
    r.p.Diameter[0] = 200;
    r.st.core.BrutLine = 250;  // inside the stone
    RefreshProportions(r.st);
    // The edge is at 300 - 200 / 2 = 200, so a line at 250 is brought up to it.
    EXPECT_DOUBLE_EQ(r.st.core.BrutLine, 200);
    r.st.core.BrutLine = 4;
    RefreshProportions(r.st);
    // At the other end the line stops at row 10.
    EXPECT_DOUBLE_EQ(r.st.core.BrutLine, 10);
}

TEST(Refresh, DiameterBoxShowsPlanZeroWhateverPlanIsCurrent) {
    RefreshStation r;
    r.sm.PlanSlot = 2;
    // The current plan's diameter differs from plan 0's, so a box that follows the wrong plan
    // shows 4.000 instead of 6.500. The crown height box does follow the current plan: 4.00 mm x
    // 14.4 % = 0.576.
    r.p.Diameter[2] = 400;
    RefreshProportions(r.st);
    EXPECT_EQ(r.Box("ScDia"), "6.500");
    EXPECT_EQ(r.Box("ScMainP(0)"), "6.500");
    EXPECT_EQ(r.Box("ScCrnHMm"), "0.576");  // plan 2: 400 x 14.4 %
}

TEST(Refresh, SizeTextOfThePreviousRefreshUntilGroupC) {
    RefreshStation r;
    RefreshProportions(r.st);
    EXPECT_EQ(r.Box("ScSize").toStdString(), "+1.0");
    // This box is written before the new size text is worked out, so it trails by one refresh and
    // needs the second one to show +1.0.
    EXPECT_EQ(r.Box("Text8"), "Size=");  // the size text before this refresh
    RefreshProportions(r.st);
    EXPECT_EQ(r.Box("Text8").toStdString(), "Size=+1.0");

    // With a user weight of 0.01 or less the size and charni boxes keep group B's texts.
    r.p.Diameter[0] = 195;  // 1.95 mm: charni 7.5
    r.sm.UserWeight = 0.005;
    RefreshProportions(r.st);
    // The leading blank tells the two writers apart: group B leaves " 7.5", and group C, which
    // runs once the user weight is back at 1, replaces it with "7.5".
    EXPECT_EQ(r.Box("ScCharni"), " 7.5");
    EXPECT_EQ(r.Box("Text7"), "Char= 7.5");
    EXPECT_EQ(r.Box("ScSize").toStdString(), "+1.0");
    r.sm.UserWeight = 1;
    RefreshProportions(r.st);
    EXPECT_EQ(r.Box("ScCharni"), "7.5");
}

TEST(Refresh, LabelsOfViewAndPlanValues) {
    struct Case {
        double encoder;
        const char* count;
    } cases[] = {{-90, " 300"}, {179, " 199"}, {0, " 0"}, {90, " 100"}};
    for (const auto& c : cases) {
        RefreshStation r;
        r.st.core.EncoderAngle = c.encoder;
        r.st.core.StoneAngle = c.encoder;
        r.p.Obj_Pos_x[0] = 321.5;
        RefreshProportions(r.st);
        EXPECT_EQ(r.Box("Label5(10)"), c.count) << c.encoder;
        EXPECT_EQ(r.Box("Label5(6)"), "321.5");
        EXPECT_EQ(r.Box("Label5(4)"), "90");
    }
    EXPECT_EQ(EncoderCountText(359), " 399");
    EXPECT_EQ(EncoderCountText(-90), " 300");

    // An imported radius profile shows the entry of the encoder count.
    RefreshStation r;
    // One entry for each of the 400 counts, all zero except number 100. The label can thus show
    // 3.210 only if 90 degrees was turned into that index.
    r.sm.ModelCRadiusTable.assign(400, 0);
    r.sm.ModelCRadiusTable[100] = 3.2104;
    r.st.core.EncoderAngle = 90;
    r.st.core.StoneAngle = 90;
    RefreshProportions(r.st);
    EXPECT_EQ(r.Box("Label5(11)"), "3.210");
}

TEST(Refresh, RankColoursAndClassNames) {
    // Red falls by 15 for each rank from 255: rank 5 gives 255 - 75 = 180 and rank 17 reaches 0.
    // Higher ranks stay black, as 30 shows.
    EXPECT_EQ(RankColour(5), QColor(180, 0, 0));
    EXPECT_EQ(RankColour(0), QColor(255, 0, 0));
    EXPECT_EQ(RankColour(17), QColor(0, 0, 0));
    EXPECT_EQ(RankColour(30), QColor(0, 0, 0));
    RefreshStation r;
    r.st.core.ClassNames[0] = "EXCELLENT";
    // Code 1 reads the first name, cut to five characters. Code 0 stands for no class and gives
    // five blanks, so the text keeps its width.
    EXPECT_EQ(ClassNameText(r.st, 1), "EXCEL");
    EXPECT_EQ(ClassNameText(r.st, 19), "IDEAL");
    EXPECT_EQ(ClassNameText(r.st, 0), "     ");
}

TEST(Refresh, AMinimisedMainWindowChangesNothing) {
    RefreshStation r;
    r.st.core.StartupDoneFlag = true;
    main1& w = GetMain1(r.st);
    w.showMinimized();
    // Without a window that is really minimised the refresh would run as usual and the checks
    // below would mean nothing.
    ASSERT_TRUE(w.isMinimized());
    // A refresh would raise this to the minimum of 50 with a prompt and bring the top angle of 80
    // down to 60, so it could not go unnoticed.
    r.p.Diameter[0] = 10;
    r.p.TopAngle[0] = 80;
    r.st.definitions.GeneralSettings[29] = 50;
    // A copy, not a reference, so a refresh that rewrote the snapshot would show as a difference.
    const ChangeSnapshot before = r.sm.Snapshot;
    const int refreshes = r.sm.RefreshCount;
    RefreshProportions(r.st);
    EXPECT_EQ(r.sm.RefreshCount, refreshes);
    EXPECT_EQ(r.sm.Snapshot.Diameter, before.Diameter);
    EXPECT_EQ(r.sm.Snapshot.PlanSlot, before.PlanSlot);
    EXPECT_DOUBLE_EQ(r.p.Diameter[0], 10);
    EXPECT_FLOAT_EQ(r.p.TopAngle[0], 80);
    EXPECT_TRUE(r.sm.Panel.Text.empty());
    EXPECT_TRUE(r.ts.Prompts().History.empty());
    w.showNormal();
}

TEST(Refresh, TheChangeCheckRefreshesOnceWhenSomethingDiffers) {
    RefreshStation r;
    // The first refresh brings the bruting line to the plan's edge after recording what it
    // started from; the second starts from what it shows.
    RefreshProportions(r.st);
    RefreshProportions(r.st);
    // Counted after the two settling refreshes, so the numbers below contain just what the change
    // checks caused.
    const int refreshes = r.sm.RefreshCount;
    EXPECT_FALSE(RefreshWhenPlanChanged(r.st, ChangeCheckOrder::CommandKeys));
    // An offset of the encoder angle alone is a change of the stone angle.
    r.st.core.AngleOffset = 12.5;
    EXPECT_TRUE(RefreshWhenPlanChanged(r.st, ChangeCheckOrder::CommandKeys));
    EXPECT_EQ(r.sm.RefreshCount, refreshes + 1);
    // The refresh recorded the new angle as its starting point, so the same offset is not seen as
    // a change twice.
    EXPECT_FALSE(RefreshWhenPlanChanged(r.st, ChangeCheckOrder::CommandKeys));
    // Plan 0's diameter is seen while plan 0 is current.
    r.p.Diameter[0] = 640;
    EXPECT_TRUE(RefreshWhenPlanChanged(r.st, ChangeCheckOrder::CommandKeys));
    EXPECT_EQ(r.sm.RefreshCount, refreshes + 2);
}

TEST(Refresh, AlarmBoxesBlinkWhileTheirFlagIsSet) {
    RefreshStation r;
    r.st.definitions.GeneralSettings[5] = 12;  // light red
    // The first and third flags are set. The weight and overall cut boxes blink for them, while
    // the diameter box gets no colour at all.
    r.st.core.CriticalFlags = {1, 0, 1};
    // Each call toggles the boxes between the alarm colour and black, beginning with the colour,
    // so three calls show a full cycle and its restart.
    const QColor colours[] = {QColor(255, 0, 0), QColor(0, 0, 0), QColor(255, 0, 0)};
    for (const QColor& c : colours) {
        BlinkAlarmBoxes(r.st);
        EXPECT_EQ(r.sm.Panel.Fore.at("ScWeight"), c);
        EXPECT_EQ(r.sm.Panel.Fore.at("ScCutOver"), c);
        // Counts the key because reading the colour of a box without an entry would throw.
        EXPECT_EQ(r.sm.Panel.Fore.count("ScMainP(0)"), 0u);
    }
    // A cleared flag keeps the box's last colour.
    r.st.core.CriticalFlags = {0, 0, 0};
    BlinkAlarmBoxes(r.st);
    EXPECT_EQ(r.sm.Panel.Fore.at("ScWeight"), QColor(255, 0, 0));
}

TEST(Refresh, DistancesAndTiltValues) {
    RefreshStation r;
    // TL = (X-line 500 - 0.01 x 650 x 17.9 - 300) / 100 = 0.8365 -> 0.84
    r.p.Obj_Pos_y[0] = 300;
    // At 100 pixels per mm this is the 4.5 in the CL calculation below.
    r.sm.UsableHeight = 450;
    // A zero rotation makes the tangent zero, where the direction cannot be had by division. The
    // sign of the sine decides it instead.
    r.p.Obj_Rot_z[0] = 0;
    r.p.Obj_Rot_x[0] = 30;
    RefreshProportions(r.st);
    EXPECT_DOUBLE_EQ(r.sm.TL_value, 0.84);
    // CL = 4.5 - 0.8365 - 6.5 x 0.613645 = -0.3252 -> -0.33
    EXPECT_DOUBLE_EQ(r.sm.CL_value, -0.33);
    EXPECT_EQ(r.Box("ScTL"), "0.840");
    // tan 0 = 0 and sin 30 > 0: direction 90; magnitude 30.
    EXPECT_DOUBLE_EQ(r.sm.Tbl3, 90);
    EXPECT_DOUBLE_EQ(r.sm.Tbl4, 30);
    r.p.Obj_Rot_z[0] = 45;
    r.p.Obj_Rot_x[0] = 20;
    RefreshProportions(r.st);
    // -atan(sin 20 / tan 45) = -18.88 -> -4 x 4.5
    EXPECT_DOUBLE_EQ(r.sm.Tbl3, -18);
}

}  // namespace

// Single-precision values show their single decimal text: what is shown is what was stored.
TEST(Refresh, SingleValuesShowTheirSingleDecimalText) {
    // 34.35f is stored slightly below 34.35, and rounding that stored value would show 34.3.
    // Rounding its decimal text gives 34.4. 34.25 is exact in binary, so that case shows that a
    // half is rounded up and not to the even digit.
    struct Case {
        float crownAngle;
        const char* shown;
    } cases[] = {{34.35f, "34.4"}, {34.25f, "34.3"}, {33.95f, "34.0"}};
    for (const Case& c : cases) {
        RefreshStation r;
        r.p.TopAngle[0] = c.crownAngle;
        RefreshProportions(r.st);
        EXPECT_EQ(r.Box("ScCrnA"), c.shown) << c.crownAngle;
    }
    // A position built from single landmarks shows its seven digits.
    RefreshStation r;
    // Seven digits give 384.0000, shown without its trailing zeros. The y below is rounded the
    // same way, from 330.3749875 to 330.375.
    r.p.Obj_Pos_x[0] = 384.000006103516;
    r.p.Obj_Pos_y[0] = 330.3749875;
    RefreshProportions(r.st);
    EXPECT_EQ(r.Box("Label5(6)"), "384");
    EXPECT_EQ(r.Box("Label5(7)"), "330.375");
}
