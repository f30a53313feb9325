// The bruting log: the day's file in the data folder, its header and a line per PAUSE and RESET.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>

#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "definitions/definitions_services.h"
#include "bruting/bruting_test_station.h"
#include "test_support.h"

namespace {

const QByteArray Header =
    "Stone_ID,Date,Time,Total_Time,Bruting_Time,Time_Remains,Start_Time,Brut_Time,End_Time,Diameter,Weight,"
    "Total_Microns,Safety,To_Cut,Total_Cut,Remain_Cut,Feed_Steps,Feed_Time,Cycle";

class BrutingLog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenBrutingStation(st));
        s = &GetAuto_Form3(st);
        b = &GetAuto_Form5(st);
        SetHeldRegisterText(st, RegisterLine::AlwaysResetTime, "1");
        SetHeldRegisterText(st, RegisterLine::CutLift, "0");
        st.core.DelayNanosPerCount = 0;
        st.core.StartupDoneFlag = true;
        UseManualJobClock(st, QDateTime(QDate(2026, 3, 2), QTime(10, 0, 0)));
        st.bruting.JobStartTime = QDateTime(QDate(2026, 3, 2), QTime(9, 30, 0));
        ASSERT_TRUE(QDir(ts.Folder.path()).mkpath("stone"));
        st.core.DataFolder = QDir(ts.Folder.path()).filePath("stone");
    }
    QString LogPath() const { return QDir(st.core.DataFolder).filePath("20260302.txt"); }
    QList<QByteArray> LogLines() const {
        QFile f(LogPath());
        if (!f.open(QIODevice::ReadOnly)) return {};
        QList<QByteArray> lines = f.readAll().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        for (QByteArray& l : lines) {
            EXPECT_TRUE(l.endsWith('\r')) << l.toStdString();
            l.chop(1);
        }
        return lines;
    }
    void WriteExport(const QByteArray& stoneName) {
        QFile f(QDir(st.core.DataFolder).filePath("test.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Version]\r\nV=2\r\n[NumericalParameters]\r\nDIAMETER_MM=3.5\r\nSTONE_FILENAME=" +
                stoneName + "\r\n");
    }
    void StartCut() {
        for (QCheckBox* box : {b->ModeAuto, b->ModeCut, b->ModeZoet}) box->setChecked(box == b->ModeCut);
        b->OpnCut->setCurrentIndex(1);
        SetJob();
        BtnStart_Click(st);
        ASSERT_EQ(b->ScAlt3->text(), "RUNNING");
        SetJob();  // as START's refresh filled the boxes from the plan
    }
    void SetJob() {
        s->Mic11->setText("100");
        s->ZoetTimeVal_text->setText("20");
        // The fed counter as a job left it: its box takes no typing while a job runs.
        TypeJobAmount(st.core.Job.Fed, "0");
        st.SidePanel().ShowJobAmounts();
        s->OfftimeVal->setText("30");
    }

    TestStation ts;
    Station& st = *ts;
    Auto_Form3* s = nullptr;
    Auto_Form5* b = nullptr;
};

TEST_F(BrutingLog, APauseWritesTheHeaderAndAResumedRunRepeatsItsStartTimes) {
    WriteExport("abc.ox2z");
    st.definitions.PixelsPerMm = 100;
    StartCut();
    st.stonemodel.Plans.Diameter[st.stonemodel.PlanSlot] = 350;
    st.stonemodel.Plans.Weight[st.stonemodel.PlanSlot] = 0.1234;
    AdvanceJobClockOnLine(st, 5);
    // 30 microns fed, 50 left; the boxes that show the amounts at some steps of a run hold others.
    TypeJobAmount(st.core.Job.Fed, "30");
    s->ScMainActH->setText("10");
    s->ScActHDash->setText("70");
    s->tmic->setText("0.208333");
    st.bruting.Look.CycleCaption = "OrvDefault";  // as the register editor's cycle file names it
    BtnPause_Click(st);

    QList<QByteArray> lines = LogLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], Header);
    const QList<QByteArray> first = lines[1].split(',');
    ASSERT_EQ(first.size(), 19) << lines[1].toStdString();
    const QList<QByteArray> expected = {"abc",    "02/03/2026", "10:00:05", "00:30:05",  "00:00:05",
                                        first[5], "09:30:00",   "10:00:00", "10:00:05",  "3.50",
                                        "0.1234", "100.0",      "20.0",     "80.0",      "30.0",
                                        "50.0",   "0.2",        "30.0",     "OrvDefault"};
    EXPECT_EQ(first, expected) << lines[1].toStdString();

    // Resumed ten seconds later and paused again: the same start times, later times.
    AdvanceJobClockOnLine(st, 10);
    BtnStart_Click(st);
    s->Mic11->setText("100");  // as START's refresh filled it from the plan
    AdvanceJobClockOnLine(st, 5);
    ASSERT_EQ(b->ScAlt3->text(), "RUNNING");
    BtnPause_Click(st);
    lines = LogLines();
    ASSERT_EQ(lines.size(), 3);
    const QList<QByteArray> second = lines[2].split(',');
    ASSERT_EQ(second.size(), 19);
    EXPECT_EQ(second[2], "10:00:20");
    EXPECT_EQ(second[4], "00:00:20");
    EXPECT_EQ(second[6], first[6]);
    EXPECT_EQ(second[7], first[7]);

    // RESET writes one more line.
    BtnReset_Click(st);
    EXPECT_EQ(LogLines().size(), 4);
}

