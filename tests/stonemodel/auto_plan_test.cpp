// Auto-plan: the fit into the traced silhouette (upright plan 0, the diameter of the usable height,
// the plan slots, the axis), the second pass's culet edge, the row search of a narrow silhouette,
// and the widest-row fit.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "definitions/definitions_services.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

// X-line row 400, stone top row 100 (usable height 300 with no corrections), 100 px/mm, machine
// axis at column 384; plans of total depth 60, crown height 15, girdle 3 and pavilion 45 degrees.
struct FitStation {
    TestStation ts{false};
    Station& st = *ts;
    PlanParameters& p = st.stonemodel.Plans;
    EdgeTables& e = st.measurement.SilhouetteEdges;

    FitStation() {
        st.core.MachineModel = 1;
        st.core.XLinePosition = 400;
        st.definitions.PixelsPerMm = st.definitions.SecondViewPixelsPerMm = 100;
        st.definitions.SideViewCentre = {384, 288};
        st.definitions.TopViewCentre = {384, 288};
        st.definitions.Calibration1[15] = 10;  // tracing starts 10 rows above the X-line
        st.measurement.ProfileLandmarks[28] = 100;
        st.measurement.ScaleWidth = 768;
        st.measurement.ScaleHeight = 576;
        for (int k = 0; k < 4; ++k) {
            p.TotalDepth[k] = 60;
            p.CrownHeight[k] = 15;
            p.Girdle[k] = 3;
            p.BottomAngle[k] = 45;
            p.Obj_Rot_z[k] = 90;
        }
        Silhouette(0, 600, 100, 700);
    }
    void Set(GeneralSlot slot, double v) { st.definitions.GeneralSettings[SlotIndex(slot)] = v; }
    // Rows first..last span the columns left..right.
    void Silhouette(int first, int last, double left, double right) {
        e.EnsureSize(last + 1);
        for (int r = first; r <= last; ++r) e.Left[r] = left, e.Right[r] = right;
    }
};

TEST(AutoPlan, WideSilhouetteGivesTheDiameterOfTheUsableHeightAndPlanZeroStandsUprightOnTheAxis) {
    // H = 400 - 100 = 300, D = 100 x 300 / 60 = 500; girdle row b = 400 - 500 x 0.15 = 325, where the
    // silhouette is 600 wide (100..700, centre 400); Obj_Pos_y = 325 - 500 x 0.03 = 310.
    for (double turn : {90.0, 270.0, 45.0, 0.0}) {
        FitStation f;
        f.p.Obj_Rot_z[0] = turn;
        FitPlanToSilhouette(f.st);
        EXPECT_EQ(f.p.Obj_Rot_z[0], 0) << turn;
        EXPECT_DOUBLE_EQ(f.p.Diameter[0], 500);
        EXPECT_DOUBLE_EQ(f.p.Obj_Pos_y[0], 310);
        // Plan 0 ends on the machine axis whatever the silhouette's centre.
        EXPECT_DOUBLE_EQ(f.p.Obj_Pos_x[0], 384);
        EXPECT_DOUBLE_EQ(f.st.stonemodel.UsableHeight, 300);
        EXPECT_DOUBLE_EQ(f.st.measurement.StoneTopRow, 100);
    }
}

TEST(AutoPlan, AnotherPlanIsCentredOnTheSilhouetteAndSlotsTwoAndThreeFitPlanZero) {
    FitStation one;
    one.st.stonemodel.PlanSlot = 1;
    FitPlanToSilhouette(one.st);
    EXPECT_EQ(one.st.stonemodel.PlanSlot, 1);
    EXPECT_DOUBLE_EQ(one.p.Diameter[1], 500);
    EXPECT_DOUBLE_EQ(one.p.Obj_Pos_x[1], 400);      // the silhouette's centre at the girdle row
    EXPECT_DOUBLE_EQ(one.p.Obj_Pos_x_Top[1], 400);  // 384 + (400 - 384) x 100 / 100
    EXPECT_EQ(one.p.Obj_Rot_z[0], 0);

    for (int slot : {2, 3}) {
        FitStation f;
        f.st.stonemodel.PlanSlot = slot;
        f.p.Diameter[slot] = 77;
        FitPlanToSilhouette(f.st);
        EXPECT_EQ(f.st.stonemodel.PlanSlot, 0) << slot;
        EXPECT_DOUBLE_EQ(f.p.Diameter[0], 500) << slot;
        EXPECT_DOUBLE_EQ(f.p.Diameter[slot], 77) << slot;
    }
}

TEST(AutoPlan, DiaCenteringKeepsPlanZeroWhereItIs) {
    FitStation f;
    f.Set(GeneralSlot::Center, 1);
    f.p.Obj_Pos_x_Top[0] = 123;
    f.p.Obj_Pos_z[0] = 45;
    FitPlanToSilhouette(f.st);
    EXPECT_DOUBLE_EQ(f.p.Diameter[0], 500);
    EXPECT_DOUBLE_EQ(f.p.Obj_Pos_x_Top[0], 123);
    EXPECT_DOUBLE_EQ(f.p.Obj_Pos_z[0], 45);
}

// The second pass ("KG-J" 2) looks for a brightness step within 70 rows of the expected culet on
// the machine axis: e = 310 - 250 x tan 45 = 60 after the first pass.
struct SecondPassCase {
    const char* name;
    int darkFrom;  // rows from here down are dark on the axis; -1: no step at all
    double diameter, posY;
};

