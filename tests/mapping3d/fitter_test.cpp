// The fitter: its criterion, the best size, the jog with its plan write-back, the initial
// position and the length-to-width sweep, on roughs whose fits can be worked out on paper.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/commands/commands_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "mapping3d/fit_plan.h"
#include "mapping3d/fitter.h"
#include "mapping3d/rough_model.h"
#include "mapping3d/shape_object.h"
#include "stonemodel/class_tables_fixture.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

// A rough of square sections, plane 1 at Y 150 and 5 pixels apart, one half-side per plane
// (0: no outline at all).
std::shared_ptr<clsObject> SquareRough(const std::vector<int>& halfSides, int top = 150) {
    auto r = std::make_shared<clsObject>();
    r->PlaneHeight = 5;
    int y = top;
    for (int h : halfSides) {
        auto p = std::make_shared<clsPlane>();
        p->SetY(y);
        if (h > 0) {
            p->AddPoint(-h, -h);
            p->AddPoint(h, -h);
            p->AddPoint(h, h);
            p->AddPoint(-h, h);
        }
        r->Planes().push_back(p);
        y -= 5;
    }
    return r;
}

std::shared_ptr<clsObject> SquareRough(int planes, int halfSide, int top = 150) {
    return SquareRough(std::vector<int>(static_cast<size_t>(planes), halfSide), top);
}

// A station after start-up defaults whose current plan is an oval of L/W 1.2 (girdle 3 %,
// pavilion 41, crown 34 degrees, crown height 15 %), the same oval as the fitter's shape at
// pose 0 and enlargement 1, in a 61-plane square rough of half-side 100.
struct FitStation {
    TestStation ts;
    Station& st = *ts;
    PlanParameters& p = st.stonemodel.Plans;
    std::shared_ptr<clsObject> rough = SquareRough(61, 100);
    std::shared_ptr<clsPreDefObject> shape = std::make_shared<clsPreDefObject>(&st);
    clsFitter fitter{st};
    int finished = 0;

    FitStation() {
        InitTextTables(st);
        SetPlanStartupDefaults(st, 768);
        fixtures::FillBrilliantClassTables(st.definitions);
        st.definitions.PixelsPerMm = 100;
        st.definitions.SecondViewPixelsPerMm = 100;
        st.definitions.SideViewCentre = {400, 300};
        st.definitions.TopViewCentre = {380, 260};
        st.measurement.ScaleHeight = 700;
        SetPlan(4, 1.2);
        shape->SetShapeType(4);
        shape->SetAspectRatio(1.2f);
        shape->SetTopAngle(34);
        shape->SetBottomAngle(41);
        shape->SetGirdle(3);
        shape->SetCrownHeight(15);
        EXPECT_TRUE(shape->CreateShape());
        fitter.SetRough(rough);
        fitter.SetShape(shape);
        fitter.Finished = [this] { ++finished; };
        fitter.PumpEvents = nullptr;
    }
    void SetPlan(int type, double ratio) {
        const int k = st.stonemodel.PlanSlot;
        p.ShapeType[k] = static_cast<int16_t>(type);
        p.AspectRatio[k] = ratio;
        p.TopAngle[k] = 34;
        p.BottomAngle[k] = 41;
        p.Girdle[k] = 3;
        p.CrownHeight[k] = 15;
        p.Diameter[k] = fitplan::DiameterOf(st, type, ratio, 1);
        p.Obj_Pos_x[k] = 400;
        p.Obj_Pos_y[k] = 300 - p.Diameter[k] * 0.03;
        p.Obj_Pos_z[k] = 260;
        p.Obj_Rot_x[k] = p.Obj_Rot_y[k] = p.Obj_Rot_z[k] = 0;
    }
    // The plan values the fitter writes, to see whether a run changed them.
    std::vector<double> PlanValues() const {
        const int k = st.stonemodel.PlanSlot;
        return {p.Diameter[k],  p.AspectRatio[k], p.Obj_Pos_x[k], p.Obj_Pos_y[k], p.Obj_Pos_z[k],
                p.Obj_Rot_x[k], p.Obj_Rot_y[k],   p.Obj_Rot_z[k], p.Weight[k]};
    }
};

}  // namespace

// ---- Criterion and best size ----

// The largest size on the hundredths grid at which every test point, rounded to whole pixels,
// lies in the square frustum whose half-side at height c is halfSide(c), from Y -150 to 150.
float LargestInFrustum(clsPreDefObject& shape, const std::function<double(int)>& halfSide) {
    float best = 0;
    for (int hundredths = 100; hundredths <= 600; ++hundredths) {
        shape.SetEnlargement(static_cast<float>(hundredths) / 100);
        bool in = true;
        for (const auto& p : shape.SkeletonPoints()) {
            const clsPoint q = shape.TransformPoint(*p, false);
            const int c = static_cast<int>(std::nearbyint(q.Y));
            in = in && c >= -150 && c <= 150 && std::abs(std::nearbyint(q.X)) <= halfSide(c) &&
                 std::abs(std::nearbyint(q.z)) <= halfSide(c);
        }
        if (in) best = shape.Enlargement();
    }
    return best;
}

