#include "mapping3d/rough_builder.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>

#include "base/numeric.h"
#include "core/station.h"
#include "definitions/definitions_services.h"

namespace {

constexpr int ImageCount = 80;
constexpr double Deg = M_PI / 180;

class RoughBuild {
public:
    RoughBuild(const RoughBuildSettings& s, const RoughBuildHooks& h) : set_(s), hooks_(h) {}

    RoughBuildResult Run(const std::vector<QImage>& images);

private:
    bool Cancelled() const { return hooks_.CancelRequested && hooks_.CancelRequested(); }
    void Progress(int value, int maximum) const {
        if (hooks_.Progress) hooks_.Progress(value, maximum);
    }
    void SliceImage(int n, const QImage& image);
    bool BuildPlanes(RoughBuildResult& result);
    void FillPlaneFromSlices(clsPlane& plane);

    const RoughBuildSettings& set_;
    const RoughBuildHooks& hooks_;
    int width_ = 0, height_ = 0;
    std::map<int, clsSlice> slices_;                     // by image number
    std::vector<std::optional<clsSlice::Sides>> sides_;  // of each image's slice at the plane being filled
    struct Trig {
        double s1, c1, s2, c2;
    };
    std::vector<Trig> trig_;  // of each crossing's two view angles
    std::vector<int> keys_;   // image numbers in image order
    std::vector<SliceCrossing> crossings_;
    int greatestMaxY_ = -999;
    int tallest_ = 0;
    int withoutSlice_ = 0;
    int progress_ = 0;
    bool firstPlane_ = true;
    float centreColumn_ = 0, centreRow_ = 0, axisColumn_ = 0;
    const clsSlice* slice0_ = nullptr;
    const clsSlice* slice90_ = nullptr;
};

void RoughBuild::SliceImage(int n, const QImage& image) {
    clsImage im(image);
    im.BasePosition = set_.BaseRow;
    im.EdgePrecision = set_.Resolution;
    im.LightBGLimit = set_.LightBGCutoff;
    im.DarkBGLimit = set_.DarkBGCutoff;
    auto slice = im.CreateSlice(&tallest_);
    if (!slice) {
        ++withoutSlice_;
        return;
    }
    slice->SetAngle(static_cast<float>(n * 4.5));
    greatestMaxY_ = std::max(greatestMaxY_, static_cast<int>(slice->MaxY()));
    slices_.emplace(n, std::move(*slice));
    keys_.push_back(n);
}

void RoughBuild::FillPlaneFromSlices(clsPlane& plane) {
    const int Y = plane.Y();
    if (firstPlane_) {
        centreColumn_ = static_cast<float>(width_) / 2;
        centreRow_ = static_cast<float>(height_) / 2;
        const clsSlice* s180 = nullptr;
        for (const auto& [key, s] : slices_) {
            if (!slice0_ || s.Angle() < slice0_->Angle()) slice0_ = &s;
            if (!slice90_ || std::abs(s.Angle() - 90) < std::abs(slice90_->Angle() - 90)) slice90_ = &s;
            if (!s180 || std::abs(s.Angle() - 180) < std::abs(s180->Angle() - 180)) s180 = &s;
        }
        // The axis halves the stone's widest span: from the left side of the leftmost stone pixel
        // at 180 degrees to the right side of the rightmost one at 0 degrees.
        axisColumn_ = static_cast<float>(s180->MinX() - 1 + slice0_->MaxX()) / 2;
        std::vector<float> angles;
        for (int key : keys_) angles.push_back(slices_.at(key).Angle());
        crossings_ = SliceCrossings(keys_, angles);
        // The views' own angles: the odd views stand at a half degree, and taking them at a whole
        // one turns their support lines about the axis, a pixel and more at the far end of a
        // long stone.
        for (const SliceCrossing& c : crossings_) {
            const double t1 = c.Angle1 * Deg, t2 = c.Angle2 * Deg;
            trig_.push_back({std::sin(t1), std::cos(t1), std::sin(t2), std::cos(t2)});
        }
        const auto offset = static_cast<int16_t>(num::NearestInt(centreColumn_ - axisColumn_));
        for (auto& [key, s] : slices_) s.AxisOffset = offset;
        firstPlane_ = false;
    }
    const double A = axisColumn_;
    const auto at0 = slice0_->SidesAt(Y), at90 = slice90_->SidesAt(Y);
    if (!at0 || !at90) return;
    const double xLo = num::Nearest(at0->Left - A - 2), xHi = num::Nearest(at0->Right - A + 2);
    const double zLo = num::Nearest(A - at90->Right - 2), zHi = num::Nearest(A - at90->Left + 2);

    // Each slice's sides at this height, read once for the two crossings it takes part in.
    sides_.assign(static_cast<size_t>(ImageCount), std::nullopt);
    for (const auto& [key, s] : slices_) sides_[static_cast<size_t>(key)] = s.SidesAt(Y);
    for (size_t i = 0; i < crossings_.size(); ++i) {
        const SliceCrossing& c = crossings_[i];
        const auto& side1 = sides_[static_cast<size_t>(c.Image1)];
        const auto& side2 = sides_[static_cast<size_t>(c.Image2)];
        if (!side1 || !side2) continue;
        const auto [s1, c1, s2, c2] = trig_[i];
        // The distances of the left sides from the axis.
        const double r1 = A - side1->Left, r2 = A - side2->Left;
        // The crossing of the support lines E cos t + P sin t = r of the two views, solved as one
        // system, so that no sine near 0 is divided by.
        const double det = c1 * s2 - c2 * s1;
        const double E = (r1 * s2 - r2 * s1) / det, P = (c1 * r2 - c2 * r1) / det;
        const double X = -E, z = P;
        if (X >= xLo && X <= xHi && z >= zLo && z <= zHi)
            plane.AddPoint(num::NearestInt(X), num::NearestInt(z));
    }
    plane.SetCentre(static_cast<float>(A), static_cast<int16_t>(num::NearestInt(centreRow_)));
    plane.SliceCheckCleanup(slices_);
    plane.Clean();
}

bool RoughBuild::BuildPlanes(RoughBuildResult& result) {
    const int h = std::max<int>(1, set_.PlaneHeight);
    auto rough = std::make_unique<clsObject>();
    rough->PlaneHeight = static_cast<int16_t>(h);
    const int baseY = num::NearestInt(height_ / 2.0 - set_.BaseRow);
    // A slice's corners stand at the lower side of their rows: the stone's top is one above.
    const int top = greatestMaxY_ + 1;
    const int maximum = 10 + (top - baseY) / h;
    Progress(progress_, maximum);

    // The first plane of three points or more, searched from the top down to the base height.
    PlaneRef lastGood;
    for (int Y = top - h; Y >= baseY && !lastGood; Y -= h) {
        clsPlane p;
        p.SetY(Y);
        FillPlaneFromSlices(p);
        if (p.Count() >= 3) lastGood = std::make_shared<clsPlane>(p.Clone());
        ++progress_;
    }
    if (!lastGood) {
        result.Message = QStringLiteral("No section of the stone holds three points: no rough was built.");
        return false;
    }

    int lastY = top;
    for (int Y = top; Y >= baseY; Y -= h) {
        auto p = std::make_shared<clsPlane>();
        p->SetY(Y);
        FillPlaneFromSlices(*p);
        if (p->Count() < 3) {
            p = std::make_shared<clsPlane>(lastGood->Clone());
            p->SetY(Y);
        } else {
            lastGood = std::make_shared<clsPlane>(p->Clone());
        }
        rough->Planes().push_back(p);
        lastY = Y;
        Progress(++progress_, maximum);
        if (Cancelled()) {
            result.Message = QStringLiteral("The rough build was cancelled.");
            return false;
        }
    }
    if (lastY > baseY) {
        // The base section is read from the silhouettes' lowest row like every other; only when
        // it holds fewer than three points does the last good one stand in for it.
        auto p = std::make_shared<clsPlane>();
        p->SetY(baseY);
        FillPlaneFromSlices(*p);
        if (p->Count() < 3) {
            p = std::make_shared<clsPlane>(lastGood->Clone());
            p->SetY(baseY);
        }
        rough->Planes().push_back(p);
        ++progress_;
    }
    rough->Offset = slices_.begin()->second.AxisOffset;
    result.Rough = std::move(rough);
    return true;
}

RoughBuildResult RoughBuild::Run(const std::vector<QImage>& images) {
    RoughBuildResult result;
    const int n = std::min<int>(ImageCount, static_cast<int>(images.size()));
    for (int i = 0; i < n; ++i) {
        if (Cancelled()) {
            result.Message = QStringLiteral("The rough build was cancelled.");
            return result;
        }
        width_ = images[static_cast<size_t>(i)].width();
        height_ = images[static_cast<size_t>(i)].height();
        SliceImage(i, images[static_cast<size_t>(i)]);
        Progress(++progress_, ImageCount);
    }
    result.ImagesWithoutSlice = withoutSlice_;
    result.TotalHeightPx = static_cast<int>(tallest_ * (1000 + set_.HeightCorrection) / 1000 +
                                            set_.DiameterPx * set_.GirdleShare / 1000);
    if (slices_.empty()) {
        result.Message = QStringLiteral("No image shows the stone: no rough was built.");
        return result;
    }
    progress_ = 0;
    BuildPlanes(result);
    return result;
}

}  // namespace

