#include "platform/sim/sim_camera.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/numeric.h"
#include "platform/bmp.h"

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;
// Sub-rows per pixel row: the coverage across a row is exact, down a row it is sampled.
constexpr int kSubRows = 16;

double HalfSecond(const SimStone& s) { return (s.SecondDiameter > 0 ? s.SecondDiameter : s.Diameter) / 2.0; }

// The stone's width at height h above the table as a fraction of its girdle width, or a
// negative number outside the stone.
double Profile(const SimStone& stone, const SimStoneHeights& hs, double h) {
    if (h < 0 || h > hs.Total) return -1;
    const double t = stone.TablePercent / 100.0;
    if (h < hs.Crown) return t + (1 - t) * h / hs.Crown;
    if (h <= hs.Crown + hs.Girdle) return 1;
    if (hs.Pavilion <= 0) return -1;
    return std::max(0.0, 1 - (h - hs.Crown - hs.Girdle) / hs.Pavilion);
}

// A box blur of the given radius along rows, then along columns.
void BoxBlur(QImage& img, int radius) {
    const int W = img.width(), H = img.height();
    std::vector<QRgb> line;
    auto pass = [&](int count, int length, auto at) {
        for (int n = 0; n < count; ++n) {
            line.assign(length, 0);
            for (int i = 0; i < length; ++i) line[i] = at(n, i);
            for (int i = 0; i < length; ++i) {
                int r = 0, g = 0, b = 0, k = 0;
                for (int d = std::max(0, i - radius); d <= std::min(length - 1, i + radius); ++d, ++k) {
                    r += qRed(line[d]);
                    g += qGreen(line[d]);
                    b += qBlue(line[d]);
                }
                at(n, i) = qRgb(r / k, g / k, b / k);
            }
        }
    };
    pass(H, W, [&](int y, int x) -> QRgb& { return reinterpret_cast<QRgb*>(img.scanLine(y))[x]; });
    pass(W, H, [&](int x, int y) -> QRgb& { return reinterpret_cast<QRgb*>(img.scanLine(y))[x]; });
}

// The same noise on every frame: a hash of the pixel and the channel.
void AddNoise(QImage& img, int amplitude) {
    auto level = [amplitude](uint32_t x, uint32_t y, uint32_t c) {
        uint32_t h = x * 73856093u ^ y * 19349663u ^ c * 83492791u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return static_cast<int>(h % (2u * amplitude + 1)) - amplitude;
    };
    for (int y = 0; y < img.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            auto at = [&](int v, uint32_t c) { return std::clamp(v + level(x, y, c), 0, 255); };
            row[x] = qRgb(at(qRed(row[x]), 0), at(qGreen(row[x]), 1), at(qBlue(row[x]), 2));
        }
    }
}

// Maximum of a unimodal (concave) function on [lo, hi] by golden section; returns the argument.
template <typename F>
double GoldenMax(F f, double lo, double hi) {
    const double g = (std::sqrt(5.0) - 1) / 2;
    double a = lo, b = hi;
    double c = b - g * (b - a), d = a + g * (b - a);
    double fc = f(c), fd = f(d);
    for (int i = 0; i < 90 && b - a > 1e-12; ++i) {
        if (fc < fd) {
            a = c;
            c = d;
            fc = fd;
            d = a + g * (b - a);
            fd = f(d);
        } else {
            b = d;
            d = c;
            fd = fc;
            c = b - g * (b - a);
            fc = f(c);
        }
    }
    // The ends count too: the maximum of a concave piece may sit on a boundary.
    double best = (a + b) / 2, fb = f(best);
    if (f(lo) > fb) best = lo, fb = f(lo);
    if (f(hi) > fb) best = hi;
    return best;
}

// Where a concave function that is >= 0 at `inside` and < 0 at `outside` crosses 0.
template <typename F>
double Crossing(F f, double inside, double outside) {
    for (int i = 0; i < 80; ++i) {
        const double mid = (inside + outside) / 2;
        (f(mid) >= 0 ? inside : outside) = mid;
    }
    return inside;
}

