// The overlay painted over the live picture: its colour-key pixels let the picture through, every
// other pixel covers it (translucent at the window's alpha in alpha mode). The composed picture is
// kept between frames: a changed overlay or key must show at once.
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/station.h"
#include "display/display_services.h"

namespace {

const QRgb Grey = qRgb(0x40, 0x40, 0x40);
const QRgb Magenta = qRgb(255, 0, 255);
const QRgb Red = qRgb(255, 0, 0);
const QRgb Blue = qRgb(0, 0, 255);

struct OverlayStation {
    QTemporaryDir folder;
    Station st{folder.path(), Platform::CreateSimulated()};
    OverlayStation() {
        QImage& overlay = st.display.Overlay.Image;
        overlay = QImage(4, 3, QImage::Format_RGB32);
        overlay.fill(Magenta);
        overlay.setPixel(1, 1, Red);
        st.measurement.MainTransparency.ColorKey = 0xFF00FF;  // 0x00BBGGRR
    }
    // One frame: the grey picture, then the overlay at the given opacity.
    QImage Paint(double opacity = 1) {
        QImage view(4, 3, QImage::Format_RGB32);
        view.fill(Grey);
        QPainter p(&view);
        p.setOpacity(opacity);
        PaintOverlay(st, p, view.size());
        return view;
    }
};

// The pixels that differ from the grey picture, as "x,y=#rrggbb".
QStringList Covered(const QImage& view) {
    QStringList out;
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x)
            if (view.pixel(x, y) != Grey)
                out << QString("%1,%2=%3").arg(x).arg(y).arg(QColor(view.pixel(x, y)).name());
    return out;
}

}  // namespace

TEST(PaintOverlay, KeyPixelsShowThePictureAndAChangedOverlayOrKeyShowsAtOnce) {
    OverlayStation os;
    EXPECT_EQ(Covered(os.Paint()), QStringList{"1,1=#ff0000"});
    // The same overlay again (the kept picture), then redrawn in place at the same size.
    EXPECT_EQ(Covered(os.Paint()), QStringList{"1,1=#ff0000"});
    QImage& overlay = os.st.display.Overlay.Image;
    overlay.setPixel(1, 1, Magenta);
    overlay.setPixel(3, 2, Blue);
    EXPECT_EQ(Covered(os.Paint()), QStringList{"3,2=#0000ff"});
    // Blue as the key: the magenta pixels cover the picture and the blue one lets it through.
    os.st.measurement.MainTransparency.ColorKey = 0xFF0000;
    QStringList magenta;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            if (!(x == 3 && y == 2)) magenta << QString("%1,%2=#ff00ff").arg(x).arg(y);
    EXPECT_EQ(Covered(os.Paint()), magenta);
    // A smaller overlay: a picture of its own size.
    overlay = QImage(2, 2, QImage::Format_RGB32);
    overlay.fill(Red);
    EXPECT_EQ(Covered(os.Paint()), (QStringList{"0,0=#ff0000", "1,0=#ff0000", "0,1=#ff0000", "1,1=#ff0000"}));
}

TEST(PaintOverlay, AlphaModeLaysTheOverlayTranslucentOverThePicture) {
    OverlayStation os;
    // Half opacity: red over grey is (255 + 64) / 2 and 64 / 2, within Qt's rounding.
    const QImage view = os.Paint(0.5);
    const QColor c(view.pixel(1, 1));
    EXPECT_NEAR(c.red(), 160, 1);
    EXPECT_NEAR(c.green(), 32, 1);
    EXPECT_NEAR(c.blue(), 32, 1);
    EXPECT_EQ(view.pixel(0, 0), Grey);
    EXPECT_EQ(view.pixel(3, 2), Grey);
}

// ---- The measuring view: frame and overlay ----
// The view's picture is the frame (black without one) with the overlay over it: what the frame
// drawn first and the overlay painted over it give, to the pixel, whichever way it is composed.

