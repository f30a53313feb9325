// A CUT run on the simulated machine, as an operator runs it from the shown bruting panel and
// the main window's keys.
#include <QApplication>
#include <QDate>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "core/window/main1.h"
#include "platform/sim/pty_controller_host.h"
#include "platform/sim/sim_controller.h"
#include "sim_controller_program.h"
#include "test_support.h"

TEST(BrutingRunE2e, ACutRunStartsPausesResumesAndResets) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    SimulatedController* sim = st.platform.SimController;
    ASSERT_NE(sim, nullptr);
    ASSERT_TRUE(ControllerLinkOpen(st));
    main1& w = GetMain1(st);
    Auto_Form5& b = GetAuto_Form5(st);
    ASSERT_TRUE(b.isVisible());
    SetHeldRegisterText(st, RegisterLine::AlwaysResetTime, "1");
    SetHeldRegisterText(st, RegisterLine::CutLift, "2");
    SetHeldRegisterText(st, RegisterLine::M4Dir, "0");
    SetHeldRegisterText(st, RegisterLine::ShouldM2Stop, "0");
    auto sent = [&] {
        const QByteArray bytes = sim->ReceivedBytes();
        sim->ClearLog();
        return bytes;
    };
    // No question may come up in this run.
    bool asked = false;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* m = QApplication::activeModalWidget(); m && m->objectName() == "FrmMSG1") {
            asked = true;
            m->close();
        }
    });
    guard.start(20);

    for (QCheckBox* box : {b.ModeAuto, b.ModeCut, b.ModeZoet}) box->setChecked(false);
    QTest::mouseClick(b.ModeCut, Qt::LeftButton);
    ASSERT_TRUE(b.ModeCut->isChecked());
    const int runs = sim->RunStarts();
    sent();
    // The operator clicks START on the panel, which is then the active window.
    b.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&b));
    QTest::mouseClick(b.BtnStart, Qt::LeftButton);
    ASSERT_TRUE(WaitLineIdle(st));
    EXPECT_TRUE(sim->StrokeMotorOn());
    EXPECT_TRUE(sim->SlideOn());
    EXPECT_EQ(sim->RunStarts(), runs + 1);
    EXPECT_EQ(b.ScAlt3->text(), "RUNNING");
    EXPECT_TRUE(sent().endsWith("1K"));

    // The keyboard is the main window's again after the click, and space there pauses, with the
    // lift of the CUT mode.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->window(), &w) << focused->objectName().toStdString();
    QTest::keyClick(focused, ' ');
    EXPECT_EQ(b.ScAlt3->text(), "PAUSE");
    ASSERT_TRUE(WaitLineIdle(st));
    EXPECT_EQ(sent(), "7J" + QByteArray("3536").repeated(2) + "222J");
    EXPECT_EQ(b.ScAlt3->text(), "PAUSE");

    // START resumes without the question; Esc while running sends nothing.
    SetHeldRegisterText(st, RegisterLine::AlwaysResetTime, "0");
    QTest::mouseClick(b.BtnStart, Qt::LeftButton);
    EXPECT_EQ(b.ScAlt3->text(), "RUNNING");
    ASSERT_TRUE(WaitLineIdle(st));
    sent();
    QTest::keyClick(&w, Qt::Key_Escape);
    ASSERT_TRUE(WaitLineIdle(st));
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(b.ScAlt3->text(), "RUNNING");

    // "a" resets.
    QTest::keyClick(&w, 'a');
    EXPECT_EQ(b.ScAlt3->text(), "RESET");
    ASSERT_TRUE(WaitLineIdle(st));
    EXPECT_EQ(sent(), "7J" + QByteArray("3536").repeated(2) + "222JC");
    EXPECT_EQ(b.ScAlt3->text(), "RESET");
    EXPECT_EQ(sim->MalformedPulses(), 0);
    EXPECT_FALSE(asked);

    // Closing the main window sends RESET's characters and "9" last.
    UnloadMainWindow(st);
    // What the line carried at the close reaches the in-process controller through the event loop.
    QCoreApplication::processEvents();
    const QByteArray last = sent();
    EXPECT_TRUE(last.startsWith("7J"));
    EXPECT_TRUE(last.endsWith("2JC9"));
}

