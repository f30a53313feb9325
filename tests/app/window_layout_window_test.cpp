#include <QAbstractButton>
#include <QHeaderView>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <iostream>
#include <random>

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

namespace {
// The main window's run keys on the screen: START / PAUSE, STOP (shown once a job runs) and the
// feed labels.
std::vector<QRect> RunKeys(main1& m) {
    std::vector<QRect> keys;
    for (QLabel* l : {m.Label9[0], m.Label9[1], m.label10[0], m.label10[1]})
        keys.emplace_back(l->mapTo(&m, QPoint(0, 0)) + m.geometry().topLeft(), l->size());
    return keys;
}
}  // namespace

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

TEST(WindowLayout, AWindowOpenedOnAFullScreenCoversTheWindowsARunningJobNeedsLast) {
    // A 1000 x 600 screen: the main window at the upper left with the chart below it, the bruting
    // panel at the upper right with the side panel below it; free is only the strip of 302 x 150
    // below the main window's right part (x 300..601, y 450..599).
    const QRect screen(0, 0, 1000, 600);
    const std::vector<layout::ShownWindow> shown{{QRect(0, 0, 600, 450), layout::JobNeed::MainWindow},
                                                 {QRect(0, 452, 300, 148), layout::JobNeed::Chart},
                                                 {QRect(602, 0, 398, 300), layout::JobNeed::MachineKeys},
                                                 {QRect(602, 302, 398, 298), layout::JobNeed::SidePanel}};
    struct Case {
        const char* What;
        QRect Wanted;
        QRect Expected;
    };
    const Case cases[] = {
        {"free where it is: it stays", QRect(310, 455, 200, 100), QRect(310, 455, 200, 100)},
        {"partly below the screen: moved up onto it", QRect(350, 560, 200, 100), QRect(350, 500, 200, 100)},
        {"over the main window: the nearest free place", QRect(100, 300, 200, 100),
         QRect(302, 452, 200, 100)},
        // No free place from here on. Over the main window's lowest rows, clear of the chart and
        // edge on edge with the panels (the 2 columns between are free): 198 x 350 pixels of the
        // main window only.
        {"tall", QRect(700, 50, 200, 500), QRect(402, 100, 200, 500)},
        // Wider than the room left of the panels: just below the bruting panel, over the least of
        // the side panel (98 x 98: its top 2 rows are the gap), then a band of the main window.
        {"wide", QRect(250, 0, 700, 100), QRect(0, 300, 700, 100)},
        // Too wide for the free strip: over the chart's right 48 columns rather than the main
        // window or a panel, its right edge on the panels' gap.
        {"over the chart", QRect(50, 200, 350, 150), QRect(252, 450, 350, 150)},
        {"larger than the screen", QRect(300, 200, 1200, 700), QRect(0, 0, 1000, 600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(layout::OpenedWindowPlace(c.Wanted, c.Wanted.size(), layout::WindowNeeds{}, screen, shown),
                  c.Expected);
    }
}

TEST(WindowLayout, OnRandomFullScreensAWindowOpenedLaterTakesThePlaceThatCoversLeastLevelByLevel) {
    // Small random screens (a fixed seed) with up to six shown windows of random needs, some over
    // each other, and a window opened at a random place, partly off the screen too. Every whole
    // pixel place of the window on the screen is weighed: the pixels it covers of the windows of
    // the soonest need, then of the next, ... The place chosen covers no more than the least of
    // them, level by level: above all, no window of a higher need where a place free of it exists.
    std::mt19937 random(79);
    auto pick = [&](int low, int high) { return low + static_cast<int>(random() % unsigned(high - low + 1)); };
    const layout::JobNeed needs[] = {layout::JobNeed::Chart,       layout::JobNeed::EntryWindow,
                                     layout::JobNeed::MainWindow,  layout::JobNeed::CameraPanel,
                                     layout::JobNeed::SidePanel,   layout::JobNeed::MachineKeys};
    int higherCovered = 0, notLeast = 0;
    for (int screen = 0; screen < 3000; ++screen) {
        const QRect area(pick(0, 20), pick(0, 20), pick(24, 80), pick(20, 64));
        std::vector<layout::ShownWindow> shown;
        for (int i = pick(1, 6); i > 0; --i) {
            const int w = pick(3, area.width() * 2 / 3), h = pick(3, area.height() * 2 / 3);
            shown.push_back({QRect(area.left() + pick(0, area.width() - w), area.top() + pick(0, area.height() - h), w, h),
                             needs[pick(0, 5)]});
        }
        const QSize size(pick(4, area.width()), pick(4, area.height()));
        const QRect wanted(area.left() + pick(-size.width() / 2, area.width() - size.width() / 2),
                           area.top() + pick(-size.height() / 2, area.height() - size.height() / 2), size.width(),
                           size.height());
        // The pixels covered, the soonest needed first (six levels, one per need).
        auto covered = [&](int x, int y) {
            std::array<long long, 6> pixels{};
            for (const layout::ShownWindow& s : shown) {
                const int across = std::min(x + size.width(), s.Outer.left() + s.Outer.width()) - std::max(x, s.Outer.left());
                const int down = std::min(y + size.height(), s.Outer.top() + s.Outer.height()) - std::max(y, s.Outer.top());
                if (across > 0 && down > 0) pixels[5 - static_cast<int>(s.Need)] += static_cast<long long>(across) * down;
            }
            return pixels;
        };
        std::array<long long, 6> least{};
        bool first = true;
        for (int x = area.left(); x + size.width() <= area.left() + area.width(); ++x)
            for (int y = area.top(); y + size.height() <= area.top() + area.height(); ++y)
                if (const auto pixels = covered(x, y); first || pixels < least) least = pixels, first = false;

        const QRect placed = layout::OpenedWindowPlace(wanted, size, layout::WindowNeeds{}, area, shown);
        ASSERT_TRUE(area.contains(placed) && placed.size() == size) << screen;
        const auto pixels = covered(placed.x(), placed.y());
        if (pixels == least) continue;
        const int level = static_cast<int>(std::mismatch(pixels.begin(), pixels.end(), least.begin()).first - pixels.begin());
        higherCovered += least[level] == 0;
        ++notLeast;
        if (notLeast <= 3) {
            testing::Message m;
            m << "screen " << screen << ": level " << level << " covered " << pixels[level] << " where "
              << least[level] << " is least; area " << area.x() << "," << area.y() << " " << area.width() << "x"
              << area.height() << ", window " << size.width() << "x" << size.height() << " placed at "
              << placed.x() << "," << placed.y() << ", shown";
            for (const layout::ShownWindow& s : shown)
                m << " " << s.Outer.x() << "," << s.Outer.y() << " " << s.Outer.width() << "x" << s.Outer.height()
                  << " need " << static_cast<int>(s.Need);
            ADD_FAILURE() << m;
        }
    }
    EXPECT_EQ(higherCovered, 0);
    EXPECT_EQ(notLeast, 0);
}

TEST(WindowLayout, KeepingOffTheRunKeysComesBeforeCoveringLessOfTheMainWindow) {
    // Only the main window shown, on a screen as wide as it, with a strip below it. The Entry
    // Window is wider than the room on either side of the run keys: at the screen's foot it
    // would cover fewer pixels of the main window but the run keys too; it goes above them, over
    // more of the main window.
    TestStation ts;
    ts.WriteFile("winpos.txt",
                 "\"main1\",0,0,9000,8250\r\n\"a1\",0,0,2400,4830\r\n\"side\",9300,0,6300,12930\r\n"
                 "\"chart\",0,0,3000,3000\r\n\"brut\",9300,0,6300,7755\r\n\"entry\",0,0,4500,4500\r\n0\r\n0\r\n");
    ts->seams.LayoutScreenArea = QRect(0, 0, 1366, 768);
    ASSERT_TRUE(LoadMainWindow(*ts));
    main1& mainWindow = GetMain1(*ts);
    for (QWidget* w : {static_cast<QWidget*>(&GetAuto_Form3(*ts)), static_cast<QWidget*>(&GetAuto_form4(*ts)),
                       static_cast<QWidget*>(&GetAuto_Form5(*ts))})
        w->hide();
    const QRect main = mainWindow.frameGeometry();
    ASSERT_EQ(main.topLeft(), QPoint(0, 0));
    const int strip = 60;
    const QRect screen(0, 0, main.width(), main.height() + strip);
    ts->seams.LayoutScreenArea = screen;
    QRect keys;
    for (const QRect& key : RunKeys(mainWindow)) keys |= key;
    Auto_Form7& entry = GetAuto_Form7(*ts);
    const QSize outer = entry.size() + (main.size() - mainWindow.size());
    // The premises: no column clear of the keys at the foot, room above them.
    ASSERT_LT(keys.left() - main.left(), outer.width());
    ASSERT_LT(main.right() - keys.right(), outer.width());
    ASSERT_LE(outer.height(), keys.top() - main.top());
    ASSERT_GT(keys.bottom(), screen.bottom() - outer.height());

    QTest::keyClick(&mainWindow, 'V');
    ASSERT_TRUE(entry.isVisible());
    const QRect placed = WindowOuterRect(&entry);
    EXPECT_TRUE(screen.contains(placed));
    for (const QRect& key : RunKeys(mainWindow)) EXPECT_FALSE(placed.intersects(key));
    EXPECT_LT(placed.bottom(), keys.top());
    UnloadMainWindow(*ts);
}

TEST(WindowLayout, AWindowShownTheFirstTimeLiesOnTheScreenWithItsFrame) {
    // The Entry Window laid out at the right edge of a 1366 x 768 screen, free there; the window
    // manager has never framed it. With the main window framed, its frame is taken as the main
    // window's and the place is right at once; with no window framed, an assumed frame places it
    // and, once framed, it moves back onto the screen. (The frames here are 2 pixels each side,
    // wider than the assumed one.)
    for (const bool mainShown : {true, false}) {
        SCOPED_TRACE(mainShown ? "the main window framed" : "no window framed");
        const QRect screen(0, 0, 1366, 768);
        TestStation ts;
        QString file;
        for (int block = 0; block < 5; ++block) {
            const double* b = layout::DefaultBlocks[block];
            file += QString("\"b\",%1,%2,%3,%4\r\n").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
        }
        ts.WriteFile("winpos.txt", (file + "\"entry\",40000,40000,3200,7500\r\n0\r\n0\r\n").toLatin1());
        ts->seams.LayoutScreenArea = screen;
        ASSERT_TRUE(LoadMainWindow(*ts));
        main1& mainWindow = GetMain1(*ts);
        for (QWidget* w : {static_cast<QWidget*>(&GetAuto_Form3(*ts)), static_cast<QWidget*>(&GetAuto_form4(*ts)),
                           static_cast<QWidget*>(&GetAuto_Form5(*ts))})
            w->hide();
        if (!mainShown) mainWindow.hide();
        const QSize frame = mainWindow.frameGeometry().size() - mainWindow.size();
        ASSERT_GT(frame.width(), 0);
        Auto_Form7& entry = GetAuto_Form7(*ts);
        ASSERT_FALSE(entry.isVisible());

        PlaceOpenedWindow(*ts, &entry);
        const QPoint placed = entry.pos();
        entry.show();
        EXPECT_TRUE(WaitUntil([&] { return entry.frameGeometry().size() == entry.size() + frame; }));
        QCoreApplication::processEvents();
        const QRect outer = entry.frameGeometry();
        EXPECT_TRUE(screen.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                                            << outer.height();
        // At the right edge it asked for; with its frame known at once, where it was placed
        // before it showed.
        EXPECT_EQ(outer.right(), screen.right());
        if (mainShown) EXPECT_EQ(entry.pos(), placed);
        UnloadMainWindow(*ts);
    }
}

TEST(WindowLayout, VOpensTheEntryWindowOnTheScreenAndNeverOverTheBrutingPanelWhileAnotherPlaceExists) {
    for (const QRect screen : {QRect(0, 0, 1600, 1200), QRect(0, 0, 1920, 1080), QRect(0, 0, 1366, 768)}) {
        SCOPED_TRACE(testing::Message() << screen.width() << " x " << screen.height());
        TestStation ts;
        ts->seams.LayoutScreenArea = screen;
        ASSERT_TRUE(LoadMainWindow(*ts));
        main1& mainWindow = GetMain1(*ts);
        QWidget* side = &GetAuto_Form3(*ts);
        QWidget* chart = &GetAuto_form4(*ts);
        QWidget* panel = &GetAuto_Form5(*ts);
        Auto_Form7& entry = GetAuto_Form7(*ts);
        ASSERT_FALSE(entry.isVisible());
        const std::vector<QWidget*> shown{&mainWindow, side, chart, panel};
        std::vector<QRect> before;
        for (QWidget* w : shown) before.push_back(WindowOuterRect(w));
        const QPoint laidOut = entry.pos();
        const QSize laidOutSize = entry.size();

        QTest::keyClick(&mainWindow, 'V');
        ASSERT_TRUE(entry.isVisible());
        const QRect outer = WindowOuterRect(&entry);
        EXPECT_TRUE(screen.contains(outer)) << outer.x() << "," << outer.y();
        EXPECT_EQ(entry.size(), laidOutSize);
        for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(WindowOuterRect(shown[i]), before[i]);
        EXPECT_FALSE(outer.intersects(WindowOuterRect(panel)));
        if (screen.height() >= 1080) {
            // The layout gave it a free place: it opens there.
            EXPECT_EQ(entry.pos(), laidOut);
            for (QWidget* w : shown) EXPECT_FALSE(outer.intersects(WindowOuterRect(w)));
        } else {
            // 1366 x 768 has no free place of its size: it covers the main window's lowest rows
            // only, none of the side panel or the chart, and none of the main window's run keys.
            EXPECT_FALSE(outer.intersects(WindowOuterRect(side)));
            EXPECT_FALSE(outer.intersects(WindowOuterRect(chart)));
            EXPECT_EQ(outer.bottom(), screen.bottom());
            for (const QRect& key : RunKeys(mainWindow)) EXPECT_FALSE(outer.intersects(key));
        }
        // Closed from the side panel and opened again, it comes back to the same place.
        const QPoint opened = entry.pos();
        QTest::mouseClick(GetAuto_Form3(*ts).Command3, Qt::LeftButton);
        ASSERT_FALSE(entry.isVisible());
        QTest::keyClick(&mainWindow, 'V');
        EXPECT_EQ(entry.pos(), opened);
        UnloadMainWindow(*ts);
    }
}

TEST(WindowLayout, TheCameraPanelAndTheEntryWindowOpenOnA1366By768ScreenOffTheMachineKeys) {
    // The new folder's layout, but with the camera panel written over the main window's run keys
    // (300, 446 in pixels). The screen is full: each window opened covers none of the bruting
    // panel, the side panel, the chart or the run keys, and the Entry Window not the camera panel.
    const QRect screen(0, 0, 1366, 768);
    TestStation ts;
    QString file;
    for (int block = 0; block < 6; ++block) {
        const double* b = layout::DefaultBlocks[block];
        file += block == 1 ? QString("\"a1\",4500,6690,%1,%2\r\n").arg(b[2]).arg(b[3])
                           : QString("\"b\",%1,%2,%3,%4\r\n").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
    }
    ts.WriteFile("winpos.txt", (file + "0\r\n0\r\n").toLatin1());
    ts->seams.LayoutScreenArea = screen;
    ASSERT_TRUE(LoadMainWindow(*ts));
    main1& mainWindow = GetMain1(*ts);
    Auto_Form3& side = GetAuto_Form3(*ts);
    QWidget& camera = ts->windows.Get<Auto_Form1>(*ts);
    ASSERT_FALSE(camera.isVisible());
    ASSERT_EQ(camera.pos(), QPoint(300, 446));
    const std::vector<QWidget*> panels{&side, &GetAuto_form4(*ts), &GetAuto_Form5(*ts)};
    auto expectOffTheMachineKeys = [&](QWidget& w) {
        const QRect outer = WindowOuterRect(&w);
        EXPECT_TRUE(screen.contains(outer));
        for (QWidget* p : panels)
            EXPECT_FALSE(outer.intersects(WindowOuterRect(p))) << p->objectName().toStdString();
        for (const QRect& key : RunKeys(mainWindow)) EXPECT_FALSE(outer.intersects(key));
    };

    QTest::mouseClick(side.BtnPLOAD, Qt::LeftButton);
    ASSERT_TRUE(camera.isVisible());
    {
        SCOPED_TRACE("camera panel");
        expectOffTheMachineKeys(camera);
    }
    QTest::keyClick(&mainWindow, 'V');
    Auto_Form7& entry = GetAuto_Form7(*ts);
    ASSERT_TRUE(entry.isVisible());
    {
        SCOPED_TRACE("Entry Window");
        expectOffTheMachineKeys(entry);
        EXPECT_FALSE(WindowOuterRect(&entry).intersects(WindowOuterRect(&camera)));
    }
    // "Cam" again closes it.
    QTest::mouseClick(side.BtnPLOAD, Qt::LeftButton);
    EXPECT_FALSE(camera.isVisible());
    UnloadMainWindow(*ts);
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

TEST(WindowLayout, TheFrameToComeIsTheLargestDrawnOnEachSideElseTheAssumedOne) {
    struct Case {
        const char* What;
        std::vector<QMargins> Drawn;  // left, top, right, bottom
        QMargins Expected;
    } cases[] = {
        {"none drawn: the assumed title bar and borders, 2 x 30", {}, QMargins(1, 29, 1, 0)},
        {"one", {QMargins(1, 20, 1, 1)}, QMargins(1, 20, 1, 1)},
        // Not the first: a window framed as a tool (a thin title bar) comes first here.
        {"the largest, not the first", {QMargins(1, 16, 1, 1), QMargins(4, 26, 4, 4), QMargins(2, 20, 2, 2)},
         QMargins(4, 26, 4, 4)},
        {"each side on its own", {QMargins(5, 20, 1, 1), QMargins(1, 30, 3, 2)}, QMargins(5, 30, 3, 2)},
    };
    for (const Case& c : cases) EXPECT_EQ(layout::FrameEstimate(c.Drawn), c.Expected) << c.What;
}

TEST(WindowLayout, AFrameDrawnPastTheScreenMovesTheWindowWhollyBackOn) {
    const QRect screen(0, 0, 1366, 768);
    struct Case {
        const char* What;
        QRect Outer;  // with the frame drawn
        QRect Expected;
    } cases[] = {
        {"on the screen: where it is", QRect(100, 100, 400, 300), QRect(100, 100, 400, 300)},
        {"to the last row: where it is", QRect(100, 468, 400, 300), QRect(100, 468, 400, 300)},
        {"one row past the bottom", QRect(100, 469, 400, 300), QRect(100, 468, 400, 300)},
        {"a title bar past the bottom", QRect(100, 498, 400, 300), QRect(100, 468, 400, 300)},
        {"one column past the right edge", QRect(967, 10, 400, 300), QRect(966, 10, 400, 300)},
        {"above and left of the screen", QRect(-5, -30, 400, 300), QRect(0, 0, 400, 300)},
        {"taller than the screen", QRect(10, 20, 400, 800), QRect(10, 0, 400, 768)},
    };
    for (const Case& c : cases) {
        const QRect on = layout::BackOnScreen(c.Outer, screen);
        EXPECT_EQ(on, c.Expected) << c.What;
        EXPECT_TRUE(screen.contains(on)) << c.What;
    }
    // Another screen's area, not at 0, 0.
    EXPECT_EQ(layout::BackOnScreen(QRect(1400, 1100, 300, 200), QRect(1366, 0, 1600, 1200)),
              QRect(1400, 1000, 300, 200));
}

TEST(WindowLayout, OnAFullScreenAWindowOpenedLaterCoversTheWindowANeedRanksLowerOfEveryTwo) {
    // Two windows side by side fill a 1000 x 600 screen; a window opened over the middle must
    // cover one of them. Of each two windows in the order of the rule (the run keys, the bruting
    // panel, the side panel, the camera panel, the main window, the Entry Window, the chart), it
    // covers the later, whichever stands left.
    const QRect screen(0, 0, 1000, 600);
    const layout::LaidOutWindow soonestFirst[] = {layout::BrutingPanel, layout::SidePanel, layout::CameraPanel,
                                                  layout::MainWindow,   layout::EntryWindow, layout::Chart};
    const QRect left(0, 0, 500, 600), right(500, 0, 500, 600);
    for (size_t i = 0; i + 1 < std::size(soonestFirst); ++i) {
        const layout::JobNeed sooner = layout::JobNeedOf(soonestFirst[i]), later = layout::JobNeedOf(soonestFirst[i + 1]);
        for (const bool soonerLeft : {true, false}) {
            SCOPED_TRACE(testing::Message() << i << (soonerLeft ? " sooner left" : " sooner right"));
            const std::vector<layout::ShownWindow> shown{{soonerLeft ? left : right, sooner},
                                                         {soonerLeft ? right : left, later}};
            const QRect placed = layout::OpenedWindowPlace(QRect(400, 200, 200, 200), QSize(200, 200),
                                                           layout::WindowNeeds{}, screen, shown);
            EXPECT_TRUE(screen.contains(placed));
            EXPECT_FALSE(placed.intersects(soonerLeft ? left : right));
        }
    }
    // Above all the run keys (the bruting panel's START, PAUSE and STOP and the main window's),
    // before the rest of the bruting panel.
    const std::vector<layout::ShownWindow> keysLeft{{left, layout::JobNeed::RunKeys},
                                                    {right, layout::JobNeedOf(layout::BrutingPanel)}};
    EXPECT_FALSE(layout::OpenedWindowPlace(QRect(400, 200, 200, 200), QSize(200, 200), layout::WindowNeeds{}, screen,
                                           keysLeft)
                     .intersects(left));
}

TEST(WindowLayout, AMessageBoxLiesOnTheScreenAtTheSizeItTakesAsItShows) {
    // A message box put near the foot of a 1600 x 1200 screen, the screen free. The box takes its
    // size as it shows (its text wrapped to its width, taller than before): it lies wholly on the
    // screen at that size, where it was put as far as the screen lets it.
    TestStation ts;
    const QRect screen(0, 0, 1600, 1200);
    ts->seams.LayoutScreenArea = screen;
    ASSERT_TRUE(LoadMainWindow(*ts));
    const std::vector<QWidget*> laidOut = {&GetMain1(*ts), &GetAuto_Form3(*ts), &GetAuto_form4(*ts),
                                           &GetAuto_Form5(*ts)};
    for (QWidget* w : laidOut) w->hide();
    const QString line = "The marking parameters were not all read: \"para.txt\" holds a line that is not a "
                         "number. ";
    QMessageBox box(QMessageBox::Warning, "Marking", line.repeated(6), QMessageBox::Ok);
    box.adjustSize();
    const QSize before = box.size();
    box.move(600, screen.bottom() - before.height() - 40);
    box.show();
    QCoreApplication::processEvents();
    const QRect outer = WindowOuterRect(&box);
    ASSERT_GT(box.height(), before.height()) << "the box took no size of its own as it showed";
    EXPECT_TRUE(screen.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                                        << outer.height();
    EXPECT_EQ(outer.bottom(), screen.bottom());
    box.hide();
    UnloadMainWindow(*ts);
}

TEST(WindowLayout, ADialogOfAWindowOnASecondScreenOpensOnThatScreen) {
    // Two screens side by side, 1600 x 1200 and 1280 x 1024 at its right; a window on the second
    // one opens a dialog: it shows on the second screen.
    TestStation ts;
    const QRect first(0, 0, 1600, 1200), second(1600, 0, 1280, 1024);
    ts->seams.LayoutScreenArea = first;
    ts->seams.LayoutOtherScreenAreas = {second};
    ASSERT_TRUE(LoadMainWindow(*ts));
    QWidget owner;
    KeepWindowWherePut(&owner);
    owner.setGeometry(2000, 300, 500, 400);
    owner.show();
    QDialog dialog(&owner);
    dialog.resize(300, 200);
    dialog.show();
    QCoreApplication::processEvents();
    const QRect outer = WindowOuterRect(&dialog);
    EXPECT_TRUE(second.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                                        << outer.height();
    dialog.hide();
    UnloadMainWindow(*ts);
}
