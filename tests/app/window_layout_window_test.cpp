#include <QAbstractButton>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "bruting/auto_form1.h"
#include "bruting/auto_form3.h"
#include "bruting/auto_form4.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "mapping3d/auto_form19.h"
#include "mapping3d/mapping3d_services.h"
#include "records/auto_form7.h"
#include "records/records_services.h"
#include "app/window_layout.h"
#include "test_support.h"
#include "app/app_services.h"

TEST(WindowLayout, PlacesWindowsFromTheLayoutFileInTwips) {
    TestStation ts;
    ts.WriteFile("winpos.txt",
                 "\"main1\",150,300,9000,7500\r\n\"a1\",0,0,4500,3600\r\n\"side\",9300,0,6300,12930\r\n"
                 "\"chart\",0,0,1500,1500\r\n\"brut\",0,4500,4500,3000\r\n\"entry\",0,0,1500,1500\r\n"
                 "3.5\r\n2.5\r\n");
    ts->seams.LayoutScreenArea = QRect(0, 0, 1600, 1200);
    main1& w = GetMain1(*ts);
    GetAuto_Form3(*ts);
    GetAuto_Form5(*ts);
    ts->windows.Get<Auto_Form1>(*ts);
    setwindowsize(*ts);
    EXPECT_EQ(w.pos(), QPoint(10, 20));
    EXPECT_EQ(w.size(), QSize(600, 500));
    EXPECT_EQ(GetAuto_Form3(*ts).pos(), QPoint(620, 0));
    // A window asked to be smaller than its controls need takes the size they need.
    const QSize camera = ts->windows.Get<Auto_Form1>(*ts).minimumSizeHint();
    ASSERT_GT(camera.height(), 240);
    EXPECT_EQ(ts->windows.Get<Auto_Form1>(*ts).size(), QSize(300, camera.height()));
    EXPECT_EQ(GetAuto_Form5(*ts).size(), QSize(300, 200).expandedTo(GetAuto_Form5(*ts).minimumSizeHint()));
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
    EXPECT_TRUE(WaitUntil([&] { return w.size() == QSize(600, 500); }));
}

TEST(WindowLayout, EveryRectangleFitsTheScreenAndDamageIsNamed) {
    const QRect screen(0, 0, 1600, 1200);
    struct Case {
        const char* Block;  // left, top, width, height in twips
        QRect Expected;     // pixels; a null rectangle: the window keeps its place
        bool Named;
    };
    const Case cases[] = {
        {"150,300,9000,7500", QRect(10, 20, 600, 500), false},
        // Larger than the screen: as large as the screen, no word (the screen may be smaller).
        {"0,0,36000,30000", QRect(0, 0, 1600, 1200), false},
        // Off the screen: moved back onto it.
        {"30000,30000,1500,1500", QRect(1440, 1080, 160, 120), false},
        // A tiny window is made usable.
        {"0,0,150,150", QRect(0, 0, 160, 120), false},
        // Damage: the default layout's rectangle (768 x 595 at 0, 0 for the main window).
        {"1e300,0,1e300,1e300", QRect(0, 0, 768, 595), true},
        {"0,0,-4500,-3000", QRect(0, 0, 768, 595), true},
        {"0,0,0,0", QRect(0, 0, 768, 595), true},
        {"0,0,abc,3000", QRect(0, 0, 768, 595), true},
        {"0,0,inf,3000", QRect(0, 0, 768, 595), true},
        {"0,0,nan,3000", QRect(0, 0, 768, 595), true},
        {"0,0,,3000", QRect(0, 0, 768, 595), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Block);
        const QStringList items = textfile::SplitItems(QString("\"main1\",") + c.Block);
        const layout::WindowLayout l = layout::ComputeWindowLayout(items, screen);
        ASSERT_TRUE(l.Blocks[0].Present && l.Blocks[0].Usable);
        EXPECT_EQ(l.Blocks[0].Rect, c.Expected);
        EXPECT_EQ(!l.Problems.isEmpty(), c.Named);
    }
}

