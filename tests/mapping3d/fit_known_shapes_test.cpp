// The fitter on roughs built from the silhouettes of polished shapes of known size and turn: the
// shape itself, at its true pose, must come back at its own size and turn.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "known_solids.h"
#include "mapping3d/fit_plan.h"
#include "mapping3d/fitter.h"
#include "mapping3d/fitting_workspace.h"
#include "mapping3d/rough_builder.h"
#include "mapping3d/rough_model.h"
#include "mapping3d/shape_object.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

// A stone of a shape type and L/W ratio at a size, standing on a base row of a picture, turned
// StoneTurn degrees.
struct StoneInPicture {
    const char* what;
    int type;
    double ratio;
    float size;
    int width, height, baseRow;
};
constexpr int16_t StoneTurn = 30;

// A station whose current plan is the shape (crown 34, pavilion 41 degrees, girdle 3 %, crown
// height 15 %), handed to a fitter.
struct ShapeStation {
    TestStation ts;
    Station& st = *ts;
    std::shared_ptr<clsPreDefObject> shape = std::make_shared<clsPreDefObject>(&st);
    clsFitter fitter{st};

    ShapeStation(int type, double ratio) {
        InitTextTables(st);
        SetPlanStartupDefaults(st, 768);
        auto& p = st.stonemodel.Plans;
        const int k = st.stonemodel.PlanSlot;
        p.ShapeType[k] = static_cast<int16_t>(type);
        p.AspectRatio[k] = ratio;
        p.TopAngle[k] = 34;
        p.BottomAngle[k] = 41;
        p.Girdle[k] = 3;
        p.CrownHeight[k] = 15;
        p.TaperAngle[k] = 20;
        p.Corner[k] = 10;
        p.Diameter[k] = fitplan::DiameterOf(st, type, ratio, 1);
        EXPECT_TRUE(ShapeFromPlan(st, *shape));
        fitter.SetShape(shape);
        fitter.PumpEvents = nullptr;
    }

    // Puts the shape at size e, turned by `turn` about the vertical, its table on the base line
    // of the frame, and returns its corners as a solid standing on the base.
    knownsolids::Solid Place(float e, int16_t turn, const knownsolids::ImageFrame& frame) {
        clsPreDefObject& s = *shape;
        s.SetRotationX(0);
        s.SetRotationZ(0);
        s.SetRotationY(turn);
        s.SetShiftX(0);
        s.SetShiftZ(0);
        s.SetShiftY(0);
        s.SetEnlargement(e);
        std::vector<clsPoint> corners;
        float lowest = 1e9f;
        for (const clsPolygon& facet : s.Polygons())
            for (const PointRef& p : facet.Points()) {
                corners.push_back(s.TransformPoint(*p, false));
                lowest = std::min(lowest, corners.back().Y);
            }
        const int base = knownsolids::BaseHeight(frame);
        const auto shiftY = static_cast<int16_t>(std::ceil(base - lowest));
        s.SetShiftY(shiftY);
        for (clsPoint& c : corners) c.Y += static_cast<float>(shiftY - base);
        return knownsolids::ConvexHull("shape", corners);
    }

    // Places the shape as Place does, builds the rough from its 80 views and hands it to the
    // fitter: empty, or why no rough was made.
    std::string BuildRough(float e, int16_t turn, const knownsolids::ImageFrame& frame) {
        const knownsolids::Solid solid = Place(e, turn, frame);
        RoughBuildSettings settings;
        settings.BaseRow = frame.BaseRow;
        RoughBuildResult built = buildObjectFromImages(knownsolids::Views(solid, frame), settings);
        if (!built.Rough) return "no rough: " + built.Message.toStdString();
        fitter.SetRough(std::shared_ptr<clsObject>(built.Rough.release()));
        return {};
    }

    // The largest size that fits at the shape's present place and turn, searched from half of
    // `size`.
    float BestSizeInPlace(float size) {
        shape->SetEnlargement(size / 2);
        fitter.BestSize = 0;
        return fitter.FindBestSize();
    }

    // The stone's rough, built and handed over as BuildRough does, the shape's girdle at its true
    // height and the largest size that fits at the stone's own place and turn.
    std::string BuildStone(const StoneInPicture& c, int16_t& trueShiftY, float& atPose) {
        knownsolids::ImageFrame frame;
        frame.Width = c.width, frame.HeightPx = c.height, frame.BaseRow = c.baseRow;
        frame.AxisColumn = c.width / 2;
        if (std::string why = BuildRough(c.size, StoneTurn, frame); !why.empty()) return why;
        trueShiftY = shape->ShiftY();
        atPose = BestSizeInPlace(c.size);
        return {};
    }
};

}  // namespace

// ---- The shape that made the rough ----

