// The marking windows on the running station: the Window menu's "&Laser Mark" and the show-all
// toggle show them only with marking on; the manual window homes, marks a table group on the
// simulated table and parks; the laser is off at every way out, the main window's close included.
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/window/main1.h"
#include "core/window/main_window_services.h"
#include "core/window/main_menus.h"
#include "marking/marking_services.h"
#include "marking/marking_windows.h"
#include "platform/sim/sim_port_latch.h"
#include "test_support.h"

namespace {

bool Shown(QWidget* w) { return w && w->isVisible(); }

void MarkingOn(Station& st) {
    st.core.DelayNanosPerCount = 0;
    st.core.MarkingOption = 1;
    MainMenuItem(st, "mnuLaserMark")->setEnabled(true);
    MainMenuItem(st, "mnuManualMark")->setEnabled(true);
}

}  // namespace

TEST(MarkingWindowsEndToEnd, MenusShowTheWindowsOnlyWithMarkingOn) {
    TestStation ts;
    ASSERT_TRUE(LoadMainWindow(*ts));
    Station& st = *ts;
    EXPECT_FALSE(MainMenuItem(st, "mnuLaserMark")->isEnabled());
    EXPECT_FALSE(MainMenuItem(st, "mnuManualMark")->isEnabled());
    EXPECT_EQ(st.windows.Find<mark11>(), nullptr);
    EXPECT_EQ(st.windows.Find<frmMarkPanel>(), nullptr);

    // Marking off: the items, even enabled, and the show-all toggle show nothing.
    MainMenuItem(st, "mnuLaserMark")->setEnabled(true);
    MainMenuItem(st, "mnuLaserMark")->trigger();
    EXPECT_FALSE(Shown(st.windows.Find<mark11>()));
    EXPECT_FALSE(MainMenuItem(st, "mnuLaserMark")->isChecked());
    MainMenuItem(st, "mnuHideAll")->trigger();
    MainMenuItem(st, "mnuHideAll")->trigger();
    EXPECT_EQ(st.windows.Find<frmMarkPanel>(), nullptr);

    MarkingOn(st);
    QAction* laserMark = MainMenuItem(st, "mnuLaserMark");
    laserMark->trigger();
    mark11* m = st.windows.Find<mark11>();
    ASSERT_TRUE(Shown(m));
    EXPECT_TRUE(laserMark->isChecked());
    // It asks for the main window's width + 150 twips as its left, 1600 twips + half the main
    // window's height as its top: past the right edge of this screen, so it shows on the screen,
    // off the run keys of the main window and the bruting panel.
    const QRect outer = WindowOuterRect(m);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(outer));
    main1& w = GetMain1(st);
    Auto_Form5& panel = GetAuto_Form5(st);
    for (QWidget* key : std::initializer_list<QWidget*>{w.Label9[0], w.Label9[1], w.label10[0], w.label10[1],
                                                        panel.BtnStart, panel.BtnPause, panel.BtnReset})
        EXPECT_FALSE(outer.intersects(
            QRect(key->mapTo(key->window(), QPoint(0, 0)) + key->window()->geometry().topLeft(), key->size())));
    EXPECT_TRUE(m->windowFlags() & Qt::WindowStaysOnTopHint);
    laserMark->trigger();
    EXPECT_FALSE(m->isVisible());
    EXPECT_FALSE(laserMark->isChecked());

    // "&Manual Mark" does nothing; "Hide-&All" hides both windows and "Show-&All" shows them.
    MainMenuItem(st, "mnuManualMark")->trigger();
    EXPECT_EQ(st.windows.Find<frmMarkPanel>(), nullptr);
    MainMenuItem(st, "mnuHideAll")->trigger();
    EXPECT_FALSE(Shown(st.windows.Find<frmMarkPanel>()));
    EXPECT_FALSE(m->isVisible());
    MainMenuItem(st, "mnuHideAll")->trigger();
    EXPECT_TRUE(Shown(st.windows.Find<frmMarkPanel>()));
    EXPECT_TRUE(m->isVisible());
}

