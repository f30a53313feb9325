/*
 * Checks that setwindowsize reads winpos.txt as blocks of a name, left, top, width and height,
 * places the windows made beforehand from them, and leaves a window alone when its block is
 * incomplete or the file is gone.
 */
#include <gtest/gtest.h>

#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/main1.h"
#include "test_support.h"

TEST(WindowLayout, PlacesWindowsFromTheLayoutFileInTwips) {
    TestStation ts;
    ts.WriteFile("winpos.txt",
                 "\"main1\",150,300,9000,7500\r\n\"a1\",0,0,1500,1500\r\n\"side\",9150,0,3000,6000\r\n"
                 "\"chart\",0,0,1500,1500\r\n\"brut\",0,7650,4500,3000\r\n\"entry\",0,0,1500,1500\r\n"
                 "3.5\r\n2.5\r\n");
    main1& w = GetMain1(*ts);
    GetAuto_Form3(*ts);
    GetAuto_Form5(*ts);
    setwindowsize(*ts);
    // 15 twips make a pixel: 150 and 300 give 10 and 20, 9000 by 7500 gives 600 by 500, and the
    // side panel's 9150 gives 610.
    EXPECT_EQ(w.pos(), QPoint(10, 20));
    EXPECT_EQ(w.size(), QSize(600, 500));
    EXPECT_EQ(GetAuto_Form3(*ts).pos(), QPoint(610, 0));
    EXPECT_EQ(GetAuto_Form5(*ts).size(), QSize(300, 200));
    EXPECT_DOUBLE_EQ(ts->measurement.VideoOffsetX, 3.5);
    EXPECT_EQ(ts->measurement.VideoOffsetY, 2);  // nearest, halves to even
}

TEST(WindowLayout, ShortOrMissingFileKeepsTheRestInPlace) {
    TestStation ts;
    main1& w = GetMain1(*ts);
    w.move(40, 50);
    ts.WriteFile("winpos.txt", "\"main1\",0,0\r\n");  // block 1 incomplete
    setwindowsize(*ts);
    EXPECT_EQ(w.pos(), QPoint(40, 50));
    QFile::remove(ts->FilePath("winpos.txt"));
    setwindowsize(*ts);
    EXPECT_EQ(w.pos(), QPoint(40, 50));
}

TEST(WindowLayout, ResizeAfterStartupSnapsBack) {
    TestStation ts;
    ts.WriteFile("winpos.txt", "\"main1\",0,0,9000,7500\r\n");
    main1& w = GetMain1(*ts);
    setwindowsize(*ts);
    w.show();
    ts->core.StartupDoneFlag = true;
    w.resize(300, 300);
    // The size is waited for, since the correction need not come within the resize call itself.
    EXPECT_TRUE(WaitUntil([&] { return w.size() == QSize(600, 500); }));
}