namespace {

struct ComesBackCase {
    const char* what;
    int type;
    double ratio;
    float size;
    int scale;     // 1: 640 x 480, 2: 1280 x 1024
    double bound;  // share of the size the fit may come back short
};
const ComesBackCase ComesBackCases[] = {
    {"oval 1.3 at 3.0, 640 x 480", 4, 1.3, 3.0f, 1, 0.03},
    {"marquise 2.0 at 2.0, 640 x 480", 2, 2.0, 2.0f, 1, 0.03},
    {"emerald 2.0 at 2.0, 640 x 480", 8, 2.0, 2.0f, 1, 0.03},
    {"oval 1.3 at 6.0, 1280 x 1024", 4, 1.3, 6.0f, 2, 0.015},
    {"marquise 2.0 at 4.0, 1280 x 1024", 2, 2.0, 4.0f, 2, 0.015},
    {"emerald 2.0 at 4.0, 1280 x 1024", 8, 2.0, 4.0f, 2, 0.015},
};

// A case's value in the test list: what it says.
void PrintTo(const ComesBackCase& c, std::ostream* os) { *os << c.what; }
void PrintTo(const StoneInPicture& c, std::ostream* os) { *os << c.what; }

// Each case a test of its own: a rough of 80 views and two fits.
class FitKnownShapes : public ::testing::TestWithParam<ComesBackCase> {};

}  // namespace

TEST_P(FitKnownShapes, TheShapeThatMadeTheRoughComesBackAtItsSizeAndTurn) {
    const ComesBackCase& c = GetParam();
    constexpr int16_t Turn = 30;
    const std::string what = c.what;
    ShapeStation f(c.type, c.ratio);
    knownsolids::ImageFrame frame;
    if (c.scale == 2) frame.Width = 1280, frame.HeightPx = 1024, frame.BaseRow = 850, frame.AxisColumn = 640;
    ASSERT_EQ(f.BuildRough(c.size, Turn, frame), "") << what;
    clsPreDefObject& s = *f.shape;

    // At the true pose, from half the size: the largest size that stays in the rough. A
    // fit inside keeps every test point within the rough's pixels, so it may come back a
    // little short, never larger than the stone.
    const int16_t shiftY = s.ShiftY();
    const float atPose = f.BestSizeInPlace(c.size);
    EXPECT_GE(atPose, c.size * (1 - c.bound)) << what;
    EXPECT_LE(atPose, c.size * 1.005) << what;

    // The jog from a turn 4 degrees off and a size 20 % short finds the turn and the size,
    // and tilts nothing.
    s.SetRotationY(Turn + 4);
    s.SetEnlargement(c.size * 0.8f);
    s.SetShiftY(shiftY);
    f.fitter.JogToFitLayer();
    EXPECT_GE(s.Enlargement(), c.size * (1 - c.bound)) << what;
    EXPECT_LE(s.Enlargement(), c.size * 1.005) << what;
    EXPECT_NEAR(s.RotationY(), Turn, 2) << what;
    EXPECT_NEAR(s.RotationX(), 0, 1) << what;
    EXPECT_NEAR(s.RotationZ(), 0, 1) << what;
}

INSTANTIATE_TEST_SUITE_P(Shapes, FitKnownShapes, ::testing::ValuesIn(ComesBackCases),
                         [](const ::testing::TestParamInfo<ComesBackCase>& info) { return CaseName(info.param.what); });

// ---- A full fit ----

namespace {

// The station's view is its default 768 x 576, centre row 288; the pictures the rough is built
// from are 640 x 480 or 1280 x 1024 with the stone high or low in them.
const StoneInPicture FullFitStones[] = {
    {"oval, 1280 x 1024, low", 4, 1.3, 1.5f, 1280, 1024, 850},
    {"marquise, 1280 x 1024, low", 2, 2.0, 1.2f, 1280, 1024, 850},
    {"oval, 1280 x 1024, high", 4, 1.3, 1.5f, 1280, 1024, 180},
    {"oval, 640 x 480, low", 4, 1.3, 1.5f, 640, 480, 440},
    {"marquise, 640 x 480, high", 2, 2.0, 1.2f, 640, 480, 120},
};

class FitKnownShapesFullFit : public ::testing::TestWithParam<StoneInPicture> {};

}  // namespace

TEST_P(FitKnownShapesFullFit, FindsTheStoneWhereverItStandsInThePicture) {
    // The full fit starts from the plan's place at the view's centre, nowhere near the stone, and
    // must come back at the stone's height with at least 90 % of the size that fits at the stone's
    // own place and turn (its turn is found in steps of whole degrees, and not tried again).
    const StoneInPicture& c = GetParam();
    ShapeStation f(c.type, c.ratio);
    int16_t trueShiftY = 0;
    float atPose = 0;
    ASSERT_EQ(f.BuildStone(c, trueShiftY, atPose), "") << c.what;
    clsPreDefObject& s = *f.shape;

    ASSERT_TRUE(ShapeFromPlan(f.st, s));
    int finished = 0;
    f.fitter.Finished = [&] { ++finished; };
    f.fitter.FindInitialPosition = true;
    f.fitter.Start();
    EXPECT_GE(s.Enlargement(), atPose * 0.9f) << c.what;
    EXPECT_LE(s.Enlargement(), c.size * 1.005f) << c.what;
    EXPECT_NEAR(s.ShiftY(), trueShiftY, 3) << c.what;
    EXPECT_EQ(f.fitter.StatusText(), "") << c.what;
    EXPECT_EQ(finished, 2) << c.what;  // the jog's and the full fit's own
}

