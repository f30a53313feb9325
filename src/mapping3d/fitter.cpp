// The fit criterion, the best-size search, the coarse jog search, the jog with its plan
// write-back, the full fit, and what every run shares: the run guard, the bounds, the cancel
// poll and the time-sliced event pump.
#include "mapping3d/fitter.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "base/numeric.h"
#include "core/station.h"
#include "definitions/definitions_services.h"
#include "mapping3d/fit_plan.h"
#include "mapping3d/plane.h"
#include "mapping3d/rough_model.h"
#include "mapping3d/shape_object.h"
#include "stonemodel/stonemodel_services.h"

namespace {

// Axes of the coarse search, in the order they are searched.
enum Axis { ShiftZAxis, ShiftXAxis, ShiftYAxis, RotationZAxis, RotationXAxis, RotationYAxis, AxisCount };

// Together with SetAxis this lets the searches treat the pose as six numbered values. The default
// case stands for RotationY, so a new axis needs its own case in both functions or it would
// silently turn the shape about Y.
int16_t AxisValue(const clsPreDefObject& s, int axis) {
    switch (axis) {
    case ShiftZAxis: return s.ShiftZ();
    case ShiftXAxis: return s.ShiftX();
    case ShiftYAxis: return s.ShiftY();
    case RotationZAxis: return s.RotationZ();
    case RotationXAxis: return s.RotationX();
    default: return s.RotationY();
    }
}

void SetAxis(clsPreDefObject& s, int axis, int16_t v) {
    switch (axis) {
    case ShiftZAxis: s.SetShiftZ(v); break;
    case ShiftXAxis: s.SetShiftX(v); break;
    case ShiftYAxis: s.SetShiftY(v); break;
    case RotationZAxis: s.SetRotationZ(v); break;
    case RotationXAxis: s.SetRotationX(v); break;
    default: s.SetRotationY(v); break;
    }
}

// A steady clock, so that a change of the system time cannot hold back the event pump.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Offsets are added as int and limited here: 32767 + 5 stays 32767, where a plain cast would wrap
// to a large negative value.
int16_t Clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

}  // namespace

using Pose = clsFitter::Pose;
// The header writes the size of V as a plain 6, so this ties it to the axis list above.
static_assert(std::tuple_size_v<decltype(Pose::V)> == AxisCount);

const QString clsFitter::NoFitFound =
    QStringLiteral("No fit found: the shape does not fit into the rough. The plan stays as it was.");

// The enlargement is no part of a pose: whoever restores a shape has to keep its size separately.
Pose Pose::Of(const clsPreDefObject& s) {
    Pose p;
    for (int a = 0; a < AxisCount; ++a) p.V[a] = AxisValue(s, a);
    return p;
}

void Pose::ApplyTo(clsPreDefObject& s) const {
    for (int a = 0; a < AxisCount; ++a) SetAxis(s, a, V[a]);
}

clsFitter::RunGuard::RunGuard(clsFitter& f) : f_(f) {
    auto& m = f.st_.mapping3d;
    // A nested guard leaves before it touches anything, so the outer run keeps its cancel flag,
    // test count, status and rough view.
    if (m.FitRunning) return;
    owns_ = true;
    m.FitRunning = true;
    m.FitIdleFlag = false;
    f.st_.core.FitCancelFlag = false;
    f.stopped_ = false;
    f.runTests_ = 0;
    f.status_.clear();
    f.TakeRoughView();
}

clsFitter::RunGuard::~RunGuard() {
    // Only the owner clears the flags; otherwise a refused nested call would mark the outer run as
    // finished.
    if (!owns_) return;
    auto& m = f_.st_.mapping3d;
    m.FitRunning = false;
    m.FitIdleFlag = true;
    f_.HideProgress();
}

// The default hooks capture this fitter, so they act on its own station, shape and status.
clsFitter::clsFitter(Station& st) : st_(st) {
    ShapeRef = [this] {
        if (!shape_) return;
        QString why;
        if (!ShapeFromPlan(st_, *shape_, &why)) status_ = why;
    };
    ShowShapeSize = [this] {
        if (shape_) PlanFromShape(st_, *shape_);
    };
    StraightFitsSetting = [this] { return Setting(st_, GeneralSlot::StraightFits) != 0 ? 1 : 0; };
    PumpEvents = [] {
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
    };
}