TEST(BrutingRunE2e, OverTheSerialPortEveryCharacterArrivesInOrderUpToTheLastAtClose) {
    // The simulated controller behind a pseudo-terminal; the station opens it as its serial port.
    PtyControllerHost host;
    ASSERT_TRUE(host.Start());
    SimulatedController& sim = host.Sim();
    TestStation ts;
    PlatformConfig config;
    config.Controller = "serial";
    config.SerialDevice = host.SlaveName();
    config.Prompts = "scripted";
    ts.St = std::make_unique<Station>(ts.Folder.path(), Platform::Create(config));
    WireStation(*ts.St);
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    ASSERT_TRUE(ControllerLinkOpen(st));
    main1& w = GetMain1(st);
    Auto_Form5& b = GetAuto_Form5(st);
    for (auto [line, text] :
         std::initializer_list<std::pair<int, const char*>>{{RegisterLine::M1MoveSteps, "1"},
                                                            {RegisterLine::M2MoveSteps, "1"},
                                                            {RegisterLine::AlwaysResetTime, "1"},
                                                            {RegisterLine::CutLift, "1"},
                                                            {RegisterLine::M4Dir, "0"},
                                                            {RegisterLine::ShouldM2Stop, "0"}})
        SetHeldRegisterText(st, line, text);
    st.core.DelayNanosPerCount = 0;
    b.MTwo->setValue(113);
    for (QCheckBox* box : {b.ModeAuto, b.ModeCut, b.ModeZoet}) box->setChecked(false);
    QTest::mouseClick(b.ModeCut, Qt::LeftButton);
    ASSERT_TRUE(b.ModeCut->isChecked());
    ProcessEventsFor(100);
    sim.ClearLog();
    // What arrives at the far end of the line for one operation: exactly `expected`.
    auto arrives = [&](const QByteArray& expected) {
        WaitUntil([&] { return sim.ReceivedBytes().size() >= expected.size(); });
        ProcessEventsFor(20);
        const QByteArray bytes = sim.ReceivedBytes();
        sim.ClearLog();
        return bytes == expected ? ::testing::AssertionSuccess()
                                 : ::testing::AssertionFailure()
                                       << bytes.toStdString() << " is not " << expected.toStdString();
    };
    QTest::mouseClick(b.BtnStart, Qt::LeftButton);
    EXPECT_TRUE(arrives("011111K"));
    EXPECT_TRUE(sim.StrokeMotorOn());
    EXPECT_TRUE(sim.SlideOn());
    QTest::keyClick(&w, ' ');
    EXPECT_TRUE(arrives("7J3536222J"));
    // The resume, and a START without "R" after RESET, come back the lift's pulse to where the job
    // cut before the slide moves.
    QTest::mouseClick(b.BtnStart, Qt::LeftButton);
    EXPECT_TRUE(arrives(QByteArray("01111") + "4546" + "1K"));
    QTest::keyClick(&w, 'a');
    EXPECT_TRUE(arrives("7J3536222JC"));
    QTest::mouseClick(b.BtnStart, Qt::LeftButton);
    EXPECT_TRUE(arrives(QByteArray("01111") + "4546" + "1K"));
    // Closing the main window while the run goes on (its question answered Yes): RESET's
    // characters, then "9" last; the port closes only once they are on the line. Exit cuts the
    // feed's moves, RESET's lift too, so that its commands go within the close's bound: the feed
    // stays at the stone's cut place.
    ts.Prompts().Answers = {PromptAnswer::Yes};
    EXPECT_TRUE(RunsToQuit([&] { w.close(); }));
    EXPECT_FALSE(ControllerLinkOpen(st));
    EXPECT_TRUE(arrives("7J222JC9"));
    EXPECT_EQ(sim.MalformedPulses(), 0);
    EXPECT_EQ(sim.FeedPosition(), 0);
    EXPECT_FALSE(sim.StrokeMotorOn());
    for (const auto& p : ts.Prompts().History)
        EXPECT_FALSE(p.Text.contains("controller")) << p.Text.toStdString();
}