// A job that ends by its amount has no time left, and one resumed from PAUSE that ends at its
// first second logs the times of its resume, not its pause's. A job of 79 microns in feeds of 20
// (4 pulses of 5 microns), one a second: its fourth second feeds the 3 pulses that fit, then PAUSE
// at 10:00:04; START ten minutes later, and the next second finds less than a pulse left.
TEST_F(BrutingLog, AJobDoneLogsNoTimeLeftAndAResumedOneTheTimesOfItsResume) {
    for (auto [line, text] :
         std::initializer_list<std::pair<int, const char*>>{{RegisterLine::FeedStepMulti, "10"},
                                                            {RegisterLine::M3MoveSteps, "2"},
                                                            {RegisterLine::FeedMSteps, "2"},
                                                            {RegisterLine::AutoLift, "0"},
                                                            {RegisterLine::M4Dir, "0"},
                                                            {RegisterLine::FeedRateUp, "5"},
                                                            {RegisterLine::FeedRateDown, "0"}})
        SetHeldRegisterText(st, line, text);
    st.core.Cycle = OneRowCycle(2);
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::TableBlocker)] = 1;
    for (QCheckBox* mode : {b->ModeCut, b->ModeAuto}) {
        SCOPED_TRACE(mode->objectName().toStdString());
        UseManualJobClock(st, QDateTime(QDate(2026, 3, 2), QTime(10, 0, 0)));
        for (QCheckBox* box : {b->ModeAuto, b->ModeCut, b->ModeZoet}) box->setChecked(box == mode);
        b->OpnCut->setCurrentIndex(1);
        b->OpnAuto->setCurrentIndex(1);
        auto setJob = [this] {
            SetJob();
            s->Mic11->setText("99");
            s->OfftimeVal->setText("1");
        };
        setJob();
        BtnStart_Click(st);
        ASSERT_EQ(b->ScAlt3->text(), "RUNNING");
        setJob();
        AdvanceJobClockOnLine(st, 4);
        ASSERT_EQ(st.core.Job.Fed.Value, 75);
        BtnPause_Click(st);
        AdvanceJobClockOnLine(st, 600);
        BtnStart_Click(st);
        ASSERT_EQ(b->ScAlt3->text(), "RUNNING");
        AdvanceJobClockOnLine(st, 1);
        ASSERT_EQ(b->ScAlt3->text(), "RESET");
        const QList<QByteArray> fields = LogLines().last().split(',');
        ASSERT_EQ(fields.size(), 19);
        EXPECT_EQ(fields[2], "10:10:05");  // Time: the line's own
        EXPECT_EQ(fields[4], "00:10:04");  // Bruting_Time
        EXPECT_EQ(fields[5], "00:00:00");  // Time_Remains
        EXPECT_EQ(fields[8], "10:10:04");  // End_Time
        EXPECT_EQ(fields[14], "75.0");     // Total_Cut
        EXPECT_EQ(b->Label1->text(), "00:00:00");
    }
}

TEST_F(BrutingLog, TheStoneIdComesFromThePlanningExportAndKeepsTheColumns) {
    struct Case {
        const char* what;
        QByteArray stoneName;  // empty: no export file
        QByteArray id;
    } cases[] = {
        {"name and extension", "abc.ox2z", "abc"},
        {"five characters or fewer", "a.ox2", ""},
        {"no export", "", ""},
        // A separator inside a field becomes a blank, so the line keeps its 19 fields.
        {"comma in the name", "a,b.ox2z", "a b"},
    };
    for (const Case& c : cases) {
        QFile::remove(QDir(st.core.DataFolder).filePath("test.txt"));
        if (!c.stoneName.isEmpty()) WriteExport(c.stoneName);
        s->ZoetTimeVal_text->setText("2,5\n");
        AppendBrutingLog(st);
        const QList<QByteArray> fields = LogLines().last().split(',');
        ASSERT_EQ(fields.size(), 19) << c.what;
        EXPECT_EQ(fields[0], c.id) << c.what;
        EXPECT_EQ(fields[12], "2 5 ") << c.what;
    }
}