// ---- Preconditions and bounds ----

void clsFitter::TakeRoughView() {
    if (!rough_) {
        view_ = RoughView{};
        return;
    }
    const auto& planes = rough_->Planes();
    // A plane is not changed once it is read: a view of the same planes stands, with the
    // sections it has made.
    const bool same = view_.Count == static_cast<int>(planes.size()) &&
                      view_.PlaneHeight == rough_->PlaneHeight &&
                      std::equal(planes.begin(), planes.end(), view_.Planes.begin());
    // Planes are compared by pointer, and only after the counts agree, since the comparison would
    // otherwise read past the end of the kept list. Keeping the view matters in a sweep or
    // repeated tests, because the blended sections are costly to rebuild.
    if (same && !planes.empty()) return;
    view_ = RoughView{};
    view_.Count = static_cast<int>(planes.size());
    if (planes.empty()) return;
    view_.MaxY = rough_->MaxY();
    view_.MinY = rough_->MinY();
    // The first plane must be the highest: SectionAt counts downwards from this height.
    view_.Y1 = planes.front()->Y();
    view_.PlaneHeight = rough_->PlaneHeight;
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    bool any = false;
    for (const auto& p : planes) {
        view_.Planes.push_back(p);
        view_.Outlines.push_back(ConvexOutline::Of(*p));
        for (const auto& e : p->Points()) {
            // An outline point's second coordinate is the rough's z; its height is that of its
            // plane.
            const float x = e->X(), z = e->Y();
            if (!any) minX = maxX = x, minZ = maxZ = z, any = true;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minZ = std::min(minZ, z), maxZ = std::max(maxZ, z);
        }
    }
    // Two pixels more each way: a whole-pixel point just outside an outline edge is still in.
    const float dx = maxX - minX + 4, dz = maxZ - minZ + 4,
                dy = static_cast<float>(view_.MaxY - view_.MinY) + 4;
    // Extents of 16, 26 and 56 become 20, 30 and 60, which gives a diagonal of 70.
    view_.Diagonal = std::sqrt(dx * dx + dy * dy + dz * dz);
    // One place for each whole height, both ends included: 40 down to -10 makes 51.
    view_.Sections.assign(static_cast<size_t>(std::max(0, view_.MaxY - view_.MinY + 1)), std::nullopt);
}

const ConvexOutline& clsFitter::RoughView::SectionAt(int c) {
    // Callers check that c lies between MinY and MaxY before they come here, as the index is not
    // checked again.
    auto& kept = Sections[static_cast<size_t>(MaxY - c)];
    if (kept) return *kept;
    // The last plane at or above c: planes stand PlaneHeight apart from the top, the last one
    // (at the base) may stand closer.
    int i = std::clamp((Y1 - c) / std::max(1, PlaneHeight), 0, Count - 1);
    while (i > 0 && Planes[static_cast<size_t>(i)]->Y() < c) --i;
    while (i + 1 < Count && Planes[static_cast<size_t>(i + 1)]->Y() >= c) ++i;
    // With planes at 100, 90 and 80 and c = 84, the plane above is the one at 90 and the blend
    // below takes 6 / 10 = 0.6 of the way to the one at 80. A height on a plane, or with no plane
    // below it, uses that plane's outline unblended.
    const int above = Planes[static_cast<size_t>(i)]->Y();
    if (above == c || i + 1 >= Count) {
        kept = Outlines[static_cast<size_t>(i)];
    } else {
        const int below = Planes[static_cast<size_t>(i + 1)]->Y();
        kept = ConvexOutline::Blend(Outlines[static_cast<size_t>(i)], Outlines[static_cast<size_t>(i + 1)],
                                    static_cast<double>(above - c) / (above - below));
    }
    return *kept;
}

