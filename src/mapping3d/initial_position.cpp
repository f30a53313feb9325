// The first pose of a shape in a rough nothing was fitted into: the girdle outline turned and
// scaled inside the widest section of the middle range, then a shifts-only jog.
#include <algorithm>
#include <array>

#include "base/numeric.h"
#include "core/station.h"
#include "mapping3d/fit_plan.h"
#include "mapping3d/fitter.h"
#include "mapping3d/plane.h"
#include "mapping3d/rough_model.h"
#include "mapping3d/shape_object.h"
#include "stonemodel/stonemodel_services.h"

namespace {

// dx and dz each run 0..10 then -1..-10.
constexpr std::array<int, 21> Offsets{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                      -1, -2, -3, -4, -5, -6, -7, -8, -9, -10};

// The scaling is counted in tenths, so that 0.1 steps do not drift.
constexpr int TenthsLimit = 100;

// The four proportions the search sets for its own girdle and puts back afterwards.
struct SavedProportions {
    double Pavilion = 0;
    float Crown = 0;
    double Girdle = 0, CrownHeight = 0;

    static SavedProportions Of(const PlanParameters& p, int k) {
        return {p.BottomAngle[k], p.TopAngle[k], p.Girdle[k], p.CrownHeight[k]};
    }
    void PutInto(PlanParameters& p, int k) const {
        p.BottomAngle[k] = Pavilion;
        p.TopAngle[k] = Crown;
        p.Girdle[k] = Girdle;
        p.CrownHeight[k] = CrownHeight;
    }
};

bool GirdleInside(const clsTransformer& t, const std::vector<clsPoint>& girdle, const clsPlane& plane) {
    for (const clsPoint& g : girdle) {
        const clsPoint q = t.TransformedPoint(g);
        if (!plane.IsInside(num::NearestInt(q.X), num::NearestInt(q.z))) return false;
    }
    return true;
}

}  // namespace

void clsFitter::SetInitialPosition() {
    RunAlone([this] { InitialPositionRun(); });
}

// The largest scaling, in 0.1 steps from the transformer's present one, at which the girdle
// fits the plane; the transformer keeps the scaling the search stopped at.
float clsFitter::GirdleScaleTest(clsTransformer& t, const std::vector<clsPoint>& girdle,
                                 const clsPlane& plane) {
    // A girdle that fitted at every scaling re-enters at the limit, so no value passes 10.
    int tenths = std::min(num::NearestInt(t.Scaling() * 10), TenthsLimit);
    auto fitsAt = [&](int n) {
        t.SetScaling(static_cast<float>(n) / 10);
        const bool in = GirdleInside(t, girdle, plane);
        AfterTest();
        return in;
    };
    if (fitsAt(tenths)) {
        int before = tenths;
        while (!stopped_) {
            before = tenths;
            ++tenths;
            if (!fitsAt(tenths) || tenths > TenthsLimit) break;
        }
        return static_cast<float>(before) / 10;
    }
    while (!stopped_ && tenths > 0) {
        --tenths;
        if (fitsAt(tenths)) break;
    }
    return static_cast<float>(tenths) / 10;
}

int clsFitter::WidestMiddlePlane() const {
    const auto& planes = rough_->Planes();
    const int n = static_cast<int>(planes.size());
    const int first = std::max(1, static_cast<int>(num::Floor(0.2 * n)));
    const int last = static_cast<int>(num::Floor(0.8 * n));
    int chosen = 0;
    float widest = 0;
    for (int i = first; i <= last; ++i) {
        const float area = planes[static_cast<size_t>(i - 1)]->Area();
        if (area > widest) widest = area, chosen = i;
    }
    return chosen;
}

