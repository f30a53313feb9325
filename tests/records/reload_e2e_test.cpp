// A stone measured with Ctrl+A, saved, and brought back with "&Data" > "&Load": the side panel
// shows the bruting target it was saved with, whether the plan lay or stood.
#include <QTest>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "base/numeric.h"
#include "core/core_services.h"
#include "core/window/main1.h"
#include "core/window/main_window_services.h"
#include "records/records_services.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

TEST(ReloadEndToEnd, TheBrutingTargetComesBackLyingOrStanding) {
    for (const bool stand : {false, true}) {
        SCOPED_TRACE(stand ? "saved standing" : "saved lying");
        TestStation ts;
        ts.WriteFile("comp.cfg", QByteArray("STONES  ACME    JOHN    STD     .       ", 40));
        Station& st = *ts;
        ASSERT_TRUE(LoadMainWindow(st));
        ASSERT_NO_FATAL_FAILURE(MeasureWithCtrlA(ts));
        if (stand) QTest::keyClick(&GetMain1(st), Qt::Key_J, Qt::ControlModifier);
        ASSERT_EQ(BrutLineIsRow(st), !stand);
        // 200 microns to brute: 20 pixels outside the girdle at 100 px/mm.
        ASSERT_EQ(st.definitions.PixelsPerMm, 100);
        st.core.BrutLine = *BrutLineForTarget(st, 200);
        RefreshProportions(st);
        ASSERT_EQ(JobAmountText(st.core.Job.Target), "200");
        const double savedLine = st.core.BrutLine;
        auto& boxes = st.records.Entry.TxtEntries;
        boxes[4] = "K1", boxes[5] = "L1", boxes[6] = "1";
        ts.Prompts().Answers = {PromptAnswer::Yes};
        SaveRecordFromMenu(st);
        ts.Prompts().Answers = {PromptAnswer::Yes};
        LoadRecordFromMenu(st);

        // The record holds the diameter as "4.00" and the positions in whole pixels; the target is
        // the line's distance from the girdle edge by those: a row above the lying plan's upper edge,
        // a column beyond the standing plan's right edge.
        const ResultRecord& r = st.records.ResultReadBuffer;
        const double D = r.Number(6) * 100;
        const double target = stand ? (savedLine - r.Number(203) - D / 2) * 10 : (r.Number(95) - D / 2 - savedLine) * 10;
        EXPECT_NEAR(target, 200, 5);
        const auto& panel = st.stonemodel.Panel;
        EXPECT_EQ(JobAmountText(st.core.Job.Target), num::Format(target, u"0"));
        // The feed figures follow: Act H' and the second microns box take the zoet time off, Left
        // the fed microns too.
        const double m = st.core.Job.Target.Value;
        const double z = st.core.Job.Safety.Value;
        const double f = st.core.Job.Fed.Value;
        EXPECT_EQ(panel.At("ScMainActHDash"), num::GeneralText(m - z));
        EXPECT_EQ(panel.At("Mic12"), num::GeneralText(m - z));
        EXPECT_EQ(panel.At("TxtPix"), num::Format(m - z - f, u".0"));
        EXPECT_GT(m - z, 0);
        // The loaded plan lies (the pose of a loaded stone) with the line a row above it.
        const auto& p = st.stonemodel.Plans;
        EXPECT_EQ(p.Obj_Rot_z[0], 90);
        EXPECT_TRUE(BrutLineIsRow(st));
        EXPECT_NEAR(st.core.BrutLine, p.Obj_Pos_y[0] - p.Diameter[0] / 2 - m / 10, 0.051);
        UnloadMainWindow(st);
    }
}
