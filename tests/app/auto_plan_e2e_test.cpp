// Ctrl+J on the simulated stone stands plan 0 up and fits it into the traced silhouette; a target
// typed into the side panel's Mic11 then draws the brut line where the rule puts it; "L" imports
// the planning export of a folder that the operator chooses.
#include <QDir>
#include <cmath>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "bruting/auto_form3.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "platform/sim/sim_camera.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

// The station with the 2D profile in red over the stone, plan 0 of the simulated stone's own
// proportions.
struct AutoPlanStation {
    TestStation ts;
    Station& st = *ts;
    SimStone stone;
    AutoPlanStation() {
        EXPECT_TRUE(LoadMainWindow(st));
        st.core.DelayNanosPerCount = 0;
        auto& general = st.definitions.GeneralSettings;
        general[SlotIndex(GeneralSlot::FirstPassColour)] = 10;
        general[SlotIndex(GeneralSlot::FirstPlanColour)] = 12;
        general[SlotIndex(GeneralSlot::YLine)] = 2;
        general[SlotIndex(GeneralSlot::PositionLineColour)] = 14;
        stone = st.platform.SimCamera->Stone();
        const SimStoneHeights h = StoneHeights(stone);
        auto& p = st.stonemodel.Plans;
        p.CrownHeight[0] = h.Crown * 100 / stone.Diameter;
        p.Girdle[0] = stone.GirdlePercent;
        p.BottomAngle[0] = stone.PavilionAngle;
        p.TopAngle[0] = static_cast<float>(stone.CrownAngle);
        RefreshProportions(st);
        main1& w = GetMain1(st);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        QTest::keyClick(&w, Qt::Key_H, Qt::ControlModifier);  // the 2D profile
        ProcessEventsFor(100);
    }
    main1& Main() { return GetMain1(st); }
    void CtrlJ() {
        QTest::keyClick(&Main(), Qt::Key_J, Qt::ControlModifier);
        ProcessEventsFor(200);
    }
};

}  // namespace

TEST(AutoPlanStation, CtrlJStandsPlanZeroUpOnTheStoneAtItsTrueDiameter) {
    AutoPlanStation s;
    auto& p = s.st.stonemodel.Plans;
    ASSERT_EQ(p.Obj_Rot_z[0], 90);  // lying, as start-up leaves it
    s.CtrlJ();
    EXPECT_EQ(p.Obj_Rot_z[0], 0);
    // The traced height is whole rows: within 1 per cent of the stone's diameter.
    EXPECT_NEAR(p.Diameter[0], s.stone.Diameter, 0.01 * s.stone.Diameter);
    EXPECT_DOUBLE_EQ(p.Obj_Pos_x[0], s.st.definitions.SideViewCentre.x());
    const QImage view = s.Main().piicture1->grab().toImage();
    EXPECT_TRUE(MatchesBaseline(view, "app/auto_plan_upright_station", 0, 60));
}

TEST(AutoPlanStation, CtrlJOnANewStationHandsTheDeeperPlanToTheTiltCheck) {
    // A new folder's plan 0 after Ctrl+A: crown 15 %, girdle 3.5 %, pavilion 41.01 degrees, a
    // total depth near 62 %, deeper than the simulated stone's 61 % (crown 58 px, girdle 12 px,
    // pavilion 173.9 px over a 400 px girdle; table plane on row 400, so the girdle band covers
    // rows 330 to 342 and the culet row 156).
    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    main1& w = GetMain1(st);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_NO_FATAL_FAILURE(MeasureWithCtrlA(ts));
    auto& p = st.stonemodel.Plans;
    const double depth = p.TotalDepth[0];
    ASSERT_NEAR(depth, 15 + 3.5 + 50 * std::tan(41.01 * M_PI / 180), 0.01);
    QTest::keyClick(&w, Qt::Key_J, Qt::ControlModifier);
    ProcessEventsFor(200);
    // The fit: the usable height is 400 - 156 = 244 rows, so D = 100 x 244 / 61.98 = 393.7 and
    // the girdle row 400 - 59.1 = 340. The silhouette's girdle, 400 wide, is more than 1.01 x
    // 393.7 = 397.6: the tilt check takes its width as the diameter, and its upper row 331 (the
    // highest whole row of the band) as Obj_Pos_y, the plan's girdle hanging from it into the
    // band rather than a girdle (3.5 % of 400 = 14 rows) above it.
    EXPECT_DOUBLE_EQ(st.stonemodel.UsableHeight, 244);
    EXPECT_NEAR(p.Diameter[0], 400, 0.5);
    EXPECT_EQ(p.Obj_Pos_y[0], 331);
    EXPECT_EQ(p.Obj_Rot_z[0], 0);
    // The check centres the plan between the girdle's ends: the centred stone's axis, column 384.
    EXPECT_NEAR(p.Obj_Pos_x[0], 384, 1e-3);
}