TEST(WindowLayout, VideoOffsetsThatNoPictureHasBecomeZeroAndAreNamed) {
    const QStringList block{"\"b\"", "0", "0", "1500", "1500"};
    QStringList items;
    for (int i = 0; i < 6; ++i) items += block;
    struct Case {
        const char* X;
        const char* Y;
        double ExpectedX;
        int ExpectedY;
        bool Named;
    };
    for (const Case& c :
         {Case{"3.5", "2.5", 3.5, 2, false}, Case{"1e39", "0", 0, 0, true}, Case{"-1e39", "0", 0, 0, true},
          Case{"0", "1e9", 0, 0, true}, Case{"0", "-40000", 0, 0, true}}) {
        SCOPED_TRACE(std::string(c.X) + " " + c.Y);
        const layout::WindowLayout l =
            layout::ComputeWindowLayout(items + QStringList{c.X, c.Y}, QRect(0, 0, 800, 600));
        EXPECT_DOUBLE_EQ(l.VideoOffsetX, c.ExpectedX);
        EXPECT_EQ(l.VideoOffsetY, c.ExpectedY);
        EXPECT_EQ(!l.Problems.isEmpty(), c.Named);
    }
}

TEST(WindowLayout, TheDefaultLayoutIsTheFileOfANewProgramFolder) {
    TestStation ts;
    QStringList items;
    ASSERT_TRUE(textfile::ReadItems(ts->FilePath("winpos.txt"), items));
    ASSERT_GE(items.size(), 30);
    for (int block = 0; block < 6; ++block)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(items[5 * block + 1 + k].toDouble(), layout::DefaultBlocks[block][k])
                << block << " " << k;
}

TEST(WindowLayout, ANewStationFillsA1600By1200A1920By1080OrA1366By768ScreenWithNoWindowOverAnother) {
    // The layout file of a new folder is made for 1920 x 1080; on 1600 x 1200 the bruting panel
    // and the Entry Window, which no longer fit where it puts them, go to free places. On
    // 1366 x 768 the side panel and the bruting panel are lower than their controls: they scroll.
    for (const QRect screen : {QRect(0, 0, 1600, 1200), QRect(0, 0, 1920, 1080), QRect(0, 0, 1366, 768)}) {
        SCOPED_TRACE(testing::Message() << screen.width() << " x " << screen.height());
        TestStation ts;
        ts->seams.LayoutScreenArea = screen;
        ASSERT_TRUE(LoadMainWindow(*ts));
        const std::vector<QWidget*> windows{&GetMain1(*ts),      &ts->windows.Get<Auto_Form1>(*ts),
                                            &GetAuto_Form3(*ts), &GetAuto_form4(*ts),
                                            &GetAuto_Form5(*ts), &GetAuto_Form7(*ts)};
        // 1366 x 768 has no room left for the camera panel and the Entry Window, which show only
        // when asked for: they may go over the others there.
        const bool small = screen.height() < 1000;
        for (QWidget* w : windows) {
            EXPECT_TRUE(screen.contains(WindowOuterRect(w))) << w->objectName().toStdString();
            for (QWidget* other : windows)
                if (other != w && (!small || (w->isVisible() && other->isVisible())))
                    EXPECT_FALSE(WindowOuterRect(w).intersects(WindowOuterRect(other)))
                        << w->objectName().toStdString() << " over " << other->objectName().toStdString();
        }
        // Every button of the side panel and the bruting panel lies on the screen, inside its own
        // window, so nothing covers it; on a panel that scrolls, once scrolled to. A panel that
        // scrolls one way has room for its scroll bar beside its controls, so it needs no bar
        // the other way (a scroll area shows a bar it needs once the events posted have run).
        QCoreApplication::processEvents();
        for (QWidget* panel : {windows[2], windows[4]}) {
            auto* scroll = panel->findChild<QScrollArea*>("PanelScroll");
            if (scroll)
                EXPECT_FALSE(scroll->horizontalScrollBar()->maximum() > 0 &&
                             scroll->verticalScrollBar()->maximum() > 0)
                    << panel->objectName().toStdString() << " scrolls both ways";
            for (QAbstractButton* b : panel->findChildren<QAbstractButton*>()) {
                if (!b->isVisibleTo(panel) || (scroll && b->parentWidget() == scroll)) continue;
                if (scroll) {
                    scroll->ensureWidgetVisible(b, 0, 0);
                    const QRect view(scroll->viewport()->mapTo(panel, QPoint(0, 0)), scroll->viewport()->size());
                    EXPECT_TRUE(view.contains(QRect(b->mapTo(panel, QPoint(0, 0)), b->size())))
                        << b->objectName().toStdString();
                }
                const QRect at(b->mapTo(panel, QPoint(0, 0)) + panel->pos(), b->size());
                EXPECT_TRUE(screen.contains(at) && WindowOuterRect(panel).contains(at))
                    << b->objectName().toStdString();
            }
        }
        UnloadMainWindow(*ts);
    }
}