TEST_F(BrutingLog, WithoutADataFolderTheLogGoesToTheProgramFolder) {
    st.core.DataFolder.clear();
    AppendBrutingLog(st);
    EXPECT_TRUE(QFile::exists(st.FilePath("20260302.txt")));
    EXPECT_EQ(BrutingLogPath(st, QDate(2026, 3, 2)), st.FilePath("20260302.txt"));
}

TEST_F(BrutingLog, ALogThatCannotBeWrittenIsToldOnceAndTheRunGoesOn) {
    // The data folder below a plain file; a named pipe or a folder in the log's place. The pipe is
    // never opened for writing, so it cannot hold the run.
    ts.WriteFile("plain", "x");
    const QString below = st.FilePath("plain") + "/stone", stone = st.core.DataFolder;
    struct Case {
        const char* Name;
        std::function<void()> Make;
    } cases[] = {
        {"below a plain file", [&] { st.core.DataFolder = below; }},
        {"a named pipe", [&] { ASSERT_EQ(mkfifo(QFile::encodeName(LogPath()).constData(), 0644), 0); }},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(LogPath())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        st.core.DataFolder = stone;
        QDir(LogPath()).removeRecursively();
        QFile::remove(LogPath());
        c.Make();
        ts.Prompts().History.clear();
        st.bruting.BrutingLogFailureReported = false;
        StartCut();
        BtnPause_Click(st);
        EXPECT_EQ(b->ScAlt3->text(), "PAUSE");
        BtnStart_Click(st);
        EXPECT_EQ(b->ScAlt3->text(), "RUNNING");
        BtnPause_Click(st);
        EXPECT_EQ(b->ScAlt3->text(), "PAUSE");
        int told = 0;
        for (const auto& asked : ts.Prompts().History) told += asked.Title == "Bruting log";
        EXPECT_EQ(told, 1);
        BtnReset_Click(st);
    }
}

// The amounts typed in the side panel are the numbers the run feeds by and the log writes; the
// run's feed shows in the fed box with two decimals.
TEST_F(BrutingLog, TheJobAmountsTypedInTheSidePanelReachTheRunAndTheLog) {
    s->Mic11->setText("300");
    s->ZoetTimeVal_text->setText("40");
    s->FeedMotorVal_text->setText("25");
    s->OfftimeVal->setText("30");
    const JobAmounts& job = st.core.Job;
    EXPECT_EQ(job.Target.Value, 300);
    EXPECT_EQ(job.Safety.Value, 40);
    EXPECT_EQ(job.Fed.Value, 25);
    EXPECT_EQ(job.OffTime.Value, 30);
    AppendBrutingLog(st);
    QList<QByteArray> fields = LogLines().last().split(',');
    ASSERT_EQ(fields.size(), 19);
    // Total, safety, to cut (300 - 40), cut, remaining (260 - 25), ..., off time.
    EXPECT_EQ(fields.mid(11, 5), (QList<QByteArray>{"300.0", "40.0", "260.0", "25.0", "235.0"}));
    EXPECT_EQ(fields[17], "30.0");

    // A CUT job's feed with 7.5 microns left (less than a feed of 16 steps of 2.5 microns, a pulse
    // a step) feeds the three whole pulses that fit: up to the target, 252.5 + 7.5.
    s->FeedMotorVal_text->setText("252.5");
    JobFeedFigures feed;
    feed.FeedSteps = 16;
    feed.MicronsPerStep = 2.5;
    feed.PulsesPerStep = 1;
    feed.FeedsUp = 5;
    FixJobFeed(st, feed);
    st.bruting.Run = RunState::Running;
    st.bruting.BrutMode = 2;
    st.bruting.FeedPhaseCounter = 0;
    {
        const MachineAsk job(st, MachineActor::BrutingJob);
        OffTimeFeed(st);
    }
    // The job holds the machine until the line has carried its feed.
    ASSERT_TRUE(WaitLineIdle(st));
    st.bruting.Run = RunState::Reset;
    EXPECT_EQ(job.Fed.Value, 260);
    EXPECT_EQ(s->FeedMotorVal_text->text(), "260.00");
    AppendBrutingLog(st);
    fields = LogLines().last().split(',');
    ASSERT_EQ(fields.size(), 19);
    EXPECT_EQ(fields.mid(11, 5), (QList<QByteArray>{"300.0", "40.0", "260.0", "260.0", "0.0"}));
}

}  // namespace