// The largest extent of the test points along one axis of the shape: no pose puts a shape
// enlarged by E into the rough when E times this exceeds the rough's diagonal.
float clsFitter::SkeletonSpan() const {
    // The extent along one axis is never more than the true distance between two points, so a
    // bound built on it may let a hopeless size through to the full test but does not refuse one
    // that fits.
    const auto& sk = shape_->SkeletonPoints();
    if (sk.empty()) return 0;
    clsPoint lo = *sk.front(), hi = lo;
    for (const auto& p : sk) {
        lo.X = std::min(lo.X, p->X), hi.X = std::max(hi.X, p->X);
        lo.Y = std::min(lo.Y, p->Y), hi.Y = std::max(hi.Y, p->Y);
        lo.z = std::min(lo.z, p->z), hi.z = std::max(hi.z, p->z);
    }
    return std::max({hi.X - lo.X, hi.Y - lo.Y, hi.z - lo.z});
}

// Needs a rough, so callers check Ready first. The sweep asks about the rough alone, because its
// shape is rebuilt for each ratio and JogRun then checks the shape.
QString clsFitter::Refusal(bool roughOnly) {
    if (rough_->Planes().empty())
        return QStringLiteral("The rough has no sections: nothing can be fitted into it.");
    if (rough_->PlaneHeight <= 0)
        return QStringLiteral("The rough's section height is 0: nothing can be fitted into it.");
    if (!roughOnly && SkeletonSpan() <= 0)
        return QStringLiteral("This shape has no test points, so it cannot be fitted into the rough.");
    return {};
}

void clsFitter::RunAlone(const std::function<void()>& run, bool roughOnly) {
    if (!Ready()) return;
    // The guard comes before the refusal check because its constructor clears the status and takes
    // the rough view; a reason set earlier would be lost.
    RunGuard guard(*this);
    if (!guard.Owns()) return;
    if (const QString why = Refusal(roughOnly); !why.isEmpty()) {
        status_ = why;
        return;
    }
    run();
}

// ---- The fit criterion ----

bool clsFitter::Criterion() {
    const clsPreDefObject& s = *shape_;
    // Relies on skeletonSpan_, which TestFit and FindBestSizeRun set beforehand. With a diagonal
    // of 70 and a span of 100, sizes above 0.7 fail here without a point being transformed, which
    // also ends an upward size search.
    if (std::abs(s.Enlargement()) * skeletonSpan_ > view_.Diagonal) return false;
    for (const PointRef& p : s.SkeletonPoints())
        if (!InRough(s.TransformPoint(*p, false))) return false;
    return true;
}

bool clsFitter::InRough(const clsPoint& q) {
    // The height is rounded before the range check, so the same whole number is tested and then
    // used as the section's index.
    const int c = num::NearestInt(q.Y);
    if (c < view_.MinY || c > view_.MaxY) return false;
    // The rough's own section at the point's height, between the planes above and below it.
    return view_.SectionAt(c).Contains(num::NearestInt(q.X), num::NearestInt(q.z));
}

void clsFitter::Pump(bool force) {
    if (!PumpEvents) return;
    const int64_t now = NowMs();
    // The first call goes through because lastPumpMs_ starts at -1. An interval of 0 or less pumps
    // at each call.
    if (!force && PumpIntervalMs > 0 && lastPumpMs_ >= 0 && now - lastPumpMs_ < PumpIntervalMs) return;
    // Stored before the events run, so that a pump reached from inside an event handler is held
    // back too.
    lastPumpMs_ = now;
    PumpEvents();
}

void clsFitter::AfterTest() {
    ++counts_.Tests;
    ++runTests_;
    // Events go through before the flag is read, so an Esc among them stops the run at this very
    // test. Once stopped, the first reason stays in the status.
    Pump();
    if (stopped_) return;
    if (st_.core.FitCancelFlag) {
        stopped_ = true;
        status_ = QStringLiteral("The fit was cancelled.");
    } else if (runTests_ >= MaxTestsPerRun) {
        stopped_ = true;
        status_ = QStringLiteral("The fit was stopped after %1 tests.").arg(runTests_);
    }
}

