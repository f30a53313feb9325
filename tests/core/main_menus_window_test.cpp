// The main window's menus after start-up, as the operator finds and uses them.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "core/window/main_menus.h"
#include "core/window/passw.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "test_support.h"
#include "app/app_services.h"

namespace {

struct MenusFixture : ::testing::Test {
    TestStation ts;
    void SetUp() override { ASSERT_TRUE(LoadMainWindow(*ts)); }
    void TearDown() override { UnloadMainWindow(*ts); }
    main1& w() { return GetMain1(*ts); }
    QAction* Item(const char* name) {
        QAction* a = MainMenuItem(*ts, name);
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // The password typed in the password window and "ok" pressed, then one key into the main
    // window (the refresh key "u"), which brings the settings items up to date.
    void EnterPassword(const QString& text, bool thenKey = true) {
        ShowPasswordWindow(*ts);
        passw* p = ts->windows.Find<passw>();
        ASSERT_NE(p, nullptr);
        p->Text1->clear();
        QTest::keyClicks(p->Text1, text);
        QTest::keyClick(p->Text1, Qt::Key_Return);
        if (p = ts->windows.Find<passw>(); p) p->close();
        if (thenKey) QTest::keyClick(&w(), 'u');
    }
    void SetAllow(double v) { ts->definitions.GeneralSettings[SlotIndex(GeneralSlot::Allow)] = v; }
    bool WindowShown(const char* name) {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->objectName() == name && t->isVisible()) return true;
        return false;
    }
};

const char* const Editors[] = {"mnuCriticalSet", "mnuFunctionKeys", "mnuPlanningLibrary", "mnuClassDefn",
                               "mnuMxMnDefn",    "mnuFileDef",      "mnuOpenRegistry"};
const char* const Ticked[] = {"mnuFileDef",     "mnuCalibration1", "mnuCalibration2",   "mnuColorsDef",
                              "mnuCriticalSet", "mnuFunctionKeys", "mnuPlanningLibrary"};

}  // namespace

