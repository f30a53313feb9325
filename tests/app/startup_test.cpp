// The station started on the simulated machine, as ./run.sh starts it.
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/main1.h"
#include "test_support.h"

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
    ASSERT_TRUE(WaitUntil([&] { return st.core.StoneAngle > 1; }, 5000));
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
    EXPECT_TRUE(WaitUntil([&] { return st.core.StoneAngle == 0; }, 5000));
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