INSTANTIATE_TEST_SUITE_P(Shapes, FitKnownShapesFullFit, ::testing::ValuesIn(FullFitStones),
                         [](const ::testing::TestParamInfo<StoneInPicture>& info) { return CaseName(info.param.what); });

// ---- The toolbar's Fit ----

namespace {

// The toolbar's Fit takes the shape from the plan ("Shape Ref") and sweeps from there. The plan's
// place is held inside the 768 x 576 view, rows 20 to 556, which a stone low or high in a 1280 x
// 1024 picture stands beyond even once a Full-Fit has found it; a plan at the view's centre is
// nowhere near any of these stones. The sweep's ratios are the stone's own.
struct ToolbarFitCase {
    StoneInPicture stone;
    bool fullFitFirst;
};
const ToolbarFitCase ToolbarFitCases[] = {
    {{"oval, 1280 x 1024, low, after a Full-Fit", 4, 1.3, 1.5f, 1280, 1024, 850}, true},
    {{"marquise, 1280 x 1024, high, after a Full-Fit", 2, 2.0, 1.2f, 1280, 1024, 180}, true},
    {{"oval, 640 x 480, low, after a Full-Fit", 4, 1.3, 1.5f, 640, 480, 440}, true},
    {{"oval, 1280 x 1024, low, from the view's centre", 4, 1.3, 1.5f, 1280, 1024, 850}, false},
    {{"marquise, 640 x 480, high, from the view's centre", 2, 2.0, 1.2f, 640, 480, 120}, false},
};

void PrintTo(const ToolbarFitCase& c, std::ostream* os) { *os << c.stone.what; }

class FitKnownShapesToolbarFit : public ::testing::TestWithParam<ToolbarFitCase> {};

}  // namespace

TEST_P(FitKnownShapesToolbarFit, FindsTheStoneWhereverItStandsInThePicture) {
    // After a Full-Fit, whose turn the plan keeps, the Fit comes to at least 90 % of the size that
    // fits at the stone's own place and turn, at the stone's height. From the view's centre, at
    // turn 0, the sweep only climbs to a turn and a size: there it must come to what the same
    // sweep comes to from the stone's own height.
    const auto& [c, fullFitFirst] = GetParam();
    ShapeStation f(c.type, c.ratio);
    int16_t trueShiftY = 0;
    float atPose = 0;
    ASSERT_EQ(f.BuildStone(c, trueShiftY, atPose), "") << c.what;

    Station& st = f.st;
    // The upper limit is held in single precision: the lower one the same number.
    st.definitions.AutoPlanPresets.MaxLength = static_cast<float>(c.ratio);
    st.definitions.AutoPlanPresets.MinLength = st.definitions.AutoPlanPresets.MaxLength;
    // Loaded at start-up, the workspace puts its stored shape into the plan: the plan again.
    const PlanParameters plan = st.stonemodel.Plans;
    LoadFittingWorkspace(st);
    st.stonemodel.Plans = plan;
    convertto_Click(st);
    FittingWorkspace& ws = Fitting(st);
    ws.Fitter->PumpEvents = nullptr;
    ws.Rough = f.fitter.Rough();
    NewRough(st);
    clsPreDefObject& s = *ws.Shape;

    float leastSize = atPose * 0.9f;
    int16_t shiftY = trueShiftY;
    if (fullFitFirst) {
        ws.Fitter->FindInitialPosition = true;
        cmdFindBest_Click(st);
        ASSERT_EQ(ws.Fitter->StatusText().toStdString(), "") << c.what;
    } else {
        // The sweep alone, the shape moved to the stone's height; then the plan as it was.
        s.SetShiftY(trueShiftY);
        ws.StraightFits = 1;
        st.mapping3d.StraightFitFlag = true;
        cmdAdj4Shift_Click(st);
        ASSERT_EQ(ws.Fitter->StatusText().toStdString(), "") << c.what;
        leastSize = s.Enlargement() * 0.95f;
        shiftY = s.ShiftY();
        st.stonemodel.Plans = plan;
    }
    const size_t lines = st.mapping3d.FitResultList.size();

    FitButtonClick(st, true);
    EXPECT_EQ(ws.Fitter->StatusText().toStdString(), "") << c.what;
    EXPECT_GT(st.mapping3d.FitResultList.size(), lines) << c.what;
    EXPECT_GE(s.Enlargement(), leastSize) << c.what;
    EXPECT_LE(s.Enlargement(), c.size * 1.005f) << c.what;
    EXPECT_NEAR(s.ShiftY(), shiftY, 3) << c.what;
    EXPECT_TRUE(ws.Fitter->TestFit()) << c.what;
    EXPECT_TRUE(st.mapping3d.FitIdleFlag) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Shapes, FitKnownShapesToolbarFit, ::testing::ValuesIn(ToolbarFitCases),
                         [](const ::testing::TestParamInfo<ToolbarFitCase>& info) {
                             return CaseName(info.param.stone.what);
                         });
