// A job's count is never dropped in silence. Exit while a job runs or pauses asks first, naming
// what the job has fed; a station that starts after a job it did not end (Exit, a kill) tells it
// before anything moves the feed, and its first START asks whether the same stone is still on the
// machine. Checked at the far end of the line: the simulated controller behind a pseudo-terminal,
// which outlives the station, as a machine outlives the program. A new folder's register: 16
// microns a pulse, 16 pulses a feed, one feed a second.
#include <QCheckBox>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <signal.h>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "core/window/main1.h"
#include "core/window/main_menus.h"
#include "core/window/main_window_services.h"
#include "platform/sim/pty_controller_host.h"
#include "platform/sim/sim_controller.h"
#include "pty_job.h"
#include "sim_controller_program.h"
#include "test_paths.h"
#include "test_support.h"
#include "vnc_keyboard.h"

namespace {

const QDateTime ClockStart(QDate(2026, 3, 2), QTime(10, 0, 0));
const QString NotEndedTitle = "Bruting job not ended";

// The job of the issue's count: 1150 microns to cut, 71 whole pulses; three feeds cut 48 (768
// microns).
constexpr int ToCut = 1150, JobPulses = 71, FedPulses = 48;

// A station of the test's program folder on a serial line to `device`, started as the program
// starts it (again, on the same folder), its line open, the job clock the test's.
void StartStationOn(TestStation& ts, const QString& device) {
    PlatformConfig config;
    config.Controller = "serial";
    config.SerialDevice = device;
    config.Prompts = "scripted";
    ts.St = std::make_unique<Station>(ts.Folder.path(), Platform::Create(config));
    WireStation(*ts);
    Station& st = *ts;
    UseManualJobClock(st, ClockStart);
    ASSERT_TRUE(LoadMainWindow(st));
    ASSERT_TRUE(ControllerLinkOpen(st));
    st.core.DelayNanosPerCount = 0;
    SetHeldRegisterText(st, RegisterLine::AlwaysResetTime, "1");
}

// The notices and questions told since the last look, by title.
QStringList ToldUnder(ScriptedPrompts& p, const QString& title) {
    QStringList told;
    for (const auto& a : p.History)
        if (a.Title == title) told << a.Text;
    return told;
}

class PtyJobNotEnded : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.Start()); }
    void TearDown() override {
        EXPECT_EQ(host.Sim().MalformedPulses(), 0);
        if (loaded_) UnloadMainWindow(*ts);
    }
    // The station starts on the folder (again), its line open, as the program starts it.
    void Start() {
        loaded_ = true;
        ASSERT_NO_FATAL_FAILURE(StartStationOn(ts, host.SlaveName()));
        Station& st = *ts;
        side = &GetAuto_Form3(st);
        b = &GetAuto_Form5(st);
        ProcessEventsFor(50);
    }
    Station& st() { return *ts; }
    // The stone on the machine, as the Entry Window holds its key.
    void EnterStone() {
        auto& boxes = st().records.Entry.TxtEntries;
        boxes[4] = "K-12";
        boxes[5] = "7";
        boxes[6] = "3";
    }
    // A CUT job of `ToCut` microns started, run three seconds: three feeds.
    void ThreeFeedsOfAJob(const std::pair<double, double>& plan) {
        EnterStone();
        ASSERT_NO_FATAL_FAILURE(SameJob(plan));
        QTest::mouseClick(b->BtnStart, Qt::LeftButton);
        ASSERT_EQ(b->ScAlt3->text(), "RUNNING");
        AdvanceJobClockOnLine(st(), 3);
        ASSERT_TRUE(WaitLineIdle(st()));
        ASSERT_EQ(st().core.Job.Fed.Value, FedPulses * 16);
    }
    // The same job on the same stone: the plan a new folder's first start had (a later start
    // restores another), the brut line the job's amount beyond it.
    void SameJob(const std::pair<double, double>& plan) {
        auto& p = st().stonemodel.Plans;
        p.Diameter[0] = plan.first;
        p.Obj_Pos_y[0] = plan.second;
        ASSERT_NO_FATAL_FAILURE(ptyjob::SetJob(st(), side, b, ToCut, false));
    }
    std::pair<double, double> Plan() {
        return {st().stonemodel.Plans.Diameter[0], st().stonemodel.Plans.Obj_Pos_y[0]};
    }
    // Exit, its question answered Yes: the station ends as Exit ends it.
    void ExitAnsweringYes() {
        ts.Prompts().Answers = {PromptAnswer::Yes};
        ASSERT_TRUE(RunsToQuit([&] { MainMenuItem(st(), "mnuExit")->trigger(); }));
        loaded_ = false;
    }
    // Runs the started job second by second to its end.
    void RunToItsEnd() {
        for (int t = 0; t < 30 && b->ScAlt3->text() == "RUNNING"; ++t) AdvanceJobClockOnLine(st(), 1);
        ASSERT_EQ(b->ScAlt3->text(), "RESET");
        ASSERT_TRUE(WaitLineIdle(st()));
    }

    PtyControllerHost host;
    TestStation ts;
    bool loaded_ = false;
    Auto_Form3* side = nullptr;
    Auto_Form5* b = nullptr;
};

