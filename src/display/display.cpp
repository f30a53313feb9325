#include <QPainter>

#include "core/core_services.h"
#include "display/display_services.h"

void PaintOverlay(Station& st, QPainter& p, const QSize&) {
    // The overlay picture over the video: its colour-key pixels are see-through. In alpha mode
    // the caller has already set the painter's opacity.
    DisplayState& d = st.display;
    const QImage& overlay = d.Overlay.Image;
    if (overlay.isNull()) return;
    const uint32_t c = st.measurement.MainTransparency.ColorKey;
    const QRgb key = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) & 0xFFFFFF;
    if (d.ComposedOverlay.isNull() || d.ComposedKey != overlay.cacheKey() || d.ComposedColorKey != key) {
        // One pass from the overlay into the picture kept from the last frame: the overlay is
        // redrawn for most frames, and a new picture each time costs more than the pass. Each
        // pixel is either see-through or opaque, so the premultiplied form holds the same values
        // and the painter blends it without converting it first.
        const bool direct =
            overlay.format() == QImage::Format_RGB32 || overlay.format() == QImage::Format_ARGB32;
        const QImage source = direct ? overlay : overlay.convertToFormat(QImage::Format_ARGB32);
        QImage& composed = d.ComposedOverlay;
        if (composed.size() != source.size() || composed.format() != QImage::Format_ARGB32_Premultiplied)
            composed = QImage(source.size(), QImage::Format_ARGB32_Premultiplied);
        const int width = source.width();
        for (int y = 0; y < source.height(); ++y) {
            const QRgb* __restrict in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            QRgb* __restrict out = reinterpret_cast<QRgb*>(composed.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const QRgb v = in[x];
                const QRgb keep = (v & 0xFFFFFF) == key ? 0u : 0xFFFFFFFFu;
                out[x] = (v | 0xFF000000) & keep;
            }
        }
        d.ComposedKey = overlay.cacheKey();
        d.ComposedColorKey = key;
    }
    p.drawImage(0, 0, d.ComposedOverlay);
}
