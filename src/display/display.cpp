#include <QPainter>

#include "core/core_services.h"
#include "display/display_services.h"

void RedrawPlanOutlines(Station& st) {
    ++st.display.RedrawCount;
    drawcir(st);
    RepaintMainWindow(st);
}

void PaintOverlay(Station& st, QPainter& p, const QSize&) {
    // The overlay picture over the video: its colour-key pixels are see-through. In alpha mode
    // the caller has already set the painter's opacity.
    DisplayState& d = st.display;
    const QImage& overlay = d.Overlay.Image;
    if (overlay.isNull()) return;
    const uint32_t c = st.measurement.MainTransparency.ColorKey;
    const QRgb key = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) & 0xFFFFFF;
    if (d.ComposedOverlay.isNull() || d.ComposedKey != overlay.cacheKey() || d.ComposedColorKey != key) {
        QImage composed = overlay.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < composed.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(composed.scanLine(y));
            for (int x = 0; x < composed.width(); ++x)
                row[x] = (row[x] & 0xFFFFFF) == key ? 0 : (row[x] | 0xFF000000);
        }
        d.ComposedOverlay = composed;
        d.ComposedKey = overlay.cacheKey();
        d.ComposedColorKey = key;
    }
    p.drawImage(0, 0, d.ComposedOverlay);
}