void clsFitter::ShowProgress(int32_t max) {
    auto& b = st_.mapping3d.FitProgress;
    b.Visible = true;
    b.Min = 0;
    b.Max = max;
    b.Value = 0;
}

void clsFitter::SetProgress(int32_t value) {
    auto& b = st_.mapping3d.FitProgress;
    // Restarts of the search can count past the bar's maximum; the bar then stays full.
    b.Value = std::clamp(value, b.Min, b.Max);
}

void clsFitter::HideProgress() { st_.mapping3d.FitProgress.Visible = false; }

bool clsFitter::TestFit(bool, bool) {
    planesTested_ = 0;
    if (!Ready()) return false;
    // A call from an event handler during a run tests with the run's own view and span. Taking
    // them anew here would change them under the search.
    if (st_.mapping3d.FitRunning) return Criterion();
    TakeRoughView();
    if (const QString why = Refusal(); !why.isEmpty()) {
        status_ = why;
        return false;
    }
    skeletonSpan_ = SkeletonSpan();
    planesTested_ = CountPlanesTested();
    return Criterion();
}

int clsFitter::CountPlanesTested() {
    // Follows the same bounds and order as Criterion, so the two must change together. A point's
    // band is counted before its section is tested, so the band of a point that fails sideways is
    // included, while a point above or below the rough adds none.
    const clsPreDefObject& s = *shape_;
    if (std::abs(s.Enlargement()) * skeletonSpan_ > view_.Diagonal) return 0;
    std::vector<bool> seen(static_cast<size_t>(view_.Count), false);
    int count = 0;
    for (const PointRef& p : s.SkeletonPoints()) {
        const clsPoint q = s.TransformPoint(*p, false);
        const int c = num::NearestInt(q.Y);
        if (c < view_.MinY || c > view_.MaxY) break;
        const int i = std::clamp((view_.Y1 - c) / std::max(1, view_.PlaneHeight), 0, view_.Count - 1);
        if (!seen[static_cast<size_t>(i)]) {
            seen[static_cast<size_t>(i)] = true;
            ++count;
        }
        if (!view_.SectionAt(c).Contains(num::NearestInt(q.X), num::NearestInt(q.z))) break;
    }
    return count;
}

// ---- Best size ----

float clsFitter::FindBestSize(bool) {
    float result = 0;
    RunAlone([&] { result = FindBestSizeRun(); });
    return result;
}

float clsFitter::FindBestSizeRun() {
    clsPreDefObject& s = *shape_;
    skeletonSpan_ = SkeletonSpan();
    // Starts from BestSize, so only a larger fit changes the result or BestSize.
    float e = s.Enlargement(), step = 0.1f, result = BestSize;
    bool lastFit = false, hadFit = false;
    // From 0.5 with a true limit of 0.734 and BestSize at 0: 0.5, 0.6 and 0.7 fit, 0.8 fails, the
    // step becomes 0.01 and the size comes down to 0.73, which fits. Then 0.74 fails, the next
    // step would be 0.001, and the search ends with 0.73 while the shape still stands at 0.74.
    for (bool first = true;; first = false) {
        if (!first) {
            if (lastFit) {
                hadFit = true;
                e += step;
            } else if (BestSize >= e) {
                // On the way down, a size that BestSize already reaches has nothing left to gain.
                // This also ends the search when nothing fits at all.
                break;
            } else {
                if (hadFit) {
                    step /= 10;
                    // 0.1 refined twice: the 0.01 grid is done.
                    if (step <= 0.0015f) break;
                    // The refined step walks down until something fits again; only a failure after
                    // that refines it once more.
                    hadFit = false;
                }
                e -= step;
            }
        }
        s.SetEnlargement(e);
        const bool fit = Criterion();
        if (fit && e > result) {
            if (e > BestSize) BestSize = e;
            result = e;
        }
        AfterTest();
        if (stopped_) break;
        lastFit = fit;
    }
    return result;
}

// ---- Coarse jog search ----