std::vector<SliceCrossing> SliceCrossings(const std::vector<int>& images, const std::vector<float>& angles) {
    std::vector<SliceCrossing> result;
    const size_t count = std::min(images.size(), angles.size());
    if (count < 2) return result;
    for (size_t i = 0; i < count; ++i) {
        const size_t j = i + 1 < count ? i + 1 : 1;
        SliceCrossing c;
        c.Image1 = images[i];
        c.Image2 = images[j];
        c.Angle1 = angles[i];
        c.Angle2 = angles[j];
        if (std::remainder(c.Angle2 - c.Angle1, 180.0f) != 0) result.push_back(c);
    }
    return result;
}

RoughBuildResult buildObjectFromImages(const std::vector<QImage>& images, const RoughBuildSettings& settings,
                                       const RoughBuildHooks& hooks) {
    RoughBuild build(settings, hooks);
    return build.Run(images);
}

RoughBuildResult BuildRoughFromImageSet(Station& st, RoughBuildSettings settings) {
    const auto& frames = st.mapping3d.StoredFrames;
    if (!st.mapping3d.ImageSetLoaded || frames.size() < static_cast<size_t>(ImageCount)) {
        RoughBuildResult r;
        r.Message = QStringLiteral("The image set is not loaded: no rough was built.");
        return r;
    }
    const auto& plans = st.stonemodel.Plans;
    settings.BaseRow = num::NearestInt(plans.XLine[0]);
    settings.HeightCorrection = st.definitions.Calibration1[32];
    settings.DiameterPx = plans.Diameter[static_cast<size_t>(st.stonemodel.PlanSlot)];
    settings.GirdleShare = Setting(st, GeneralSlot::TotalHeightAdjust);
    st.core.AbortFlag = 0;
    RoughBuildHooks hooks;
    hooks.CancelRequested = [&st] {
        QCoreApplication::processEvents();
        return st.core.AbortFlag != 0;
    };
    const std::vector<QImage> set(frames.begin(), frames.begin() + ImageCount);
    return buildObjectFromImages(set, settings, hooks);
}
