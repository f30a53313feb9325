// After an operator's Ctrl+A on the simulated stone, a pack carries the measured stone.
#include <QTest>
#include <gtest/gtest.h>

#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "base/numeric.h"
#include "platform/sim/sim_camera.h"
#include "records/records_services.h"
#include "test_support.h"
#include "app/app_services.h"

TEST(PackEndToEnd, CtrlAThenPackCarriesTheMeasuredStone) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    const SimStone stone = st.platform.SimCamera->Stone();
    ASSERT_NO_FATAL_FAILURE(MeasureWithCtrlA(ts));

    PackResultRecord(st);
    const ResultRecord& r = st.records.ResultWriteBuffer;
    const double K = st.definitions.PixelsPerMm;
    // Tolerances as the measuring end-to-end test holds them.
    EXPECT_NEAR(r.Number(6), stone.Diameter / K, 0.005 * stone.Diameter / K + 0.005)
        << r.Field(6).toStdString();
    EXPECT_NEAR(r.Number(9), stone.PavilionAngle, 0.3 + 0.05) << r.Field(9).toStdString();
    // Ctrl+A takes the crown from the current plan: the record carries what the run left.
    EXPECT_EQ(r.Field(10).trimmed(), num::Format(st.stonemodel.Plans.TopAngle[0], u"0.0"));
    // "out.txt" describes the same stone.
    EXPECT_TRUE(ts.ReadFile("out.txt").contains("Diameter#" + r.Field(6).trimmed().toLatin1() + "\r\n"));
    UnloadMainWindow(st);
}
