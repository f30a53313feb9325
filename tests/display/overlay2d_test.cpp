// The 2D overlay: elliptic arcs, the overlay entry's two passes, the fancy centring, the top-view
// and side-view painters, the fancy outline, and the plan values a repaint borrows.
#include <gtest/gtest.h>

#include <algorithm>

#include "overlay2d_fixture.h"

using namespace overlay2d_test;

namespace {

// The canvas keeps adding items over several paints, so a test that paints twice clears it in
// between. Each test starts from the upright Brilliant of SetPlan and overrides what it needs.
class Overlay2D : public ::testing::Test {
protected:
    TestStation ts{false};
    Station& st = *ts;
    RecordingCanvas canvas;
    void SetUp() override { SetPlan(st); }
    auto& Plan() { return st.stonemodel.Plans; }
    // Every recorded point (segment ends) of colour `colour`.
    std::vector<QPointF> Points(int colour) const {
        std::vector<QPointF> out;
        for (const auto& i : Segments(canvas, colour)) {
            out.push_back(i.a);
            out.push_back(i.b);
        }
        return out;
    }
};

}  // namespace

// ---- Arcs ----

TEST_F(Overlay2D, EllipseArcRunsClockwiseFromItsTurnedStart) {
    // The angles are variables because the call changes them: both are turned by half a circle, 0
    // to 180 and 90 to 270. With y growing downwards, 180 is the left end (100 - 50, 100) and 270
    // the top (100, 100 - 30), so 30 is the vertical half axis and 50 the horizontal one.
    double s = 0, e = 90;
    DrawEllipseArc(canvas, 100, 100, s, e, 30, 50);
    EXPECT_EQ(s, 180);
    EXPECT_EQ(e, 270);
    const Items seg = Segments(canvas);
    ASSERT_FALSE(seg.empty());
    EXPECT_NEAR(seg.front().a.x(), 50, 1e-9);  // (cx - b, cy)
    EXPECT_NEAR(seg.front().a.y(), 100, 1e-9);
    EXPECT_NEAR(seg.back().b.x(), 100, 1e-9);  // (cx, cy - a)
    EXPECT_NEAR(seg.back().b.y(), 70, 1e-9);
    // The right end points alone would also fit an arc taking the long way round through the lower
    // half; this rules that out.
    for (const auto& i : seg) EXPECT_LE(std::max(i.a.y(), i.b.y()), 100 + 1e-9);  // upper left quarter
}

TEST_F(Overlay2D, TurnedArcRecordsNinePointsOfAFullTurn) {
    double s = 0, e = 360;
    DrawRotatedEllipseArc(st, canvas, 100, 100, s, e, 30, 50, 30.0f, true);
    ASSERT_EQ(st.display.ArcPointCount, 9);
    // A full turn ends where it began, so the first and the ninth point coincide.
    EXPECT_NEAR(Distance(st.display.ArcPoints[0], st.display.ArcPoints[8]), 0, 1e-9);
    // The turn of 30 degrees puts the b axis along (cos 30, -sin 30).
    const QPointF p0 = st.display.ArcPoints[0];  // angle 180: -b along the turned axis
    // In numbers, 100 - 43.3 = 56.7 across and 100 + 25 = 125 down.
    EXPECT_NEAR(p0.x(), 100 - 50 * std::cos(30 * Deg), 1e-9);
    EXPECT_NEAR(p0.y(), 100 + 50 * std::sin(30 * Deg), 1e-9);
    // 360 / 9 gives 40 steps, and one last line runs to the end angle.
    EXPECT_EQ(Segments(canvas).size(), 41u);
}

// ---- The overlay entry ----