TEST(Fitter, BestSizeIsTheLargestOnTheHundredthsGridThatFits) {
    // In the square rough of half-side 100 the oval at pose 0 fits while its test points round
    // to 100 or less, whether the search starts at a size that fits or at one that does not.
    for (const float start : {1.0f, 4.0f}) {
        SCOPED_TRACE(start);
        FitStation f;
        const float largest = LargestInFrustum(*f.shape, [](int) { return 100; });
        ASSERT_GT(largest, 1.5f);
        ASSERT_LT(largest, 3.9f);
        f.shape->SetEnlargement(start);
        EXPECT_NEAR(f.fitter.FindBestSize(false), largest, 1e-4);
        EXPECT_NEAR(f.fitter.BestSize, largest, 1e-4);

        f.shape->SetEnlargement(largest);
        EXPECT_TRUE(f.fitter.TestFit());
        f.shape->SetEnlargement(largest + 0.01f);
        EXPECT_FALSE(f.fitter.TestFit());
    }
}

TEST(Fitter, BestSizeSearchTakesItsFixedStepsByTenthsThenByHundredths) {
    // The search's own steps are part of its rule, not only its result. From a size that fits
    // it steps up by 0.1 to the first size that does not fit, down by 0.01 to the first that
    // does, and tries 0.01 more once. From one that does not fit it steps down by 0.1 until a
    // size E fits, tries E + 0.1 once more, then steps down from E + 0.09 by 0.01 until a size
    // fits again and tries 0.01 above it.
    for (const double start : {1.0, 4.0}) {
        SCOPED_TRACE(start);
        FitStation f;
        const double largest = LargestInFrustum(*f.shape, [](int) { return 100; });
        f.shape->SetEnlargement(static_cast<float>(start));
        std::vector<float> tried;
        f.shape->SizeChange = [&] { tried.push_back(f.shape->Enlargement()); };
        f.fitter.FindBestSize(false);

        std::vector<double> expected;
        double e = start;
        if (start < largest) {
            while (e <= largest + 1e-4) expected.push_back(e += 0.1);
        } else {
            while (e > largest + 1e-4) expected.push_back(e -= 0.1);
            expected.push_back(e += 0.1);
        }
        for (double d = e - 0.01; d > largest - 1e-4; d -= 0.01) expected.push_back(d);
        expected.push_back(largest + 0.01);
        ASSERT_EQ(tried.size(), expected.size());
        for (size_t i = 0; i < tried.size(); ++i) EXPECT_NEAR(tried[i], expected[i], 1e-4) << i;
    }
}

TEST(Fitter, APointIsTestedAgainstTheRoughAtItsOwnHeightBetweenTheSections) {
    // Square sections 5 pixels apart whose half-side changes by one per section: between two
    // sections the rough is the frustum that joins them, so the best size is set by the frustum
    // at each test point's own height, whichever way it widens, and a point at a section's
    // height is tested against that section.
    struct Case {
        const char* what;
        int top, step;  // half-side of plane 1 (Y 150) and its change per plane downwards
    } cases[] = {
        {"widening downwards, as a pavilion", 40, 1},
        {"widening upwards, as a crown", 100, -1},
    };
    for (const Case& c : cases) {
        FitStation f;
        std::vector<int> halfSides;
        for (int i = 0; i < 61; ++i) halfSides.push_back(c.top + c.step * i);
        f.fitter.SetRough(SquareRough(halfSides));
        const float largest =
            LargestInFrustum(*f.shape, [&](int y) { return c.top + c.step * (150 - y) / 5.0; });
        f.shape->SetEnlargement(1);
        f.fitter.BestSize = 0;
        EXPECT_NEAR(f.fitter.FindBestSize(), largest, 1e-4) << c.what;
    }
    // The culet exactly at plane 1's height is tested against plane 1.
    FitStation f;
    f.shape->SetEnlargement(8.1f);
    const clsPoint culet = f.shape->TransformPoint(*f.shape->SkeletonPoints().front(), false);
    f.shape->SetShiftY(static_cast<int16_t>(150 - std::lround(culet.Y)));
    auto rough = SquareRough(61, 400);
    EXPECT_TRUE((f.fitter.SetRough(rough), f.fitter.TestFit()));
    auto small = SquareRough(1, 2, 150);
    for (auto& pt : small->Planes()[0]->Points()) pt->SetX(pt->X() + 300);
    rough->Planes()[0] = small->Planes()[0];
    f.fitter.SetRough(rough);
    EXPECT_FALSE(f.fitter.TestFit());
}

TEST(Fitter, WithoutRoughOrShapeNothingIsTestedAndNothingStarts) {
    FitStation f;
    const auto before = f.PlanValues();
    f.fitter.SetRough(nullptr);
    EXPECT_FALSE(f.fitter.TestFit());
    EXPECT_EQ(f.fitter.FindBestSize(), 0);
    f.fitter.JogToFitLayer();
    f.fitter.jogg21();
    f.fitter.SetInitialPosition();
    EXPECT_EQ(f.finished, 0);
    EXPECT_EQ(f.PlanValues(), before);
    EXPECT_EQ(f.fitter.RunCounts().Tests, 0);
}