bool clsFitter::Candidate(int axis, int16_t value, float& best) {
    // A move counts only if it also makes room for 0.01 more size: with best at 0.73 the value is
    // tested at 0.74. The tried value stays in the shape even when it fails, so the caller has to
    // set the axis back.
    clsPreDefObject& s = *shape_;
    SetAxis(s, axis, value);
    s.SetEnlargement(best + 0.01f);
    const bool fit = Criterion();
    ++ProgressCount;
    if (axis >= RotationZAxis) SetProgress(ProgressCount);
    AfterTest();
    if (fit) best += 0.01f;
    return fit;
}

void clsFitter::CoarseJogSearch() {
    clsPreDefObject& s = *shape_;
    ++counts_.CoarseSearches;
    // Without this reset the size search would measure the new starting pose against the result of
    // an earlier one.
    BestSize = 0;
    float best = FindBestSizeRun();
    Pose bestPose = Pose::Of(s);
    // The three shifts come first in the axis order, so ending at RotationZ leaves all turns
    // alone.
    const int axes = st_.mapping3d.StraightFitFlag ? RotationZAxis : AxisCount;
    for (int a = 0; a < axes && !stopped_; ++a) {
        if (a == RotationYAxis) {
            // One sweep, no restart; a round shape turns about Y to no purpose.
            const int last = s.Circular() ? 0 : 10;
            for (int counter = 0; counter <= last && !stopped_; ++counter) {
                // Later offsets count from the newest best value: if 12 is accepted at offset 2,
                // the next try is 12 + 3 = 15.
                const int offset = counter <= 5 ? counter : 5 - counter;
                const int16_t v = Clamp16(bestPose.V[a] + offset);
                if (Candidate(a, v, best)) bestPose.V[a] = AxisValue(s, a);
            }
        } else {
            // Offsets 0..5, -1..-4 round the best value; every success starts them again.
            for (int counter = 0; counter < 10 && !stopped_;) {
                const int offset = counter <= 5 ? counter : 5 - counter;
                const int16_t v = Clamp16(bestPose.V[a] + offset);
                if (Candidate(a, v, best)) {
                    bestPose.V[a] = AxisValue(s, a);
                    // Starting again at offset 0 tries the accepted value at the next larger size
                    // first. The restarts end because each one needs 0.01 more size, which the
                    // rough's diagonal limits.
                    counter = 0;
                } else {
                    ++counter;
                }
            }
        }
        // The last candidate may have failed, so the best value goes back before the next axis is
        // searched.
        SetAxis(s, a, bestPose.V[a]);
    }
    bestPose.ApplyTo(s);
    s.SetEnlargement(best);
    // FindBestSizeRun leaves the shape at the last size it tried, so its result has to be set
    // again. A stopped run keeps the size found so far.
    if (!stopped_) s.SetEnlargement(FindBestSizeRun());
}

// ---- Jog with the plan write-back ----

void clsFitter::JogToFitLayer() {
    RunAlone([this] { JogRun(); });
}

