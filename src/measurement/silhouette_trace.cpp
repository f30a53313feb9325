#include <QImage>
#include <algorithm>
#include <cmath>

#include "measurement/measure_inputs.h"
#include "measurement/measurement_services.h"

using namespace measure;

double EdgeTables::LeftAt(double r) const {
    const double n = num::Nearest(r);
    if (!(n >= 0 && n < static_cast<double>(Left.size()))) return 0;
    return Left[static_cast<size_t>(n)];
}

double EdgeTables::RightAt(double r) const {
    const double n = num::Nearest(r);
    if (!(n >= 0 && n < static_cast<double>(Right.size()))) return 0;
    return Right[static_cast<size_t>(n)];
}

namespace {

// The frame's pixels read straight from its buffer; the brightness of a pixel is its green
// component, and of an 8-bit grey frame (a stored silhouette) its grey level.
class FramePixels {
public:
    explicit FramePixels(const QImage& frame) {
        const auto f = frame.format();
        if (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_Grayscale8)
            image_ = frame;
        else
            image_ = frame.convertToFormat(QImage::Format_RGB32);
        grey_ = image_.format() == QImage::Format_Grayscale8;
        width_ = image_.width();
        height_ = image_.height();
    }
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Grey() const { return grey_; }
    bool HasRow(int y) const { return y >= 0 && y < height_; }
    bool Has(int x, int y) const { return x >= 0 && x < width_ && HasRow(y); }
    // Row y as pixels of the frame's own form: QRgb, or uchar when grey.
    template <class Pixel>
    const Pixel* Row(int y) const {
        return reinterpret_cast<const Pixel*>(image_.constScanLine(y));
    }
    int Brightness(int x, int y) const { return grey_ ? Row<uchar>(y)[x] : qGreen(Row<QRgb>(y)[x]); }

private:
    QImage image_;
    bool grey_ = false;
    int width_ = 0, height_ = 0;
};

int Level(QRgb pixel) { return qGreen(pixel); }
int Level(uchar pixel) { return pixel; }

long long TableIndex(double row, int rowOffset) {
    return static_cast<long long>(num::Nearest(row + rowOffset));
}

// Makes the edge tables hold every row of a frame of the given height plus the row offset.
void SizeEdgeTables(EdgeTables& edges, int height, int rowOffset) {
    const long long n = static_cast<long long>(height) + std::max(rowOffset, 0) + 1;
    edges.EnsureSize(static_cast<size_t>(n));
}

}  // namespace

double MeasuringXLineRow(const Station& st) { return num::Nearest(st.core.XLinePosition); }

bool TraceSilhouette(Station& st, const QImage& frame) {
    auto& m = st.measurement;
    const int th = EdgeThreshold(st);
    // The sub-pixel terms divide by the threshold; and with an edge spread of 0 or more the two
    // edges never cross above the stone, so the trace runs on past the culet to the top of the
    // frame. Neither calibration can measure.
    if (th < 1 || EdgeSpread(st) >= 0) {
        ReportCannotMeasure(st);
        return false;
    }
    if (frame.isNull()) return false;

    const FramePixels px(frame);
    const int W = px.Width(), H = px.Height();
    m.ViewWidth = W;
    m.ViewHeight = H;
    m.ProfilePlotColumn = 0.9 * W;
    m.ProfilePlotStep = 5;

    const int top = static_cast<int>(num::Floor(0.02 * H));
    const int leftLimit = std::max(static_cast<int>(num::Floor(0.02 * W)), 0);
    const int rightLimit = std::min(static_cast<int>(num::Floor(0.98 * W)), W - 1);
    const int centre = num::NearestInt(TraceCentreColumn(st));
    const double start = XLine(st) - TraceMargin(st) + 2;
    const int spread = EdgeSpread(st), offset = EdgeOffset(st), rowOffset = EdgeRowOffset(st);
    const int window = 3 * EdgeWindowStep(st);
    const double subPixel = 10.0 * th;
    const bool zoomOne = ReportPictureZoom(st) == 1;

    auto& edges = m.SilhouetteEdges;
    SizeEdgeTables(edges, H, rowOffset);
    auto& P = m.ProfileLandmarks;

    // The rows up from the start, read as pixels of the frame's own form.
    auto traceRows = [&](auto pixelForm) {
        using Pixel = decltype(pixelForm);
        // First pixel brighter than the threshold in columns a..b, or -1.
        auto searchRight = [&](const Pixel* line, int a, int b, int& value) {
            a = std::max(a, 0);
            b = std::min(b, W - 1);
            for (int x = a; x <= b; ++x) {
                const int v = Level(line[x]);
                if (v > th) {
                    value = v;
                    return x;
                }
            }
            return -1;
        };

        int winFrom = centre, winTo = rightLimit;
        for (double y = start; y >= top; y -= 1) {
            P[7] = static_cast<float>(top);
            if (zoomOne) P[28] = static_cast<float>(top);

            // A row outside the frame or the tables is not reached: nothing is written for it.
            const int row = num::NearestInt(y);
            const long long idx = TableIndex(y, rowOffset);
            if (!px.HasRow(row) || !edges.Holds(idx)) continue;
            const Pixel* line = px.Row<Pixel>(row);

            bool leftFound = false;
            for (int x = std::min(centre, W - 1); x >= leftLimit; --x) {
                const int v = Level(line[x]);
                if (v >= th) {
                    edges.Left[idx] = x + (th - v) / subPixel - spread + offset;
                    leftFound = true;
                    break;
                }
            }

            int v = 0;
            int x = searchRight(line, winFrom, winTo, v);
            if (x < 0) x = searchRight(line, centre, rightLimit, v);
            const bool rightFound = x >= 0;
            if (rightFound) {
                edges.Right[idx] = x + (v - th) / subPixel + spread + offset;
                winFrom = std::max(x + window, centre);
                winTo = std::min(x - window, rightLimit);
            }

            if (edges.Right[idx] <= edges.Left[idx] || (!leftFound && !rightFound)) {
                P[7] = static_cast<float>(y);
                if (zoomOne) P[28] = static_cast<float>(y);
                P[49] = static_cast<float>(y);
                break;
            }
        }
    };
    if (px.Grey())
        traceRows(uchar{});
    else
        traceRows(QRgb{});
    return true;
}