// ---- Plan and shape units ----

TEST(FitPlan, WriteBackPutsSizeAndPlaceInPlanUnits) {
    struct Case {
        int type;
        double ratio, offset, enlargement;
        int shiftX, shiftY, shiftZ;
        double diameter;
    } cases[] = {
        {4, 1.2, 0, 2.76, 0, 0, 0, 168.6},  // 2.76 x 50 x 1.2 + 3
        {4, 1.2, 0, 2.76, -7, 12, 9, 168.6},
        {1, 1.7, 5, 1.5, 3, -4, 0, 158},  // 1.5 x 100 + 3 + 5, whatever the ratio
        {3, 1.5, 2, 1.0, 0, 0, 0, 80},    // 1.5 x 50 + 3 + 2
    };
    for (const Case& c : cases) {
        FitStation f;
        f.SetPlan(c.type, c.ratio);
        f.st.definitions.GeneralSettings[80] = c.offset;
        f.st.definitions.SecondViewPixelsPerMm = 50;
        f.shape->SetEnlargement(static_cast<float>(c.enlargement));
        f.shape->SetShiftX(static_cast<int16_t>(c.shiftX));
        f.shape->SetShiftY(static_cast<int16_t>(c.shiftY));
        f.shape->SetShiftZ(static_cast<int16_t>(c.shiftZ));
        f.shape->SetRotationZ(4);
        f.shape->SetRotationY(-30);
        f.shape->SetRotationX(2);
        const int refreshes = f.st.stonemodel.RefreshCount;
        WriteFitToPlan(f.st, *f.shape);
        EXPECT_EQ(f.st.stonemodel.RefreshCount, refreshes + 1);
        EXPECT_NEAR(f.p.Diameter[0], c.diameter, 1e-3) << c.type;
        EXPECT_DOUBLE_EQ(f.p.Obj_Pos_x[0], 400 + c.shiftX);
        EXPECT_NEAR(f.p.Obj_Pos_y[0], 300 - c.shiftY - c.diameter * 3 * 0.01, 1e-3);
        EXPECT_DOUBLE_EQ(f.p.Obj_Pos_z[0], 260 + c.shiftZ * 0.5);
        EXPECT_EQ(f.p.Obj_Rot_z[0], 4);
        EXPECT_EQ(f.p.Obj_Rot_y[0], -30);
        EXPECT_EQ(f.p.Obj_Rot_x[0], 2);
        EXPECT_GT(f.p.Weight[0], 0);
        // "Shape Ref" brings the same size and place back.
        clsPreDefObject back(&f.st);
        ASSERT_TRUE(ShapeFromPlan(f.st, back));
        EXPECT_NEAR(back.Enlargement(), c.enlargement, 1e-4);
        EXPECT_EQ(back.ShiftX(), c.shiftX);
        EXPECT_EQ(back.ShiftY(), c.shiftY);
        EXPECT_EQ(back.ShiftZ(), c.shiftZ);
        EXPECT_EQ(back.RotationY(), -30);
    }
}