// Exit while the job runs and while it pauses: the question (No by default) names the fed amount,
// and No leaves the job as it was. Yes ends the station; the next start tells the job that did not
// end before anything moves the feed, and its first START asks as the same-stone question does.
// Yes there cuts only what the first job left: the machine's deepest place is the first job's 71
// pulses past where it started, not 119 (the whole amount again). No starts as a new stone's job.
TEST_F(PtyJobNotEnded, ExitDuringAJobIsAskedToldAtTheNextStartAndItsFirstStartAsks) {
    const struct {
        const char* what;
        bool paused;
        PromptAnswer answer;  // at the next start's first START
        int reach;            // the machine's deepest place past the first START, pulses
    } rows[] = {
        {"running, Yes", false, PromptAnswer::Yes, JobPulses},
        {"paused, Yes", true, PromptAnswer::Yes, JobPulses},
        {"running, No", false, PromptAnswer::No, FedPulses + JobPulses},
    };
    // The stone's plan as a new folder's first start has it.
    std::optional<std::pair<double, double>> plan;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(Start());
        const int64_t startPlace = host.Sim().FeedPlace();
        host.Sim().MarkFeedReach();
        if (!plan) plan = Plan();
        ASSERT_NO_FATAL_FAILURE(ThreeFeedsOfAJob(*plan));
        if (row.paused) QTest::keyClick(&GetMain1(st()), ' ');
        ASSERT_TRUE(WaitLineIdle(st()));
        const QString state = row.paused ? "PAUSE" : "RUNNING";
        ASSERT_EQ(b->ScAlt3->text(), state);

        // No: nothing changes.
        ts.Prompts().History.clear();
        ts.Prompts().Answers = {PromptAnswer::No};
        const QByteArray sentBefore = host.Sim().ReceivedBytes();
        MainMenuItem(st(), "mnuExit")->trigger();
        ASSERT_EQ(ts.Prompts().History.size(), 1u);
        const auto& asked = ts.Prompts().History[0];
        EXPECT_EQ(asked.Buttons, PromptButtons::YesNoDefaultNo);
        EXPECT_EQ(asked.Title, "Exit");
        EXPECT_TRUE(asked.Text.startsWith(QString("A bruting job is %1 on the stone of kapan \"K-12\", lot \"7\", "
                                                  "serial \"3\": its fed counter reads 768 microns of the job's "
                                                  "1150 microns to cut.\n")
                                              .arg(row.paused ? "paused" : "running")))
            << asked.Text.toStdString();
        ProcessEventsFor(50);
        EXPECT_EQ(b->ScAlt3->text(), state);
        EXPECT_EQ(host.Sim().ReceivedBytes(), sentBefore);
        // The close box asks the same.
        ts.Prompts().Answers = {PromptAnswer::No};
        GetMain1(st()).close();
        EXPECT_EQ(ts.Prompts().History.size(), 2u);
        EXPECT_TRUE(GetMain1(st()).isVisible());

        ASSERT_NO_FATAL_FAILURE(ExitAnsweringYes());
        ASSERT_TRUE(WaitUntil([&] { return host.Sim().ReceivedBytes().endsWith("9"); }));
        const int64_t stood = host.Sim().FeedPlace();
        ASSERT_EQ(host.Sim().FeedReach() - startPlace, FedPulses);

        // The next start: the notice, and nothing moved.
        ts.Prompts().History.clear();
        ASSERT_NO_FATAL_FAILURE(Start());
        const QStringList notice = ToldUnder(ts.Prompts(), NotEndedTitle);
        ASSERT_EQ(notice.size(), 1);
        EXPECT_EQ(notice[0].toStdString(),
                  QString("The station was ended (Exit, its close box or a signal) while a bruting job %1 on the "
                          "stone of kapan \"K-12\", lot \"7\", serial \"3\" (a CUT job started 02/03/2026 "
                          "10:00:00): its fed counter read 768 microns then. This start does not know what that "
                          "job cut. Measure the stone.\nThe first START of a job asks whether the same stone is "
                          "still on the machine.")
                      .arg(row.paused ? "was paused" : "ran")
                      .toStdString());
        EXPECT_EQ(ts.Prompts().StandingNotice, NotEndedTitle);
        EXPECT_EQ(host.Sim().FeedPlace(), stood);

        // The first START asks.
        ASSERT_NO_FATAL_FAILURE(SameJob(*plan));
        ts.Prompts().History.clear();
        ts.Prompts().Answers = {row.answer};
        QTest::mouseClick(b->BtnStart, Qt::LeftButton);
        const QStringList question = ToldUnder(ts.Prompts(), "Bruting run");
        ASSERT_EQ(question.size(), 1);
        EXPECT_EQ(ts.Prompts().History[0].Buttons, PromptButtons::YesNoDefaultNo);
        EXPECT_TRUE(question[0].contains("its fed counter read 768 microns then.\nIs the same stone still on the "
                                         "machine, as that job left it?\n\nYes: the feed counter takes the 768 "
                                         "microns that job may have fed, and the job cuts its 382 microns left "
                                         "from where the feed stands.\nNo: the job starts from where the feed "
                                         "stands, as a new stone's job does, and cuts its 1150 microns left"))
            << question[0].toStdString();
        EXPECT_NE(ts.Prompts().StandingNotice, NotEndedTitle);
        ASSERT_EQ(b->ScAlt3->text(), "RUNNING");
        ASSERT_NO_FATAL_FAILURE(RunToItsEnd());
        EXPECT_EQ(host.Sim().FeedReach() - startPlace, row.reach);
        // The job's end: its mark goes, and the next start tells nothing.
        EXPECT_FALSE(QFile::exists(ts.Folder.filePath("job_under_way.txt")));
        UnloadMainWindow(st());
        loaded_ = false;
        ts.Prompts().History.clear();
        ASSERT_NO_FATAL_FAILURE(Start());
        EXPECT_TRUE(ToldUnder(ts.Prompts(), NotEndedTitle).isEmpty());
        // The next row's stone.
        UnloadMainWindow(st());
        loaded_ = false;
    }
}

