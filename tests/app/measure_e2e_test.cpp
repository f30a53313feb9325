// A new station on the simulated machine measures the simulated stone with Ctrl+A, as an
// operator would, and shows it in the side panel.
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "measurement/measurement_services.h"
#include "platform/sim/sim_camera.h"
#include "test_support.h"
#include "app/app_services.h"

namespace {

// Every text box and label of the side panel, by name.
QMap<QString, QString> SidePanelTexts(Station& st) {
    QMap<QString, QString> texts;
    Auto_Form3& side = GetAuto_Form3(st);
    for (auto* e : side.findChildren<QLineEdit*>())
        if (!e->objectName().isEmpty()) texts[e->objectName()] = e->text();
    for (auto* l : side.findChildren<QLabel*>())
        if (!l->objectName().isEmpty()) texts[l->objectName()] = l->text();
    return texts;
}

}  // namespace

TEST(MeasureEndToEnd, CtrlAOnANewStationMeasuresTheSimulatedStone) {
    TestStation ts;  // seeded like a new program folder, calibrated for the simulated camera
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    const SimStone stone = st.platform.SimCamera->Stone();
    ASSERT_NO_FATAL_FAILURE(MeasureWithCtrlA(ts));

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

// Ctrl+A while the feed jog is held: the run's first turn is refused, so the run stops there and
// says so in the guard's line; it offers no "Save ?" of views that the stage never turned between.
// Let go, the jog holds nothing and Ctrl+A measures as before.
TEST(MeasureEndToEnd, CtrlAWhileTheJogIsHeldStopsAtItsFirstTurnAndSaysSo) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    st.core.DelayNanosPerCount = 0;
    Auto_Form5& b = GetAuto_Form5(st);
    b.show();
    PressThroughWindowSystem(b.revr[0]);
    ProcessEventsFor(50);
    ASSERT_EQ(MachineHolder(st), MachineActor::Jog);
    const int64_t steps = st.core.Steps.Total;
    ts.Prompts().History.clear();
    ts.Prompts().Answers = {PromptAnswer::No};
    QTest::keyClick(&GetMain1(st), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(st.core.Steps.Total, steps);
    EXPECT_EQ(st.core.StepCounter[0], 0);
    const auto& told = ts.Prompts().History;
    ASSERT_EQ(told.size(), 1u) << told.back().Text.toStdString();
    EXPECT_EQ(told[0].Text.toStdString(),
              "A manual move holds the machine (the feed jog is held), so the measuring run stops without turning "
              "the stage; the move ends first.");
    ReleaseThroughWindowSystem(b.revr[0]);
    ProcessEventsFor(50);
    EXPECT_EQ(MachineHolder(st), MachineActor::Nobody);
    ASSERT_NO_FATAL_FAILURE(MeasureWithCtrlA(ts));
    EXPECT_GT(st.core.Steps.Total, steps);
    EXPECT_EQ(st.core.StepCounter[0], 0);
    UnloadMainWindow(st);
}

// Ctrl+S measures the view in front of the camera: pressed twice with the oval stone turned by
// 90 degrees in between, it gives the two diameters of the stone, each from a frame of its own.
TEST(MeasureEndToEnd, CtrlSTwiceOnTheTurningStoneMeasuresTwoFreshViews) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    // A new folder holds no planning export: start-up's problem list says so, once.
    ts.Prompts().History.clear();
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

TEST(MeasureEndToEnd, CtrlAOnAStoneWiderThanTheViewIsHeightSaysCanNotMeasure) {
    // A program folder whose simulated stone is 700 px across, its table on row 520, and the
    // X-line of the calibration on that row: wider than the 576-row view, which the proportion
    // refresh would cut it down to.
    TestStation ts;
    ts.WriteFile("station.ini", "[platform]\nprompts=scripted\n[sim_camera]\ndiameter=700\ntable_row=520\n");
    QByteArray pln = ts.ReadFile("PLN");
    ASSERT_EQ(pln.size(), 200);
    pln[20] = char(520 & 0xff);  // slot 10, the X-line, little endian
    pln[21] = char(520 >> 8);
    ts.WriteFile("PLN", pln);
    ts.St =
        std::make_unique<Station>(ts.Folder.path(), Platform::Create(PlatformConfig::Load(ts.Folder.path())));
    WireStation(*ts.St);
    Station& st = *ts;
    ASSERT_NE(st.platform.SimCamera, nullptr);
    ASSERT_EQ(st.platform.SimCamera->Stone().Diameter, 700);
    ASSERT_TRUE(LoadMainWindow(st));
    // A new folder holds no planning export: start-up's problem list says so, once.
    ts.Prompts().History.clear();
    st.core.DelayNanosPerCount = 0;
    ASSERT_FLOAT_EQ(st.core.XLinePosition, 520);
    ts.Prompts().History.clear();
    const auto& p = st.stonemodel.Plans;
    const double diameter = p.Diameter[0], pavilion = p.BottomAngle[0];
    const QMap<QString, QString> before = SidePanelTexts(st);
    ASSERT_FALSE(before.value("ScDia").isEmpty());

    QTest::keyClick(&GetMain1(st), Qt::Key_A, Qt::ControlModifier);

    const auto& asked = ts.Prompts().History;
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, QString("Can not Measure ??") + "?!!!!");
    EXPECT_EQ(asked[0].Title, "Clean the Stone");
    // Plan 0 and the side panel keep what they showed; the stage is home again.
    EXPECT_EQ(p.Diameter[0], diameter);
    EXPECT_EQ(p.BottomAngle[0], pavilion);
    EXPECT_EQ(SidePanelTexts(st), before);
    EXPECT_EQ(st.core.StepCounter[0], 0);
    EXPECT_FALSE(MeasuringRunActive(st));
    UnloadMainWindow(st);
}

TEST(MeasureEndToEnd, TheSidePanelShowsNoViewDiameterBeforeAMeasurementOrAfterARefusedOne) {
    // A stone of 1.50 mm is refused as too small; one of 4.00 mm is measured.
    struct Case {
        int diameter;
        const char* dMin;  // after Ctrl+A; empty: no view was measured
    } cases[] = {{150, ""}, {400, "4.00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.diameter);
        TestStation ts;
        ts.WriteFile(
            "station.ini",
            QString("[platform]\nprompts=scripted\n[sim_camera]\ndiameter=%1\n").arg(c.diameter).toLatin1());
        ts.St = std::make_unique<Station>(ts.Folder.path(),
                                          Platform::Create(PlatformConfig::Load(ts.Folder.path())));
        WireStation(*ts.St);
        Station& st = *ts;
        ASSERT_TRUE(LoadMainWindow(st));
        st.core.DelayNanosPerCount = 0;
        for (const char* box : {"ScDiaMin", "ScDiaMax", "ScDiaDev"})
            EXPECT_EQ(SidePanelTexts(st).value(box), "") << box << " before any measurement";
        ts.Prompts().Default = PromptAnswer::No;  // the report's save is declined
        QTest::keyClick(&GetMain1(st), Qt::Key_A, Qt::ControlModifier);
        const QMap<QString, QString> after = SidePanelTexts(st);
        EXPECT_EQ(after.value("ScDiaMin").left(4), c.dMin);
        EXPECT_EQ(after.value("ScDiaMax").left(4), c.dMin);
        EXPECT_EQ(after.value("ScDiaDev").isEmpty(), QString(c.dMin).isEmpty());
        UnloadMainWindow(st);
    }
}