void TraceMachineProfile(Station& st, const QImage& frame) {
    auto& m = st.measurement;
    if (frame.isNull()) return;
    const FramePixels px(frame);
    const int W = px.Width(), H = px.Height();
    m.ViewWidth = W;
    m.ViewHeight = H;
    m.ProfilePlotColumn = W - 5;
    m.ProfilePlotStep = 5;

    const auto& plans = st.stonemodel.Plans;
    const double colP = plans.Obj_Pos_x[0], rowP = plans.Obj_Pos_y[0];
    const double diaP = plans.Diameter[0], girdleP = plans.Girdle[0];
    const int spread = EdgeSpread(st), offset = EdgeOffset(st), rowOffset = EdgeRowOffset(st);
    const int step2 = 2 * EdgeWindowStep(st);
    auto& edges = m.SilhouetteEdges;
    SizeEdgeTables(edges, H, rowOffset);

    // Left-edge walk by a contrast step of more than 20 to the pixel on the right.
    double from = colP, to = 5;
    int misses = 0;
    double y = rowP + rowOffset + diaP * girdleP * 0.01;
    for (; y >= 20; y -= 1) {
        const int row = num::NearestInt(y);
        double found = -1;
        bool hit = false;
        if (px.HasRow(row)) {
            int right = -1;  // brightness of the pixel one column to the right
            for (double x = from; x >= to; x -= 1) {
                const int col = num::NearestInt(x);
                if (!px.Has(col, row)) {
                    right = -1;
                    continue;
                }
                const int v = px.Brightness(col, row);
                if (right < 0) right = v;
                if (std::abs(v - right) > 20) {
                    found = x;
                    hit = true;
                    break;
                }
                right = v;
            }
        }
        if (hit) {
            const long long idx = TableIndex(y, rowOffset);
            if (edges.Holds(idx)) edges.Left[idx] = found + offset - spread;
            from = std::min(found + step2, static_cast<double>(W - 40));
            to = std::max(found - step2, 20.0);
            misses = 0;
        } else {
            from = colP + diaP / 2;
            to = 20;
            if (++misses > 3) break;
        }
    }

    auto& P = m.ProfileLandmarks;
    const float endRow = static_cast<float>(y + 4);
    P[7] = endRow;
    P[49] = endRow;
    if (ReportPictureZoom(st) == 1) P[28] = endRow;

    const int slot = st.stonemodel.PlanSlot;
    const double k1000 = (1000.0 + HeightCorrection(st)) * 0.001;
    const double heightAdd = plans.Diameter[slot] * Polish(st, THgt) * 0.001;
    const double X = XLine(st);
    const double usable = (X - P[28]) * k1000 + heightAdd;

    // Culet: the first brightness step of more than 30 along plan 0's column.
    const double e = plans.Diameter[slot] * TanDeg(plans.BottomAngle[slot]) / 2;
    const double c = plans.Obj_Pos_y[slot] - e;
    const int col = num::NearestInt(colP);
    double second = usable;
    for (int k = 70; k >= -70; --k) {
        const int r0 = num::NearestInt(k + c), r1 = num::NearestInt(k + c - 1);
        if (!px.Has(col, r0) || !px.Has(col, r1)) continue;
        if (std::abs(px.Brightness(col, r0) - px.Brightness(col, r1)) > 30) {
            P[48] = static_cast<float>(VideoTopOffset(st) + k + c - 2);
            second = (X - P[48]) * k1000 + heightAdd;
            break;
        }
    }
    st.stonemodel.UsableHeight = usable;
    st.stonemodel.SecondHeight = second;
}
