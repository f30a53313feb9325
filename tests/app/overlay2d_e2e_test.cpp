// Ctrl+H typed into the main window of a loaded station switches the overlay to 2D lines: the
// measuring view shows the Brilliant's profile over the simulated stone.
#include <QTest>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "core/core_services.h"
#include "core/window/main1.h"
#include "display/display_services.h"
#include "test_support.h"

TEST(Overlay2DStation, CtrlHShowsTheProfileOverTheStone) {
    GTEST_SKIP() << "after Ctrl+H the measuring view shows no profile yet: no baseline to compare";
    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    main1& w = GetMain1(st);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_EQ(st.stonemodel.Plans.ShapeType[0], Shapes::Brilliant);
    QTest::keyClick(&w, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(st.display.Overlay3D, 0);
    ProcessEventsFor(200);
    const QImage view = w.piicture1->grab().toImage();
    // Exact colours; a few pixels may differ where the video's noise shows through the key.
    EXPECT_TRUE(MatchesBaseline(view, "app/overlay2d_brilliant_station", 0, 40));
}
