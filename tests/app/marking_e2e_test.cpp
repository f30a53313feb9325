// Laser marking on the running station: with marking on and the table homed, the hidden
// "3D&Mapping" items order a split-point file and mark it; the laser is off afterwards and after
// the station closes.
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "core/commands/commands_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/window/main_menus.h"
#include "marking/marking_services.h"
#include "platform/sim/sim_port_latch.h"
#include "test_paths.h"
#include "test_support.h"

namespace {

bool LastPortWriteLaserOn(const Station& st) {
    const auto& w = st.core.PortWrites.Entries;
    return !w.empty() && PortByteLaserOn(st, w.back().Value);
}

}  // namespace

TEST(MarkingEndToEnd, ExportThenLaserMarkOnTheRunningStation) {
    TestStation ts;
    ASSERT_TRUE(LoadMainWindow(*ts));
    Station& st = *ts;
    EXPECT_FALSE(LaserBitOn(st)) << "start-up's 240 holds the laser off";
    st.core.DelayNanosPerCount = 0;
    st.core.MarkingOption = 1;
    st.platform.SimPort->HeightHome = true;
    st.platform.SimPort->FocusHome = true;
    HomeMarkingAxes(st);
    ASSERT_EQ(st.marking.StatusText, "Homing Done");
    ts.Prompts().History.clear();
    QFile::copy(STATION_TEST_DATA "/marking/abc4.txt", st.FilePath("abc4.txt"));

    MainMenuItem(st, "mnuMapExport")->trigger();
    EXPECT_EQ(st.marking.StatusText, "Data Ordering Convertion Over ");
    const QStringList ring = QString::fromLatin1(ts.ReadFile("abc.txt")).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_GE(ring.size(), 9);
    EXPECT_EQ(ring.front(), ring.back()) << "the ring ends where it starts";

    st.core.Steps.Clear();
    MainMenuItem(st, "mnuMapLaserMark")->trigger();
    EXPECT_TRUE(ts.Prompts().History.empty());
    EXPECT_EQ(st.marking.StatusText, "Marking OVER");
    int laserOnSteps = 0;
    for (const auto& s : st.core.Steps.Entries) laserOnSteps += s.LaserOn ? 1 : 0;
    EXPECT_GT(laserOnSteps, 100);
    EXPECT_EQ(st.core.StepCounter, (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(st.marking.LaserOffFlag, 1);
    EXPECT_FALSE(LaserBitOn(st));
    EXPECT_FALSE(LastPortWriteLaserOn(st));

    // A failed ordering does not mark the last "\abc.txt" again.
    QFile::remove(st.FilePath("abc4.txt"));
    st.core.Steps.Clear();
    MainMenuItem(st, "mnuMapSplitExportMark")->trigger();
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_EQ(ts.Prompts().History[0].Text, "File Not found! ");
    EXPECT_TRUE(st.core.Steps.Entries.empty());

    // The laser left on by '5': Exit and the main window's unload put it off on the port, each
    // with the laser-off byte to the data register and 0 to the control register, twice.
    st.core.EditState = EditStates::TwoClickDistance;
    HandleCommandKey(st, '5');
    ASSERT_TRUE(LastPortWriteLaserOn(st));
    st.platform.SimPort->Writes.clear();
    const size_t writesBeforeExit = st.core.PortWrites.Entries.size();
    EXPECT_TRUE(RunsToQuit([&] { MainMenuItem(st, "mnuExit")->trigger(); }));
    // Nothing Exit writes carries the laser on, the reset's port byte included.
    for (size_t i = writesBeforeExit; i < st.core.PortWrites.Entries.size(); ++i)
        EXPECT_FALSE(PortByteLaserOn(st, st.core.PortWrites.Entries[i].Value)) << "record " << i;
    EXPECT_FALSE(LaserBitOn(st));
    ASSERT_FALSE(st.core.PortWrites.Entries.empty());
    EXPECT_EQ(st.core.PortWrites.Entries.back().Address, 888);
    EXPECT_FALSE(LastPortWriteLaserOn(st));
    const auto& latch = st.platform.SimPort->Writes;
    ASSERT_EQ(latch.size(), 8u);
    for (size_t i = 0; i < latch.size(); ++i) {
        EXPECT_EQ(latch[i].Address, st.core.PortBase + (i % 2 == 0 ? 0 : 2)) << i;
        if (i % 2 == 0) {
            EXPECT_FALSE(PortByteLaserOn(st, latch[i].Value)) << i;
        }
    }
}
