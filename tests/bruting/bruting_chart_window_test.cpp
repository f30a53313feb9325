// The live bruting chart: rows added only by the process timer's repaint, the progress and the
// diameter chart by the AUTO box, the photo count, and the offscreen picture of the chart.
#include <gtest/gtest.h>

#include <QChartView>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "bruting/auto_form3.h"
#include "bruting/auto_form4.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/register/register_services.h"
#include "side_panel_station.h"
#include "test_support.h"

namespace {

constexpr int PhotoCountLine = 124;

class BrutingChart : public ::testing::Test {
protected:
    void SetUp() override {
        st.core.MachineModel = 1;
        UpgradeRegister(st);
        LoadRegister(st);
        side = &GetAuto_Form3(st);
        panel = &GetAuto_Form5(st);
        chart = &GetAuto_form4(st);
        PrepareSidePanelStation(st);
        side->Mic11->setText("500");
        side->ZoetTimeVal_text->setText("20");
        side->FeedMotorVal_text->setText("80");
    }
    // Only the box of the mode given is ticked.
    void TickOnly(QCheckBox* box) {
        for (QCheckBox* b : {panel->ModeAuto, panel->ModeCut, panel->ModeZoet}) b->setChecked(b == box);
    }

    TestStation ts;
    Station& st = *ts;
    Auto_Form3* side = nullptr;
    Auto_Form5* panel = nullptr;
    Auto_form4* chart = nullptr;
};

TEST_F(BrutingChart, OnlyTheTimerRepaintAddsARowOfTheProgressChart) {
    TickOnly(panel->ModeCut);
    for (int i = 0; i < 3; ++i) {
        side->FeedMotorVal_text->setText(QString::number(80 + 10 * i));
        RepaintBrutingChart(st, true);
    }
    ASSERT_EQ(chart->Rows().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(chart->Rows()[i][0], 80 + 10 * i);
        EXPECT_DOUBLE_EQ(chart->Rows()[i][1], 480) << "column 2 is Mic11 - ZoetTimeVal_text";
    }
    EXPECT_EQ(chart->togglegraf, -1);
    EXPECT_EQ(chart->AxisRange(0), (std::array<double, 2>{0, 480}));
    EXPECT_EQ(chart->AxisRange(1), (std::array<double, 2>{0, 480}));

    // Expose, resize, the button and a plain repaint redraw the rows there are.
    chart->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chart));
    chart->hide();
    chart->show();
    chart->resize(chart->size());
    RepaintBrutingChart(st, false);
    QTest::mouseClick(chart->Command1, Qt::LeftButton);
    EXPECT_EQ(chart->Command1->text(), "2");
    QTest::mouseClick(chart->Command1, Qt::LeftButton);
    EXPECT_EQ(chart->Command1->text(), "2") << "the repaint set the kind back from the AUTO box";
    EXPECT_EQ(chart->Rows().size(), 3u);

    // A fresh START empties the chart.
    ResetBrutingChart(st);
    EXPECT_TRUE(chart->Rows().empty());
}

TEST_F(BrutingChart, ZoetRowsCountTheRunTime) {
    TickOnly(panel->ModeZoet);
    SetHeldValue(st, RegisterLine::TotalTime, "01:02:05");  // as the run's clock shows it
    RepaintBrutingChart(st, true);
    ASSERT_EQ(chart->Rows().size(), 1u);
    EXPECT_DOUBLE_EQ(chart->Rows()[0][0], 3600 + 120 + 5);
}

TEST_F(BrutingChart, NothingBeforeStartupIsDone) {
    TickOnly(panel->ModeCut);
    st.core.StartupDoneFlag = false;
    RepaintBrutingChart(st, true);
    EXPECT_TRUE(chart->Rows().empty());
}

TEST_F(BrutingChart, DiameterChartRowsFollowThePhotoCount) {
    TickOnly(panel->ModeAuto);
    st.stonemodel.Plans.Diameter[0] = 450;  // 4.5 mm
    st.stonemodel.Plans.Obj_Pos_x[0] = 240;
    st.measurement.ViewDiameterStats.Minimum = 460;
    st.measurement.ViewDiameterStats.Maximum = 512.34;
    const struct {
        const char* photos;
        size_t rows;
    } cases[] = {{"36", 20}, {"20", 20}, {"8", 8}};
    for (const auto& c : cases) {
        SetHeldRegisterText(st, PhotoCountLine, c.photos);
        ASSERT_EQ(HeldRegisterText(st, PhotoCountLine), c.photos);
        RepaintBrutingChart(st, false);
        EXPECT_EQ(chart->togglegraf, 0);
        ASSERT_EQ(chart->Rows().size(), c.rows) << c.photos;
        for (const BrutingChartRow& row : chart->Rows()) {
            EXPECT_DOUBLE_EQ(row[0], 4.5);
            EXPECT_DOUBLE_EQ(row[1], 4.8) << "2 x (Obj_Pos_x - edge 0) in mm";
        }
    }
    // The plan below the smallest view diameter sets the lower bound.
    EXPECT_DOUBLE_EQ(chart->AxisRange(0)[0], 4.5);
    EXPECT_DOUBLE_EQ(chart->AxisRange(0)[1], 5.123);
    st.stonemodel.Plans.Diameter[0] = 600;
    RepaintBrutingChart(st, true);
    EXPECT_DOUBLE_EQ(chart->AxisRange(1)[0], 4.6);
    EXPECT_DOUBLE_EQ(chart->AxisRange(1)[1], 6.0);
    EXPECT_EQ(chart->Rows().size(), 8u) << "the timer's repaint rebuilds the diameter chart too";
}

TEST_F(BrutingChart, OffscreenPictureMatchesItsBaseline) {
    TickOnly(panel->ModeCut);
    const int fed[] = {0, 60, 150, 260, 330, 410};
    for (int amount : fed) {
        side->FeedMotorVal_text->setText(QString::number(amount));
        RepaintBrutingChart(st, true);
    }
    // The chart alone at a fixed size: the button below it takes its height from whichever face
    // stands in for its font on the machine, which is no part of the chart.
    chart->MGraph->setFixedSize(200, 480);
    chart->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chart));
    EXPECT_EQ(chart->Rows().size(), std::size(fed));
    EXPECT_TRUE(MatchesBaseline(chart->MGraph->grab().toImage(), "bruting_chart_progress", 16, 40));
}

}  // namespace
