// A new station on the simulated machine measures the simulated stone with Ctrl+A, as an
// operator would, and shows it in the side panel.
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "bruting/auto_form3.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/main1.h"
#include "platform/sim/sim_camera.h"
#include "test_support.h"

TEST(MeasureEndToEnd, CtrlAOnANewStationMeasuresTheSimulatedStone) {
    TestStation ts;  // seeded like a new program folder, calibrated for the simulated camera
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    st.core.DelayNanosPerCount = 0;
    const SimStone stone = st.platform.SimCamera->Stone();
    main1& w = GetMain1(st);
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(ts.Prompts().History.empty()) << ts.Prompts().History[0].Text.toStdString();

    // Plan 0 holds the measured stone (tolerances as the run's own tests hold them).
    const auto& p = st.stonemodel.Plans;
    EXPECT_NEAR(p.Diameter[0], stone.Diameter, 0.005 * stone.Diameter);
    EXPECT_NEAR(p.BottomAngle[0], stone.PavilionAngle, 0.3);
    EXPECT_EQ(st.core.StepCounter[0], 0);  // the stage is home again

    // The side panel shows it in millimetres at 100 pixels a millimetre.
    Auto_Form3& side = GetAuto_Form3(st);
    auto* dia = side.findChild<QLineEdit*>("ScDia");
    ASSERT_TRUE(dia);
    EXPECT_NEAR(dia->text().toDouble(), stone.Diameter / 100, 0.02) << dia->text().toStdString();
    auto* weight = side.findChild<QLineEdit*>("ScWeight");
    ASSERT_TRUE(weight);
    EXPECT_GT(weight->text().toDouble(), 0);
    UnloadMainWindow(st);
}