TEST_F(MenusFixture, TheBarAndItsItemsStartAsTheOperatorKnowsThem) {
    QStringList bar;
    for (QAction* a : w().menuBar()->actions())
        if (a->isVisible()) bar << a->text();
    EXPECT_EQ(bar, (QStringList{"&File", "A&ctivate", "&Live", "&Settings", "&Brt-1", "&Grab", "&Reports",
                                "Laborator&y", "&Window", "&Help"}));
    struct Row {
        const char* Name;
        const char* Caption;
        bool Visible, Enabled, Checked;
    };
    const Row rows[] = {
        {"freez", "&Freeze", true, true, false},
        {"mnuCaptureBW", "&Black && White Only", true, true, false},
        {"mnuRealImagePrintScreen", "&Real Image PrintScrenn", true, true, false},
        {"mnuExit", "E&xit", true, true, false},
        {"mnuPassword", "&Password", true, true, false},
        {"mnuCalibration1", "Calibration-&1", true, true, false},
        {"mnuDiaCalibration", "&Dia-Calibration", true, false, false},
        {"mnuFileDef", "New &File-def", true, false, false},
        {"imgset", "&Img-Set(Don't Disturb)", true, false, false},
        {"mnuVideoSize", "&Video Size", false, false, false},
        {"mnuFunctionKeys", "&Function Keys ", true, false, false},
        {"mnuMxMnDefn", "&Mx-Mn-defn", true, false, false},
        {"mnuLight", "Light", true, true, true},
        {"mnuDrawStyleOption_2", "Shaded", true, true, true},
        {"mnuReport_0", "&0.  Polish Report", true, true, false},
        {"mnuReport_12", "&12. Price List", true, true, false},
        {"mnuReport_23", "&23.dos5.bat", true, true, false},
        {"mnuOpenRegistry", "Open&Registry", true, false, false},
        {"mnuCycleCreater", "C&ycle Creater", true, false, false},
        {"mnuColorSettings", "Color_settings", false, false, false},
        {"mnuHideAll", "Hide-&All", true, true, true},
        {"mnuMouseTilt", "&Simultaneous Mouse Tilt", true, true, true},
        {"mnuPlan_0", "Plan-&1", true, true, true},
        {"mnuPlan_1", "Plan-&2", true, true, false},
        {"mnuManualMark", "&Manual Mark", true, false, false},
        {"mnuShapes_1", "", true, true, false},
        {"mnuShapes_12", "&SqrRad-\"F12\"", true, true, false},
        {"mnuStandards_11", "&Extra-3--\"CTrl+F11\"", true, true, false},
        {"mnuAdjust_20", "Making \"&R\"otation=0 ", true, true, false},
        {"mnuAutoPlanOptions", "&Auto-Plan Options-\"Alt + J\"  Plan (use dbases\\Optimize.mdb)", true, true,
         false},
        {"mnuMap3d_3", "&3.Find Initial & Straight FIt \"J\"", true, true, false},
        {"mnuHelpIndex", "&Search (Index)", false, false, false},  // a hidden item is never enabled
        {"mnuAbout", "&About Orvik", true, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        QAction* a = Item(r.Name);
        if (!a) continue;
        EXPECT_EQ(a->text(), r.Caption);
        EXPECT_EQ(a->isVisible(), r.Visible);
        EXPECT_EQ(a->isEnabled(), r.Enabled);
        EXPECT_EQ(a->isChecked(), r.Checked);
    }
    // Hidden menus stay hidden.
    EXPECT_FALSE(Item("mnu3DSettings_item")->isVisible());
    EXPECT_FALSE(Item("mnu3DMapping_item")->isVisible());
}

TEST_F(MenusFixture, TheRightPasswordTicksAndEnablesBySettingAllow) {
    for (const double allow : {1.0, 0.0}) {
        SCOPED_TRACE(allow);
        SetAllow(allow);
        EnterPassword("973");
        for (const char* name : Ticked) EXPECT_TRUE(Item(name)->isChecked()) << name;
        EXPECT_TRUE(Item("mnuDiaCalibration")->isEnabled());
        EXPECT_TRUE(Item("imgset")->isEnabled());
        for (const char* name : Editors) EXPECT_EQ(Item(name)->isEnabled(), allow == 1) << name;
        EXPECT_FALSE(Item("mnuCycleCreater")->isEnabled()) << "no \"Cyc.cyc\"";
        // A wrong entry locks again at the next key.
        EnterPassword("111");
        for (const char* name : Ticked) EXPECT_FALSE(Item(name)->isChecked()) << name;
        for (const char* name : Editors) EXPECT_FALSE(Item(name)->isEnabled()) << name;
        EXPECT_FALSE(Item("mnuDiaCalibration")->isEnabled());
    }
    SetAllow(1);
    ts.WriteFile("Cyc.cyc", "");
    EnterPassword("973");
    EXPECT_TRUE(Item("mnuCycleCreater")->isEnabled());
}

TEST_F(MenusFixture, DiaCalibrationOpensNothingOnceTheEntryIsWrong) {
    EnterPassword("973");
    ASSERT_TRUE(Item("mnuDiaCalibration")->isEnabled());
    EnterPassword("972", false);  // the item is still enabled until the next key
    Item("mnuDiaCalibration")->trigger();
    EXPECT_FALSE(WindowShown("txtnm"));
    EnterPassword("973", false);
    Item("mnuDiaCalibration")->trigger();
    EXPECT_TRUE(WindowShown("txtnm"));
}

TEST_F(MenusFixture, Map3dItemsHandTheirKeysToTheShortcutDispatcher) {
    ts->reports.MainWindowReshow = 0;
    Item("mnuMap3d_7")->trigger();
    EXPECT_EQ(ts->reports.MainWindowReshow, 0) << "item 7 prints nothing";
    Item("mnuMap3d_3")->trigger();
    EXPECT_EQ(ts->reports.MainWindowReshow, 2) << "item 3 prints report 0";
}

TEST_F(MenusFixture, HideAllTwiceRestoresTheLabelsAndBothCaptions) {
    // "\deb" ticks "Show-&Labels" at start-up.
    UnloadMainWindow(*ts);
    ts->windows.DeleteAll();
    ts.WriteFile("deb", "0,0\r\n");
    ASSERT_TRUE(LoadMainWindow(*ts));
    QAction* hideAll = Item("mnuHideAll");
    QAction* labels = Item("mnuShowLabels");
    ASSERT_TRUE(labels->isChecked());
    const QString labelsCaption = labels->text();
    for (QLabel* l : w().Label1) l->setVisible(true);

    hideAll->trigger();
    EXPECT_EQ(hideAll->text(), "Show-&All");
    for (int i = 0; i < 9; ++i) EXPECT_EQ(w().Label1[i]->isVisibleTo(w().piicture1), i == 7) << i;
    hideAll->trigger();
    EXPECT_EQ(hideAll->text(), "Hide-&All");
    EXPECT_TRUE(hideAll->isChecked());
    EXPECT_EQ(labels->text(), labelsCaption);
    EXPECT_TRUE(labels->isChecked());
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(w().Label1[i]->isVisibleTo(w().piicture1)) << i;
}

TEST_F(MenusFixture, UntickingPlan1WhilePlan0IsCurrentHidesItsMeshAndStepsBack) {
    ASSERT_EQ(ts->stonemodel.PlanSlot, 0);
    ASSERT_TRUE(SceneMeshVisible(*ts, 1));
    Item("mnuPlan_0")->trigger();
    EXPECT_FALSE(Item("mnuPlan_0")->isChecked());
    EXPECT_FALSE(SceneMeshVisible(*ts, 1));
    EXPECT_EQ(ts->stonemodel.PlanSlot, 1) << "\".\" went to the command keys";
    Item("mnuPlan_0")->trigger();
    EXPECT_TRUE(Item("mnuPlan_0")->isChecked());
    EXPECT_TRUE(SceneMeshVisible(*ts, 1));
}

TEST_F(MenusFixture, TheLaboratoryMenuPopsUpAtThePoint) {
    PopupLaboratoryMenu(*ts, QPoint(50, 60));
    QMenu* lab = w().findChild<QMenu*>("mnuLaboratory");
    ASSERT_NE(lab, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return lab->isVisible(); }));
    lab->hide();
}