TEST(BrutingRunE2e, ALostLinePausesTheRunAndStartSendsNothingUntilItIsBack) {
    // The controller program behind a pseudo-terminal, named by a link that goes with the line; it
    // drops the line in the middle of a run.
    TestStation ts;
    const QString link = ts.Folder.filePath("controller-line");
    SimControllerProgram sim({"--link", link});
    ASSERT_TRUE(sim.Started()) << sim.Output().toStdString();
    PlatformConfig config;
    config.Controller = "serial";
    config.SerialDevice = link;
    config.Prompts = "scripted";
    ts.St = std::make_unique<Station>(ts.Folder.path(), Platform::Create(config));
    WireStation(*ts.St);
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    ASSERT_TRUE(ControllerLinkOpen(st));
    Auto_Form5& b = GetAuto_Form5(st);
    SetHeldRegisterText(st, RegisterLine::AlwaysResetTime, "1");
    SetHeldRegisterText(st, RegisterLine::ShouldM2Stop, "0");
    st.core.DelayNanosPerCount = 0;
    for (QCheckBox* box : {b.ModeAuto, b.ModeCut, b.ModeZoet}) box->setChecked(false);
    QTest::mouseClick(b.ModeCut, Qt::LeftButton);
    QTest::mouseClick(b.BtnStart, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return sim.Received().endsWith("1K"); }, 5000)) << sim.Output().toStdString();
    ASSERT_EQ(b.ScAlt3->text(), "RUNNING");
    ts.Prompts().History.clear();
    const QByteArray dailyLogBefore =
        ts.ReadFile("INSP/" + QDate::currentDate().toString("ddMMyyyy") + ".txt");

    sim.Command("hangup");
    ASSERT_TRUE(WaitUntil([&] { return !ControllerLinkOpen(st); }));
    ProcessEventsFor(300);
    // Paused as PAUSE pauses: state, labels, the process timer, the log line.
    EXPECT_EQ(b.ScAlt3->text(), "PAUSE");
    EXPECT_EQ(st.bruting.BrutingRunState(), "PAUSE");
    EXPECT_EQ(b.Label9[0]->text(), "START");
    EXPECT_FALSE(b.TProcess->isActive());
    EXPECT_TRUE(b.BtnStart->isEnabled());
    const QByteArray dailyLog = ts.ReadFile("INSP/" + QDate::currentDate().toString("ddMMyyyy") + ".txt");
    EXPECT_TRUE(dailyLog.mid(dailyLogBefore.size()).contains("#Action :#PAUSE\r\n"));
    // Told once, and told that the machine may still be moving.
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains("may still be moving: stop it at the machine"))
        << ts.Prompts().History[0].Text.toStdString();

    // START while the line is gone: refused with a message, the run stays paused.
    ts.Prompts().History.clear();
    QTest::mouseClick(b.BtnStart, Qt::LeftButton);
    ProcessEventsFor(100);
    EXPECT_EQ(b.ScAlt3->text(), "PAUSE");
    EXPECT_FALSE(b.TProcess->isActive());
    EXPECT_FALSE(ControllerLinkOpen(st));
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains("the run does not start"));
    UnloadMainWindow(st);
}

TEST(BrutingRunE2e, TheFeedStepChosenFromTheMainWindowsFeedLabelShowsThere) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    main1& w = GetMain1(st);
    Auto_Form5& b = GetAuto_Form5(st);
    SetHeldRegisterText(st, RegisterLine::FeedStepMulti, "16");
    // A right press on the feed label opens the bruting panel's step list; a double click on
    // "2" chooses two steps of 16 microns.
    QTest::mouseClick(w.label10[1], Qt::RightButton);
    ASSERT_TRUE(b.FeedSteps->isVisible());
    QListWidgetItem* two = b.FeedSteps->findItems("2", Qt::MatchExactly).first();
    // A double click: the first press and release, then the second press, which arrives as the
    // double click.
    const QPoint at = b.FeedSteps->visualItemRect(two).center();
    QTest::mouseClick(b.FeedSteps->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(b.FeedSteps->viewport(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(b.FeedSteps->isVisible());
    EXPECT_EQ(b.tmic->text(), "32");
    EXPECT_EQ(w.label10[1]->text(), "32");
    UnloadMainWindow(st);
}