TEST(MarkingWindowsEndToEnd, ManualWindowHomesMarksATableGroupAndParksWithTheLaserOffAtEveryExit) {
    TestStation ts;
    ASSERT_TRUE(LoadMainWindow(*ts));
    Station& st = *ts;
    MarkingOn(st);
    st.platform.SimPort->HeightHome = true;
    st.platform.SimPort->FocusHome = true;
    MainMenuItem(st, "mnuHideAll")->trigger();
    MainMenuItem(st, "mnuHideAll")->trigger();
    frmMarkPanel* p = st.windows.Find<frmMarkPanel>();
    mark11* m = st.windows.Find<mark11>();
    ASSERT_TRUE(Shown(p));
    ASSERT_TRUE(Shown(m));
    ts.Prompts().History.clear();

    QTest::mouseClick(p->Command1, Qt::LeftButton);
    ASSERT_EQ(st.marking.HomingState, HomingStates::Homed);
    EXPECT_EQ(m->Label7->text(), "Homing Done");
    QTest::mouseClick(p->chkUpper, Qt::LeftButton);
    QTest::mouseClick(p->chktable, Qt::LeftButton);
    st.core.Steps.Clear();
    QTest::mouseClick(p->cmdMark, Qt::LeftButton);
    EXPECT_EQ(p->Label5->text(), "Manual Marking OVER");
    EXPECT_EQ(p->cmdMark->text(), "&START");
    EXPECT_TRUE(ts.Prompts().History.empty());
    const int64_t N = st.definitions.StepsPer45Degrees;
    int lit = 0;
    for (const auto& s : st.core.Steps.Entries) lit += s.LaserOn;
    EXPECT_EQ(lit, 8 * N) << "one rotate-and-mark turn";
    EXPECT_FALSE(LaserBitOn(st));
    QTest::mouseClick(p->Command3, Qt::LeftButton);
    EXPECT_EQ(m->Label7->text(), "Motor Parked");
    EXPECT_EQ(p->Label5->text(), "Motor Parked");
    EXPECT_DOUBLE_EQ(st.marking.Position.MarkAngle, 0);
    EXPECT_TRUE(MatchesBaseline(p->grab().toImage(), "manual_marking_window_e2e", 40, 400));
    EXPECT_TRUE(MatchesBaseline(m->grab().toImage(), "marking_window_e2e", 40, 400));

    // The marking window closed with the laser on by its label: the port gets it off.
    QTest::mouseClick(m->Label8, Qt::LeftButton);
    ASSERT_TRUE(LaserBitOn(st));
    st.platform.SimPort->Writes.clear();
    m->close();
    ASSERT_EQ(st.platform.SimPort->Writes.size(), 4u);
    EXPECT_FALSE(PortByteLaserOn(st, st.platform.SimPort->Writes[0].Value));
    EXPECT_FALSE(LaserBitOn(st));

    // The main window's close unloads the manual window ("Panel.txt") and puts the laser off on
    // the port: before RESET's stop characters, which move the machine, and again as the unload
    // ends (the byte, then 0 to the control register, twice, each time).
    LaserOn(st);
    st.platform.SimPort->Writes.clear();
    EXPECT_TRUE(RunsToQuit([&] { st.windows.Find<main1>()->close(); }));
    EXPECT_FALSE(LaserBitOn(st));
    EXPECT_FALSE(PortByteLaserOn(st, st.core.PortWrites.Entries.back().Value));
    const auto& latch = st.platform.SimPort->Writes;
    ASSERT_EQ(latch.size(), 8u);
    for (const auto& w : latch) {
        if (w.Address == st.core.PortBase) {
            EXPECT_FALSE(PortByteLaserOn(st, w.Value));
        }
    }
    const QStringList panel = QString::fromLatin1(ts.ReadFile("Panel.txt")).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(panel.size(), 18);
    EXPECT_EQ(panel[4], "Table=1");
}
