#pragma once
// Synthetic frames and edge tables for the measuring tests.
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "measurement/measurement_services.h"

namespace fixtures {

constexpr double Deg = 3.14159265358979 / 180;

// A grey frame with a dark rectangle (columns x0..x1 and rows y0..y1, all included).
inline QImage BlockFrame(int w, int h, QRgb background, QRgb stone, int x0, int x1, int y0, int y1) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(background);
    for (int y = std::max(y0, 0); y <= std::min(y1, h - 1); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, w - 1); ++x) img.setPixel(x, y, stone);
    return img;
}

// Side profile of a round stone standing table-down on the X-line (rows grow downwards).
struct StoneProfile {
    double Cx = 384;  // column of the axis
    double X = 500;   // X-line row (table plane)
    double D = 400;   // diameter, pixels
    double PA = 41;   // pavilion angle, degrees
    double CA = 34;   // crown angle, degrees
    double CH = 15;   // crown height, per cent
    double G = 3;     // girdle, per cent

    double CrownPx() const { return CH * D / 100; }
    double GirdlePx() const { return G * D / 100; }
    double PavilionPx() const { return std::tan(PA * Deg) * D / 2; }
    double TotalPercent() const { return CH + G + std::tan(PA * Deg) * 50; }
    double TablePercent() const { return 100 - 2 * CH / std::tan(CA * Deg); }
    double TopRow() const { return X - CrownPx() - GirdlePx() - PavilionPx(); }
    // Half width at row r (continuous), below 0 outside the stone.
    double HalfWidth(double r) const {
        const double h = X - r;
        if (h < 0) return -1;
        const double hc = CrownPx(), hg = GirdlePx();
        if (h <= hc) return D / 2 - (hc - h) / std::tan(CA * Deg);
        if (h <= hc + hg) return D / 2;
        const double w = D / 2 - (h - hc - hg) / std::tan(PA * Deg);
        return w >= 0 ? w : -1;
    }
};

// Backlit render: grey 200 background, stone level 10, each pixel shaded by the part of it the
// stone covers along its row (anti-aliased edges). Pixel x covers [x - 0.5, x + 0.5).
inline QImage RenderProfile(const StoneProfile& s, int w = 768, int h = 576) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(200, 200, 200));
    for (int y = 0; y < h; ++y) {
        const double hw = s.HalfWidth(y);
        if (hw < 0) continue;
        const double a = s.Cx - hw, b = s.Cx + hw;
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = std::max(0, int(std::floor(a)) - 1); x <= std::min(w - 1, int(std::ceil(b)) + 1); ++x) {
            const double cover = std::clamp(std::min(b, x + 0.5) - std::max(a, x - 0.5), 0.0, 1.0);
            const int v = int(std::lround(200 - 190 * cover));
            line[x] = qRgb(v, v, v);
        }
    }
    return img;
}

// Fills the edge tables with the exact profile (no frame), rows from the X-line up to the top,
// and puts the top row into landmark 28 as a trace leaves it.
inline void FillEdges(Station& st, const StoneProfile& s, int rows = 600) {
    auto& e = st.measurement.SilhouetteEdges;
    e.Left.assign(rows, 0.0);
    e.Right.assign(rows, 0.0);
    int top = rows;
    for (int r = 0; r < rows; ++r) {
        const double hw = s.HalfWidth(r);
        if (hw < 0) continue;
        e.Left[r] = s.Cx - hw;
        e.Right[r] = s.Cx + hw;
        top = std::min(top, r);
    }
    st.measurement.ProfileLandmarks[28] = static_cast<float>(top - 1);
}

// Measuring calibration of the tests: threshold 128, margin 10, window step 2, no offsets, and
// the edge spread of -1 with which the trace stops above the stone.
inline void Calibrate(Station& st, double centreColumn = 384, float xLine = 500) {
    auto& c = st.definitions.Calibration1;
    c[7] = 128;
    c[15] = 10;
    c[32] = 0;
    c[41] = c[42] = 0;
    c[48] = -1;
    c[47] = 2;  // a positive window step: every row searches the whole right side
    st.definitions.TopViewCentre.setX(centreColumn);
    st.core.XLinePosition = xLine;
    st.definitions.GeneralSettings[29] = 20;  // minimum diameter 20 pixels ("DIa-M" 2, applied x 10)
    st.measurement.ViewWidth = 768;
    st.measurement.ViewHeight = 576;
    st.stonemodel.Plans.ShapeType[0] = 1;
    st.stonemodel.Plans.Diameter[0] = 200;  // above the minimum: the refresh after a report is quiet
}

}  // namespace fixtures
