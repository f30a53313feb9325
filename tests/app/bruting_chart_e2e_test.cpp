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
    st.seams.LayoutScreenArea = QRect(0, 0, 1920, 1080);
    ASSERT_TRUE(LoadMainWindow(st));
    Auto_form4* chart = st.windows.Find<Auto_form4>();
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->isVisible());
    EXPECT_TRUE(GetAuto_Form5(st).isVisible());
    // The seeded layout's chart block: 3000 x 7755 twips at 17910, 8160, below the bruting panel.
    EXPECT_EQ(chart->geometry(), QRect(1194, 544, 200, 517));
    EXPECT_TRUE(chart->windowFlags() & Qt::FramelessWindowHint);
    UnloadMainWindow(st);
}