TEST_F(Overlay2D, ModeOneDrawsTwoPassesInTheSettingsColoursAndHandsBackTheSecond) {
    // Two different colours let the passes be told apart. The position line is switched off, as it
    // would add a line that belongs to neither pass.
    SetGeneral(st, GeneralSlot::FirstPassColour, 2);
    SetGeneral(st, GeneralSlot::FirstPlanColour, 9);
    SetGeneral(st, GeneralSlot::PositionLineColour, 0);
    st.core.ViewFlag = 0;
    int mode = 1;
    DrawModelOverlay(st, canvas, mode);
    // The mode is passed by reference and comes back as the colour of the second pass.
    EXPECT_EQ(mode, 9);
    EXPECT_FALSE(Segments(canvas, 2).empty());
    // Equal numbers of lines show that both passes draw the same figure.
    EXPECT_EQ(Segments(canvas, 2).size(), Segments(canvas, 9).size());

    canvas.items.clear();
    // Mode 0 erases: all items are drawn in colour 13 and the mode comes back unchanged.
    mode = 0;
    DrawModelOverlay(st, canvas, mode);
    EXPECT_EQ(mode, 0);
    ASSERT_FALSE(canvas.items.empty());
    for (const auto& i : canvas.items) EXPECT_EQ(i.colour, 13);  // erased
}

TEST_F(Overlay2D, PositionLineOfTheCurrentPlanThenPlanZeroIsDrawnAndStaysCurrent) {
    SetPlan(st, Shapes::Brilliant, 2);
    Plan().Obj_Pos_x[2] = 123;
    SetPlan(st, Shapes::Brilliant, 0);
    // Each SetPlan makes its own row current, so row 2 has to be chosen again by hand. Its x of
    // 123 tells its position line from that of plan 0 at 300.
    st.stonemodel.PlanSlot = 2;
    SetGeneral(st, GeneralSlot::PositionLineColour, 6);
    SetGeneral(st, GeneralSlot::FirstPlanColour, 9);
    int mode = 1;
    DrawModelOverlay(st, canvas, mode);
    ASSERT_FALSE(canvas.items.empty());
    const auto& first = canvas.items.front();
    EXPECT_EQ(first.colour, 6);
    EXPECT_EQ(first.a.x(), 123);
    EXPECT_EQ(first.b.x(), 123);
    EXPECT_EQ(st.stonemodel.PlanSlot, 0);

    // "V-lin" 0: no position line at all.
    canvas.items.clear();
    SetGeneral(st, GeneralSlot::PositionLineColour, 0);
    // The first call left plan 0 current. Without this line the check below would pass simply
    // because plan 2 was not the current one.
    st.stonemodel.PlanSlot = 2;
    DrawModelOverlay(st, canvas, mode);
    for (const auto& i : Segments(canvas)) EXPECT_FALSE(i.a.x() == 123 && i.b.x() == 123);
}

TEST_F(Overlay2D, CrownLinkKeepsTheTableWhileTheCrownAngleIsEdited) {
    // With the table locked, a change of crown angle must move the crown height. A table of 57 per
    // cent leaves (100 - 57) / 2 = 21.5 on either side, and tan 34 x 21.5 = 14.5 replaces the 15
    // from SetPlan.
    st.core.TableLock = 1;
    st.stonemodel.TablePercent = 57;
    st.core.EditState = EditStates::CrownAngle;
    Plan().TopAngle[0] = 34;
    int mode = 1;
    DrawModelOverlay(st, canvas, mode);
    EXPECT_NEAR(Plan().CrownHeight[0], std::tan(34 * Deg) * 21.5, 1e-9);
    EXPECT_NEAR(Plan().CrownHeight[0], 14.5, 0.01);
}

// ---- Fancy centring ----

