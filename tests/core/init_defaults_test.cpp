#include <gtest/gtest.h>

#include "base/numeric.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "test_support.h"
#include "app/app_services.h"

TEST(InitDefaults, MarkerFilesCountByTheirPresence) {
    struct Case {
        bool client;
        int flag;
    } cases[] = {{false, 0}, {true, 1}};
    for (const auto& c : cases) {
        TestStation ts;
        if (c.client) ts.WriteFile("client.txt", "");  // empty: presence alone counts
        InitDefaults(*ts);
        EXPECT_EQ(ts->core.ClientMarkerFlag, c.flag);
    }
}

TEST(InitDefaults, StartValuesAfterTheSettingsAreApplied) {
    TestStation ts;
    InitDefaults(*ts);
    const auto& c = ts->core;
    EXPECT_EQ(c.MachineModel, 1);  // whatever the settings record holds
    EXPECT_EQ(c.MarkingOption, 0);
    EXPECT_FALSE(c.SettingsAccess);  // start-up grants no operator access
    EXPECT_FALSE(c.StartupDoneFlag);
    EXPECT_EQ(c.OutputPortByte, 240 - 64);  // 240 with the laser bit at its off level (polarity 0)
    EXPECT_DOUBLE_EQ(num::DegreeFactor, 0.017453292519943278);
    const auto& p = ts->stonemodel.Plans;
    EXPECT_EQ(p.ShapeType[0], 1);
    EXPECT_EQ(p.ShapeType[1], 9);
    EXPECT_EQ(p.ShapeType[2], 11);
    EXPECT_EQ(p.ShapeType[3], 12);
    EXPECT_EQ(p.Obj_Rot_z[0], 90);
    EXPECT_EQ(ts->display.CurrentImageIndex, 79);
}

TEST(InitDefaults, TextTablesAndTheirFiles) {
    TestStation ts;
    InitTextTables(*ts);
    EXPECT_EQ(ts->core.ClassNames[4], "EX  ");
    EXPECT_EQ(ts->core.ClassNames[18], "IDEAL");
    EXPECT_EQ(ts->core.SizeNames[5], "2.5p");  // cut to four characters
    EXPECT_EQ(ts->core.GirdleNames[1], "V. THiN");
    ts.WriteFile("clasname", "A,B,C,D,EXCELLENT,F,G,H,I,SUPER\r\n");
    ts.WriteFile("IDEAL", "1,2,3,4,5,6,7,8,9,10\r\n");
    InitTextTables(*ts);
    EXPECT_EQ(ts->core.ClassNames[4], "EXCEL");
    EXPECT_EQ(ts->core.ClassNames[18], "SUPER");
    EXPECT_EQ(ts->core.IdealWindow[9], 10);
}

TEST(InitDefaults, DebugMarkerFileTicksTheMenus) {
    TestStation ts;
    ts.WriteFile("deb", "0,1\r\n");
    ReadDebugMarkerFile(*ts);
    EXPECT_TRUE(ts->core.ShowDebugTicked);
    EXPECT_FALSE(ts->core.ShowLabelsTicked);
}