// The silhouette of a tilted stone on world height z above the table centre, relative to the
// axis. The world vertical and the viewing x direction, seen in the stone's own frame, make the
// slice of each stone height h an ellipse cut by a line; the extreme x over that chord is
// concave in h, so a one-dimensional search finds it.
std::optional<SilhouetteSpan> TiltedSpan(const SimStone& stone, const SimStoneHeights& hs, double angleDeg,
                                         double z) {
    const double tau = stone.TiltDeg * kDegree;
    const double phi = stone.TiltDirectionDeg * kDegree;
    const double th = angleDeg * kDegree;
    // Tilt: rotation by tau about k = (-sin phi, cos phi, 0) (Rodrigues).
    const double kx = -std::sin(phi), ky = std::cos(phi);
    const double ct = std::cos(tau), st = std::sin(tau);
    const double R[3][3] = {
        {ct + (1 - ct) * kx * kx, (1 - ct) * kx * ky, st * ky},
        {(1 - ct) * ky * kx, ct + (1 - ct) * ky * ky, -st * kx},
        {-st * ky, st * kx, ct},
    };
    // World x = c . (R p) + offset x, c = (cos th, -sin th, 0); world z = (R p)_z.
    const double c[3] = {std::cos(th), -std::sin(th), 0};
    double a[3], n[3];
    for (int j = 0; j < 3; ++j) {
        a[j] = c[0] * R[0][j] + c[1] * R[1][j] + c[2] * R[2][j];
        n[j] = R[2][j];
    }
    const double A = stone.Diameter / 2, B = HalfSecond(stone);
    const double mu = n[0] * A, mv = n[1] * B;
    const double K = std::hypot(mu, mv);
    if (K < 1e-15) return std::nullopt;
    const double wu = a[0] * A, wv = a[1] * B;
    const double alpha = (wu * mu + wv * mv) / (K * K);
    const double beta = std::abs(-wu * mv + wv * mu) / K;

    auto r = [&](double h) { return z - n[2] * h; };
    auto room = [&](double h) { return Profile(stone, hs, h) - std::abs(r(h)) / K; };
    const double hMid = GoldenMax(room, 0, hs.Total);
    if (room(hMid) < 0) return std::nullopt;
    const double hLo = room(0) >= 0 ? 0 : Crossing(room, hMid, 0);
    const double hHi = room(hs.Total) >= 0 ? hs.Total : Crossing(room, hMid, hs.Total);

    auto chord = [&](double h) {
        const double s = Profile(stone, hs, h);
        const double q = r(h) / K;
        return std::sqrt(std::max(0.0, s * s - q * q));
    };
    auto right = [&](double h) { return a[2] * h + alpha * r(h) + beta * chord(h); };
    auto left = [&](double h) { return -(a[2] * h + alpha * r(h) - beta * chord(h)); };
    SilhouetteSpan span;
    span.Right = right(GoldenMax(right, hLo, hHi));
    span.Left = -left(GoldenMax(left, hLo, hHi));
    return span;
}

void Blend(QRgb from, QRgb to, double f, double& r, double& g, double& b) {
    r = qRed(from) + (qRed(to) - qRed(from)) * f;
    g = qGreen(from) + (qGreen(to) - qGreen(from)) * f;
    b = qBlue(from) + (qBlue(to) - qBlue(from)) * f;
}

// The camera's processing amplifier: contrast about mid-grey, brightness as an offset, then
// saturation about the luma. 128 leaves each unchanged.
struct ProcAmp {
    double contrast, brightness, saturation;
    explicit ProcAmp(const VideoValues& v)
        : contrast(v.Contrast / 128.0), brightness(v.Brightness - 128.0), saturation(v.Saturation / 128.0) {}
    QRgb operator()(double r, double g, double b) const {
        r = (r - 128) * contrast + 128 + brightness;
        g = (g - 128) * contrast + 128 + brightness;
        b = (b - 128) * contrast + 128 + brightness;
        const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
        auto level = [&](double x) {
            return int(std::clamp(num::Nearest(luma + (x - luma) * saturation), 0.0, 255.0));
        };
        return qRgb(level(r), level(g), level(b));
    }
    QRgb operator()(QRgb c) const { return (*this)(qRed(c), qGreen(c), qBlue(c)); }
};

}  // namespace