TEST_F(Overlay2D, CentringPutsTheWidestCircleOnTheViewCentres) {
    struct Case {
        int shape;
        double W, ry;
        double radiusInD;   // expected radius / D, or -1 for "kept"
        double xOffsetInD;  // Obj_Pos_x - Cenx_Top, in D
    };
    // For the marquise the radius is (W x W + 1) / 4 = 5 / 4 = 1.25 D and the shift -(1.25 - 0.5)
    // = -0.75 D. With D = 200 that is a circle of 250 and an x of 320 - 150 = 170. The oval turned
    // by 90 follows the same rule with 1.16 x 1.4 = 1.624 for W, which gives about 0.909 and
    // -0.409.
    const Case cases[] = {
        {Shapes::Brilliant, 1, 0, 0.5, 0},
        {Shapes::Marquise, 2, 0, 1.25, -0.75},
        {Shapes::Oval, 1.4, 0, 0.4, 0.3},
        {Shapes::Oval, 1.4, 90, ((1.16 * 1.4) * (1.16 * 1.4) + 1) / 4,
         -(((1.16 * 1.4) * (1.16 * 1.4) + 1) / 4 - 0.5)},
        {Shapes::Pear, 1.5, 0, 0.5, 0},
        {Shapes::Princess, 1, 0, -1, 0},
    };
    st.definitions.SideViewCentre = {320, 240};
    st.definitions.TopViewCentre = {310, 230};
    for (const Case& c : cases) {
        SetPlan(st, c.shape);
        // This has to follow SetPlan, which puts both centres back to (300, 250). The two views
        // get different centres so that a mix-up between them shows.
        st.definitions.SideViewCentre = {320, 240};
        st.definitions.TopViewCentre = {310, 230};
        Plan().AspectRatio[0] = c.W;
        Plan().Obj_Rot_y[0] = c.ry;
        // 77 is a marker no computed radius here equals, so the princess case can prove that its
        // radius was left alone.
        st.display.FancyCircleRadius = 77;
        st.core.ViewFlag = 0;
        canvas.items.clear();
        CenterFancyPlan(st, canvas);
        const double D = 200;
        if (c.radiusInD < 0)
            EXPECT_EQ(st.display.FancyCircleRadius, 77) << c.shape;
        else
            EXPECT_NEAR(st.display.FancyCircleRadius, c.radiusInD * D, 1e-9) << c.shape;
        EXPECT_NEAR(Plan().Obj_Pos_x[0], 320 + c.xOffsetInD * D, 1e-9) << c.shape;
        // The top view position takes its centre without the shift that Obj_Pos_x gets.
        EXPECT_EQ(Plan().Obj_Pos_x_Top[0], 310) << c.shape;
    }
}

TEST_F(Overlay2D, CentringRingOnlyInTheTopView) {
    SetPlan(st, Shapes::Marquise);
    // Ratio 2 gives the radius 1.25 x 200 = 250 expected below.
    Plan().AspectRatio[0] = 2;
    SetGeneral(st, GeneralSlot::FirstPlanColour, 9);
    st.core.ViewFlag = 0;
    CenterFancyPlan(st, canvas);
    ASSERT_EQ(canvas.items.size(), 1u);
    EXPECT_EQ(canvas.items[0].colour, 14);
    EXPECT_EQ(canvas.items[0].radius, 250);
    EXPECT_EQ(canvas.Colour(), 9);  // left at "no-1"

    canvas.items.clear();
    st.core.ViewFlag = 1;
    CenterFancyPlan(st, canvas);
    EXPECT_TRUE(canvas.items.empty());
    // The shift is -0.75 x 200 = -150. Both calls moved the plan, yet x is 150 and not 0: the
    // position is worked out from the view centre, so centring again does not add up.
    EXPECT_NEAR(Plan().Obj_Pos_x[0], 300 - 150, 1e-9);  // still moved
}

// ---- Top view ----

TEST_F(Overlay2D, TopViewColoursOfThePassAndTheCuletMark) {
    st.core.ViewFlag = 0;
    // Pass 0 is the erasing pass, and the culet mark must take its colour too; otherwise a red
    // circle would stay on the picture.
    DrawGirdleOverlay(st, canvas, 0);
    for (const auto& i : canvas.items) EXPECT_EQ(i.colour, 13);

    canvas.items.clear();
    DrawGirdleOverlay(st, canvas, 9);
    const Items blue = Segments(canvas, 9), red = Segments(canvas, 4);
    EXPECT_EQ(blue.size(), 2u + 40u + 40u);  // two axes, girdle and table sweeps
    EXPECT_EQ(red.size(), 41u);  // the culet circle in 9-degree steps, closed by a last line to its end
}

TEST_F(Overlay2D, TopViewShapesWithoutOutlineDrawOnlyTheAxes) {
    // Numbers 0 and 13 lie just outside the shapes 1 to 12, so this also covers a number that
    // stands for no shape.
    for (int shape : {10, 11, 12, 0, 13}) {
        SetPlan(st, shape);
        canvas.items.clear();
        DrawGirdleOverlay(st, canvas, 9);
        EXPECT_EQ(Segments(canvas).size(), 2u) << shape;
    }
}