TEST(AutoPlan, SecondPassFitsToTheCuletEdgeOrKeepsTheFirstHeight) {
    // Dark from row 80: the first offset from +70 down with a step is i = 20 (rows 80 and 79), so
    // landmark 48 = 60 + 20 - 2 = 78, the refined height 400 - 78 = 322, D = 100 x 322 / 60 =
    // 536.67, b = int(400 - 80.5) = 319, Obj_Pos_y = 319 - 16.1 = 302.9.
    // Dark from row 131: the step lies at i = 71, just outside the scan, so the first height stays.
    const SecondPassCase cases[] = {
        {"edge at +20", 80, 100 * 322.0 / 60, 319 - 100 * 322.0 / 60 * 0.03},
        {"no edge", -1, 500, 310},
        {"edge just outside +70", 131, 500, 310},
    };
    for (const auto& c : cases) {
        FitStation f;
        f.Set(GeneralSlot::KgJ, 2);
        QImage picture(768, 576, QImage::Format_RGB32);
        picture.fill(QColor(0, 0, 0));
        for (int r = 0; r < 576; ++r)
            if (c.darkFrom >= 0 && r < c.darkFrom) picture.setPixel(384, r, qRgb(0, 255, 0));
        f.st.measurement.MeasuringPicture = picture;
        FitPlanToSilhouette(f.st);
        EXPECT_NEAR(f.p.Diameter[0], c.diameter, 1e-9) << c.name;
        EXPECT_NEAR(f.p.Obj_Pos_y[0], c.posY, 1e-9) << c.name;
    }
    // "KG-J" other than 2: one pass, whatever the picture shows.
    FitStation once;
    once.Set(GeneralSlot::KgJ, 1);
    QImage picture(768, 576, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int r = 80; r < 576; ++r) picture.setPixel(384, r, qRgb(0, 0, 0));
    once.st.measurement.MeasuringPicture = picture;
    FitPlanToSilhouette(once.st);
    EXPECT_DOUBLE_EQ(once.p.Diameter[0], 500);
}

TEST(AutoPlan, SecondPassReadsTheGreenByteOfThePixel) {
    // A step from (15, 15, 15) to (15, 200, 15) is a grey-level step of 185 in the green byte.
    FitStation f;
    f.Set(GeneralSlot::KgJ, 2);
    QImage picture(768, 576, QImage::Format_RGB32);
    picture.fill(QColor(15, 15, 15));
    for (int r = 0; r < 80; ++r) picture.setPixel(384, r, qRgb(15, 200, 15));
    f.st.measurement.MeasuringPicture = picture;
    FitPlanToSilhouette(f.st);
    EXPECT_NEAR(f.p.Diameter[0], 100 * 322.0 / 60, 1e-9);
}

TEST(AutoPlan, NarrowSilhouetteTakesTheRowSearch) {
    // 100 wide (150..250) from the tracing row 390 up to row 300, 200 wide (150..350) above: at the
    // girdle row 325 the silhouette is narrower than 500, so the rows are searched. Crown walk: the
    // ratio (10 + k) x 100 / 100 reaches 15 at k = 5, so k = 6. Girdle walk: rows of width >= D
    // with ratio above 16 take over; the 200-wide rows from 299 up to 207 (k = 183) do, and at
    // row 206 the walk stops (with girdle 3.25, 206 is not above 100 + 200 x 0.5325 = 206.5).
    // Diameter 200, girdle row 390 - 183 + 1 = 208, Obj_Pos_y = 208 - 6.5 = 201.5; plan 1's centre
    // 150 + 100 = 250.
    FitStation f;
    f.Silhouette(0, 600, 0, 0);
    f.Silhouette(300, 390, 150, 250);
    f.Silhouette(100, 299, 150, 350);
    f.st.stonemodel.PlanSlot = 1;
    f.p.Girdle[1] = 3.25;
    f.st.measurement.ViewIndex = 4;
    FitPlanToSilhouette(f.st);
    EXPECT_DOUBLE_EQ(f.p.Diameter[1], 200);
    EXPECT_DOUBLE_EQ(f.p.Obj_Pos_y[1], 201.5);
    EXPECT_DOUBLE_EQ(f.p.Obj_Pos_x[1], 250);
    // The start row's width went into the half-measurement entry of the view, shared with the plans.
    EXPECT_DOUBLE_EQ(f.p.Diameter[5], 100);

    // A start row within 10 pixels of the border changes nothing.
    FitStation edge;
    edge.Silhouette(0, 600, 5, 100);
    edge.p.Diameter[0] = 42;
    SearchGirdleRow(edge.st);
    EXPECT_DOUBLE_EQ(edge.p.Diameter[0], 42);
}

TEST(AutoPlan, WidestRowFitTakesTheWidestRowInTopViewPixels) {
    // Rows 200..390 are 100 wide, row 250 is 300 wide (50..350): the top view at 50 px/mm halves it.
    FitStation f;
    f.st.definitions.SecondViewPixelsPerMm = 50;
    f.Silhouette(0, 600, 0, 0);
    f.Silhouette(200, 390, 150, 250);
    f.Silhouette(250, 250, 50, 350);
    FitPlanToWidestRow(f.st);
    EXPECT_DOUBLE_EQ(f.p.Diameter[0], 600);  // 300 x 100 / 50
    EXPECT_DOUBLE_EQ(f.p.Obj_Pos_z[0], 250);
    EXPECT_DOUBLE_EQ(f.p.Obj_Pos_x_Top[0], 200);
}

}  // namespace
