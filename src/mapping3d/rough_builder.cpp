#include "mapping3d/rough_builder.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>

#include "base/numeric.h"
#include "core/station.h"
#include "definitions/definitions_services.h"

namespace {

constexpr int ImageCount = 80;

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
    std::map<int, clsSlice> slices_;  // by image number
    std::vector<int> keys_;           // image numbers in image order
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
        axisColumn_ = static_cast<float>(s180->MinX() + slice0_->MaxX()) / 2;
        std::vector<float> angles;
        for (int key : keys_) angles.push_back(slices_.at(key).Angle());
        crossings_ = SliceCrossings(keys_, angles);
        const auto offset = static_cast<int16_t>(num::NearestInt(centreColumn_ - axisColumn_));
        for (auto& [key, s] : slices_) s.AxisOffset = offset;
        firstPlane_ = false;
    }
    const float A = axisColumn_;
    const double xLo = num::Nearest(slice0_->LeftX(Y) - A - 2),
                 xHi = num::Nearest(slice0_->RightX(Y) - A + 2);
    const double zLo = num::Nearest(A - slice90_->RightX(Y) - 2),
                 zHi = num::Nearest(A - slice90_->LeftX(Y) + 2);

    for (const SliceCrossing& c : crossings_) {
        const clsSlice& S1 = slices_.at(c.Image1);
        const clsSlice& S2 = slices_.at(c.Image2);
        const float t1 = Global3D::DegToRad(c.Degrees1), t2 = Global3D::DegToRad(c.Degrees2);
        const float s1 = std::sin(t1), c1 = std::cos(t1), s2 = std::sin(t2), c2 = std::cos(t2);
        const float r1 = A - static_cast<float>(S1.LeftX(Y)), r2 = A - static_cast<float>(S2.LeftX(Y));
        double E, P;
        if (s1 == 0) {
            E = r1;
            P = r2 / s2 - r1 / std::tan(t2);
        } else if (s2 == 0) {
            E = r2;
            P = (r1 - r2 * c1) / s1;
        } else {
            E = (r2 / s2 - r1 / s1) / (c2 / s2 - c1 / s1);
            P = (r1 - E * c1) / s1;
        }
        const double X = -E, z = P;
        if (X >= xLo && X <= xHi && z >= zLo && z <= zHi)
            plane.AddPoint(num::NearestInt(X), num::NearestInt(z));
    }
    plane.SetCentre(A, static_cast<int16_t>(num::NearestInt(centreRow_)));
    plane.SliceCheckCleanup(slices_);
    plane.Clean();
}

bool RoughBuild::BuildPlanes(RoughBuildResult& result) {
    const int h = std::max<int>(1, set_.PlaneHeight);
    auto rough = std::make_unique<clsObject>();
    rough->PlaneHeight = static_cast<int16_t>(h);
    const int baseY = num::NearestInt(height_ / 2.0 - set_.BaseRow);
    const int maximum = 10 + (greatestMaxY_ - baseY) / h;
    Progress(progress_, maximum);

    // The first plane of three points or more, searched from the top down to the base height.
    PlaneRef lastGood;
    for (int Y = greatestMaxY_ - h; Y >= baseY && !lastGood; Y -= h) {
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

    int lastY = greatestMaxY_;
    for (int Y = greatestMaxY_; Y >= baseY; Y -= h) {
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
        auto p = std::make_shared<clsPlane>(lastGood->Clone());
        p->SetY(baseY);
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
        c.Degrees1 = static_cast<int16_t>(num::NearestInt(angles[i]));
        c.Degrees2 = static_cast<int16_t>(num::NearestInt(angles[j]));
        if (c.Degrees1 != c.Degrees2) result.push_back(c);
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
