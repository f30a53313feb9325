// A new station on the simulated machine measures the simulated stone with Ctrl+A, as an
// operator would, and shows it in the side panel.
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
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

    // No number in the side panel shows more digits than a single-precision value holds.
    for (int i = 6; i <= 9; ++i) EXPECT_FALSE(side.Label5[i]->text().isEmpty()) << i;
    const QRegularExpression number("^\\s*-?(\\d*)\\.?(\\d*)\\s*$");
    for (QWidget* box : side.findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(box)) text = label->text();
        if (auto* edit = qobject_cast<QLineEdit*>(box)) text = edit->text();
        const QRegularExpressionMatch m = number.match(text);
        if (!m.hasMatch()) continue;
        QString digits = m.captured(1) + m.captured(2);
        while (digits.startsWith('0')) digits.remove(0, 1);
        EXPECT_LE(digits.size(), 7) << box->objectName().toStdString() << " shows " << text.toStdString();
    }
    UnloadMainWindow(st);
}

// Ctrl+S measures the view in front of the camera: pressed twice with the oval stone turned by
// 90 degrees in between, it gives the two diameters of the stone, each from a frame of its own.
TEST(MeasureEndToEnd, CtrlSTwiceOnTheTurningStoneMeasuresTwoFreshViews) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    st.core.DelayNanosPerCount = 0;
    SimulatedCamera& cam = *st.platform.SimCamera;
    SimStone stone = cam.Stone();
    stone.SecondDiameter = 0.8 * stone.Diameter;
    cam.SetStone(stone);
    main1& w = GetMain1(st);
    const auto& p = st.stonemodel.Plans;

    const int grabs = st.measurement.GrabCount;
    cam.SetAngle(0);
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(ts.Prompts().History.empty()) << ts.Prompts().History[0].Text.toStdString();
    const double first = p.Diameter[0];
    cam.SetAngle(90);
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(ts.Prompts().History.empty()) << ts.Prompts().History[0].Text.toStdString();
    const double second = p.Diameter[0];

    EXPECT_EQ(st.measurement.GrabCount, grabs + 2);
    EXPECT_NEAR(first, stone.Diameter, 0.01 * stone.Diameter);
    EXPECT_NEAR(second, stone.SecondDiameter, 0.01 * stone.SecondDiameter);
    UnloadMainWindow(st);
}