namespace {

// A frame whose every pixel differs from its neighbours and from the overlay's colours.
QImage PatternFrame(QSize size, QImage::Format format = QImage::Format_RGB32, int seed = 0) {
    QImage frame(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            frame.setPixel(x, y, qRgb(10 + x * 7 + seed, 20 + y * 11, 30 + (x ^ y)));
    return frame.convertToFormat(format);
}

// The view as it was painted before: the frame scaled into it (black without one), then the
// overlay at the window's opacity.
QImage TwoPasses(Station& st, QSize size, const QImage& frame) {
    QImage view(size, QImage::Format_RGB32);
    QPainter p(&view);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (frame.isNull())
        p.fillRect(view.rect(), Qt::black);
    else
        p.drawImage(view.rect(), frame);
    const WindowTransparency& t = st.measurement.MainTransparency;
    if (t.Flags == 2) p.setOpacity(t.Alpha / 255.0);
    PaintOverlay(st, p, size);
    return view;
}

QImage ViewPaint(Station& st, QSize size, const QImage& frame) {
    QImage view(size, QImage::Format_RGB32);
    view.fill(Qt::white);  // what the view painted last: nothing of it may show
    QPainter p(&view);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    PaintMeasuringView(st, p, size, frame);
    return view;
}

// An overlay of the view's size: the key everywhere but a red pixel, a blue line and a pixel of
// the key's colour with another alpha (an ARGB32 overlay's alpha is not looked at).
void DrawTestOverlay(Station& st, QSize size, QImage::Format format) {
    QImage& overlay = st.display.Overlay.Image;
    overlay = QImage(size, format);
    overlay.fill(Magenta);
    overlay.setPixel(1, 1, Red);
    for (int x = 0; x < size.width(); ++x) overlay.setPixel(x, size.height() - 1, Blue);
    if (format == QImage::Format_ARGB32) overlay.setPixel(2, 0, qRgba(255, 0, 255, 0x40));
}

}  // namespace

TEST(PaintMeasuringView, TheViewIsTheFrameWithTheOverlayOverItToThePixel) {
    const QSize size(6, 5);
    struct Case {
        const char* name;
        QImage frame;
        QImage::Format overlayFormat;
        int flags;
    };
    const Case cases[] = {
        {"camera frame", PatternFrame(size), QImage::Format_RGB32, 0},
        {"ARGB32 overlay", PatternFrame(size), QImage::Format_ARGB32, 0},
        {"no frame", QImage(), QImage::Format_RGB32, 0},
        {"a frame of another size", PatternFrame(QSize(12, 10)), QImage::Format_RGB32, 0},
        {"a 24-bit still", PatternFrame(size, QImage::Format_RGB888), QImage::Format_RGB32, 0},
        {"alpha mode", PatternFrame(size), QImage::Format_RGB32, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayStation os;
        Station& st = os.st;
        DrawTestOverlay(st, size, c.overlayFormat);
        st.measurement.MainTransparency.Flags = c.flags;
        st.measurement.MainTransparency.Alpha = 100;
        const QImage view = ViewPaint(st, size, c.frame);
        EXPECT_EQ(view, TwoPasses(st, size, c.frame));
        if (c.flags == 2 || c.frame.size() != size) continue;
        // By hand: the red pixel and the blue line cover the frame, the key lets it through.
        const QImage under = c.frame.isNull() ? QImage() : c.frame.convertToFormat(QImage::Format_RGB32);
        const QRgb black = qRgb(0, 0, 0);
        EXPECT_EQ(view.pixel(1, 1), Red);
        EXPECT_EQ(view.pixel(4, 4), Blue);
        EXPECT_EQ(view.pixel(0, 0), under.isNull() ? black : under.pixel(0, 0));
        EXPECT_EQ(view.pixel(2, 0), under.isNull() ? black : under.pixel(2, 0));
        EXPECT_EQ(view.pixel(5, 3), under.isNull() ? black : under.pixel(5, 3));
    }
}

TEST(PaintMeasuringView, ANewFrameARedrawnOverlayOrAnotherKeyShowsAtOnce) {
    const QSize size(6, 5);
    OverlayStation os;
    Station& st = os.st;
    DrawTestOverlay(st, size, QImage::Format_RGB32);
    const QImage first = PatternFrame(size);
    EXPECT_EQ(ViewPaint(st, size, first), TwoPasses(st, size, first));
    // The camera's next frame, with the overlay as it was.
    const QImage second = PatternFrame(size, QImage::Format_RGB32, 100);
    QImage view = ViewPaint(st, size, second);
    EXPECT_EQ(view.pixel(0, 0), second.pixel(0, 0));
    EXPECT_EQ(view, TwoPasses(st, size, second));
    // The same frame painted again, then the overlay redrawn in place.
    EXPECT_EQ(ViewPaint(st, size, second), view);
    QImage& overlay = st.display.Overlay.Image;
    overlay.setPixel(1, 1, Magenta);
    overlay.setPixel(0, 0, Red);
    view = ViewPaint(st, size, second);
    EXPECT_EQ(view.pixel(1, 1), second.pixel(1, 1));
    EXPECT_EQ(view.pixel(0, 0), Red);
    // Red as the key: the red pixel lets the frame through, the magenta ones cover it.
    st.measurement.MainTransparency.ColorKey = 0x0000FF;
    view = ViewPaint(st, size, second);
    EXPECT_EQ(view.pixel(0, 0), second.pixel(0, 0));
    EXPECT_EQ(view.pixel(3, 2), Magenta);
    EXPECT_EQ(view, TwoPasses(st, size, second));
    // A frame drawn on in place (a still marked by a run) and the view at another size.
    QImage still = second.copy();
    EXPECT_EQ(ViewPaint(st, size, still), TwoPasses(st, size, still));
    still.setPixel(0, 0, qRgb(4, 5, 6));
    view = ViewPaint(st, size, still);
    EXPECT_EQ(view.pixel(0, 0), qRgb(4, 5, 6));
    EXPECT_EQ(view, TwoPasses(st, size, still));
    const QSize larger(8, 7);
    DrawTestOverlay(st, larger, QImage::Format_RGB32);
    const QImage big = PatternFrame(larger);
    EXPECT_EQ(ViewPaint(st, larger, big), TwoPasses(st, larger, big));
}