SimStoneHeights StoneHeights(const SimStone& stone) {
    const double half = stone.Diameter / 2;
    const double t = stone.TablePercent / 100.0;
    SimStoneHeights h;
    h.Crown = stone.CrownHeightPercent >= 0 ? stone.CrownHeightPercent / 100.0 * stone.Diameter
                                            : half * (1 - t) * std::tan(stone.CrownAngle * kDegree);
    h.Girdle = stone.GirdlePercent / 100.0 * stone.Diameter;
    h.Pavilion = half * std::tan(stone.PavilionAngle * kDegree);
    h.Total = h.Crown + h.Girdle + h.Pavilion;
    return h;
}

std::optional<SilhouetteSpan> SilhouetteAt(const SimStone& stone, const SimPlacement& placement,
                                           double angleDeg, double row) {
    const SimStoneHeights hs = StoneHeights(stone);
    const double z = placement.XLineRow - row;
    const double th = angleDeg * kDegree;
    const double centre = placement.AxisColumn + stone.OffsetX * std::cos(th) - stone.OffsetY * std::sin(th);
    if (stone.TiltDeg != 0) {
        auto span = TiltedSpan(stone, hs, angleDeg, z);
        if (span) {
            span->Left += centre;
            span->Right += centre;
        }
        return span;
    }
    const double s = Profile(stone, hs, z);
    if (s < 0) return std::nullopt;
    const double A = stone.Diameter / 2, B = HalfSecond(stone);
    const double half = s * std::hypot(A * std::cos(th), B * std::sin(th));
    return SilhouetteSpan{centre - half, centre + half};
}

SimulatedCamera::SimulatedCamera() : angle_([] { return 0.0; }) {}

void SimulatedCamera::SetStone(const SimStone& stone) {
    stone_ = stone;
    cacheValid_ = false;
}

void SimulatedCamera::SetPlacement(const SimPlacement& placement) {
    placement_ = placement;
    cacheValid_ = false;
}

void SimulatedCamera::SetFaults(const SimCameraFaults& faults) {
    faults_ = faults;
    cacheValid_ = false;
}

void SimulatedCamera::SetAngleSource(AngleSource source) {
    angle_ = source ? std::move(source) : AngleSource([] { return 0.0; });
    cacheValid_ = false;
}

void SimulatedCamera::SetAngle(double angleDeg) {
    SetAngleSource([angleDeg] { return angleDeg; });
}

double SimulatedCamera::CurrentAngle() const {
    const double a = angle_();
    return std::isfinite(a) ? a : 0.0;
}

void SimulatedCamera::SetVideoValues(const VideoValues& values) {
    video_ = values;
    cacheValid_ = false;
}

void SimulatedCamera::SetProperty(int number, double value) { PropertiesSet.push_back({number, value}); }

std::vector<CameraControl> SimulatedCamera::Controls() {
    return {{0, "Brightness", 0, 255, 1, video_.Brightness, true},
            {1, "Contrast", 0, 255, 1, video_.Contrast, true},
            {3, "Saturation", 0, 255, 1, video_.Saturation, true}};
}

bool SimulatedCamera::SetControl(uint32_t id, int value) {
    VideoValues v = video_;
    const int clamped = std::clamp(value, 0, 255);
    if (id == 0) v.Brightness = clamped;
    else if (id == 1) v.Contrast = clamped;
    else if (id == 3) v.Saturation = clamped;
    else return false;
    SetVideoValues(v);
    return true;
}