TEST(FitPlan, ShapeRefOfTheWorkedPlans) {
    FitStation f;
    f.st.definitions.SideViewCentre = {400, 240};
    struct Case {
        int type;
        double ratio, diameter, posY, girdle;
        float enlargement;
        int shiftY;
    } cases[] = {
        {1, 1, 103 + 4, 200, 3, 1.0f, 37 - 0},   // round: (107 - 3 - 4) x 0.01
        {3, 1.5, 78 + 4, 200, 3, 1.0f, 37 - 0},  // pear: (82 - 3 - 4) / 75
        {4, 1.2, 100, 200, 3, 1.55f, 37},        // 93 / 60; 240 - 200 - 100 x 3 / 100
    };
    f.st.definitions.GeneralSettings[80] = 4;
    for (const Case& c : cases) {
        f.SetPlan(c.type, c.ratio);
        f.p.Diameter[0] = c.diameter;
        f.p.Obj_Pos_y[0] = c.posY;
        f.p.Girdle[0] = c.girdle;
        clsPreDefObject s(&f.st);
        ASSERT_TRUE(ShapeFromPlan(f.st, s));
        EXPECT_NEAR(s.Enlargement(), c.enlargement, 1e-5) << c.type;
        EXPECT_EQ(s.ShiftY(),
                  c.type == 4 ? 37 : static_cast<int>(std::nearbyint(240 - 200 - c.diameter * 0.03)));
        EXPECT_EQ(s.ShapeType(), c.type);
    }
    // A fancy plan with an L/W ratio of 0 leaves the shape as it was.
    f.SetPlan(4, 0);
    clsPreDefObject s(&f.st);
    s.SetShiftX(5);
    QString why;
    EXPECT_FALSE(ShapeFromPlan(f.st, s, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(s.ShiftX(), 5);
    EXPECT_EQ(s.Enlargement(), 1);
}

// ---- Jog ----

TEST(Fitter, EveryImprovementOfAJogIsWrittenAndRefreshedOnce) {
    FitStation f;
    std::vector<float> sizes;
    int refreshesAtLastCall = f.st.stonemodel.RefreshCount;
    f.fitter.EstimateWeight = [&](Station& st) {
        // Called right after the refresh of each write-back, with the new best in the plan.
        EXPECT_EQ(st.stonemodel.RefreshCount, refreshesAtLastCall + 1);
        refreshesAtLastCall = st.stonemodel.RefreshCount;
        const float e = f.shape->Enlargement();
        if (!sizes.empty()) {
            EXPECT_GT(e, sizes.back());
        }
        sizes.push_back(e);
        EXPECT_NEAR(f.p.Diameter[0], e * 50 * 1.2 + 3, 0.006);  // kept to 2 decimals
        EXPECT_DOUBLE_EQ(f.p.Obj_Pos_x[0], 400 + f.shape->ShiftX());
        st.stonemodel.Plans.Weight[0] = e;
    };
    f.fitter.JogToFitLayer();
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(f.finished, 1);
    EXPECT_GE(sizes.back(), 2.76f);  // no worse than the best size at pose 0
    EXPECT_FLOAT_EQ(f.shape->Enlargement(), sizes.back());
    EXPECT_TRUE(f.fitter.TestFit());
    EXPECT_GE(f.fitter.ProgressCount, 1 + 4026);
    EXPECT_EQ(f.fitter.RunCounts().CoarseSearches, 66);
    EXPECT_TRUE(f.st.mapping3d.FitIdleFlag);
    EXPECT_FALSE(f.st.mapping3d.FitProgress.Visible);
}

TEST(Fitter, CoarseSearchCountsAndAxes) {
    // A rough of sections without outline, where nothing ever fits: every coarse search tests
    // exactly ten offsets on each restarting axis and the turns about Y once (round shape) or
    // eleven times.
    struct Case {
        const char* what;
        float ratio;
        bool straight;
        int searches, testsPerSearch;
    } cases[] = {
        {"fancy", 1.2f, false, 66, 5 * 10 + 11},
        {"round oval", 1.0f, false, 66, 5 * 10 + 1},
        {"straight", 1.2f, true, 6, 3 * 10},
    };
    for (const Case& c : cases) {
        FitStation f;
        f.shape->SetAspectRatio(c.ratio);
        ASSERT_TRUE(f.shape->CreateShape());
        ASSERT_EQ(f.shape->Circular(), c.ratio == 1.0f);
        f.fitter.SetRough(SquareRough(std::vector<int>(61, 0)));
        f.st.mapping3d.StraightFitFlag = c.straight;
        f.fitter.JogToFitLayer();
        EXPECT_EQ(f.fitter.RunCounts().CoarseSearches, c.searches) << c.what;
        EXPECT_EQ(f.fitter.ProgressCount, 1 + c.searches * c.testsPerSearch) << c.what;
        // Nothing fitted: the shape is back at the size it had.
        EXPECT_EQ(f.shape->Enlargement(), 1.0f) << c.what;
    }
}

TEST(Fitter, AJogFromOutsideTheRoughStartsAtTheCentreOfItsWidestMiddleSection) {
    // 61 square sections from Y -300 down to -600, centred at X 40, z 25, of half-side 60 but for
    // plane 40 (Y -495) of half-side 90: the widest of planes 12 to 48. A shape whose origin
    // stands outside the rough starts at (40, -495, 25); one inside starts where it stands.
    auto rough = std::make_shared<clsObject>();
    rough->PlaneHeight = 5;
    for (int i = 1; i <= 61; ++i) {
        const int h = i == 40 ? 90 : 60;
        auto p = std::make_shared<clsPlane>();
        p->SetY(-300 - 5 * (i - 1));
        p->AddPoint(40 - h, 25 - h);
        p->AddPoint(40 + h, 25 - h);
        p->AddPoint(40 + h, 25 + h);
        p->AddPoint(40 - h, 25 + h);
        rough->Planes().push_back(p);
    }
    struct Case {
        const char* what;
        int x, y, z;                 // where the shape stands
        int startX, startY, startZ;  // where the jog's first size search finds it
    } cases[] = {
        {"above the rough", 0, -250, 0, 40, -495, 25},
        {"below the rough", 0, -650, 0, 40, -495, 25},
        {"beside it at its height", 150, -400, 25, 40, -495, 25},
        {"inside, off its centre", 70, -560, 0, 70, -560, 0},
    };
    for (const Case& c : cases) {
        FitStation f;
        f.fitter.SetRough(rough);
        clsPreDefObject& s = *f.shape;
        s.SetShiftX(static_cast<int16_t>(c.x));
        s.SetShiftY(static_cast<int16_t>(c.y));
        s.SetShiftZ(static_cast<int16_t>(c.z));
        std::optional<std::array<int, 3>> start;
        s.SizeChange = [&] {
            if (!start) start = std::array<int, 3>{s.ShiftX(), s.ShiftY(), s.ShiftZ()};
        };
        f.st.mapping3d.StraightFitFlag = true;
        f.fitter.JogToFitLayer();
        ASSERT_TRUE(start) << c.what;
        EXPECT_EQ(*start, (std::array<int, 3>{c.startX, c.startY, c.startZ})) << c.what;
        EXPECT_EQ(f.fitter.StatusText(), "") << c.what;
        EXPECT_EQ(f.finished, 1) << c.what;
        EXPECT_GT(s.Enlargement(), 1.0f) << c.what;
        EXPECT_TRUE(f.fitter.TestFit()) << c.what;
        EXPECT_EQ(f.p.Obj_Pos_x[0], 400 + s.ShiftX()) << c.what;
    }
}

TEST(Fitter, AStraightJogTurnsNothingAndARoundShapeKeepsItsTurnAboutY) {
    struct Case {
        float ratio;
        bool straight;
        bool yKept, xzKept;
    } cases[] = {{1.2f, true, true, true}, {1.0f, false, true, false}};
    for (const Case& c : cases) {
        FitStation f;
        f.shape->SetAspectRatio(c.ratio);
        ASSERT_TRUE(f.shape->CreateShape());
        f.shape->SetRotationY(20);
        f.shape->SetRotationX(3);
        f.shape->SetRotationZ(-2);
        f.st.mapping3d.StraightFitFlag = c.straight;
        bool turned = false;
        f.fitter.EstimateWeight = [&](Station&) {
            turned |= f.shape->RotationY() != 20;
            if (c.xzKept) turned |= f.shape->RotationX() != 3 || f.shape->RotationZ() != -2;
        };
        f.fitter.JogToFitLayer();
        EXPECT_FALSE(turned) << c.ratio;
        EXPECT_EQ(f.shape->RotationY(), 20);
        EXPECT_EQ(f.p.Obj_Rot_y[0], 20);
        if (c.xzKept) {
            EXPECT_EQ(f.p.Obj_Rot_x[0], 3);
        }
    }
}

// ---- Initial position ----

TEST(Fitter, InitialPositionTakesTheFirstWidestMiddleSectionAndTurnsTheShapeOverInTheUpperHalf) {
    FitStation f;
    struct Pose {
        float e;
        int rx, ry, rz, sy;
        float height;
    };
    std::vector<Pose> shown;
    f.fitter.ShowShapeSize = [&] {
        const auto& s = *f.shape;
        shown.push_back(
            {s.Enlargement(), s.RotationX(), s.RotationY(), s.RotationZ(), s.ShiftY(), s.Height()});
        PlanFromShape(f.st, s);
    };
    f.fitter.SetInitialPosition();
    EXPECT_EQ(f.fitter.ChosenPlane(), 12);  // Int(0.2 x 61); all sections are equal
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].sy, 95);
    EXPECT_EQ(shown[0].rx, 180);  // 95 is not below the middle height 0
    EXPECT_EQ(shown[0].rz, 0);
    EXPECT_GT(shown[0].e, 2.0f);
    // The plan's own proportions are back, and the shifts-only jog that followed wrote it.
    EXPECT_EQ(f.p.TopAngle[0], 34);
    EXPECT_EQ(f.p.BottomAngle[0], 41);
    EXPECT_EQ(f.p.Girdle[0], 3);
    EXPECT_EQ(f.p.CrownHeight[0], 15);
    EXPECT_TRUE(f.st.mapping3d.StraightFitFlag);
    EXPECT_EQ(f.p.Obj_Rot_x[0], 180);
    EXPECT_EQ(f.finished, 1);
    EXPECT_TRUE(f.fitter.TestFit());

    // The widest section wins; of equal ones the first.
    struct Case {
        std::vector<int> wide;
        int chosen;
    } cases[] = {{{30}, 30}, {{20, 40}, 20}, {{5, 55}, 12}};
    for (const Case& c : cases) {
        FitStation g;
        std::vector<int> sides(61, 100);
        for (int w : c.wide) sides[static_cast<size_t>(w - 1)] = 110;
        g.fitter.SetRough(SquareRough(sides));
        g.fitter.SetInitialPosition();
        EXPECT_EQ(g.fitter.ChosenPlane(), c.chosen);
    }
}

