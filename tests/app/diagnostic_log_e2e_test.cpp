// What an engineer finds in station.log: each line timed in ISO 8601 with its offset from UTC; a
// save with its record, row and database; a report page printed as a PDF and where; a bruting
// run's start and end with its mode, job and fed amount. And the devices that did not open at
// start-up, told once each.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "bruting/bruting_test_station.h"
#include "core/core_services.h"
#include "core/window/main1.h"
#include "core/window/main_window_services.h"
#include "records/database_services.h"
#include "reports/report_windows.h"
#include "test_support.h"

namespace {

QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The log of the station's program folder, kept from the start of the test to its end.
class LoggedStation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(diagnostic_log::Start(st.ProgramFolder(), st.platform.Ini, nullptr));
    }
    void TearDown() override {
        diagnostic_log::Stop();
        // Every line starts with its local time and the offset from UTC.
        static const QRegularExpression timed(
            R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d \w+ [\w.]+: )");
        for (const QString& line : Log().split('\n', Qt::SkipEmptyParts))
            EXPECT_TRUE(timed.match(line).hasMatch()) << line.toStdString();
    }
    QString Log() const { return ReadText(st.FilePath("station.log")); }

    TestStation ts;
    Station& st = *ts;
};

}  // namespace

TEST_F(LoggedStation, ASaveAndAPrintedReportAreLogged) {
    ASSERT_TRUE(LoadMainWindow(st));
    st.core.DelayNanosPerCount = 0;
    st.stonemodel.Plans.Diameter[0] = 512;
    ts.Prompts().Answers = {PromptAnswer::Yes};  // "Save ?"
    // Ctrl+3: report 0 saves the stone first, then shows the report.
    QTest::keyClick(&GetMain1(st), Qt::Key_3, Qt::ControlModifier);
    ASSERT_EQ(ts.ReadFile("STONES.dpf").size(), 2008);
    EXPECT_TRUE(Log().contains("stone saved: record 1 of " +
                               QDir::toNativeSeparators(st.FilePath("STONES.dpf")) +
                               "; results database SQLite \"" +
                               QDir::toNativeSeparators(st.FilePath("DBases/Out.Mdb")) + "\": row 1\n"))
        << Log().toStdString();

    solan1* report = st.windows.Find<solan1>();
    ASSERT_TRUE(report);
    report->prt->trigger();
    const QStringList pdfs = QDir(st.FilePath("Prints")).entryList({"*.pdf"}, QDir::Files);
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_TRUE(Log().contains(
        " written as a PDF: " + QDir::toNativeSeparators(st.FilePath("Prints/" + pdfs[0])) + "\n"))
        << Log().toStdString();
    UnloadMainWindow(st);
}

TEST_F(LoggedStation, ABrutingRunsStartAndEndAreLogged) {
    ASSERT_NO_FATAL_FAILURE(OpenBrutingMachine(st));
    st.core.Cycle = SmallCycle();
    st.core.DelayNanosPerCount = 0;
    st.core.StartupDoneFlag = true;
    SetHeldRegisterText(st, RegisterLine::AlwaysResetTime, "1");
    SetHeldValue(st, RegisterLine::ModeAuto, "0");
    SetHeldValue(st, RegisterLine::ModeZoet, "0");
    SetHeldValue(st, RegisterLine::ModeCut, "1");
    SetHeldValue(st, RegisterLine::CutDirection, "1");
    UseManualJobClock(st, ClockStart);
    st.core.DataFolder = st.ProgramFolder();
    auto job = [&](const char* fed) {
        auto& j = st.core.Job;
        TypeJobAmount(j.Target, "120");
        TypeJobAmount(j.Safety, "10");
        TypeJobAmount(j.Fed, fed);
        TypeJobAmount(j.OffTime, "3");
    };
    job("0");
    BtnStart_Click(st);
    ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING");
    EXPECT_TRUE(Log().contains("bruting run starts: mode CUT, job 120 microns (safety 10), fed 0 microns"))
        << Log().toStdString();
    job("40");
    BtnPause_Click(st);
    EXPECT_TRUE(Log().contains("bruting run paused: mode CUT, job 120 microns (safety 10), fed 40 microns"))
        << Log().toStdString();
    BtnStart_Click(st);
    EXPECT_TRUE(Log().contains("bruting run resumes: mode CUT")) << Log().toStdString();
    // Nothing is left to cut: the run ends at its next tick.
    job("110");
    AdvanceJobClockOnLine(st, 1);
    ASSERT_EQ(st.bruting.BrutingRunState(), "RESET");
    const QString log = Log();
    EXPECT_TRUE(log.contains("bruting run: the job is done")) << log.toStdString();
    EXPECT_TRUE(
        log.contains("bruting run ends (RESET): mode CUT, job 120 microns (safety 10), fed 110 microns"))
        << log.toStdString();
    // RESET with no run going logs no run's end.
    BtnReset_Click(st);
    EXPECT_EQ(Log().count("bruting run ends"), 1);
    // A job paused, then ended by RESET (STOP): its end too.
    job("20");
    BtnStart_Click(st);
    ASSERT_EQ(st.bruting.BrutingRunState(), "RUNNING");
    BtnPause_Click(st);
    BtnReset_Click(st);
    EXPECT_EQ(Log().count("bruting run ends"), 2);
    EXPECT_TRUE(Log().contains("bruting run ends (RESET): mode CUT, job 120 microns (safety 10), fed 20 microns"))
        << Log().toStdString();
}

TEST(StartupDevices, DevicesThatDidNotOpenAreToldOnceAndStartUpGoesOn) {
    QTemporaryDir missing;
    TestStation ts;
    PlatformConfig config;
    config.Prompts = "scripted";
    config.Printing = "none";
    config.Controller = "serial";
    config.SerialDevice = missing.filePath("ttyUSB0");
    config.PortIo = "ppdev";
    config.PortDevice = missing.filePath("parport0");
    ts.St = std::make_unique<Station>(ts.Folder.path(), Platform::Create(config));
    WireStation(*ts.St);
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    QStringList titles;
    for (const auto& asked : ts.Prompts().History) {
        if (asked.Title == "Parallel port") {
            EXPECT_TRUE(asked.Text.startsWith("The parallel port " + config.PortDevice +
                                              " cannot be opened: No such file or directory."))
                << asked.Text.toStdString();
        }
        if (asked.Title == "Controller link") {
            EXPECT_TRUE(asked.Text.contains("on " + config.SerialDevice + " (controller port "))
                << asked.Text.toStdString();
        }
        titles << asked.Title;
    }
    EXPECT_EQ(titles.count("Parallel port"), 1);
    EXPECT_EQ(titles.count("Controller link"), 1);
    EXPECT_TRUE(st.core.StartupDoneFlag);
    UnloadMainWindow(st);
}
