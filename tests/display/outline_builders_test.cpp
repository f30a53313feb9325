// The outline builders: the profile points of round, princess, step-cut and elongated plans, the
// tilt rule, and the plan values a builder borrows.
#include <gtest/gtest.h>

#include "overlay2d_fixture.h"

using namespace overlay2d_test;

namespace {

class Builders : public ::testing::Test {
protected:
    TestStation ts{false};
    Station& st = *ts;
    void SetUp() override { SetPlan(st); }
    auto& Plan() { return st.stonemodel.Plans; }
};

}  // namespace

TEST_F(Builders, RoundOutlineStandingUpright) {
    RoundOutline(st);
    const double D = 200, P = D / 2 * std::tan(41 * Deg);
    EXPECT_DOUBLE_EQ(st.display.OutlineTilt, M_PI / 2);
    // The girdle ends D/2 below and above the centre, the culet P to the left, the table to the right.
    EXPECT_NEAR(OutlinePoint(st, 0).x(), 300, 1e-9);
    EXPECT_NEAR(OutlinePoint(st, 0).y(), 250 + D / 2, 1e-9);
    EXPECT_NEAR(OutlinePoint(st, 2).y(), 250 - D / 2, 1e-9);
    EXPECT_NEAR(OutlinePoint(st, 1).x(), 300 - P, 1e-9);
    EXPECT_NEAR(OutlinePoint(st, 1).y(), 250, 1e-9);
    EXPECT_GT(OutlinePoint(st, 4).x(), 300);
    EXPECT_NEAR(OutlinePoint(st, 4).x(), 300 + D * (15 + 3) / 100, 1e-9);
    // The table width in millimetres: D - 2 C / tan(CA).
    EXPECT_NEAR(st.stonemodel.TableWidthMm, (D - 2 * 30 / std::tan(34 * Deg)) / 100, 1e-9);
}

TEST_F(Builders, TiltFollowsTurnAndRotation) {
    struct Case {
        double rz, ry;
        int16_t withoutTurn;
        double tiltDegrees;
    };
    const Case cases[] = {
        {90, 0, 0, 90},    {120, 0, 0, 120}, {120, 60, 0, 180 - std::asin(0.433013) / Deg},
        {120, 60, 1, 120},  // the side flag ignores the turn
        {-90, 0, 0, -90},  {30, 0, 0, 30},
    };
    for (const Case& c : cases) {
        Plan().Obj_Rot_z[0] = c.rz;
        Plan().Obj_Rot_y[0] = c.ry;
        st.display.TiltWithoutTurn = c.withoutTurn;
        EXPECT_NEAR(ComputeOutlineTilt(st) / Deg, c.tiltDegrees, 1e-3) << c.rz << " " << c.ry;
    }
}

TEST_F(Builders, PrincessTurnedToTheDiagonalWorksOnTheApparentPlanAndPutsItBack) {
    SetPlan(st, Shapes::Princess);
    Plan().Obj_Rot_y[0] = 45;
    const PlanBits before = GeometryBits(st, 0);
    PrincessOutline(st);
    const double D1 = 200 * std::sqrt(2.0);
    // The girdle end lies D'/2 from the centre; the table uses CA - 12 (then + 12) with C in pixels.
    EXPECT_NEAR(Distance(OutlinePoint(st, 4), {300, 250}), D1 / 2, 1e-9);
    const double C = 200 * 15 / 100.0;
    EXPECT_NEAR(st.stonemodel.TableWidthMm, (D1 - 2 * C / std::tan(34 * Deg)) / 100, 1e-6);
    EXPECT_TRUE(GeometryBits(st, 0) == before);
}

TEST_F(Builders, PrincessFaceOnBreakPointWithEqualAngles) {
    SetPlan(st, Shapes::Princess);
    Plan().TaperAngle[0] = Plan().BottomAngle[0];
    PrincessOutline(st);
    const double e = (std::sqrt(2.0) - 1) * 200 / 2;
    const double xb = std::tan(41 * Deg) * e;
    const double Pd = std::tan(41 * Deg) * std::sqrt(2.0) * 100;
    EXPECT_NEAR(st.display.DiagonalPavilionDepth[1], std::tan(41 * Deg) * xb, 1e-9);
    EXPECT_NEAR(st.display.DiagonalPavilionDepth[0] + st.display.DiagonalPavilionDepth[1], Pd, 1e-9);
    // Face on, the crown run uses CA + 12.
    EXPECT_NEAR(st.stonemodel.TableWidthMm, (200 - 2 * 30 / std::tan(46 * Deg)) / 100, 1e-6);
}

TEST_F(Builders, StepCutKeelEndsAndBorrowedValues) {
    SetPlan(st, Shapes::Emerald);
    Plan().BottomAngle[0] = 45;  // pavilion depth per cent
    const PlanBits before = GeometryBits(st, 0);
    struct Case {
        double factor, halfSpread;
    };
    for (const Case c : {Case{1, 0}, Case{1.5, 0.25 * 200}}) {
        st.display.StepCutWidthFactor = c.factor;
        StepCutOutline(st);
        const QPointF a = OutlinePoint(st, 11), b = OutlinePoint(st, 12);
        // Standing upright, the keel ends lie either side of the horizontal axis through the
        // girdle's crown-side edge.
        const double axisY = 250 + 200 * 3 / 100.0;
        EXPECT_NEAR(a.x(), b.x(), 1e-9) << c.factor;
        EXPECT_NEAR(std::abs(a.y() - axisY), c.halfSpread, 1e-9) << c.factor;
        EXPECT_NEAR(std::abs(b.y() - axisY), c.halfSpread, 1e-9) << c.factor;
        EXPECT_NEAR(a.y() + b.y(), 2 * axisY, 1e-9) << c.factor;
        EXPECT_TRUE(GeometryBits(st, 0) == before);
    }
}

TEST_F(Builders, LengthOutlineOfAPearAndTheTableFloor) {
    SetPlan(st, Shapes::Pear);
    Plan().AspectRatio[0] = 1.5;
    st.stonemodel.TableWidthMm = 0.05;
    LengthOutline(st);
    EXPECT_NEAR(Distance(OutlinePoint(st, 2), {300, 250}), 200, 1e-9);  // L = D
    EXPECT_DOUBLE_EQ(st.stonemodel.TableWidthMm, 0.1);
}

TEST_F(Builders, LengthOutlineWithoutHalfTableLeavesTheTableCornersAlone) {
    // L - u = 0: L = 100 (round length), u = C / tan(CA) / sin 45 made equal to it.
    SetPlan(st, Shapes::Marquise);
    Plan().TopAngle[0] = 45;
    Plan().CrownHeight[0] = 100 * std::sin(45 * Deg) / 2;  // C = 200 x CH / 100
    st.measurement.OutlinePoints.fill(-7);
    LengthOutline(st);
    EXPECT_EQ(OutlinePoint(st, 4), QPointF(-7, -7));
    EXPECT_EQ(OutlinePoint(st, 5), QPointF(-7, -7));
    EXPECT_NE(OutlinePoint(st, 2), QPointF(-7, -7));
    for (double v : st.measurement.OutlinePoints) EXPECT_TRUE(std::isfinite(v));
}
