// Ctrl+H typed into the main window of a loaded station switches the overlay to 2D lines: the
// measuring view shows the Brilliant's profile over the simulated stone.
#include <QTest>
#include <map>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

TEST(Overlay2DStation, CtrlHShowsTheProfileOverTheStone) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    // The plan colours of the settings: green for the first pass, red for the plan (0 would draw
    // in the see-through key colour).
    auto& general = st.definitions.GeneralSettings;
    general[SlotIndex(GeneralSlot::FirstPassColour)] = 10;
    general[SlotIndex(GeneralSlot::FirstPlanColour)] = 12;
    main1& w = GetMain1(st);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_EQ(st.stonemodel.Plans.ShapeType[0], Shapes::Brilliant);
    QTest::keyClick(&w, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(st.display.Overlay3D, 0);
    ProcessEventsFor(200);
    // The key's repaint redrew the overlay: the profile's red lies on it.
    const QImage& overlay = st.display.Overlay.Image;
    const QRgb red = QBColour(12).rgb();
    int redPixels = 0;
    for (int y = 0; y < overlay.height(); ++y)
        for (int x = 0; x < overlay.width(); ++x) redPixels += overlay.pixel(x, y) == red;
    EXPECT_GT(redPixels, 300);
    const QImage view = w.piicture1->grab().toImage();
    // Exact colours; a few pixels may differ where the video's noise shows through the key.
    EXPECT_TRUE(MatchesBaseline(view, "app/overlay2d_brilliant_station", 0, 40));
}

TEST(Overlay2DStation, CtrlHThroughEveryStyleTwiceDrawsEachStyleAsTheFirstTime) {
    // Wireframe, 2D lines, shaded, shaded merged, inverted outline: after the merged and the
    // inverting styles the others draw in their own pen again.
    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    main1& w = GetMain1(st);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    std::map<int, QImage> first;
    for (int cycle = 0; cycle < 2; ++cycle) {
        for (int press = 0; press < 5; ++press) {
            QTest::keyClick(&w, Qt::Key_H, Qt::ControlModifier);
            ProcessEventsFor(50);
            const int style = st.core.OverlayStyle;
            SCOPED_TRACE(testing::Message() << "cycle " << cycle << ", style " << style);
            const QImage overlay = st.display.Overlay.Image.convertToFormat(QImage::Format_RGB32);
            if (cycle == 0) {
                first[style] = overlay;
                EXPECT_TRUE(MatchesBaseline(overlay, QString("app/ctrl_h_style%1").arg(style), 0, 20));
            } else {
                EXPECT_EQ(overlay, first[style]);
            }
        }
    }
    EXPECT_EQ(first.size(), 5u);
    UnloadMainWindow(st);
}