TEST(Fitter, InitialPositionLimitsItsScalingAndTheHeight) {
    struct Case {
        const char* what;
        float ratio;
        int planes, halfSide;
        bool heightCut;
    } cases[] = {
        {"a girdle that fits at every scaling stops at 10", 1.2f, 61, 5000, false},
        {"a shape taller than the rough is cut to its height", 1.2f, 11, 5000, true},
        {"a round shape ends unturned", 1.0f, 61, 100, false},
    };
    for (const Case& c : cases) {
        FitStation f;
        f.SetPlan(4, c.ratio);
        f.p.Obj_Rot_y[0] = 40;
        f.fitter.SetRough(SquareRough(c.planes, c.halfSide));
        float shownE = 0, shownHeight = 0;
        int shownRy = -1;
        f.fitter.ShowShapeSize = [&] {
            shownE = f.shape->Enlargement();
            shownHeight = f.shape->Height();
            shownRy = f.shape->RotationY();
            PlanFromShape(f.st, *f.shape);
        };
        f.fitter.SetInitialPosition();
        if (c.heightCut) {
            EXPECT_FLOAT_EQ(shownE, 50.0f / shownHeight) << c.what;
        } else if (c.halfSide == 5000) {
            EXPECT_FLOAT_EQ(shownE, 10.0f) << c.what;
        } else {
            EXPECT_EQ(shownRy, 0) << c.what;
            EXPECT_EQ(f.shape->RotationY(), 0) << c.what;
        }
    }
}