// Alt+R (and Alt+Y, Alt+C) act as shortcut keys although "&Reports", "Laborator&y" and "A&ctivate"
// carry the same letters; an Alt letter no shortcut key takes still opens its menu.
TEST_F(MenusFixture, AltKeysTheShortcutKeysTakeOpenNoMenu) {
    w().show();
    w().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
    ts->core.ViewTurnAngle = 45;
    QTest::keyClick(w().windowHandle(), Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(ts->core.ViewTurnAngle, 90);

    QTest::keyClick(w().windowHandle(), Qt::Key_F, Qt::AltModifier);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->objectName(), "mnuFile");
    popup->close();
}

TEST_F(MenusFixture, EachMirroredPartShowsTheStateWhenItChanges) {
    Station& st = *ts;
    // The progress bar: made hidden, then shown at the run's value within its range.
    auto& p = st.measurement.Progress;
    p = {};
    p.Visible = true;
    p.Maximum = 16;
    p.Value = 20;
    st.View().StateChanged(MainViewPart::Progress);
    const auto* bar = w().findChild<QProgressBar*>("ProgressBar1");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisibleTo(&w()));
    EXPECT_EQ(bar->maximum(), 16);
    EXPECT_EQ(bar->value(), 16);
    // The Freeze item follows ViewFrozen, both ways.
    SetViewFrozen(st, true);
    EXPECT_EQ(Item("freez")->text(), "Un&Freeze");
    SetViewFrozen(st, false);
    EXPECT_EQ(Item("freez")->text(), "&Freeze");
    // A part that did not change is left as it is shown: the bar keeps its value.
    p.Value = 3;
    st.View().StateChanged(MainViewPart::Freeze);
    EXPECT_EQ(bar->value(), 16);
    // The settings items follow a run: the register editor shuts while one runs.
    SetAllow(1);
    st.core.SettingsAccess = true;
    st.bruting.Run = RunState::Running;
    st.View().StateChanged(MainViewPart::SettingsMenus);
    EXPECT_FALSE(Item("mnuOpenRegistry")->isEnabled());
    EXPECT_TRUE(Item("mnuFileDef")->isChecked());
    st.bruting.Run = RunState::Design;
    st.View().StateChanged(MainViewPart::SettingsMenus);
    EXPECT_TRUE(Item("mnuOpenRegistry")->isEnabled());
    // The Plan menu's ticks.
    TickPlanMenuItem(st, 1, true);
    EXPECT_TRUE(Item("mnuPlan_1")->isChecked());
    TickPlanMenuItem(st, 1, false);
    EXPECT_FALSE(Item("mnuPlan_1")->isChecked());
}
