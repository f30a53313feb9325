// A CUT job on the simulated machine with the default cycle, started from the shown bruting panel
// and run on the manual job clock to its end.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "bruting/auto_form3.h"
#include "bruting/auto_form4.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "core/window/main1.h"
#include "measurement/measurement_services.h"
#include "platform/sim/sim_controller.h"
#include "records/records_services.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

TEST(BrutingJobE2e, ACutJobRunsOnTheJobClockToItsEnd) {
    TestStation ts;
    Station& st = *ts;
    const QDateTime start(QDate(2026, 3, 2), QTime(10, 0, 0));
    UseManualJobClock(st, start);
    ASSERT_TRUE(LoadMainWindow(st));
    SimulatedController* sim = st.platform.SimController;
    ASSERT_NE(sim, nullptr);
    ASSERT_TRUE(ControllerLinkOpen(st));
    Auto_Form5& b = GetAuto_Form5(st);
    Auto_Form3& side = GetAuto_Form3(st);
    ASSERT_TRUE(b.isVisible());
    ASSERT_GT(st.core.Cycle.Count, 1);
    st.core.DelayNanosPerCount = 0;
    st.bruting.JobStartTime = start.addSecs(-60);  // the job began a minute before this run
    // One feed of the default cycle's 16 steps removes 10 microns.
    for (auto [line, text] :
         std::initializer_list<std::pair<int, const char*>>{{RegisterLine::AlwaysResetTime, "1"},
                                                            {RegisterLine::CutLift, "2"},
                                                            {RegisterLine::M4Dir, "0"},
                                                            {RegisterLine::ShouldM2Stop, "0"},
                                                            {RegisterLine::M3MoveSteps, "1"},
                                                            {RegisterLine::FeedStepMulti, "0.625"},
                                                            {RegisterLine::FeedRateUp, "5"},
                                                            {RegisterLine::FeedRateDown, "0"}})
        SetHeldRegisterText(st, line, text);
    // "LOAD ZUZ" chose the stone's folder.
    ASSERT_TRUE(QDir(ts.Folder.path()).mkpath("stone"));
    st.core.DataFolder = QDir(ts.Folder.path()).filePath("stone");

    // The job: 100 microns to the brut line, 20 of them left for the safety, 3 s off-time.
    const auto& p = st.stonemodel.Plans;
    st.core.BrutLine = p.Obj_Pos_y[0] - p.Diameter[0] / 2 - 100 * st.definitions.PixelsPerMm / 1000;
    side.ZoetTime->setValue(20);
    side.OffTime->setValue(3);
    side.FeedMotorVal_text->setText("0");
    for (QCheckBox* box : {b.ModeAuto, b.ModeCut, b.ModeZoet}) box->setChecked(false);
    QTest::mouseClick(b.ModeCut, Qt::LeftButton);
    b.OpnCut->setCurrentIndex(1);
    QTest::mouseClick(b.BtnStart, Qt::LeftButton);
    ASSERT_EQ(b.ScAlt3->text(), "RUNNING");
    ASSERT_EQ(side.Mic11->text(), "100");
    ASSERT_EQ(side.ZoetTimeVal_text->text(), "20");
    ASSERT_EQ(side.OfftimeVal->text(), "3");
    sim->ClearLog();

    // Feeds every off-time: 3 s while the amount left is above 15, then 3 x 1.3 s; the run ends
    // at the tick that finds nothing left.
    std::vector<int> feeds;
    int endTick = 0;
    QByteArray lastTick;
    for (int tick = 1; tick <= 600 && !endTick; ++tick) {
        const int64_t before = sim->FeedPosition();
        AdvanceJobClockOnLine(st, 1);
        lastTick = sim->ReceivedBytes();
        sim->ClearLog();
        if (b.ScAlt3->text() != "RUNNING")
            endTick = tick;
        else if (sim->FeedPosition() > before)
            feeds.push_back(tick);
    }
    EXPECT_EQ(feeds, (std::vector<int>{3, 6, 9, 12, 15, 18, 21, 25}));
    EXPECT_EQ(endTick, 26);
    EXPECT_EQ(num::ReadNumber(side.FeedMotorVal_text->text()), 80);
    // The run's lift, then RESET's characters with its own lift and the side panel's "C".
    const QByteArray lift = QByteArray("3536").repeated(2);
    EXPECT_EQ(lastTick, lift + "7J" + lift + "222JC");
    EXPECT_EQ(sim->FeedPosition(), 8 * 16 - 4);
    EXPECT_EQ(sim->MalformedPulses(), 0);
    EXPECT_FALSE(sim->StrokeMotorOn());
    EXPECT_EQ(b.ScAlt3->text(), "RESET");
    EXPECT_TRUE(b.BtnStart->isEnabled());
    EXPECT_TRUE(ProcessOverShown(st));
    // The process-over cover shows no progress bar across the measuring view.
    const auto* bar = GetMain1(st).findChild<QProgressBar*>("ProgressBar1");
    EXPECT_TRUE(!bar || !bar->isVisible());
    // The feed size of the cycle row, in the side panel and under the main window's view.
    EXPECT_EQ(side.tmic->text(), "10");
    EXPECT_EQ(GetMain1(st).label10[1]->text(), "10");

    // The progress chart took a row every sixth tick, before that tick's feed: the fed amount
    // against the target.
    const Auto_form4* chart = st.windows.Find<Auto_form4>();
    ASSERT_NE(chart, nullptr);
    std::vector<double> fed;
    for (const BrutingChartRow& row : chart->Rows()) {
        fed.push_back(row[0]);
        EXPECT_EQ(row[1], 80);
    }
    EXPECT_EQ(fed, (std::vector<double>{10, 30, 50, 70}));

    // One log line for the run's RESET in the stone's folder.
    QFile log(QDir(st.core.DataFolder).filePath("20260302.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3);  // header, the line, and nothing after the last line end
    const QList<QByteArray> fields = lines[1].trimmed().split(',');
    ASSERT_EQ(fields.size(), 19);
    EXPECT_EQ(fields[2], "10:00:26");
    EXPECT_EQ(fields[4], "00:00:25");  // as the last full tick left it
    EXPECT_EQ(fields[13], "80.0");

    // A save after the run writes the run's times, as the last full tick showed them, into the
    // stone's database row.
    ts.Prompts().Answers = {PromptAnswer::Yes};
    SaveResultRecord(st);
    const QMap<QString, QString> row = ValuesRow(st, 1);
    EXPECT_EQ(row.value("ACTUAL_TIME"), "00:00:25");
    EXPECT_EQ(row.value("TOTAL_TIME"), "00:01:25");

    UnloadMainWindow(st);
}