TEST(Fitter, EveryOffsetPairOfTheInitialPositionGetsTheWholeTurnSearch) {
    // Sections that are one diagonal band, 40 pixels either side of X = z: the girdle fits at
    // 0.9 only turned along the band (0.8 unturned), and it fits as well at every offset pair
    // along the band. Pairs that tie take the best place, so the last one, (-10, -10), wins
    // when every pair is turned; were later pairs tried unturned, (0, 0) would stay best.
    FitStation f;
    auto rough = std::make_shared<clsObject>();
    rough->PlaneHeight = 5;
    for (int i = 0; i < 61; ++i) {
        auto p = std::make_shared<clsPlane>();
        p->SetY(150 - 5 * i);
        p->AddPoint(-80, -120);
        p->AddPoint(120, 80);
        p->AddPoint(80, 120);
        p->AddPoint(-120, -80);
        rough->Planes().push_back(p);
    }
    f.fitter.SetRough(rough);
    float shownE = 0;
    int shownX = 99, shownZ = 99;
    f.fitter.ShowShapeSize = [&] {
        shownE = f.shape->Enlargement();
        shownX = f.shape->ShiftX();
        shownZ = f.shape->ShiftZ();
        PlanFromShape(f.st, *f.shape);
    };
    f.fitter.SetInitialPosition();
    EXPECT_FLOAT_EQ(shownE, 0.9f);
    EXPECT_EQ(shownX, -10);
    EXPECT_EQ(shownZ, -10);
}

// ---- Sweep ----

namespace {

// The sweep with a weight that depends only on the phase of the sweep: jog i of the passes
// weighs passWeights[i % 12]; the last jog weighs finalWeight; a later refresh (the record put
// back) weighs what the record weighed.
struct SweepFixture : FitStation {
    std::vector<double> passWeights;
    double finalWeight = 0;
    double recordWeight = 0;
    std::vector<double> diameterAtFinished, ratioAtFinished;

    explicit SweepFixture(int straightSetting, double minRatio = 1.1, float maxRatio = 1.65f) {
        st.definitions.AutoPlanPresets.MinLength = minRatio;
        st.definitions.AutoPlanPresets.MaxLength = maxRatio;
        fitter.StraightFitsSetting = [straightSetting] { return straightSetting; };
        fitter.Finished = [this] {
            ++finished;
            diameterAtFinished.push_back(p.Diameter[0]);
            ratioAtFinished.push_back(p.AspectRatio[0]);
        };
        fitter.EstimateWeight = [this](Station& s) {
            const int passJogs = static_cast<int>(passWeights.size());
            const int jog = finished;
            double w = recordWeight;
            if (jog < passJogs)
                w = passWeights[static_cast<size_t>(jog)];
            else if (jog == passJogs)
                w = finalWeight;
            s.stonemodel.Plans.Weight[0] = w;
        };
    }
};

}  // namespace

TEST(FitSweep, TwelveRatiosPerPassOneJogEachAndALastOne) {
    struct Case {
        int setting, jogs, finished;
        bool lastStraight;
    } cases[] = {{0, 25, 26, false}, {1, 13, 14, true}, {2, 25, 26, true}};
    for (const Case& c : cases) {
        SweepFixture f(c.setting);
        f.passWeights.assign(static_cast<size_t>(c.jogs - 1), 0.3);
        f.finalWeight = 0.3;
        f.fitter.jogg21();
        EXPECT_EQ(f.fitter.RunCounts().Jogs, c.jogs) << c.setting;
        EXPECT_EQ(f.finished, c.finished) << c.setting;
        EXPECT_EQ(f.st.mapping3d.StraightFitFlag, c.lastStraight);
        // The ratios of the first pass, 1.1 to 1.65 by 0.05.
        ASSERT_GE(f.ratioAtFinished.size(), 12u);
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR(f.ratioAtFinished[static_cast<size_t>(i)], 1.1 + 0.05 * i, 1e-6);
        EXPECT_TRUE(f.st.mapping3d.FitIdleFlag);
    }
}

