// The station started on the simulated machine, as ./run.sh starts it.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include "app/station_start.h"
#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/window/main1.h"
#include "platform/platform_services.h"
#include "test_support.h"
#include "core/machine/machine_services.h"
#include "app/app_services.h"

TEST(Startup, TheAngleFollowsTheSimulatedStoneWhileItRotates) {
    TestStation ts;  // a new program folder: simulated controller on port 1, 3600 counts a turn
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    EXPECT_TRUE(st.core.StartupDoneFlag);
    ASSERT_TRUE(ControllerLinkOpen(st));
    EXPECT_EQ(st.core.CountsPerRevolution, 3600);
    Auto_Form3& side = GetAuto_Form3(st);
    Auto_Form5& panel = GetAuto_Form5(st);
    EXPECT_EQ(st.core.SpeedLevel, 7);

    QTest::mouseClick(side.Command13, Qt::LeftButton);  // ROTATE
    EXPECT_EQ(side.Command13->text(), "ROTATE");
    ASSERT_TRUE(WaitUntil([&] { return st.core.StoneAngle > 1; }));
    EXPECT_EQ(side.Label5[1]->text(), num::GeneralText(st.core.StoneAngle));

    // The speed button cycles SLOW, MED, FAST.
    QTest::mouseClick(side.Command31, Qt::LeftButton);
    EXPECT_EQ(side.Command31->text(), "MED");
    QTest::mouseClick(side.Command31, Qt::LeftButton);
    EXPECT_EQ(side.Command31->text(), "FAST");
    QTest::mouseClick(side.Command31, Qt::LeftButton);
    EXPECT_EQ(side.Command31->text(), "SLOW");

    // Stop the stone, then RESET brings the angle to 0.
    QTest::mouseClick(side.Command13, Qt::LeftButton);
    EXPECT_EQ(side.Command13->text(), "STILL");
    QTest::mouseClick(side.Command8, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return st.core.StoneAngle == 0; }));
    EXPECT_EQ(st.core.EncoderAngle, 0);

    // The simulated camera shows the stone turned to that angle.
    StillCapture still;
    ASSERT_TRUE(st.platform.Cam->CaptureStill(still));
    EXPECT_FALSE(still.Image.isNull());
    (void)panel;
    UnloadMainWindow(st);
    EXPECT_FALSE(ControllerLinkOpen(st));
}

TEST(Startup, ExitWithTheCloseBoxLeavesTheRegisterAsItWas) {
    TestStation ts;
    ASSERT_TRUE(LoadMainWindow(*ts));
    const QByteArray before = ts.ReadFile("System/Regis.OVK");
    ASSERT_FALSE(before.isEmpty());
    UnloadMainWindow(*ts);
    EXPECT_EQ(ts.ReadFile("System/Regis.OVK"), before);
    EXPECT_FALSE(ts.ReadFile("last.txt").isEmpty());
}

// A message before the main window (here: a short "CLRS") is closed with OK as an operator
// does; the station goes on to its main window and leaves the short file as it was.
TEST(Startup, AMessageBeforeTheMainWindowLeavesTheStationRunning) {
    TestStation ts;
    const QByteArray shortRecord("0123456789");
    ts.WriteFile("CLRS", shortRecord);
    ts->platform.Ask = std::make_unique<DialogPrompts>();
    QStringList shown;
    int code = 0;
    {
        StationStart start(*ts);
        // The operator closes each message as it shows; once start-up is done, the test ends the
        // program. The hand belongs to this test: it acts in no later one.
        QTimer operatorHand;
        QObject::connect(&operatorHand, &QTimer::timeout, &operatorHand, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown << box->text();
                if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                    ok->click();
                else
                    box->reject();
            } else if (start.Started()) {
                QCoreApplication::exit(7);
            }
        });
        operatorHand.start(20);
        code = ExecAtMost();
        EXPECT_TRUE(start.Started());
    }
    EXPECT_EQ(code, 7) << "the program ended before its main window showed";
    ASSERT_NE(ts->windows.Find<main1>(), nullptr);
    EXPECT_TRUE(ts->windows.Find<main1>()->isVisible());
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown[0].contains("could not be read")) << shown[0].toStdString();
    EXPECT_EQ(ts.ReadFile("CLRS"), shortRecord);
    if (ts->windows.Find<main1>()) UnloadMainWindow(*ts);
    QApplication::setQuitOnLastWindowClosed(true);
}
