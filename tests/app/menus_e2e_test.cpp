// The station started on a seeded folder: the settings password through the menus, and the two
// ways out (Exit, which saves the register, and the close box).
#include <QApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "app/frm_splash.h"
#include "app/station_start.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "core/window/main_menus.h"
#include "core/window/passw.h"
#include "display/display_services.h"
#include "test_support.h"
#include "test_support_port.h"

namespace {

// Sets a file's modification time back an hour, so that a rewrite shows.
void AgeFile(TestStation& ts, const QString& name) {
    QFile f(ts.Folder.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}
bool Rewritten(TestStation& ts, const QString& name) {
    return QFileInfo(ts.Folder.filePath(name)).lastModified() > QDateTime::currentDateTime().addSecs(-600);
}

}  // namespace

TEST(MenusEndToEnd, PasswordThroughTheSettingsMenuThenExitSavesTheRegister) {
    TestStation ts;  // seeded: "Allow" 0, no "pas.pas"
    RecordingControllerPort* port = UseRecordingPort(*ts);
    port->open = false;  // closed until start-up opens it
    ASSERT_TRUE(LoadMainWindow(*ts));
    main1& w = GetMain1(*ts);
    EXPECT_TRUE(port->Written().isEmpty())
        << "nothing is sent before the port opens: " << port->Written().toStdString();
    EXPECT_TRUE(port->IsOpen());
    EXPECT_FALSE(MainMenuItem(*ts, "mnuCalibration1")->isChecked());

    MainMenuItem(*ts, "mnuPassword")->trigger();
    passw* p = ts->windows.Find<passw>();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->isVisible());
    QTest::keyClicks(p->Text1, "973");
    QTest::keyClick(p->Text1, Qt::Key_Return);
    EXPECT_EQ(ts->windows.Find<passw>(), nullptr) << "a right entry closes the window";
    QTest::keyClick(&w, 'u');
    EXPECT_TRUE(MainMenuItem(*ts, "mnuCalibration1")->isChecked());
    EXPECT_TRUE(MainMenuItem(*ts, "mnuDiaCalibration")->isEnabled());
    EXPECT_FALSE(MainMenuItem(*ts, "mnuFileDef")->isEnabled()) << "\"Allow\" 0 keeps the editors shut";

    // Exit with the port open: RESET's characters and "9", then the unload's, "9" last.
    ts->marking.Position = {12, -3.5, 0};
    ts->marking.FocusOffset = 2;
    ts->marking.MarkingDelay = 7;
    ts->marking.MotorDelay = -1;
    for (const char* name : {"System/Regis.OVK", "PLN", "PLN2"}) AgeFile(ts, name);
    port->ClearWritten();
    EXPECT_TRUE(RunsToQuit([&] { MainMenuItem(*ts, "mnuExit")->trigger(); }));
    EXPECT_EQ(port->Written().count('9'), 2);
    EXPECT_TRUE(port->Written().endsWith('9')) << port->Written().toStdString();
    EXPECT_GT(port->Written().size(), 2);
    EXPECT_FALSE(port->IsOpen());
    for (const char* name : {"System/Regis.OVK", "PLN", "PLN2"}) EXPECT_TRUE(Rewritten(ts, name)) << name;
    EXPECT_EQ(ts.ReadFile("last.txt"),
              " 12           -3.5           0             2             7            -1 \r\n");
}

TEST(MenusEndToEnd, ExitWithThePortClosedSendsNothingAndSavesTheRegister) {
    TestStation ts;
    RecordingControllerPort* port = UseRecordingPort(*ts);
    ASSERT_TRUE(LoadMainWindow(*ts));
    port->Close();
    port->ClearWritten();
    AgeFile(ts, "System/Regis.OVK");
    EXPECT_TRUE(RunsToQuit([&] { ExitStation(*ts); }));
    EXPECT_TRUE(port->Written().isEmpty());
    EXPECT_TRUE(Rewritten(ts, "System/Regis.OVK"));
}

TEST(MenusEndToEnd, AfterStartUpPlan0IsTheBrilliantAndTheEditorsAreShut) {
    TestStation ts;
    ts.WriteFile("stone.dex", "not a mesh\r\n");
    ASSERT_TRUE(LoadMainWindow(*ts, ts.Folder.filePath("stone.dex")));
    const auto& p = ts->stonemodel.Plans;
    EXPECT_EQ(ts->stonemodel.PlanSlot, 0);
    EXPECT_EQ(p.ShapeType[0], 1);
    EXPECT_EQ(p.BottomAngle[0], 40.8);  // F1: the Brilliant's default proportions
    EXPECT_FALSE(ts->core.SettingsAccess);
    for (const char* name : {"mnuFileDef", "mnuOpenRegistry", "mnuClassDefn", "mnuDiaCalibration"})
        EXPECT_FALSE(MainMenuItem(*ts, name)->isEnabled()) << name;
    // Only the plan mesh is left in the scene.
    for (int mesh = 2; mesh <= 5; ++mesh) EXPECT_FALSE(SceneMeshVisible(*ts, mesh)) << mesh;
    UnloadMainWindow(*ts);
}

TEST(MenusEndToEnd, AKeyOnTheSplashEndsTheProgramTouchingNoFile) {
    TestStation ts;
    struct Stamp {
        QByteArray Bytes;
        QDateTime Time;
    };
    std::map<QString, Stamp> before;
    QDirIterator it(ts.Folder.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        QFile file(f);
        file.open(QIODevice::ReadOnly);
        before[f] = {file.readAll(), QFileInfo(f).lastModified()};
    }
    int code = 0;
    {
        StationStart start(*ts);
        // A key on the splash as soon as it shows.
        QTimer::singleShot(0, &start, [&] { QTest::keyClick(&start.Splash(), Qt::Key_A); });
        code = ExecAtMost();
        EXPECT_FALSE(start.Started());
    }
    EXPECT_NE(code, OverdueLoopCode);
    EXPECT_EQ(ts->windows.Find<main1>(), nullptr);
    for (const auto& [f, s] : before) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f.toStdString();
        EXPECT_EQ(file.readAll(), s.Bytes) << f.toStdString();
        EXPECT_EQ(QFileInfo(f).lastModified(), s.Time) << f.toStdString();
    }
    QApplication::setQuitOnLastWindowClosed(true);
}

TEST(Splash, TheVersionCaptionHasNoLeadingZeros) {
    EXPECT_EQ(VersionCaption(4, 5, 5), "Version 4.5.5");
    EXPECT_EQ(VersionCaption(4, 0, 12), "Version 4.0.12");
}