TEST_F(Overlay2D, TopViewBrilliantEdgeOn) {
    // rz 90, ry 0: u = (1, 0), v = (0, -1); D' = D.
    DrawGirdleOverlay(st, canvas, 9);
    const Items all = Segments(canvas, 9);
    // In pixels: CH = 200 x 15 / 100 = 30, G = 200 x 3 / 100 = 6, and Wt = 200 - 60 / tan 34,
    // about 111.05.
    const double R = 100, CH = 30, G = 6, Wt = 200 - 2 * CH / std::tan(34 * Deg);
    // Girdle sweep: segments 2..41, all on x = 300 within R of the centre.
    for (int i = 2; i < 42; ++i) {
        // Seen from the edge, the girdle circle shrinks to an upright line through the centre.
        EXPECT_NEAR(all[i].a.x(), 300, 1e-9);
        EXPECT_LE(std::abs(all[i].a.y() - 250), R + 1e-9);
    }
    // Table sweep: on x = 300 + CH + G, as long as Wt.
    double top = 1e9, bottom = -1e9;
    for (int i = 42; i < 82; ++i) {
        EXPECT_NEAR(all[i].a.x(), 300 + CH + G, 1e-9);
        top = std::min(top, all[i].a.y());
        bottom = std::max(bottom, all[i].a.y());
    }
    // The 9-degree steps meet both ends of the line, since 90 is 10 x 9, so the full table width
    // is reached and can be compared closely.
    EXPECT_NEAR(bottom - top, Wt, 1e-9);
    // Culet mark: radius D'/50 about C - R tan(PA) u.
    const QPointF K(300 - R * std::tan(41 * Deg), 250);
    // The mark sits at x = 300 - 100 x tan 41, about 213.07, and its radius is 200 / 50 = 4.
    for (const auto& i : Segments(canvas, 4)) EXPECT_NEAR(Distance(i.a, K), 4, 1e-9);
}

TEST_F(Overlay2D, TopViewFancyShapesFaceOnAtRatioOneAreTheRoundCircle) {
    for (int shape : {Shapes::Marquise, Shapes::Pear, Shapes::Oval}) {
        SetPlan(st, shape);
        // SetPlan leaves the ratio at 1 but the stone on edge, so only the rotation has to change
        // to see it face on.
        Plan().Obj_Rot_z[0] = 0;
        canvas.items.clear();
        DrawGirdleOverlayFancy(st, canvas, 9);  // the fancy painter: girdle only, no table arcs
        const Items seg = Segments(canvas);
        ASSERT_GT(seg.size(), 4u) << shape;
        // Skip the cross (2) and the axes (2); the rest up to the culet mark lies on the circle R.
        int onCircle = 0;
        for (size_t i = 4; i < seg.size(); ++i) {
            const double r = Distance(seg[i].b, {300, 250});
            if (std::abs(r - 100) < 1e-6) ++onCircle;
        }
        // The count is a lower bound, because the culet mark at the end is not on the circle and
        // the three shapes need not use equal numbers of steps.
        EXPECT_GE(onCircle, 20) << shape;
    }
    // The princess is a square.
    SetPlan(st, Shapes::Princess);
    canvas.items.clear();
    DrawGirdleOverlay(st, canvas, 9);
    const Items seg = Segments(canvas);
    ASSERT_GE(seg.size(), 6u);
    // DrawGirdleOverlay draws only the two axes first, without the cross of the fancy painter, so
    // the four sides are segments 2 to 5.
    for (int i = 2; i < 6; ++i) EXPECT_NEAR(QLineF(seg[i].a, seg[i].b).length(), 200, 1e-9);
    EXPECT_NEAR(seg[2].a.x(), seg[5].b.x(), 1e-9);  // closed
}

