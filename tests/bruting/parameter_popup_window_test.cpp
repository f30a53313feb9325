// The plan parameter popup: what it shows and where, and what Enter or Esc store.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <functional>

#include "bruting/auto_form3.h"
#include "bruting/bruting_services.h"
#include "bruting/dianm.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "stonemodel/stonemodel_services.h"
#include "side_panel_station.h"
#include "test_support.h"

namespace {

double TanDeg(double a) { return std::tan(a * num::DegreeFactor); }

class ParameterPopup : public ::testing::Test {
protected:
    void SetUp() override {
        PrepareSidePanelStation(st);
        RecordDispatchedKeys(st, [this](int key, int) { keys.push_back(key); }, DispatchedKeys::Characters);
        main = &GetMain1(st);
        panel = &GetAuto_Form3(st);
        panel->move(900, 40);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
        RefreshProportions(st);
    }
    dianm* Popup() { return st.windows.Find<dianm>(); }
    // Opens the popup for the edit state as "n" does, types the text over the value shown and
    // closes it with the key.
    void Enter(int16_t editState, const QString& text, Qt::Key key = Qt::Key_Return) {
        st.core.EditState = editState;
        ShowParameterPopup(st);
        ASSERT_NE(Popup(), nullptr);
        QLineEdit* box = Popup()->Text1;
        ASSERT_TRUE(box->hasSelectedText() || box->text().isEmpty());
        QTest::keyClicks(box, text);
        QTest::keyClick(box, key);
    }