TEST(AutoPlanStation, TypedTargetDrawsTheBrutLineOutsideTheGirdleInThePlansPose) {
    AutoPlanStation s;
    auto& p = s.st.stonemodel.Plans;
    Auto_Form3& side = GetAuto_Form3(s.st);
    auto type = [&](const QString& text) {
        side.Mic11->setFocus();
        side.Mic11->selectAll();
        QTest::keyClicks(side.Mic11, text);
        QTest::keyClick(side.Mic11, Qt::Key_Return);
        ProcessEventsFor(100);
    };
    const double k = s.st.definitions.PixelsPerMm;
    // Lying: a row 0.2 mm above the upper girdle edge.
    type("200");
    EXPECT_NEAR(s.st.core.BrutLine, p.Obj_Pos_y[0] - p.Diameter[0] / 2 - 0.2 * k, 1e-6);
    EXPECT_EQ(side.Mic11->text(), "200");
    // Upright after Ctrl+J: the line goes along at its target, now a column right of the girdle.
    s.CtrlJ();
    EXPECT_NEAR(s.st.core.BrutLine, p.Obj_Pos_x[0] + p.Diameter[0] / 2 + 0.2 * k, 1e-6);
    type("300");
    const double column = p.Obj_Pos_x[0] + p.Diameter[0] / 2 + 0.3 * k;
    EXPECT_NEAR(s.st.core.BrutLine, column, 1e-6);
    EXPECT_EQ(side.Mic11->text(), "300");
    // The overlay shows it as a column, top to bottom: that column differs from the one 8 pixels
    // to its right along much of its height, while a column between the girdle and the line does
    // not.
    const QImage& overlay = s.st.display.Overlay.Image;
    const int x = static_cast<int>(std::lround(column));
    auto differing = [&overlay](int cx) {
        int n = 0;
        for (int y = 0; y < overlay.height(); ++y) n += overlay.pixel(cx, y) != overlay.pixel(cx + 8, y);
        return n;
    };
    EXPECT_GT(std::max({differing(x - 1), differing(x), differing(x + 1)}), overlay.height() / 4);
    EXPECT_LT(differing(x - 20), overlay.height() / 8);
}

TEST(AutoPlanStation, KeyLImportsTheChosenFolder) {
    AutoPlanStation s;
    QDir(s.ts.Folder.path()).mkpath("R77");
    s.ts.WriteFile("R77/test.txt",
                   "[NumericalParameters]\r\nSHAPE=Brilliant\r\nVERSION_NUMBER=PLANNER 1 v4\r\n"
                   "STONE_FILENAME=R77.ox2z\r\nCUTTING_NAME=Bruting_ZUN\r\nDIAMETER_MM=3.2\r\n"
                   "CROWN_ANGLE_DEG=34.5\r\nPAVILION_ANGLE_DEG=40.8\r\nCROWN_HEIGHT_PC=15\r\n"
                   "GIRDLE_WIDE_BEZEL=3.5\r\n");
    s.ts.WriteFile("R77/Orv_A.orv",
                   "A:1.04O0.1O-0.08\r\nA:-0.96O0.1O-0.08\r\nA:0.04O0.1O0.92\r\nB:42O43O44\r\n");
    s.ts.Prompts().FolderAnswers.push_back(s.ts.Folder.filePath("R77"));
    s.CtrlJ();
    QTest::keyClick(&s.Main(), Qt::Key_L);
    ProcessEventsFor(100);
    const auto& p = s.st.stonemodel.Plans;
    EXPECT_TRUE(s.st.stonemodel.RecutExportChecked);
    EXPECT_EQ(s.st.core.DataFolder, s.ts.Folder.filePath("R77"));
    EXPECT_DOUBLE_EQ(p.Diameter[0], 3.2 * s.st.definitions.PixelsPerMm);
    EXPECT_EQ(p.Obj_Rot_z[0], 90);
    EXPECT_EQ(s.Main().windowTitle(), "   Orvik ZUN Bruter - R77.ox2z");
}
