// The live bruting chart at start-up: shown with the bruting panel and placed by the layout file.
#include <gtest/gtest.h>

#include <QTest>

#include <QScreen>

#include "app/app_services.h"
#include "app/window_layout.h"
#include "bruting/auto_form4.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "test_support.h"

TEST(BrutingChartStartup, ShownWithTheBrutingPanelWhereTheLayoutFilePlacesIt) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    Auto_form4* chart = st.windows.Find<Auto_form4>();
    ASSERT_NE(chart, nullptr);
    // The seeded layout's chart block: 5800 x 5400 twips.
    EXPECT_TRUE(chart->isVisible());
    EXPECT_TRUE(GetAuto_Form5(st).isVisible());
    QStringList items;
    ASSERT_TRUE(textfile::ReadItems(st.FilePath("winpos.txt"), items));
    const layout::WindowLayout l = layout::ComputeWindowLayout(items, chart->screen()->availableGeometry());
    ASSERT_TRUE(l.Blocks[3].Usable);
    EXPECT_EQ(chart->geometry(), l.Blocks[3].Rect);
    EXPECT_EQ(chart->size(), QSize(387, 360));
    EXPECT_TRUE(chart->windowFlags() & Qt::FramelessWindowHint);
    UnloadMainWindow(st);
}