    TestStation ts;
    Station& st = *ts;
    main1* main = nullptr;
    Auto_Form3* panel = nullptr;
    std::vector<int16_t> keys;
    PlanParameters& p = st.stonemodel.Plans;
};

TEST_F(ParameterPopup, ShowsTheValueAndLabelOfTheEditState) {
    p.BottomAngle[0] = 40.75;
    p.Diameter[0] = 654.3;
    p.AspectRatio[0] = 1.5;
    struct Case {
        int16_t State;
        const char* Text;
        const char* Label;
    } cases[] = {
        {EditStates::PavilionAngle, "40.8", "BOTTOM °"},
        {EditStates::Diameter, "6.543", "DIAMETER"},
        {8, "9.81", "PARAMETER"},
        {EditStates::Table, nullptr, "TABLE %"},
        {EditStates::Auxiliary, "n/a", "PARAMETER"},
    };
    for (const Case& c : cases) {
        const ParameterPopupView v = ParameterPopupShows(st, c.State);
        if (c.Text) {
            EXPECT_EQ(v.Text, c.Text) << c.State;
        }
        EXPECT_EQ(v.Label, QString::fromUtf8(c.Label)) << c.State;
    }
    EXPECT_EQ(ParameterPopupShows(st, EditStates::Table).Text,
              num::Format(st.stonemodel.TablePercent, u"0.0"));
}

TEST_F(ParameterPopup, EnterOrEscStoresByTheBounds) {
    struct Case {
        const char* What;
        int16_t State;
        const char* Typed;
        std::function<void()> Before;
        std::function<void()> Check;
        Qt::Key Key = Qt::Key_Return;
    };
    const Case cases[] = {
        {"crown angle 120 keeps the old angle", EditStates::CrownAngle, "120", [&] { p.TopAngle[0] = 34; },
         [&] { EXPECT_EQ(p.TopAngle[0], 34.0f); }},
        {"crown angle -1 likewise", EditStates::CrownAngle, "-1", [&] { p.TopAngle[0] = 33.5f; },
         [&] { EXPECT_EQ(p.TopAngle[0], 33.5f); }},
        {"crown angle 35 is taken", EditStates::CrownAngle, "35", [&] { p.TopAngle[0] = 34; },
         [&] { EXPECT_EQ(p.TopAngle[0], 35.0f); }},
        {"rotation 400 keeps the rotation", 7, "400", [&] { p.Obj_Rot_z[0] = 12; },
         [&] { EXPECT_EQ(p.Obj_Rot_z[0], 12); }},
        {"rotation -360 is taken (the refresh shows it as the same turn)", 7, "-360",
         [&] { p.Obj_Rot_z[0] = 12; }, [&] { EXPECT_EQ(std::fmod(p.Obj_Rot_z[0], 360), 0); }},
        {"diameter 0 keeps the diameter", EditStates::Diameter, "0", [&] { p.Diameter[0] = 650; },
         [&] { EXPECT_EQ(p.Diameter[0], 650); }},
        {"diameter 99 keeps it too", EditStates::Diameter, "99", [&] { p.Diameter[0] = 650; },
         [&] { EXPECT_EQ(p.Diameter[0], 650); }},
        {"diameter 6.2 mm is 620 px", EditStates::Diameter, "6.2", [&] { p.Diameter[0] = 650; },
         [&] { EXPECT_NEAR(p.Diameter[0], 620, 1e-3); }},
        {"table 60 with crown angle 34 gives crown height 13.49", EditStates::Table, "60",
         [&] { p.TopAngle[0] = 34; },
         [&] {
             EXPECT_NEAR(p.CrownHeight[0], 0.5 * 40 * TanDeg(34), 1e-4);
             EXPECT_NEAR(p.CrownHeight[0], 13.49, 0.005);
         }},
        {"table 95 changes nothing", EditStates::Table, "95",
         [&] {
             p.TopAngle[0] = 34;
             p.CrownHeight[0] = 14;
             p.Diameter[0] = 650;
         },
         [&] {
             EXPECT_EQ(p.CrownHeight[0], 14);
             EXPECT_EQ(p.Diameter[0], 650);
         }},
        {"a number for a state without a parameter changes nothing", EditStates::Auxiliary, "5",
         [&] { p.Diameter[0] = 650; }, [&] { EXPECT_EQ(p.Diameter[0], 650); }},
        {"Esc stores like Enter", EditStates::Girdle, "3.2", [&] { p.Girdle[0] = 4; },
         [&] { EXPECT_NEAR(p.Girdle[0], 3.2, 1e-6); }, Qt::Key_Escape},
        {"abc stores nothing", EditStates::PavilionAngle, "abc", [&] { p.BottomAngle[0] = 40.5; },
         [&] { EXPECT_EQ(p.BottomAngle[0], 40.5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        st.core.TableLock = 0;
        SetPlanStartupDefaults(st, 768);
        c.Before();
        keys.clear();
        Enter(c.State, c.Typed, c.Key);
        c.Check();
        EXPECT_EQ(Popup(), nullptr);
        // The key dispatcher's change check runs after the popup has gone.
        EXPECT_EQ(keys, std::vector<int16_t>{1});
    }
}

TEST_F(ParameterPopup, ALengthNeedsADiameter) {
    // The length of state 8 becomes a ratio to the diameter; with no diameter the ratio stays.
    p.AspectRatio[0] = 1.25;
    p.Diameter[0] = 0;
    EXPECT_EQ(StoreParameterPopupText(st, 8, "7"), "7");
    EXPECT_EQ(p.AspectRatio[0], 1.25);
    p.Diameter[0] = 500;
    StoreParameterPopupText(st, 8, "7");
    EXPECT_NEAR(p.AspectRatio[0], 1.4, 1e-6);
    // Out of bounds: the box is set back to the length shown.
    EXPECT_EQ(StoreParameterPopupText(st, 8, "120"), "7.00");
    EXPECT_NEAR(p.AspectRatio[0], 1.4, 1e-6);
}

TEST_F(ParameterPopup, TableLockSetsTheCrownHeightFromTheHeldTable) {
    p.TopAngle[0] = 34;
    RefreshProportions(st);
    const double table = st.stonemodel.TablePercent;
    ASSERT_GT(table, 20);
    st.core.TableLock = 1;
    Enter(EditStates::CrownAngle, "35");
    EXPECT_EQ(p.TopAngle[0], 35.0f);
    EXPECT_NEAR(p.CrownHeight[0], TanDeg(35) * 0.5 * (100 - table), 1e-4);

    // A crown height typed under the lock turns the crown angle.
    const double held = st.stonemodel.TablePercent;
    Enter(EditStates::CrownHeight, "12");
    EXPECT_NEAR(p.TopAngle[0], std::atan(12 / (0.5 * (100 - held))) / num::DegreeFactor, 1e-3);
}

TEST_F(ParameterPopup, TheSidePanelBoxTakesTheTextOnlyWhenItIsANumber) {
    Enter(EditStates::PavilionAngle, "41.5");
    EXPECT_EQ(panel->ScMainP[1]->text(), "41.5");
    // Out of bounds: the box is set back to the value shown, and that is what the panel takes.
    p.TopAngle[0] = 34;
    Enter(EditStates::CrownAngle, "120");
    EXPECT_EQ(panel->ScMainP[2]->text(), "34.0");
    const QString before = panel->ScMainP[1]->text();
    Enter(EditStates::PavilionAngle, "abc");
    EXPECT_EQ(panel->ScMainP[1]->text(), before);
}

TEST_F(ParameterPopup, ADoubleClickOpensItBesideTheSidePanelLevelWithTheBoxAndTheClockStops) {
    ASSERT_TRUE(main->Timer4->isActive());
    QTest::mouseDClick(panel->RIRPara[0], Qt::LeftButton);
    dianm* popup = Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(st.core.EditState, EditStates::PavilionAngle);
    EXPECT_TRUE(popup->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(popup));
    EXPECT_EQ(popup->ScxLABEL->text(), QString::fromUtf8("BOTTOM °"));
    EXPECT_TRUE(popup->Text1->hasFocus());
    EXPECT_EQ(popup->Text1->selectedText(), popup->Text1->text());
    // 3700 twips left of the panel, 600 twips below the top of the pavilion angle's box.
    EXPECT_EQ(popup->x(), panel->x() - 247);
    EXPECT_EQ(popup->y(), panel->y() + panel->ScBotA->mapTo(panel, QPoint(0, 0)).y() + 40);
    EXPECT_FALSE(main->Timer4->isActive());
    QTest::keyClick(popup->Text1, Qt::Key_Return);
    EXPECT_TRUE(main->Timer4->isActive());
}

}  // namespace