TEST_F(Overlay2D, TopViewMarquiseStandingIsANarrowLensWithTableArcsOfRadiusP) {
    SetPlan(st, Shapes::Marquise);
    Plan().AspectRatio[0] = 2;
    DrawGirdleOverlay(st, canvas, 9);
    const Items seg = Segments(canvas, 9);
    const double c80 = std::cos(80 * Deg);
    // P follows from a lens with tips 200 above and below the centre and a half width w = 100 cos
    // 80 = 17.36: a radius of P + w about (300 - P, 250) must meet both, so (P + w)² = P² + 200².
    // That gives P of about 1143.07. It is held in single precision, hence the tolerance of 1e-3
    // below.
    const float P = static_cast<float>((4 - c80 * c80) * 200 / (4 * c80));
    // The girdle arcs (after the two axes): the lens is D' cos 80 wide.
    double widest = 0;
    size_t i = 2;
    for (; i < seg.size(); ++i) {
        const double r1 = Distance(seg[i].b, {300 - P, 250}), r2 = Distance(seg[i].b, {300 + P, 250});
        // The first end point on neither girdle arc ends the loop. i keeps its value, so the table
        // loop starts right there.
        if (std::abs(r1 - (P + 100 * c80)) > 1e-3 && std::abs(r2 - (P + 100 * c80)) > 1e-3) break;
        widest = std::max(widest, std::abs(seg[i].b.x() - 300));
    }
    // The sweep's 9-degree steps need not meet the width axis exactly.
    EXPECT_LE(widest, 100 * c80 + 1e-6);
    EXPECT_GT(widest, 100 * c80 * 0.75);
    // The table arcs follow: their radius is P (rz 90 itself).
    int onTable = 0;
    for (; i < seg.size(); ++i) {
        const double r1 = Distance(seg[i].b, {300 - P, 250}), r2 = Distance(seg[i].b, {300 + P, 250});
        if (std::abs(r1 - P) < 1e-3 || std::abs(r2 - P) < 1e-3) ++onTable;
    }
    EXPECT_GT(onTable, 2);
}

TEST_F(Overlay2D, TopViewTinyTableIsDrawnAtATenthOfAMillimetre) {
    SetPlan(st, Shapes::Oval);
    Plan().Diameter[0] = 10;  // a crown run wider than the stone
    DrawGirdleOverlay(st, canvas, 9);
    // By the round plan's formula the table would be 10 - 2 x 1.5 / tan 34 = 5.55 pixels, about
    // 0.056 mm at 100 pixels per mm, which is below the floor of 0.1.
    EXPECT_DOUBLE_EQ(st.stonemodel.TableWidthMm, 0.1);
}

TEST_F(Overlay2D, TopViewLevelLinesWithoutBrutLineOnlyRecomputeTheTableLine) {
    SetGeneral(st, GeneralSlot::LevelLines, 1);
    SetGeneral(st, GeneralSlot::YLine, 0);
    st.stonemodel.TL_value = 0.5;
    st.stonemodel.UsableHeight = 150;
    // The -1 is a marker: the row must be written even though no level line is drawn.
    st.records.TableLineRow = -1;
    DrawGirdleOverlay(st, canvas, 9);
    const size_t drawn = canvas.items.size();
    // The row counts up from the X-line at 400: TL_value 0.5 mm at 100 pixels per mm is 50, and
    // the usable height takes another 150, which leaves 200.
    EXPECT_DOUBLE_EQ(st.records.TableLineRow, 400 - 50 - 150);
    SetGeneral(st, GeneralSlot::LevelLines, 0);
    canvas.items.clear();
    DrawGirdleOverlay(st, canvas, 9);
    // The same number of items with the setting off proves that level lines added nothing to the
    // first picture.
    EXPECT_EQ(canvas.items.size(), drawn);
}

// ---- Side view ----

TEST_F(Overlay2D, SideViewXLineHiddenByWhiteOrByItsColour) {
    SetGeneral(st, GeneralSlot::XLineColour, 3);
    SetGeneral(st, GeneralSlot::CrossColour, 5);
    // Counts lines of the X-line's colour that start at row 400, the XLinePosition from SetPlan.
    // The crosshair has colour 5, so it cannot be mistaken for one.
    auto xLines = [&] {
        int n = 0;
        for (const auto& i : Segments(canvas, 3)) n += std::abs(i.a.y() - 400) < 1e-9;
        return n;
    };
    DrawProfileOverlay(st, canvas, 9);
    EXPECT_EQ(xLines(), 1);
    canvas.items.clear();
    DrawProfileOverlay(st, canvas, 15);
    EXPECT_EQ(xLines(), 0);
    SetGeneral(st, GeneralSlot::XLineColour, 0);
    canvas.items.clear();
    DrawProfileOverlay(st, canvas, 9);
    // Colour 0 means no X-line at all, not a line drawn in colour 0.
    EXPECT_EQ(Segments(canvas, 0).size(), 0u);
}

