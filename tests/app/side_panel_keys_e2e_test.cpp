// Keys typed into the main window that press controls of the side panel, as an operator types
// them on the station of a new program folder.
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "bruting/auto_form3.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "display/display_services.h"
#include "test_support.h"
#include "app/app_services.h"

// Drives one loaded main window through a table of key presses. Each case sends its key to the
// main window, never to the panel, then reads the panel's controls or the station's state. The
// cases share one station and run in table order, so a later case starts from what the earlier
// ones left: the second "/" gives "P_ON" only because the first gave "P_OFF".
TEST(SidePanelKeys, KeysInTheMainWindowReachTheSidePanel) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    main1& w = GetMain1(st);
    Auto_Form3& side = GetAuto_Form3(st);
    // The lambdas capture the locals by reference, so they may run only while the window is
    // loaded.
    struct Case {
        const char* what;
        std::function<void()> type;
        std::function<void()> check;
    } cases[] = {
        {"/ switches plan 0 off", [&] { QTest::keyClick(&w, '/'); },
         [&] {
             EXPECT_EQ(side.Command11->text(), "P_OFF");
             EXPECT_EQ(st.stonemodel.PlanSlot, 1);  // plan 1 is still shown
         }},
        {"* switches plan 1 off", [&] { QTest::keyClick(&w, '*'); },
         [&] {
             EXPECT_EQ(side.Command12->text(), "R_OFF");
             EXPECT_EQ(st.stonemodel.PlanSlot, 0);
             EXPECT_FALSE(SceneMeshVisible(st, 1));
         }},
        {"/ switches plan 0 on again", [&] { QTest::keyClick(&w, '/'); },
         [&] { EXPECT_EQ(side.Command11->text(), "P_ON"); }},
        {"R zeroes the feed counter",
         [&] {
             // A text other than "0" goes in first, so the check cannot pass unless the key
             // changed it.
             side.FeedMotorVal_text->setText("123");
             QTest::keyClick(&w, 'R');
         },
         [&] { EXPECT_EQ(side.FeedMotorVal_text->text(), "0"); }},
        {"Q focuses the result-line box", [&] { QTest::keyClick(&w, 'Q'); },
         [&] { EXPECT_EQ(side.focusWidget(), side.Text10); }},
        {"Ctrl+T borders the table icon", [&] { QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier); },
         [&] { EXPECT_EQ(side.RIRPara[5]->frameShape(), QFrame::Box); }},
        {"Ctrl+T again takes the border off", [&] { QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier); },
         [&] { EXPECT_EQ(side.RIRPara[5]->frameShape(), QFrame::NoFrame); }},
        {"9 in the top-camera rotation shows the angle offset",
         [&] {
             // The edit state is set before the key is sent and is not put back, so a case added
             // after this one would start in it.
             st.core.EditState = EditStates::TopCameraRotation;
             st.core.MoveStepSize = 10;
             st.core.AngleOffset = 0;
             QTest::keyClick(&w, '9');
         },
         [&] {
             EXPECT_EQ(st.core.AngleOffset, 9);
             EXPECT_EQ(side.Label33->text(), "9");
         }},
    };
    // A failed EXPECT does not stop the loop, so one failure can bring on others in later cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.type();
        c.check();
    }
    UnloadMainWindow(st);
}