// The far end's feed place, as the controller program's state says it.
int64_t ProgramFeedPlace(SimControllerProgram& sim) {
    const qsizetype before = sim.Output().count("state ");
    sim.Command("state");
    EXPECT_TRUE(WaitUntil([&] { return sim.Output().count("state ") > before; }));
    const auto match = QRegularExpression(R"(place=(-?\d+))").globalMatch(sim.Output());
    QString last;
    for (auto m = match; m.hasNext();) last = m.next().captured(1);
    return last.toLongLong();
}

QString Log(const QString& folder) {
    QFile log(folder + "/station.log");
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// The station program is killed in the middle of a job (SIGKILL: no Exit, as a power cut leaves
// it). The next start on its folder tells the job that did not end with what its mark, written
// ahead of the feed, says the job may have fed: never less than what reached the machine. The first
// START asks; Yes cuts what is left of the same amount, and the machine never goes past it.
TEST(JobNotEndedE2e, AKillDuringAJobIsToldAtTheNextStartAndItsFirstStartAsks) {
    SimControllerProgram sim;
    ASSERT_TRUE(sim.Started()) << sim.Output().toStdString();
    TestStation ts;
    {
        QFile ini(ts.Folder.filePath("station.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QString("[platform]\ncontroller=serial\nserial_device=%1\nprompts=scripted\n")
                      .arg(sim.Device())
                      .toUtf8());
    }
    const int64_t startPlace = ProgramFeedPlace(sim);
    const int port = FreePort();
    QProcess station;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", QString("vnc:port=%1:size=1280x1024").arg(port));
    station.setProcessEnvironment(env);
    station.setProcessChannelMode(QProcess::MergedChannels);
    station.start(STATION_BINARY, {"--folder", ts.Folder.path()});
    ASSERT_TRUE(station.waitForStarted(10000));
    ASSERT_TRUE(WaitUntil([&] { return Log(ts.Folder.path()).contains("the station is ready"); }))
        << station.readAll().toStdString();
    VncKeyboard keyboard;
    ASSERT_TRUE(keyboard.Connect(port, 10000));
    // "c": a CUT job. Killed once two of its feeds (32 pulses) have reached the machine.
    keyboard.Type('c');
    ASSERT_TRUE(WaitUntil([&] { return sim.Received().count("4546") >= 32; })) << sim.Output().toStdString();
    ASSERT_EQ(kill(pid_t(station.processId()), SIGKILL), 0);
    ASSERT_TRUE(station.waitForFinished(15000));
    const QRegularExpressionMatch job =
        QRegularExpression(R"(bruting run starts: mode CUT, job (\d+) microns \(safety (\d+)\))").match(Log(ts.Folder.path()));
    ASSERT_TRUE(job.hasMatch()) << Log(ts.Folder.path()).toStdString();
    const int toCut = job.captured(1).toInt() - job.captured(2).toInt();
    ProcessEventsFor(200);
    const int64_t cutAtKill = ProgramFeedPlace(sim) - startPlace;
    ASSERT_GE(cutAtKill, 32);

    // The next start, in this process, on the same folder and line.
    ASSERT_NO_FATAL_FAILURE(StartStationOn(ts, sim.Device()));
    Station& st = *ts;
    QStringList notice;
    for (const auto& a : ts.Prompts().History)
        if (a.Title == NotEndedTitle) notice << a.Text;
    ASSERT_EQ(notice.size(), 1);
    const QRegularExpressionMatch said = QRegularExpression(
        R"(^The station stopped without ending its bruting job \(it was killed, or the power went\) on the stone with no key entered \(kapan, lot and serial empty\) \(a CUT job started [0-9/]+ [0-9:]+\): its fed counter read ([0-9.]+) microns when it was last noted, and the job may have fed up to ([0-9.]+) microns\. This start does not know what that job cut\. Measure the stone\.)")
                                                .match(notice[0]);
    ASSERT_TRUE(said.hasMatch()) << notice[0].toStdString();
    const double upTo = said.captured(2).toDouble();
    // Never less than the machine had at the kill, and within a feed or so of it.
    EXPECT_GE(upTo, cutAtKill * 16.0);
    EXPECT_LE(upTo, cutAtKill * 16.0 + 2 * 256);
    EXPECT_EQ(ProgramFeedPlace(sim) - startPlace, cutAtKill);

    // START, Yes: the fed counter takes what the job may have fed; it cuts what is left of the same
    // amount, never past it.
    ASSERT_NO_FATAL_FAILURE(ptyjob::SetJob(st, &GetAuto_Form3(st), &GetAuto_Form5(st), toCut, false));
    ts.Prompts().History.clear();
    ts.Prompts().Answers = {PromptAnswer::Yes};
    Auto_Form5& b = GetAuto_Form5(st);
    QTest::mouseClick(b.BtnStart, Qt::LeftButton);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains("Is the same stone still on the machine"));
    EXPECT_EQ(st.core.Job.Fed.Value, upTo);
    ASSERT_EQ(b.ScAlt3->text(), "RUNNING");
    for (int t = 0; t < 30 && b.ScAlt3->text() == "RUNNING"; ++t) AdvanceJobClockOnLine(st, 1);
    ASSERT_EQ(b.ScAlt3->text(), "RESET");
    ASSERT_TRUE(WaitLineIdle(st));
    ProcessEventsFor(100);
    const int64_t reach = ProgramFeedPlace(sim) - startPlace;
    EXPECT_LE(reach * 16, toCut);
    EXPECT_GE(reach * 16, toCut - (upTo - cutAtKill * 16.0) - 16);
    UnloadMainWindow(st);
}

}  // namespace
