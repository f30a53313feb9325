#include <QPainter>
#include <algorithm>

#include "core/core_services.h"
#include "display/display_services.h"

namespace {

// The overlay's colour key as a picture's pixel without its alpha.
QRgb KeyPixel(const Station& st) {
    const uint32_t c = st.measurement.MainTransparency.ColorKey;
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) & 0xFFFFFF;
}

}  // namespace

void PaintOverlay(Station& st, QPainter& p, const QSize&) {
    // The overlay picture over the video: its colour-key pixels are see-through. In alpha mode
    // the caller has already set the painter's opacity.
    DisplayState& d = st.display;
    const QImage& overlay = d.Overlay.Image;
    if (overlay.isNull()) return;
    const QRgb key = KeyPixel(st);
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

namespace {

// Whether the frame and the overlay can be composed into one picture that the painter copies
// as it stands: both as large as the view and in a 32-bit form whose pixels are copied as they
// are, the painter neither scaling nor translucent (alpha mode blends the overlay over the frame).
bool ComposesInOnePass(const Station& st, const QPainter& p, const QSize& size, const QImage& frame) {
    const QImage& overlay = st.display.Overlay.Image;
    const bool overlayFits =
        !overlay.isNull() && overlay.size() == size &&
        (overlay.format() == QImage::Format_RGB32 || overlay.format() == QImage::Format_ARGB32);
    const bool frameFits = frame.isNull() || (frame.size() == size && frame.format() == QImage::Format_RGB32);
    return overlayFits && frameFits && st.measurement.MainTransparency.Flags != 2 &&
           p.transform().type() == QTransform::TxNone && p.device() && p.device()->devicePixelRatio() == 1;
}

// One row of the measuring view: the overlay's pixel, or the frame's (black without a frame)
// where the overlay holds the key. Both pixels are read and one kept by a mask, without a
// branch, so that the loop runs several pixels at a time.
[[gnu::always_inline]] inline void ComposeRow(const QRgb* __restrict over, const QRgb* __restrict under,
                                              QRgb* __restrict out, int width, QRgb key) {
    const QRgb opaque = 0xFF000000u;
    if (!under) {
        for (int x = 0; x < width; ++x) {
            const QRgb v = over[x];
            const QRgb seeThrough = (v & 0xFFFFFF) == key ? ~0u : 0u;
            out[x] = (opaque & seeThrough) | ((v | opaque) & ~seeThrough);
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        const QRgb v = over[x];
        const QRgb seeThrough = (v & 0xFFFFFF) == key ? ~0u : 0u;
        out[x] = (under[x] & seeThrough) | ((v | opaque) & ~seeThrough);
    }
}

// The same row eight pixels at a time where the processor has the wider vectors.
#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
[[gnu::target("avx2")]] void ComposeRowWide(const QRgb* over, const QRgb* under, QRgb* out, int width,
                                            QRgb key) {
    ComposeRow(over, under, out, width, key);
}
bool WideVectors() { return __builtin_cpu_supports("avx2"); }
#else
void ComposeRowWide(const QRgb* over, const QRgb* under, QRgb* out, int width, QRgb key) {
    ComposeRow(over, under, out, width, key);
}
bool WideVectors() { return false; }
#endif
void ComposeRowNarrow(const QRgb* over, const QRgb* under, QRgb* out, int width, QRgb key) {
    ComposeRow(over, under, out, width, key);
}

}  // namespace

void PaintMeasuringView(Station& st, QPainter& p, const QSize& size, const QImage& frame) {
    const QRect view(QPoint(), size);
    if (!ComposesInOnePass(st, p, size, frame)) {
        // The frame, then the overlay over it.
        if (frame.isNull())
            p.fillRect(view, Qt::black);
        else
            p.drawImage(view, frame);
        const WindowTransparency& t = st.measurement.MainTransparency;
        const double opacity = p.opacity();
        if (t.Flags == 2) p.setOpacity(std::clamp(t.Alpha, 0, 255) / 255.0);
        PaintOverlay(st, p, size);
        p.setOpacity(opacity);
        return;
    }
    // Each pixel is the overlay's, or the frame's where the overlay holds the key: one pass into
    // the picture kept from the last frame, which the painter then copies.
    DisplayState& d = st.display;
    const QImage& overlay = d.Overlay.Image;
    const QRgb key = KeyPixel(st);
    if (d.ComposedView.size() != size || d.ComposedView.format() != QImage::Format_RGB32) {
        d.ComposedView = QImage(size, QImage::Format_RGB32);
        d.ComposedViewFrame = -1;
    }
    if (d.ComposedViewFrame != frame.cacheKey() || d.ComposedViewOverlay != overlay.cacheKey() ||
        d.ComposedViewColorKey != key) {
        const int width = size.width();
        const bool wide = WideVectors();
        for (int y = 0; y < size.height(); ++y) {
            const QRgb* over = reinterpret_cast<const QRgb*>(overlay.constScanLine(y));
            const QRgb* under =
                frame.isNull() ? nullptr : reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            QRgb* out = reinterpret_cast<QRgb*>(d.ComposedView.scanLine(y));
            if (wide)
                ComposeRowWide(over, under, out, width, key);
            else
                ComposeRowNarrow(over, under, out, width, key);
        }
        d.ComposedViewFrame = frame.cacheKey();
        d.ComposedViewOverlay = overlay.cacheKey();
        d.ComposedViewColorKey = key;
    }
    p.drawImage(QPoint(), d.ComposedView);
}
