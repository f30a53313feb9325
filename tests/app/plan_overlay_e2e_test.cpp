// The planned stone over the live image of a started station: drawn after start-up, moved by the
// operator's keys, turned with the stone.
#include <QTest>
#include <gtest/gtest.h>

#include "bruting/auto_form3.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "display/display_services.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"
#include "app/app_services.h"

namespace {

constexpr QRgb Key = 0xFF00FF;

// Drawn pixels of the overlay about plan 0 (which lies with its axis across the view), leaving
// out the crosshair and the lines across or down the whole view; and the column farthest from
// the plan's x on either side.
struct PlanPixels {
    int count = 0;
    int farLeft = 0, farRight = 0;
    int Reach() const { return std::max(farLeft, farRight); }
};

PlanPixels PlanZeroPixels(const Station& st) {
    const QImage& im = st.display.Overlay.Image;
    const auto& p = st.stonemodel.Plans;
    const int px = qRound(p.Obj_Pos_x[0]), reach = qRound(1.5 * p.Diameter[0]);
    const QPoint cross = st.definitions.SideViewCentre.toPoint();
    auto drawn = [&im](int x, int y) { return (im.pixel(x, y) & 0xFFFFFF) != Key; };
    PlanPixels r;
    for (int y = 1; y < im.height(); ++y)
        for (int x = std::max(1, px - reach); x <= std::min(im.width() - 1, px + reach); ++x) {
            if (!drawn(x, y) || drawn(0, y) || drawn(x, 0)) continue;
            if (std::abs(x - cross.x()) <= 10 && std::abs(y - cross.y()) <= 10) continue;
            ++r.count;
            r.farLeft = std::max(r.farLeft, px - x);
            r.farRight = std::max(r.farRight, x - px);
        }
    return r;
}

}  // namespace

TEST(PlanOverlay, ThePlannedBrilliantFollowsKeysAndTheTurningStone) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    main1& w = GetMain1(st);
    ASSERT_TRUE(WaitUntil([&] { return w.isVisible(); }));

    // After start-up: plan 0 a Brilliant, drawn by the 3D overlay over the simulated stone.
    EXPECT_EQ(st.stonemodel.Plans.ShapeType[0], Shapes::Brilliant);
    EXPECT_NE(st.display.Overlay3D, 0);
    const PlanPixels start = PlanZeroPixels(st);
    EXPECT_GT(start.count, 200);
    // The grab of the view shows the overlay where it draws and the video elsewhere.
    const QImage grab = st.View().GrabView();
    const QImage& overlay = st.display.Overlay.Image;
    ASSERT_EQ(grab.size(), overlay.size());
    int shown = 0, drawn = 0;
    for (int y = 0; y < overlay.height(); ++y)
        for (int x = 0; x < overlay.width(); ++x)
            if ((overlay.pixel(x, y) & 0xFFFFFF) != Key) {
                ++drawn;
                shown += (grab.pixel(x, y) & 0xFFFFFF) == (overlay.pixel(x, y) & 0xFFFFFF);
            }
    EXPECT_GT(drawn, 0);
    EXPECT_GT(shown, drawn * 9 / 10);

    // "B" and "8" raise the pavilion angle: the culet's end reaches farther.
    const double before = st.stonemodel.Plans.BottomAngle[0];
    QTest::keyClick(&w, 'B');
    for (int i = 0; i < 10; ++i) QTest::keyClick(&w, '8');
    ASSERT_GT(st.stonemodel.Plans.BottomAngle[0], before);
    const PlanPixels raised = PlanZeroPixels(st);
    EXPECT_GT(raised.Reach(), start.Reach());

    // ROTATE turns the stone: the overlay is drawn again at each new encoder angle.
    Auto_Form3& side = GetAuto_Form3(st);
    const QImage still = overlay.copy();
    const int redraws = st.display.RedrawCount;
    const double angle = st.core.StoneAngle;
    QTest::mouseClick(side.Command13, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return std::abs(st.core.StoneAngle - angle) > 10; }));
    QTest::mouseClick(side.Command13, Qt::LeftButton);  // STILL
    EXPECT_GT(st.display.RedrawCount, redraws + 2);
    EXPECT_NE(st.display.Overlay.Image, still);
    UnloadMainWindow(st);
}
