#pragma once
// The fitter: places and enlarges a polished shape inside the rough so that every test point of
// the shape (its skeleton points) lies in the rough at its own height: in the section there, or
// between two sections in the blend of the two (each taken as its convex outline, as every section
// of a rough built from silhouettes is), and writes each better fit into the shape's plan.
//
// Searches: the fit criterion; the largest fitting enlargement at one pose (FindBestSize); a
// hill-climb over shifts and rotations (CoarseJogSearch); three rounds of eleven tilts of it with
// the plan write-back (JogToFitLayer); a first pose from the widest middle section
// (SetInitialPosition); the length-to-width sweep that keeps the heaviest plan (jogg21).
//
// Every run is bounded: a shape whose test points span more than the rough's box at some size
// does not fit at that size, a run stops after MaxTestsPerRun tests, and the station's
// FitCancelFlag (Esc) is polled after every test and every jog. One run at a time: an entry
// called while a run is on starts nothing.
//
// The shape's place is the rough's, wherever the rough stands in its pictures: a run carries it
// from step to step itself and never takes it back from the plan, whose place is held inside the
// measuring view. A jog whose shape stands outside the rough (the centre of its girdle's top, its
// origin, lies in none of the rough's sections), as a shape made from such a plan may, starts at
// the rough's own place instead: the centre of the section the initial position takes, the
// shape's turns and size kept.
// A run that finds nothing larger than the smallest size, MinimumFitSize, has found no fit: it
// says so (StatusText), raises no Finished, and leaves the plan and the shape as they were when it
// began.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "mapping3d/convex_outline.h"
#include "mapping3d/geometry.h"

class Station;
class clsObject;
class clsPlane;
class clsPreDefObject;
struct PlanParameters;

class clsFitter {
public:
    explicit clsFitter(Station& st);

    // The shared objects; a search works on them in place.
    void SetRough(std::shared_ptr<clsObject> rough) { rough_ = std::move(rough); }
    void SetShape(std::shared_ptr<clsPreDefObject> shape) { shape_ = std::move(shape); }
    const std::shared_ptr<clsObject>& Rough() const { return rough_; }
    const std::shared_ptr<clsPreDefObject>& Shape() const { return shape_; }

    // The jog's floor: a fit must be larger than this.
    static constexpr float MinimumFitSize = 0.1f;
    // What a run that found no fit says.
    static const QString NoFitFound;

    // The shape's shifts and turns, in the order the coarse search takes its axes: ShiftZ, ShiftX,
    // ShiftY, RotationZ, RotationX, RotationY.
    struct Pose {
        std::array<int16_t, 6> V{};
        static Pose Of(const clsPreDefObject& s);
        void ApplyTo(clsPreDefObject& s) const;
    };

    // Largest enlargement found to fit since CoarseJogSearch last reset it.
    float BestSize = 0;
    // Whether Start runs SetInitialPosition first.
    bool FindInitialPosition = false;
    // Kept for the fitting window; no search reads them.
    int32_t FitOptions = 0;
    int32_t LockOptions = 0;
    // Tests counted for the progress bar.
    int32_t ProgressCount = 0;

    // Raised at the end of Start, of each JogToFitLayer and of the sweep.
    std::function<void()> Finished;

    // ---- What the fitter asks of its surroundings (each has a working default) ----
    // "Shape Ref": the current plan into the shape. Default: ShapeFromPlan.
    std::function<void()> ShapeRef;
    // The shape's parameters, pose and size into its plan. Default: PlanFromShape.
    std::function<void()> ShowShapeSize;
    // Estimates the current plan's weight into its plan slot after each write-back's refresh.
    // Empty (the default): the estimate the refresh itself makes, EstimatePlanWeight, stands.
    std::function<void(Station&)> EstimateWeight;
    // The straight-fits-only choice of the sweep (0 or 1): the toolbar's "S" box in the running
    // station. Default: general setting slot 78, which that box loads.
    std::function<int()> StraightFitsSetting;
    // Lets pending window events through, at most once every PumpIntervalMs.
    // Default: QCoreApplication::processEvents.
    std::function<void()> PumpEvents;
    int PumpIntervalMs = 10;
    int64_t MaxTestsPerRun = 20'000'000;

    // ---- Searches ----
    // The fit criterion at the shape's pose and size; false without a rough or a shape, or when
    // the fit is refused (StatusText says why). FullFit and SkeletonFit change nothing.
    bool TestFit(bool fullFit = false, bool skeletonFit = true);
    // The largest fitting enlargement reachable from the shape's present one, on a 0.01 grid; the
    // shape is left at the last enlargement tested. 0 without a rough or shape, or when refused.
    float FindBestSize(bool fullFit = false);
    // Jog search with the plan write-back of every improvement; raises Finished.
    void JogToFitLayer();
    // Full fit: the initial position when FindInitialPosition is set; raises Finished.
    void Start();
    // A first pose from the widest section of the middle range, then a shifts-only jog.
    void SetInitialPosition();
    // The length-to-width sweep: twelve ratios per pass, the heaviest plan kept.
    void jogg21();