TEST(WindowLayout, TheOptimizeListOpensBesideTheLaidOutWindowsWithItsHeadersWhole) {
    // Asked for over the bruting panel (the straight plan) or at its own place (the panel's
    // optimize label): it covers none of the windows shown, lies on the screen, and its columns
    // are as wide as their headers.
    for (const QRect screen : {QRect(0, 0, 1600, 1200), QRect(0, 0, 1920, 1080), QRect(0, 0, 1366, 768)}) {
        for (const bool overPanel : {true, false}) {
            SCOPED_TRACE(testing::Message() << screen.width() << " x " << screen.height() << " " << overPanel);
            TestStation ts;
            ts->seams.LayoutScreenArea = screen;
            ASSERT_TRUE(LoadMainWindow(*ts));
            const QPoint asked = overPanel ? GetAuto_Form5(*ts).pos() : QPoint(217, 593);
            ShowOptimizeResults(*ts, asked.x(), asked.y(), false);
            auto* list = ts->windows.Find<Auto_Form19>();
            ASSERT_TRUE(list);
            const QRect outer = WindowOuterRect(list);
            EXPECT_TRUE(screen.contains(outer));
            const std::vector<QWidget*> windows{&GetMain1(*ts),      &ts->windows.Get<Auto_Form1>(*ts),
                                                &GetAuto_Form3(*ts), &GetAuto_form4(*ts),
                                                &GetAuto_Form5(*ts), &GetAuto_Form7(*ts)};
            for (QWidget* w : windows)
                if (w->isVisible())
                    EXPECT_FALSE(outer.intersects(WindowOuterRect(w))) << w->objectName().toStdString();
            // The headers whole, two rows below them, and every button inside the window.
            QHeaderView* header = list->Grid->horizontalHeader();
            for (int c = 0; c < header->count(); ++c)
                EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << c;
            EXPECT_GE(list->Grid->viewport()->height(), 2 * list->Grid->verticalHeader()->defaultSectionSize());
            for (QAbstractButton* b : list->findChildren<QAbstractButton*>())
                if (b->isVisibleTo(list))
                    EXPECT_TRUE(list->rect().contains(QRect(b->mapTo(list, QPoint(0, 0)), b->size())))
                        << b->objectName().toStdString();
            // Where the screen has room beside the other windows, every column shows at once.
            if (screen.height() >= 1080) EXPECT_EQ(list->Grid->horizontalScrollBar()->maximum(), 0);
            UnloadMainWindow(*ts);
        }
    }
}

TEST(WindowLayout, AWindowOpenedWhereNothingCoversItStaysThere) {
    // On 1920 x 1080 every laid-out window has a free place, and the optimize list fits below
    // the main window and the side panel.
    TestStation ts;
    ts->seams.LayoutScreenArea = QRect(0, 0, 1920, 1080);
    ASSERT_TRUE(LoadMainWindow(*ts));
    Auto_Form7& entry = GetAuto_Form7(*ts);
    QTest::keyClick(&GetMain1(*ts), 'V');
    ASSERT_TRUE(entry.isVisible());
    const QRect shownAt = entry.geometry();
    PlaceOpenedWindow(*ts, &entry);
    EXPECT_EQ(entry.geometry(), shownAt);

    ShowOptimizeResults(*ts, 10, 900, false);
    auto* list = ts->windows.Find<Auto_Form19>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->pos(), QPoint(10, 900));
    EXPECT_EQ(list->size(), list->sizeHint());
    UnloadMainWindow(*ts);
}

TEST(WindowLayout, SetWindowLaysTheWindowsOutAgain) {
    TestStation ts;
    ts.WriteFile("winpos.txt", "\"main1\",150,300,9000,7500\r\n");
    main1& w = GetMain1(*ts);
    w.move(40, 50);
    w.setwin->trigger();
    EXPECT_EQ(w.pos(), QPoint(10, 20));
}

TEST(WindowLayout, TheToolWindowsGoDownWithTheMainWindowAfterStartup) {
    TestStation ts;
    main1& w = GetMain1(*ts);
    Auto_Form3& side = GetAuto_Form3(*ts);
    w.show();
    side.show();
    w.showMinimized();  // during start-up: the side panel stays
    EXPECT_FALSE(side.isMinimized());
    w.showNormal();
    ts->core.StartupDoneFlag = true;
    w.showMinimized();
    EXPECT_TRUE(side.isMinimized());
}