TEST(FitSweep, OnlyAGainAboveHalfAMilliCaratBeatsTheRecordAndTheLastJogNeedsAtLeastThat) {
    // One pass: ratio 0 sets the record, ratio 1 gains exactly 0.0005, ratio 2 only equals,
    // ratio 3 gains more; the rest weigh less.
    const std::vector<double> pass{0.2500, 0.2505, 0.2500, 0.2506, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2};
    struct Case {
        double finalWeight;
        bool lastJogKept;
    } cases[] = {{0.2511, true}, {0.2510, false}, {0.2506, false}};
    for (const Case& c : cases) {
        SweepFixture f(1);
        f.passWeights = pass;
        f.finalWeight = c.finalWeight;
        f.recordWeight = 0.2506;
        f.fitter.jogg21();
        ASSERT_EQ(f.finished, 14);
        // The last jog ran at the record's ratio, 1.25.
        EXPECT_NEAR(f.ratioAtFinished[12], 1.25, 1e-6);
        EXPECT_NEAR(f.p.AspectRatio[0], 1.25, 1e-6);
        if (c.lastJogKept) {
            EXPECT_DOUBLE_EQ(f.p.Weight[0], c.finalWeight);
            EXPECT_DOUBLE_EQ(f.p.Diameter[0], f.diameterAtFinished[12]);
        } else {
            EXPECT_DOUBLE_EQ(f.p.Weight[0], 0.2506) << c.finalWeight;
            EXPECT_DOUBLE_EQ(f.p.Diameter[0], f.diameterAtFinished[3]);
        }
    }
}

TEST(FitSweep, ASweepWithoutGainLeavesTheLastJogsPlan) {
    SweepFixture f(1);
    f.passWeights.assign(12, 0.0004);
    f.finalWeight = 0.0004;
    f.recordWeight = 0.0004;
    f.fitter.jogg21();
    ASSERT_EQ(f.finished, 14);
    EXPECT_NEAR(f.p.AspectRatio[0], 1.65, 1e-6);
    EXPECT_DOUBLE_EQ(f.p.Diameter[0], f.diameterAtFinished[12]);
    EXPECT_GT(f.p.Diameter[0], 100);
    EXPECT_GT(f.p.Obj_Pos_x[0], 300);
    EXPECT_GT(f.p.Obj_Pos_y[0], 0);
}

TEST(FitSweep, EachRatioStartsWhereTheLastJogLeftTheShapeAlsoWhereThePlanCannotStand) {
    // The rough stands from Y -300 down to -600; the view's 576 rows hold the plan's place at row
    // 556 at most, a girdle 256 above the view's centre row 300, clear of the rough. Up to L/W
    // 1.65 the oval fits unturned at size 1 (165 by 100 in the 200 by 200 sections, 61 high).
    SweepFixture f(1);
    f.passWeights.assign(12, 0.3);
    f.passWeights[4] = 0.4;
    f.finalWeight = 0.45;
    f.fitter.SetRough(SquareRough(61, 100, -300));
    f.shape->SetShiftY(-450);
    struct Seen {
        int shiftY;
        float size;
        bool fits;
    };
    std::vector<Seen> seen;
    f.fitter.Finished = [&] {
        ++f.finished;
        seen.push_back({f.shape->ShiftY(), f.shape->Enlargement(), f.fitter.TestFit()});
    };
    f.fitter.jogg21();
    ASSERT_EQ(seen.size(), 14u);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_TRUE(seen[i].fits) << i;
        EXPECT_GE(seen[i].size, 1.0f) << i;
        EXPECT_LT(seen[i].shiftY, -300) << i;
        EXPECT_GT(seen[i].shiftY, -600) << i;
    }
    EXPECT_EQ(f.fitter.StatusText(), "");
}

// ---- Bad input, cancel and one run at a time ----

TEST(Fitter, AShapeWithoutTestPointsOrARoughWithoutSectionsIsRefusedAndThePlanStays) {
    struct Case {
        const char* what;
        int planType;
        bool emptyRough;
    } cases[] = {{"round plan: no test points", 1, false}, {"rough of no planes", 4, true}};
    for (const Case& c : cases) {
        SweepFixture f(0);
        f.passWeights.assign(24, 0.3);
        f.SetPlan(c.planType, c.planType == 1 ? 1 : 1.2);
        if (c.emptyRough) f.fitter.SetRough(std::make_shared<clsObject>());
        const auto before = f.PlanValues();
        f.fitter.jogg21();
        EXPECT_EQ(f.finished, 0) << c.what;
        EXPECT_EQ(f.PlanValues(), before) << c.what;
        EXPECT_FALSE(f.fitter.StatusText().isEmpty()) << c.what;
        EXPECT_LT(f.fitter.RunCounts().Tests, 10) << c.what;
        // The other entries refuse the same way.
        ASSERT_TRUE(ShapeFromPlan(f.st, *f.shape) || c.emptyRough);
        f.fitter.JogToFitLayer();
        f.fitter.SetInitialPosition();
        f.fitter.Start();
        EXPECT_EQ(f.fitter.FindBestSize(), 0) << c.what;
        EXPECT_FALSE(f.fitter.TestFit()) << c.what;
        EXPECT_EQ(f.finished, 0) << c.what;
        EXPECT_EQ(f.PlanValues(), before) << c.what;
        EXPECT_TRUE(f.st.mapping3d.FitIdleFlag);
    }
}

