// The length-to-width sweep: twelve ratios between the shape's limits, each fitted by a jog,
// the heaviest plan kept, and one more jog at its ratio.
#include <optional>

#include "core/station.h"
#include "mapping3d/fitter.h"
#include "mapping3d/rough_model.h"
#include "mapping3d/shape_object.h"

namespace {

// Weights are compared in carats to 0.0005; the margin keeps an exact 0.0005 an exact one.
constexpr double Gain = 0.0005, Margin = 1e-9;

// The plan values the sweep keeps of its best ratio, and the shape's place in the rough.
struct SweepRecord {
    double PosX = 0, PosY = 0, TopPos = 0, Diameter = 0, RotX = 0, RotY = 0, RotZ = 0;
    float Ratio = 0;
    clsFitter::Pose Place{};

    static SweepRecord Of(const PlanParameters& p, int k, const clsPreDefObject& shape) {
        SweepRecord r{p.Obj_Pos_x[k], p.Obj_Pos_y[k], p.Obj_Pos_z[k], p.Diameter[k],
                      p.Obj_Rot_x[k], p.Obj_Rot_y[k], p.Obj_Rot_z[k], static_cast<float>(p.AspectRatio[k])};
        r.Place = clsFitter::Pose::Of(shape);
        return r;
    }
    void PutInto(PlanParameters& p, int k) const {
        p.AspectRatio[k] = Ratio;
        p.Diameter[k] = Diameter;
        p.Obj_Pos_x[k] = PosX;
        p.Obj_Pos_y[k] = PosY;
        p.Obj_Pos_z[k] = TopPos;
        p.Obj_Rot_x[k] = RotX;
        p.Obj_Rot_y[k] = RotY;
        p.Obj_Rot_z[k] = RotZ;
    }
};

}  // namespace

double clsFitter::PlanWeight() {
    return st_.stonemodel.Plans.Weight[static_cast<size_t>(st_.stonemodel.PlanSlot)];
}

void clsFitter::jogg21() {
    // The shape is made from the plan for each ratio: its test points are seen then.
    RunAlone([this] { SweepRun(); }, true);
}

void clsFitter::SweepRun() {
    auto& sm = st_.stonemodel;
    const int k = sm.PlanSlot;
    auto& p = sm.Plans;
    clsPreDefObject& s = *shape_;
    const PlanParameters entry = p;
    const Pose entryPose = Pose::Of(s);
    const float entrySize = s.Enlargement();
    // The shape's L/W limits (both 1 for a round plan).
    const double minimum = st_.definitions.AutoPlanPresets.MinLength;
    const double maximum = st_.definitions.AutoPlanPresets.MaxLength;
    if (p.ShapeType[k] > 1 && (minimum <= 0 || maximum < minimum)) {
        status_ = QStringLiteral("The L/W limits of this shape (%1 to %2) cannot be swept.")
                      .arg(minimum)
                      .arg(maximum);
        return;
    }
    // A shape the fit refuses, or one that fits at no ratio, leaves the plan as it was at the start.
    auto putBack = [&] {
        const QString why = status_;
        PutBack(entry, entryPose, entrySize);
        status_ = why;
    };

    double w = 0;
    std::optional<SweepRecord> record;
    bool fitted = false;
    // Esc: the best plan seen so far goes back into the plan.
    auto cancelled = [&] {
        if (!stopped_) return false;
        if (record) {
            record->PutInto(p, k);
            RefreshPlan();
            ShapeRefAt(record->Place);
        }
        return true;
    };

    // Each ratio's shape is made from the plan and stands where the last jog left it.
    const int passes = StraightFitsSetting() == 1 ? 1 : 2;
    for (int pass = 0; pass < passes; ++pass) {
        p.AspectRatio[k] = minimum;
        const double step = (maximum - minimum) / 11;
        for (int i = 0; i <= 11; ++i) {
            Pump();
            if (st_.core.FitCancelFlag) stopped_ = true;
            if (cancelled()) return;
            st_.mapping3d.StraightFitFlag = false;
            p.AspectRatio[k] = minimum + step * i;
            ShapeRefAt(Pose::Of(s));
            const JogEnd end = JogRun();
            if (end == JogEnd::Refused) return putBack();
            if (cancelled()) return;
            // A ratio that fitted nowhere leaves the weight of an earlier one in the plan.
            if (end != JogEnd::Fitted) continue;
            fitted = true;
            if (PlanWeight() - w > Gain + Margin) {
                w = PlanWeight();
                record = SweepRecord::Of(p, k, s);
            }
        }
    }
    if (!fitted) {
        status_ = NoFitFound;
        return putBack();
    }

    if (record) {
        record->PutInto(p, k);
        ShapeRefAt(record->Place);
    }
    st_.mapping3d.StraightFitFlag = StraightFitsSetting() != 0;
    if (JogRun() == JogEnd::Refused) return putBack();
    if (cancelled()) return;
    // The last jog stays only when it gains at least 0.0005 carat over the record.
    Pose last = Pose::Of(s);
    if (record && PlanWeight() - w < Gain - Margin) {
        record->PutInto(p, k);
        RefreshPlan();
        last = record->Place;
    }
    ShapeRefAt(last);
    // Ratios that fitted nowhere said so; the sweep found a fit.
    status_.clear();
    if (Finished) Finished();
}