TEST_F(Overlay2D, SideViewFullVerticalCorrectionFlattensTheProfile) {
    // 1000 is the full correction, which takes away all height. In the upright pose heights run
    // along x, so the whole profile falls onto x = 300.
    st.definitions.Calibration1[32] = 1000;
    DrawProfileOverlay(st, canvas, 9);
    // The profile and its two chords come first; the diameter marks follow.
    Items profile = Segments(canvas, 9);
    // The size is checked before resize, which would otherwise pad a short list with empty items
    // and test those.
    ASSERT_GE(profile.size(), 9u);
    profile.resize(9);
    for (const auto& i : profile) {
        EXPECT_NEAR(i.a.x(), 300, 1e-9);
        EXPECT_NEAR(i.b.x(), 300, 1e-9);
    }
}

TEST_F(Overlay2D, SideViewFancyPainterDrawsNoProfileForShapesNineToTwelve) {
    // YLine is switched off so that it adds no line to the exact count below.
    SetGeneral(st, GeneralSlot::YLine, 0);
    for (int shape : {9, 10, 11, 12}) {
        SetPlan(st, shape);
        canvas.items.clear();
        DrawProfileOverlayFancy(st, canvas, 9);
        // Crosshair (2), X-line, position line.
        EXPECT_EQ(Segments(canvas).size(), 4u) << shape;
    }
}

TEST_F(Overlay2D, FancyOutlineApparentRatio) {
    struct Case {
        int shape;
        double R, ry, g;
    };
    // A length ratio above 1 shows fully at a turn of 90 either way and not at all at 0. At ratios
    // of 1 or less the result stays 1 whatever the turn.
    const Case cases[] = {
        {Shapes::Marquise, 2, 0, 1},  {Shapes::Marquise, 2, 90, 2}, {Shapes::Marquise, 2, -90, 2},
        {Shapes::Oval, 1.5, 90, 1.5}, {Shapes::Marquise, 1, 40, 1}, {Shapes::Marquise, 0.8, 30, 1},
    };
    for (const Case& c : cases) {
        SetPlan(st, c.shape);
        Plan().AspectRatio[0] = c.R;
        Plan().Obj_Rot_y[0] = c.ry;
        // RoundOutline runs before FancyOutline here and in the tests below, as it sets the tilt
        // and the round profile points.
        RoundOutline(st);
        FancyOutline(st, canvas);
        EXPECT_NEAR(st.display.ApparentLengthRatio, c.g, 1e-9) << c.shape << " " << c.R << " " << c.ry;
        // FancyOutline may work with another ratio for a while but has to put the plan's own one
        // back exactly.
        EXPECT_EQ(Plan().AspectRatio[0], c.R);
    }
}

TEST_F(Overlay2D, FancyOutlineOfAPearTurnedForwardWritesOnlyItsTipSide) {
    SetPlan(st, Shapes::Pear);
    Plan().AspectRatio[0] = 1.5;
    Plan().Obj_Rot_y[0] = 30;
    RoundOutline(st);
    // The marker value goes in after RoundOutline, so an entry that is no longer -7 was written by
    // FancyOutline.
    st.measurement.OutlinePoints.fill(-7);
    FancyOutline(st, canvas);
    for (int i = 0; i < 24; ++i) {
        const bool written = (i >= 4 && i <= 9) || (i >= 20 && i <= 23);
        EXPECT_EQ(st.measurement.OutlinePoints[i] != -7, written) << i;
    }
    // One marker, the upper one, above the centre at the true tip (v R D / 2, v = 2/1.5 - ...).
    ASSERT_EQ(canvas.items.size(), 1u);
    EXPECT_EQ(canvas.items[0].style, 4);
    // y grows downwards, so a value below 250 lies above the centre.
    EXPECT_LT(canvas.items[0].a.y(), 250);
}