clsFitter::JogEnd clsFitter::JogRun() {
    clsPreDefObject& s = *shape_;
    // Takes no guard itself: the caller must already hold the run, with the rough view taken.
    if (const QString why = Refusal(); !why.isEmpty()) {
        status_ = why;
        return JogEnd::Refused;
    }
    ++counts_.Jogs;
    st_.mapping3d.FitIdleFlag = false;
    const bool straight = st_.mapping3d.StraightFitFlag;
    ShowProgress(straight ? 700 : 7000);
    ProgressCount = 1;

    // Taken before StartInRough, which may move the shape, so that a jog without a fit can undo
    // that move as well.
    const Pose entryPose = Pose::Of(s);
    const float entrySize = s.Enlargement();
    StartInRough();
    Pose bestPose = Pose::Of(s);
    float bestSize = MinimumFitSize;
    bool found = false;
    const int lastTilt = straight ? 0 : 10;
    for (int round = 0; round < 3 && !stopped_; ++round) {
        for (int tilt = 0; tilt <= lastTilt && !stopped_; ++tilt) {
            // The tilt runs from 5 to -5 and is added to both turns of the best pose so far: with
            // Z at 10 and X at -3, d = 3 gives 13 and 0. The shifts and RotationY carry on from
            // where the last search ended.
            const int d = 5 - tilt;
            Pump();
            if (!straight) {
                s.SetRotationZ(Clamp16(bestPose.V[RotationZAxis] + d));
                s.SetRotationX(Clamp16(bestPose.V[RotationXAxis] + d));
            }
            // The second search starts at the first one's result and can climb on from there.
            for (int run = 0; run < 2 && !stopped_; ++run) {
                Pump();
                CoarseJogSearch();
                if (s.Enlargement() > bestSize) {
                    found = true;
                    bestSize = s.Enlargement();
                    bestPose = Pose::Of(s);
                    // Writing at each improvement means that a cancelled jog still leaves its best
                    // fit in the plan.
                    WriteFitToPlan(st_, s);
                    if (EstimateWeight) EstimateWeight(st_);
                }
            }
        }
    }
    HideProgress();
    // Catches a cancel request that came in with events pumped after the last test, which
    // AfterTest has not seen.
    if (!stopped_ && st_.core.FitCancelFlag) {
        stopped_ = true;
        status_ = QStringLiteral("The fit was cancelled.");
    }
    if (!found) {
        // The smallest size is the search's floor, not a fit: nothing was written into the plan.
        entryPose.ApplyTo(s);
        s.SetEnlargement(entrySize);
        // A cancelled run keeps its own reason instead of claiming that the shape does not fit.
        if (!stopped_) status_ = NoFitFound;
        return JogEnd::NoFit;
    }
    // Later tilts have moved the shape on, so the best size and pose are put back. Fitted is also
    // returned for a stopped run that had found something, so callers must look at stopped_ as
    // well.
    s.SetEnlargement(bestSize);
    bestPose.ApplyTo(s);
    if (!stopped_ && Finished) Finished();
    return JogEnd::Fitted;
}

void clsFitter::StartInRough() {
    // The search climbs from where the shape stands: from outside the rough no step finds it.
    clsPreDefObject& s = *shape_;
    // The shape's origin decides, not its test points: a shape that only sticks out of the rough
    // stays where it is.
    if (InRough(s.TransformPoint(clsPoint{}, false))) return;
    const int chosen = WidestMiddlePlane();
    if (chosen == 0) return;
    // The centroid's second coordinate is held sign-reversed.
    const clsPlane& plane = *rough_->Planes()[static_cast<size_t>(chosen - 1)];
    s.SetShiftX(Clamp16(num::NearestInt(plane.Centroid().X())));
    s.SetShiftZ(Clamp16(num::NearestInt(-plane.Centroid().Y())));
    s.SetShiftY(Clamp16(plane.Y()));
}

void clsFitter::RefreshPlan() {
    RefreshProportions(st_);
    if (EstimateWeight) EstimateWeight(st_);
}

void clsFitter::ShapeRefAt(const Pose& pose) {
    // The rebuild takes its place from the plan, so the pose must be applied after it.
    if (ShapeRef) ShapeRef();
    if (shape_) pose.ApplyTo(*shape_);
}

void clsFitter::PutBack(const PlanParameters& plan, const Pose& pose, float size) {
    // The plan goes first because the shape is rebuilt from it, and the size last because the
    // rebuild derives one from the plan's diameter.
    st_.stonemodel.Plans = plan;
    ShapeRefAt(pose);
    if (shape_) shape_->SetEnlargement(size);
}

// ---- Full fit ----

void clsFitter::Start() {
    // Takes the guard itself instead of using RunAlone, because without a rough or a shape this
    // entry still runs through and raises Finished.
    RunGuard guard(*this);
    if (!guard.Owns()) return;
    if (Ready()) {
        if (const QString why = Refusal(); !why.isEmpty()) {
            status_ = why;
            return;
        }
    }
    ProgressCount = 1;
    ShowProgress(3000);
    bool fitted = true;
    if (FindInitialPosition && Ready()) fitted = InitialPositionRun();
    HideProgress();
    if (!stopped_ && fitted && Finished) Finished();
}
