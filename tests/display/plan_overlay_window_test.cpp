// The overlay in the started station's main window: shape keys under the 2D overlay, the photo
// mode's stored pictures as the view key and the redraw show them.
#include "core/dispatch_fixture.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"

namespace {

struct PlanOverlayKeys : DispatchFixture {
    // Stored pictures: set 0 at 0..80, set 1 at 81..161, each of its own colour; picture 80 (the
    // top-view photograph) as large as the measuring view, with a pattern that shows a turn.
    void StorePictures() {
        auto& frames = st().mapping3d.StoredFrames;
        frames.assign(162, QImage());
        for (int i = 0; i < 162; ++i) {
            frames[i] = QImage(4, 4, QImage::Format_RGB32);
            frames[i].fill(QColor::fromRgb(i, 0, 0));
        }
        const QSize view = st().View().ViewSize();
        QImage photo(view, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, 0));
        frames[80] = photo;
        st().definitions.TopViewCentre = QPointF(view.width() / 2.0, view.height() / 2.0);
    }
    QRgb BackgroundColour() { return st().View().Still().pixel(0, 0) & 0xFFFFFF; }
};

}  // namespace

TEST_F(PlanOverlayKeys, ShapeKeysUnderTheTwoDOverlayKeepTheChosenShape) {
    st().definitions.GeneralSettings[SlotIndex(GeneralSlot::Fancy)] = 1;
    st().display.Overlay3D = 0;
    struct Case {
        Qt::Key key;
        int shape;
    };
    const Case cases[] = {
        {Qt::Key_F2, Shapes::Marquise}, {Qt::Key_F9, Shapes::Triangle}, {Qt::Key_F1, Shapes::Brilliant}};
    for (const Case& c : cases) {
        const int redraws = st().display.RedrawCount;
        Press(c.key);
        EXPECT_GT(st().display.RedrawCount, redraws) << c.shape;
        EXPECT_EQ(k(), 0);
        EXPECT_EQ(plans().ShapeType[0], c.shape);
        // A later repaint keeps it too.
        RedrawPlanOutlines(st());
        EXPECT_EQ(plans().ShapeType[0], c.shape);
    }
}

TEST_F(PlanOverlayKeys, SideViewShowsTheStoredImageOfTheAngleOnce) {
    StorePictures();
    st().measurement.PhotoMode = 1;
    st().core.ViewFlag = 1;
    st().core.LastImageAngle = -1;
    st().core.ViewAngle = 190;
    RedrawPlanOutlines(st());
    EXPECT_EQ(BackgroundColour(), qRgb(42, 0, 0) & 0xFFFFFF);
    // The same angle again loads nothing.
    st().View().SetStill(QImage());
    RedrawPlanOutlines(st());
    EXPECT_TRUE(st().View().Still().isNull());
    // The second set after the M key.
    st().core.ImageSeriesIndex = 1;
    st().core.LastImageAngle = -1;
    RedrawPlanOutlines(st());
    EXPECT_EQ(BackgroundColour(), qRgb(81 + 42, 0, 0) & 0xFFFFFF);
    // An angle one wrap cannot bring back gives index 80: the top-view photograph is not shown.
    st().View().SetStill(QImage());
    st().core.ImageSeriesIndex = 0;
    st().core.ViewAngle = -1082;
    RedrawPlanOutlines(st());
    EXPECT_EQ(st().display.CurrentImageIndex, 80);
    EXPECT_TRUE(st().View().Still().isNull());
}

TEST_F(PlanOverlayKeys, ViewKeyInPhotoModeShowsTheTurnedTopViewPhotograph) {
    StorePictures();
    st().measurement.PhotoMode = 1;
    st().core.ViewFlag = 1;
    st().core.ViewAngle = 90;
    Type("E");
    EXPECT_EQ(st().core.ViewFlag, 0);
    EXPECT_FALSE(st().core.CommandLock);
    const QImage shown = st().View().Still();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown, st().display.RotationTarget);
    // A quarter turn about the centre: the pixel right of the centre comes from above it.
    const QPoint c = st().definitions.TopViewCentre.toPoint();
    const QImage& photo = st().mapping3d.StoredFrames[80];
    EXPECT_EQ(shown.pixel(c + QPoint(50, 0)), photo.pixel(c + QPoint(0, -50)));
    EXPECT_NE(shown, photo.convertToFormat(QImage::Format_RGB32));

    // Back to the side view, and to the top view with a photograph of another width: the view
    // keeps what it showed.
    Type("E");
    EXPECT_EQ(st().core.ViewFlag, 1);
    st().mapping3d.StoredFrames[80] = photo.copy(0, 0, photo.width() - 1, photo.height());
    st().View().SetStill(QImage());
    Type("E");
    EXPECT_EQ(st().core.ViewFlag, 0);
    EXPECT_TRUE(st().View().Still().isNull());
}
