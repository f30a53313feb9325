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