    // Why the last run was refused or stopped; empty when it ran to its end.
    const QString& StatusText() const { return status_; }
    // The rough's planes whose bands the last TestFit checked test points in, up to the first
    // point that did not fit.
    int PlanesTested() const { return planesTested_; }
    // The section the initial position chose (1-based), 0 before one was chosen.
    int ChosenPlane() const { return chosenPlane_; }

    // What the runs did, for the progress and for measurements.
    struct Counts {
        int64_t Tests = 0;           // criterion tests
        int64_t CoarseSearches = 0;  // CoarseJogSearch runs
        int64_t Jogs = 0;            // JogToFitLayer runs that searched
    };
    const Counts& RunCounts() const { return counts_; }
    void ResetCounts() { counts_ = {}; }

private:
    // One run at a time: the outermost entry marks the station busy and clears a stale cancel
    // request; its end marks the station idle again and hides the progress bar.
    class RunGuard {
    public:
        explicit RunGuard(clsFitter& f);
        ~RunGuard();
        RunGuard(const RunGuard&) = delete;
        RunGuard& operator=(const RunGuard&) = delete;
        // False when another run holds the station: the caller starts nothing.
        bool Owns() const { return owns_; }

    private:
        clsFitter& f_;
        bool owns_ = false;
    };

    // The rough's values the criterion reads, taken once per run.
    struct RoughView {
        int MinY = 0, MaxY = 0, Y1 = 0, PlaneHeight = 1, Count = 0;
        // Held, so that a later rough's planes are never taken for these.
        std::vector<std::shared_ptr<clsPlane>> Planes;
        std::vector<ConvexOutline> Outlines;  // of the planes, in their order
        // The rough's section at each whole height from MaxY down, made on first need.
        std::vector<std::optional<ConvexOutline>> Sections;
        float Diagonal = 0;  // of the rough's bounding box
        // The section at height c (MinY <= c <= MaxY): a plane's own at its height, else the
        // blend of the planes above and below.
        const ConvexOutline& SectionAt(int c);
    };

    // Empty when a fit can run on the shape and rough as they are (on the rough alone when
    // roughOnly), else why not.
    QString Refusal(bool roughOnly = false);
    // Runs `run` as the one fit of the station: nothing without a rough and a shape or while
    // another run holds the station, and the refusal's reason instead of a run it refuses.
    void RunAlone(const std::function<void()>& run, bool roughOnly = false);
    bool Ready() const { return rough_ && shape_; }
    void TakeRoughView();
    float SkeletonSpan() const;
    bool Criterion();
    // Whether a point of the rough's frame lies within the rough's heights and inside its section
    // at the point's height.
    bool InRough(const clsPoint& q);
    // Counts the planes the criterion's test points fall in, up to the first that fails.
    int CountPlanesTested();
    // After each test: count it, let events through, see a cancel request or the test bound.
    void AfterTest();
    void Pump(bool force = false);
    bool Stopped() const { return stopped_; }
    void SetProgress(int32_t value);
    void ShowProgress(int32_t max);
    void HideProgress();

    float FindBestSizeRun();
    void CoarseJogSearch();
    bool Candidate(int axis, int16_t value, float& best);
    enum class JogEnd {
        Refused,  // nothing was searched (StatusText says why)
        NoFit,    // nothing larger than MinimumFitSize fits: the shape is back where it began
        Fitted,   // the best fit is in the shape and in the plan
    };
    JogEnd JogRun();
    // A shape whose origin stands outside the rough moves to the centre of WidestMiddlePlane.
    void StartInRough();
    // The proportion refresh of the current plan and the weight estimate.
    void RefreshPlan();
    // "Shape Ref" with the shape left at `pose`, its place in the rough.
    void ShapeRefAt(const Pose& pose);
    // The plan as it was at a run's start, and the shape from it at the pose and size it had.
    void PutBack(const PlanParameters& plan, const Pose& pose, float size);
    // False when the full fit found no fit.
    bool InitialPositionRun();
    // The widest section in the middle range of the rough's height (1-based, the first of equal
    // ones); 0 when no section there has an area.
    int WidestMiddlePlane() const;
    float GirdleScaleTest(clsTransformer& t, const std::vector<clsPoint>& girdle, const clsPlane& plane);
    void SweepRun();
    double PlanWeight();

    Station& st_;
    std::shared_ptr<clsObject> rough_;
    std::shared_ptr<clsPreDefObject> shape_;
    RoughView view_;
    float skeletonSpan_ = 0;
    QString status_;
    int chosenPlane_ = 0;
    int planesTested_ = 0;
    bool stopped_ = false;
    int64_t runTests_ = 0;
    int64_t lastPumpMs_ = -1;
    Counts counts_;
};