TEST_F(Overlay2D, PearProfileTurnedForwardDrawsOnlyItsTipSide) {
    SetPlan(st, Shapes::Pear);
    Plan().AspectRatio[0] = 1.5;
    Plan().Obj_Rot_y[0] = 10;
    RoundOutline(st);
    FancyOutline(st, canvas);
    // FancyOutline draws tip markers on the same canvas; they must go before the profile's lines
    // are counted.
    canvas.items.clear();
    DrawPearOvalProfile(st, canvas);
    // The profile polyline (9 segments) and then the five lines of points 17, 20, 21.
    const Items seg = Segments(canvas);
    ASSERT_EQ(seg.size(), 9u + 5u);
    const QPointF p17 = OutlinePoint(st, 17), p20 = OutlinePoint(st, 20), p21 = OutlinePoint(st, 21);
    for (size_t i = 9; i < seg.size(); ++i) {
        // Exact comparison works because the lines are drawn between the stored outline points
        // themselves. The nine profile segments come first, so the check starts at 9.
        const bool touches = seg[i].a == p17 || seg[i].b == p17 || seg[i].a == p20 || seg[i].b == p20 ||
                             seg[i].a == p21 || seg[i].b == p21;
        EXPECT_TRUE(touches) << i;
    }
    // An oval draws both sets.
    SetPlan(st, Shapes::Oval);
    Plan().AspectRatio[0] = 1.5;
    Plan().Obj_Rot_y[0] = 10;
    RoundOutline(st);
    FancyOutline(st, canvas);
    canvas.items.clear();
    DrawPearOvalProfile(st, canvas);
    EXPECT_EQ(Segments(canvas).size(), 9u + 10u);
    EXPECT_EQ(Plan().AspectRatio[0], 1.5);
}

// ---- Borrowed plan values ----

TEST_F(Overlay2D, EveryPainterPutsThePlanBackBitForBit) {
    using Painter = void (*)(Station&, OverlayCanvas&, int);
    const Painter painters[] = {DrawGirdleOverlay, DrawGirdleOverlayFancy, DrawProfileOverlay,
                                DrawProfileOverlayFancy};
    // SetPlan does not touch these settings, so setting them once is enough for all rounds. They
    // are chosen so that the optional lines are drawn and their code borrows plan values too.
    SetGeneral(st, GeneralSlot::LevelLines, 7);
    SetGeneral(st, GeneralSlot::YLine, 2);
    SetGeneral(st, GeneralSlot::InnerProfileLine, 50);
    st.definitions.Calibration1[32] = 37;  // a vertical correction borrows angles and heights
    for (const Painter paint : painters) {
        for (int shape = 1; shape <= 12; ++shape) {
            for (double ry : {0.0, 35.0, -60.0}) {
                // The 34.3 is not exact in binary, so extra rounding on the way back would show in
                // the bits. With 0 the tangent is 0, and a table width that divides by it must not
                // put infinite coordinates on the canvas.
                for (float crownAngle : {34.3f, 0.0f}) {
                    // The row is reset at the start of each round, before the values under test
                    // are set, so one painter's result cannot affect the next.
                    SetPlan(st, shape);
                    Plan().AspectRatio[0] = 1.0 / 3.0 + 1;  // not a single-precision number
                    Plan().Obj_Rot_y[0] = ry;
                    Plan().TopAngle[0] = crownAngle;
                    const PlanBits before = GeometryBits(st, 0);
                    canvas.items.clear();
                    paint(st, canvas, 9);
                    // This compares bytes with no tolerance: a value put back through single
                    // precision or by reversing a calculation may differ in its last bits and
                    // would fail.
                    EXPECT_TRUE(GeometryBits(st, 0) == before) << shape << " " << ry << " " << crownAngle;
                    for (const auto& i : canvas.items) {
                        ASSERT_TRUE(std::isfinite(i.a.x()) && std::isfinite(i.b.y()));
                    }
                }
            }
        }
    }
}