QImage SimulatedCamera::Render(double angleDeg) const {
    const int W = std::max(1, placement_.Width), H = std::max(1, placement_.Height);
    QImage img(W, H, QImage::Format_RGB32);
    const ProcAmp amp(video_);
    if (faults_.BlankFrame == SimCameraFaults::Blank::Black) {
        img.fill(amp(qRgb(0, 0, 0)));
        return img;
    }
    const QRgb background = amp(Backlight);
    img.fill(background);
    if (faults_.BlankFrame == SimCameraFaults::Blank::Background) return img;

    SimPlacement place = placement_;
    if (faults_.TouchBorder) {
        double leftmost = std::numeric_limits<double>::infinity();
        for (double y = 0; y < H; y += 0.25)
            if (auto s = SilhouetteAt(stone_, place, angleDeg, y)) leftmost = std::min(leftmost, s->Left);
        if (std::isfinite(leftmost)) place.AxisColumn -= leftmost - 2;
    }

    const QRgb darkA = faults_.LowBluePalette ? qRgb(8, 8, 8) : StoneColour;
    const QRgb darkB = faults_.LowBluePalette ? qRgb(30, 30, 10) : StoneColour;
    const QRgb stoneA = amp(darkA), stoneB = amp(darkB);

    const SimStoneHeights hs = StoneHeights(stone_);
    const double dustRow = placement_.XLineRow - hs.Crown - hs.Girdle - faults_.DustRowsAboveGirdle;

    std::vector<double> cover(W);
    for (int j = 0; j < H; ++j) {
        double lefts[kSubRows], rights[kSubRows];
        int spans = 0;
        double minL = 1e300, maxL = -1e300, minR = 1e300, maxR = -1e300;
        for (int k = 0; k < kSubRows; ++k) {
            const double y = j - 0.5 + (k + 0.5) / kSubRows;
            const auto s = SilhouetteAt(stone_, place, angleDeg, y);
            if (!s) continue;
            lefts[spans] = s->Left;
            rights[spans] = s->Right;
            ++spans;
            minL = std::min(minL, s->Left);
            maxL = std::max(maxL, s->Left);
            minR = std::min(minR, s->Right);
            maxR = std::max(maxR, s->Right);
        }
        if (spans == 0) continue;
        int first = std::max(0, int(std::floor(minL + 0.5)));
        const int last = std::min(W - 1, int(std::floor(maxR + 0.5)));
        // A dust streak two rows high sticking out of the left edge.
        const bool dust = faults_.DustSpikeLength > 0 && j >= dustRow - 1 && j < dustRow + 1;
        int dustFrom = 0, dustTo = -1;
        if (dust) {
            const double edge = (minL + maxL) / 2;
            dustFrom = std::max(0, int(std::floor(edge - faults_.DustSpikeLength + 0.5)));
            dustTo = std::min(W - 1, int(std::floor(edge)));
            first = std::min(first, dustFrom);
        }
        if (last < first) continue;
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(j));
        for (int i = first; i <= last; ++i) {
            const double x0 = i - 0.5, x1 = i + 0.5;
            double f;
            if (spans == kSubRows && x0 >= maxL && x1 <= minR) {
                f = 1;
            } else {
                double sum = 0;
                for (int k = 0; k < spans; ++k)
                    sum += std::max(0.0, std::min(x1, rights[k]) - std::max(x0, lefts[k]));
                f = sum / kSubRows;
            }
            cover[i] = (i >= dustFrom && i <= dustTo) ? 1 : f;
        }
        for (int i = first; i <= last; ++i) {
            const double f = cover[i];
            const bool odd = (i + j) % 2;
            if (f >= 1) {
                line[i] = odd ? stoneB : stoneA;
            } else if (f > 0) {
                double r, g, b;
                Blend(Backlight, odd ? darkB : darkA, f, r, g, b);
                line[i] = amp(r, g, b);
            }
        }
    }
    if (faults_.BlurRadius > 0) BoxBlur(img, faults_.BlurRadius);
    if (faults_.NoiseAmplitude > 0) AddNoise(img, faults_.NoiseAmplitude);
    return img;
}

QImage SimulatedCamera::LiveFrame() {
    const double angle = CurrentAngle();
    if (!cacheValid_ || angle != cachedAngle_) {
        cached_ = Render(angle);
        cachedAngle_ = angle;
        cacheValid_ = true;
        ++rendered_;
    }
    return cached_;
}

quint64 SimulatedCamera::FrameNumber() {
    return !cacheValid_ || CurrentAngle() != cachedAngle_ ? rendered_ + 1 : rendered_;
}

bool SimulatedCamera::CaptureStill(StillCapture& out) {
    out = StillCapture{};
    if (faults_.CaptureFails) return false;
    out.Image = LiveFrame();
    out.Bmp = EncodeBmp24(out.Image);
    ++Captures;
    return true;
}