TEST(Fitter, AFitThatFindsNothingAboveTheSmallestSizeSaysSoAndLeavesPlanAndShapeAsTheyWere) {
    // A rough one pixel either side of its axis: the oval fits at no size from 0.1 up, wherever
    // it stands. The shape stands elsewhere than the plan says, so that a shape taken back from
    // the plan shows.
    struct Case {
        const char* what;
        std::function<void(clsFitter&)> run;
    } cases[] = {
        {"jog", [](clsFitter& f) { f.JogToFitLayer(); }},
        {"initial position", [](clsFitter& f) { f.SetInitialPosition(); }},
        {"full fit",
         [](clsFitter& f) {
             f.FindInitialPosition = true;
             f.Start();
         }},
        {"length-to-width sweep", [](clsFitter& f) { f.jogg21(); }},
    };
    for (const Case& c : cases) {
        FitStation f;
        f.st.definitions.AutoPlanPresets.MinLength = 1.1;
        f.st.definitions.AutoPlanPresets.MaxLength = 1.65f;
        f.fitter.SetRough(SquareRough(61, 1));
        RefreshProportions(f.st);
        const auto plan = f.PlanValues();
        clsPreDefObject& s = *f.shape;
        s.SetEnlargement(0.8f);
        s.SetShiftX(7);
        s.SetShiftY(-13);
        s.SetShiftZ(5);
        s.SetRotationY(12);
        c.run(f.fitter);
        EXPECT_EQ(f.fitter.StatusText(), clsFitter::NoFitFound) << c.what;
        EXPECT_EQ(f.finished, 0) << c.what;
        EXPECT_EQ(f.PlanValues(), plan) << c.what;
        EXPECT_EQ(s.Enlargement(), 0.8f) << c.what;
        EXPECT_EQ(s.ShiftX(), 7) << c.what;
        EXPECT_EQ(s.ShiftY(), -13) << c.what;
        EXPECT_EQ(s.ShiftZ(), 5) << c.what;
        EXPECT_EQ(s.RotationX(), 0) << c.what;
        EXPECT_EQ(s.RotationY(), 12) << c.what;
        EXPECT_EQ(s.RotationZ(), 0) << c.what;
        EXPECT_EQ(s.AspectRatio(), 1.2f) << c.what;
        EXPECT_TRUE(f.st.mapping3d.FitIdleFlag) << c.what;
    }
}

TEST(Fitter, ARunStopsAtItsTestBoundWithTheBestFitFoundSoFar) {
    FitStation f;
    f.fitter.MaxTestsPerRun = 500;
    f.fitter.JogToFitLayer();
    EXPECT_EQ(f.fitter.RunCounts().Tests, 500);
    EXPECT_TRUE(f.fitter.StatusText().contains("500"));
    EXPECT_EQ(f.finished, 0);
    EXPECT_TRUE(f.st.mapping3d.FitIdleFlag);
    EXPECT_TRUE(f.fitter.TestFit());
    EXPECT_NEAR(f.p.Diameter[0], f.shape->Enlargement() * 60 + 3, 0.006);
}

TEST(Fitter, EscDuringASweepStopsWithinOneTestAndNoSecondFitStartsMeanwhile) {
    SweepFixture f(0);
    f.passWeights.assign(24, 0.3);
    f.passWeights[1] = 0.4;
    f.fitter.PumpIntervalMs = 0;
    int64_t escAt = -1;  // 100 tests into the second jog
    int64_t testsAtEsc = -1;
    bool idleDuringRun = true;
    int jogsBeforeNested = -1, finishedBeforeNested = -1;
    f.fitter.PumpEvents = [&] {
        const int64_t tests = f.fitter.RunCounts().Tests;
        if (f.finished == 1 && escAt < 0) escAt = tests + 100;
        if (tests == escAt - 1) {
            idleDuringRun = f.st.mapping3d.FitIdleFlag;
            jogsBeforeNested = static_cast<int>(f.fitter.RunCounts().Jogs);
            finishedBeforeNested = f.finished;
            // The fit button and the window's buttons while the sweep runs.
            f.fitter.jogg21();
            f.fitter.JogToFitLayer();
            f.fitter.Start();
            f.fitter.SetInitialPosition();
            EXPECT_EQ(f.fitter.RunCounts().Jogs, jogsBeforeNested);
            EXPECT_EQ(f.finished, finishedBeforeNested);
        }
        if (tests == escAt) {
            testsAtEsc = tests;
            HandleCommandKey(f.st, 27);
        }
    };
    f.fitter.jogg21();
    ASSERT_EQ(testsAtEsc, escAt);
    EXPECT_LE(f.fitter.RunCounts().Tests, escAt + 1);
    EXPECT_FALSE(idleDuringRun);
    EXPECT_GE(jogsBeforeNested, 1);
    EXPECT_EQ(f.finished, finishedBeforeNested);
    EXPECT_TRUE(f.st.mapping3d.FitIdleFlag);
    EXPECT_FALSE(f.st.mapping3d.FitRunning);
    EXPECT_FALSE(f.fitter.StatusText().isEmpty());
    // The best plan seen so far is in the plan.
    EXPECT_NEAR(f.p.AspectRatio[0], 1.1, 1e-6);
    EXPECT_DOUBLE_EQ(f.p.Diameter[0], f.diameterAtFinished[0]);
}