bool clsFitter::InitialPositionRun() {
    auto& sm = st_.stonemodel;
    const int k = sm.PlanSlot;
    auto& p = sm.Plans;
    clsPreDefObject& s = *shape_;
    st_.mapping3d.FitIdleFlag = false;
    const PlanParameters entryPlan = p;
    const Pose entryPose = Pose::Of(s);
    const float entrySize = s.Enlargement();

    // The girdle of a stone of crown 25, pavilion 37, girdle 1.3 % and crown height 8 %.
    const SavedProportions saved = SavedProportions::Of(p, k);
    p.BottomAngle[k] = 37;
    p.TopAngle[k] = 25;
    p.Girdle[k] = 1.3;
    p.CrownHeight[k] = 8;
    if (ShapeRef) ShapeRef();
    std::vector<clsPoint> girdle;
    if (s.GirdlePoly())
        for (const PointRef& g : s.GirdlePoly()->Points()) girdle.push_back(*g);
    if (girdle.empty() || !Refusal().isEmpty()) {
        const QString why =
            girdle.empty() ? QStringLiteral("This shape has no girdle outline to place.") : Refusal();
        PutBack(entryPlan, entryPose, entrySize);
        status_ = why;
        return false;
    }
    ProgressCount = 1;

    const auto& planes = rough_->Planes();
    const int chosen = WidestMiddlePlane();
    if (chosen == 0) {
        PutBack(entryPlan, entryPose, entrySize);
        status_ = QStringLiteral("The rough has no section with an area in its middle range.");
        return false;
    }
    chosenPlane_ = chosen;
    const clsPlane& plane = *planes[static_cast<size_t>(chosen - 1)];
    const float cx = plane.Centroid().X(), cyReversed = plane.Centroid().Y();

    // Every offset pair: three stages of turns, each turn scaled to its largest girdle.
    clsTransformer t;
    float bestValue = 0;
    int bestDx = 0, bestDz = 0, bestAngle = 0;
    auto tryAngle = [&](int dx, int dz, int angle) {
        t.SetRotationY(static_cast<int16_t>(angle));
        const float v = GirdleScaleTest(t, girdle, plane);
        if (v >= bestValue) bestValue = v, bestDx = dx, bestDz = dz, bestAngle = angle;
    };
    for (int dx : Offsets) {
        for (int dz : Offsets) {
            if (stopped_) break;
            t.SetShiftX(static_cast<int16_t>(num::NearestInt(cx + dx)));
            t.SetShiftZ(static_cast<int16_t>(num::NearestInt(dz - cyReversed)));
            if (s.Circular()) {
                tryAngle(dx, dz, 0);
                continue;
            }
            for (int a = 0; a <= 150 && !stopped_; a += 30) tryAngle(dx, dz, a);
            const int centre2 = bestAngle;
            for (int a = centre2 - 25; a <= centre2 && !stopped_; a += 5) tryAngle(dx, dz, a);
            const int centre3 = bestAngle;
            for (int a = centre3 - 4; a <= centre3 && !stopped_; ++a) tryAngle(dx, dz, a);
        }
    }
    if (stopped_) {
        PutBack(entryPlan, entryPose, entrySize);
        return false;
    }

    // The pose: the girdle at the chosen section, upside down in the upper half of the rough.
    s.SetEnlargement(bestValue > 0 ? bestValue : 1);
    s.SetRotationY(static_cast<int16_t>(bestAngle));
    s.SetRotationZ(0);
    s.SetShiftX(static_cast<int16_t>(num::NearestInt(cx + bestDx)));
    s.SetShiftZ(static_cast<int16_t>(num::NearestInt(bestDz - cyReversed)));
    s.SetShiftY(static_cast<int16_t>(plane.Y()));
    const int maxY = rough_->MaxY(), minY = rough_->MinY();
    s.SetRotationX(static_cast<int16_t>(plane.Y() < 0.5 * (maxY + minY) ? 0 : 180));
    const float roughHeight = static_cast<float>(maxY - minY);
    if (s.Height() * s.Enlargement() > roughHeight && s.Height() > 0)
        s.SetEnlargement(roughHeight / s.Height());

    // Into the plan, and the shape again from the plan's own proportions at the place and size
    // found. The plan keeps its place in the view while its girdle goes back to its own, so the
    // girdle's top moves by the difference; the place itself is carried here, as the plan's is
    // held inside the view.
    if (ShowShapeSize) ShowShapeSize();
    const Pose found = Pose::Of(s);
    const float foundSize = s.Enlargement();
    const double diameter = fitplan::DiameterOf(st_, p.ShapeType[k], p.AspectRatio[k], foundSize);
    const double sideY = fitplan::SideY(st_, s.ShiftY(), diameter, p.Girdle[k]);
    saved.PutInto(p, k);
    ShapeRefAt(found);
    s.SetEnlargement(foundSize);
    s.SetShiftY(fitplan::ShiftYOf(st_, sideY, diameter, p.Girdle[k]));
    st_.mapping3d.StraightFitFlag = true;
    if (JogRun() == JogEnd::Fitted) return true;
    // Nothing fitted: the place found is no result either.
    const QString why = status_;
    PutBack(entryPlan, entryPose, entrySize);
    RefreshProportions(st_);
    status_ = why;
    return false;
}
