#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <cmath>
#include <vector>

#include "measurement/cover_windows.h"
#include "core/commands/commands_services.h"
#include "sim_fixture.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

const QString CannotMeasure = QString("Can not Measure ??") + "?!!!!";

// A station on the simulated camera, calibrated, with the general settings of a plain run:
// one diameter sample per view ("8/16" 0), a turn after the last view ("ROT-7" 0), the
// measurements placing the plan ("Center" 0).
struct SimRun : ::testing::Test {
    TestStation ts;
    Station& st = *ts;
    SimStone stone;
    std::vector<int32_t> captureCounters;
    std::vector<int16_t> gradingFlagAtRefresh;  // RunGradingFlag at each refresh request

    void SetUp() override {
        simfix::CalibrateToSimulator(st);
        auto& gs = st.definitions.GeneralSettings;
        gs[38] = 0;
        gs[68] = 0;
        gs[17] = 0;
        simfix::WatchCaptures(st, [this](int32_t c) { captureCounters.push_back(c); });
        // The station's own shortcut dispatcher, noting what each request of the run finds.
        auto dispatcher = st.events.Commands.CommandWanted;
        st.events.Commands.CommandWanted = [this, dispatcher](KeyCommand command) {
            if (KeyOf(command).Shortcut) gradingFlagAtRefresh.push_back(st.stonemodel.RunGradingFlag);
            if (dispatcher) dispatcher(command);
        };
    }
    // The run set the grading flag before its closing refresh request, and that refresh graded
    // with the run's height and cleared it: the refresh before held plan 0's diameter to two
    // decimals, so the closing change check finds the diameter changed.
    void ExpectTheClosingRefreshGradedTheRun() {
        ASSERT_FALSE(gradingFlagAtRefresh.empty());
        EXPECT_EQ(gradingFlagAtRefresh.back(), 2);
        EXPECT_EQ(st.stonemodel.RunGradingFlag, 0);
    }
    void UseStone(const SimStone& s, int shape) {
        stone = s;
        simfix::Camera(st).SetStone(s);
        st.stonemodel.Plans.ShapeType[0] = static_cast<int16_t>(shape);
    }
    const std::vector<ScriptedPrompts::Asked>& Asked() { return ts.Prompts().History; }
    const PlanParameters& Plans() { return st.stonemodel.Plans; }
};

// ---- Accuracy on the simulated stone ----

TEST_F(SimRun, RoundBrilliantGivesPlanZeroItsTrueProportions) {
    // Tolerances: 0.5 % of the true diameter, 0.3 degree on the angles, 0.5 per cent of the
    // diameter on crown height, girdle and total height.
    UseStone(SimStone{}, Shapes::Brilliant);
    const auto truth = simfix::TrueProportions(stone);
    MeasureAllFacets(st);

    EXPECT_TRUE(Asked().empty()) << Asked().front().Text.toStdString();
    EXPECT_NEAR(Plans().Diameter[0], stone.Diameter, 0.005 * stone.Diameter);
    EXPECT_NEAR(Plans().BottomAngle[0], stone.PavilionAngle, 0.3);
    EXPECT_NEAR(Plans().TopAngle[0], stone.CrownAngle, 0.3);
    EXPECT_NEAR(Plans().CrownHeight[0], truth.CrownHeight, 0.5);
    EXPECT_NEAR(Plans().Girdle[0], truth.Girdle, 0.5);
    EXPECT_NEAR(Plans().TotalDepth[0], truth.Total, 0.5);
    EXPECT_NEAR(st.stonemodel.UsableHeight, truth.Total * stone.Diameter / 100, 0.005 * stone.Diameter);
    const auto& s = st.measurement.Stats;
    EXPECT_NEAR(s.Dia_Min, stone.Diameter, 0.005 * stone.Diameter);
    EXPECT_NEAR(s.Dia_Max, stone.Diameter, 0.005 * stone.Diameter);
    EXPECT_LT(s.Bot_Max - s.Bot_Min, 0.3);
    EXPECT_LT(s.Tik_out, 0.5);
    // Eight views and view 0 again after the full turn; the stage is home again.
    EXPECT_EQ(captureCounters, (std::vector<int32_t>{0, 100, 200, 300, 400, 500, 600, 700, 800}));
    EXPECT_EQ(st.core.StepCounter[0], 0);
    EXPECT_EQ(st.measurement.ViewDiameterStats.Count, 8);
    ExpectTheClosingRefreshGradedTheRun();
    // The refresh keeps the graded mean at plan 0's diameter, which it holds to two decimals.
    EXPECT_EQ(st.stonemodel.Measured.DiaMean, Plans().Diameter[0]);
    EXPECT_NEAR(st.stonemodel.Measured.DiaMean, s.Dia_Mean, 0.005);
    // Plan placed on the stone: the girdle centre on the axis, the outline's top on the girdle.
    EXPECT_NEAR(Plans().Obj_Pos_x[0], simfix::Camera(st).Placement().AxisColumn, 1.5);
    EXPECT_DOUBLE_EQ(Plans().Obj_Rot_z[0], 90);
    EXPECT_FALSE(MeasuringRunActive(st));
}

TEST_F(SimRun, CrownFromThePlanKeepsThePresets) {
    // As Ctrl+A starts it: crown angle, girdle and crown height from the plan.
    UseStone(SimStone{}, Shapes::Brilliant);
    const auto truth = simfix::TrueProportions(stone);
    auto& m = st.measurement;
    m.CrownFromPlanFlag = 1;
    m.PresetCrownAngle = 34.5;
    m.PresetGirdle = 3.2;
    m.PresetCrownHeight = 14;
    MeasureAllFacets(st);
    EXPECT_TRUE(Asked().empty());
    EXPECT_NEAR(Plans().Diameter[0], stone.Diameter, 0.005 * stone.Diameter);
    EXPECT_NEAR(Plans().BottomAngle[0], stone.PavilionAngle, 0.3);
    EXPECT_FLOAT_EQ(Plans().TopAngle[0], 34.5f);
    EXPECT_DOUBLE_EQ(Plans().Girdle[0], 3.2);
    // Crown height and girdle together are measured; the girdle is the preset.
    EXPECT_NEAR(Plans().CrownHeight[0], truth.CrownHeight + truth.Girdle - 3.2, 0.5);
    EXPECT_NEAR(Plans().TotalDepth[0], truth.Total, 0.5);
}

TEST_F(SimRun, OvalMinimumAndMaximumDiameters) {
    // Tolerance 0.5 % of each axis; the views are 90 degrees apart for a fancy shape.
    SimStone oval;
    oval.Diameter = 440;
    oval.SecondDiameter = 330;
    UseStone(oval, Shapes::Oval);
    MeasureAllFacets(st);
    EXPECT_TRUE(Asked().empty()) << Asked().front().Text.toStdString();
    const auto& v = st.measurement.ViewDiameterStats;
    EXPECT_NEAR(v.Minimum, 330, 0.005 * 330);
    EXPECT_NEAR(v.Maximum, 440, 0.005 * 440);
    // Lengths in the even directions, widths in the odd ones; the plan takes the length and
    // the ratio.
    for (int k = 1; k <= 7; ++k) EXPECT_NEAR(Plans().Diameter[k], k % 2 ? 330 : 440, 0.005 * 440) << k;
    EXPECT_NEAR(Plans().Diameter[0], 440, 0.005 * 440);
    EXPECT_NEAR(Plans().AspectRatio[0], 440.0 / 330, 0.01);
    EXPECT_EQ(captureCounters, (std::vector<int32_t>{0, 200, 400, 600, 800, 1000, 1200, 1400, 1600}));
    EXPECT_EQ(st.core.StepCounter[0], 0);
}

TEST_F(SimRun, OffAxisStoneDeviationExtremesInTheFortyViewRun) {
    // The stone sits 10 px off the rotation axis (towards the camera at angle 0). The 8-view
    // run measures its diameter, then the 40 views turn it through 175.5 degrees while the
    // outline stays on the axis ("Center" 1 leaves the plan where a new stone puts it).
    // Tolerance: 1 px on the extremes, 0.5 % on the diameter.
    SimStone s;
    s.OffsetY = 10;
    UseStone(s, Shapes::Brilliant);
    st.definitions.GeneralSettings[17] = 1;
    st.stonemodel.Plans.Obj_Pos_x[0] = st.definitions.SideViewCentre.x();
    MeasureAllFacets(st);
    ASSERT_TRUE(Asked().empty());
    EXPECT_NEAR(Plans().Diameter[0], s.Diameter, 0.005 * s.Diameter);

    captureCounters.clear();
    MeasureDiaDeviation(st);
    EXPECT_TRUE(Asked().empty());
    const auto& v = st.measurement.ViewDiameterStats;
    EXPECT_NEAR(v.Minimum, -10, 1.0);
    EXPECT_NEAR(v.Maximum, 10, 1.0);
    ASSERT_GE(captureCounters.size(), 40u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(captureCounters[i], 10 * i);
    EXPECT_EQ(st.mapping3d.StoredFrames.size(), 40u);
    EXPECT_EQ(st.core.StepCounter[0], 0);
    EXPECT_EQ(CoverWindow(st), nullptr);
    EXPECT_EQ(st.measurement.PortBit32Flag, 1);

    // The re-measure on the stored views gives the same extremes without touching the stage.
    const int captures = simfix::Camera(st).Captures;
    st.measurement.FrozenFlag = 1;
    RemeasureDiaDeviation(st);
    EXPECT_EQ(simfix::Camera(st).Captures, captures);
    EXPECT_NEAR(v.Minimum, -10, 1.0);
    EXPECT_NEAR(v.Maximum, 10, 1.0);
}

// ---- Stage steps and diameter samples ----

TEST_F(SimRun, SubMovesSamplesAndTheReturnOfTheStage) {
    // S = 100 steps per 45 degrees. "8/16" n gives 2^n samples a view (a Brilliant, 0 < n <= 5),
    // each sub-move nearest(S / m - 1) + 1 steps; "ROT-7" 0 turns after the last view too. The
    // counter is folded by a whole turn beyond 7 x S and stepped home, with the axis inverted or
    // not; the mean divides by the samples actually taken.
    struct Case {
        int n, rot7, inversion;
        int samples;      // view diameters accumulated
        int subMove;      // steps of one sub-move
        int turnSteps;    // steps turned during the run
        int returnSteps;  // steps of the return
    } cases[] = {
        {3, 0, 0, 64, 13, 832, 32},  {3, 0, 1, 64, 13, 832, 32},
        {3, 1, 0, 57, 13, 728, 72},  {3, 1, 1, 57, 13, 728, 72},
        {0, 0, 0, 8, 100, 800, 0},   {0, 0, 1, 8, 100, 800, 0},
        {0, 1, 0, 8, 100, 700, 700}, {0, 1, 1, 8, 100, 700, 700},
        {6, 1, 0, 8, 100, 700, 700},  // beyond 5: one sample a view
    };
    UseStone(SimStone{}, Shapes::Brilliant);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " ROT-7 " << c.rot7 << " inverted " << c.inversion);
        captureCounters.clear();
        st.definitions.GeneralSettings[38] = c.n;
        st.definitions.GeneralSettings[68] = c.rot7;
        st.core.AxisInversion[0] = static_cast<int16_t>(c.inversion);
        st.core.WritePortByteCalls = 0;
        MeasureAllFacets(st);
        ASSERT_TRUE(Asked().empty()) << Asked().front().Text.toStdString();
        // The counter follows the direction asked for, inverted axis or not.
        ASSERT_GE(captureCounters.size(), 3u);
        EXPECT_EQ(captureCounters[1], c.subMove);
        EXPECT_EQ(captureCounters[2], 2 * c.subMove);
        EXPECT_EQ(st.measurement.ViewDiameterStats.Count, c.samples);
        EXPECT_EQ(static_cast<int>(captureCounters.size()), c.samples + (c.rot7 == 0 ? 1 : 0));
        // Two port writes per step, and one at the end.
        EXPECT_EQ(st.core.WritePortByteCalls, 2 * (c.turnSteps + c.returnSteps) + 1);
        EXPECT_EQ(st.core.StepCounter[0], 0);
        EXPECT_EQ(st.core.AxisOneStepped, 0);
        EXPECT_NEAR(st.measurement.Stats.Dia_Mean, stone.Diameter, 0.005 * stone.Diameter);
        EXPECT_NEAR(Plans().Diameter[0], stone.Diameter, 0.005 * stone.Diameter);
    }
}

TEST_F(SimRun, NoRotationMeasuresTheSameViewEightTimes) {
    UseStone(SimStone{}, Shapes::Brilliant);
    st.measurement.NoRotationFlag = 1;
    MeasureAllFacets(st);
    EXPECT_EQ(captureCounters, std::vector<int32_t>(9, 0));
    EXPECT_EQ(st.core.WritePortByteCalls, 1);
    EXPECT_NEAR(Plans().Diameter[0], stone.Diameter, 0.005 * stone.Diameter);
}

// ---- Every exit runs the end steps ----

enum class Exit { Done, Esc, CannotMeasure, TooSmall, NoFrame };

TEST_F(SimRun, EveryExitReturnsTheStageAndRestoresTheStation) {
    // The trouble starts once the stage has turned 300 steps: the stage must come home from
    // there, the live video values be back, the port bits as the run leaves them, the cover and
    // the progress bar gone, and nothing of the broken run in the statistics.
    struct Case {
        const char* run;
        Exit exit;
        int inversion;
        QString message;  // start of the one message shown
    } cases[] = {
        {"8", Exit::Done, 0, ""},
        {"8", Exit::Done, 1, ""},
        {"8", Exit::Esc, 0, ""},
        {"8", Exit::Esc, 1, ""},
        {"8", Exit::CannotMeasure, 0, CannotMeasure},
        {"8", Exit::CannotMeasure, 1, CannotMeasure},
        {"8", Exit::TooSmall, 0, "Stone too small"},
        {"8", Exit::TooSmall, 1, "Stone too small"},
        {"8", Exit::NoFrame, 0, "No camera frame"},
        {"8", Exit::NoFrame, 1, "No camera frame"},
        {"16", Exit::Done, 1, ""},
        {"16", Exit::Esc, 0, ""},
        {"16", Exit::CannotMeasure, 1, CannotMeasure},
        {"16", Exit::TooSmall, 0, "Stone too small"},
        {"16", Exit::NoFrame, 1, "No camera frame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.run << "-view run, exit " << int(c.exit) << ", inverted " << c.inversion);
        TestStation fresh;
        Station& s = *fresh;
        simfix::CalibrateToSimulator(s);
        s.definitions.GeneralSettings[68] = 1;  // no turn after the last view: a return is due
        auto& c2 = s.definitions.Calibration2;
        c2[28] = 100;
        c2[29] = 110;
        c2[50] = 120;
        s.core.AxisInversion[0] = static_cast<int16_t>(c.inversion);
        s.core.OutputPortByte = 240;
        s.measurement.Stats.Dia_Mean = -1;
        s.stonemodel.Plans.Diameter[0] = 123;
        std::vector<int> keys;
        int refreshes = 0;
        RecordDispatchedKeys(s, [&](int code, int shift) {
            if (shift < 0)
                keys.push_back(code);
            else
                refreshes += code == 1 && shift == 0;
        });
        bool triggered = false;
        QObject operatorHand;  // its Esc is pressed in this case's run, or never
        simfix::WatchCaptures(s, [&](int32_t counter) {
            if (triggered || std::abs(counter) < 300) return;
            triggered = true;
            SimCameraFaults f;
            switch (c.exit) {
            case Exit::Done: break;
            case Exit::Esc: QTimer::singleShot(0, &operatorHand, [&s] { s.core.CancelFlag = -1; }); break;
            case Exit::CannotMeasure: f.TouchBorder = true; break;
            case Exit::TooSmall: s.definitions.GeneralSettings[29] = 1000; break;
            case Exit::NoFrame: f.CaptureFails = true; break;
            }
            simfix::Camera(s).SetFaults(f);
        });

        if (QString(c.run) == "8")
            MeasureAllFacets(s);
        else
            MeasureGMinima(s);

        auto& asked = fresh.Prompts().History;
        if (c.message.isEmpty()) {
            EXPECT_TRUE(asked.empty()) << asked.front().Text.toStdString();
        } else {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_TRUE(asked[0].Text.startsWith(c.message)) << asked[0].Text.toStdString();
        }
        EXPECT_TRUE(triggered);
        EXPECT_EQ(s.core.StepCounter[0], 0);
        EXPECT_EQ(s.core.AxisOneStepped, 0);
        const VideoValues v = simfix::Camera(s).GetVideoValues();
        EXPECT_EQ(v.Brightness, 100);
        EXPECT_EQ(v.Contrast, 110);
        EXPECT_EQ(v.Saturation, 120);
        // The 8-view run leaves bit 32 as it found it; the 16-frame run always sets it.
        EXPECT_EQ(s.core.OutputPortByte, 240);
        EXPECT_EQ(s.measurement.PortBit32Flag, 1);
        EXPECT_EQ(CoverWindow(s), nullptr);
        EXPECT_FALSE(s.measurement.Progress.Visible);
        EXPECT_EQ(s.measurement.MeasureErrorFlag, 0);
        EXPECT_EQ(s.measurement.SecondSetFlag, 0);
        EXPECT_EQ(s.measurement.FrozenFlag, 0);
        EXPECT_FALSE(MeasuringRunActive(s));
        EXPECT_GE(refreshes, 1);
        const bool done = c.exit == Exit::Done;
        EXPECT_EQ(s.stonemodel.RunGradingFlag, done ? 2 : 0);
        if (done) {
            EXPECT_NEAR(s.stonemodel.Plans.Diameter[0], 400, 2);
            EXPECT_EQ(s.core.CancelFlag, 0);
        } else {
            // Nothing of the broken run reached the statistics; no automatic report follows.
            EXPECT_EQ(s.measurement.Stats.Dia_Mean, -1);
            EXPECT_EQ(s.stonemodel.Plans.Diameter[0], 123);
            EXPECT_EQ(s.core.CancelFlag, -1);
        }
        // The live runs' abort clean-up hands "u" to the command keys after Esc and errors,
        // except the 16-frame run's Esc, which ends normally.
        const bool abort = !done && !(c.exit == Exit::Esc && QString(c.run) == "16");
        EXPECT_EQ(std::count(keys.begin(), keys.end(), int('u')), abort ? 1 : 0);
    }
}

TEST_F(SimRun, MeasuringBitOfTheEightViewRunIsAsBefore) {
    UseStone(SimStone{}, Shapes::Brilliant);
    struct Case {
        uint8_t before;
        int16_t flag;
        uint8_t after;
    } cases[] = {{240, 0, 240}, {208, 0, 208}, {208, 1, 240}, {0xC0, 0, 0xC0}};
    for (const auto& c : cases) {
        st.core.OutputPortByte = c.before;
        st.measurement.PortBit32Flag = c.flag;
        MeasureAllFacets(st);
        EXPECT_EQ(st.core.OutputPortByte, c.after) << int(c.before) << " " << c.flag;
        EXPECT_EQ(st.measurement.PortBit32Flag, (c.after & 32) ? 1 : 0);
    }
    // The 16-frame run sets it whatever it was.
    st.core.OutputPortByte = 0xC0;
    MeasureGMinima(st);
    EXPECT_EQ(st.core.OutputPortByte, 0xE0);
}

TEST_F(SimRun, FortyViewRunChangesOnlyItsPortBitsAndComesBackOnEveryExit) {
    UseStone(SimStone{}, Shapes::Brilliant);
    st.stonemodel.Plans.Diameter[0] = 400;
    st.stonemodel.Plans.Obj_Pos_x[0] = 384;
    struct Case {
        int16_t viewFlag;
        bool fault;  // the camera gives no frame from step 100 on
        uint8_t after;
    } cases[] = {{1, false, 0xE0}, {0, false, 0xF0}, {1, true, 0xE0}, {0, true, 0xF0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ViewFlag " << c.viewFlag << " fault " << c.fault);
        ts.Prompts().History.clear();
        simfix::Camera(st).SetFaults({});
        st.core.ViewFlag = c.viewFlag;
        st.core.OutputPortByte = 0xC0;  // lights and laser bits
        st.core.StepCounter[0] = 25;    // the run comes back to where it started
        captureCounters.clear();
        if (c.fault)
            simfix::WatchCaptures(st, [this](int32_t counter) {
                if (counter >= 125) simfix::Camera(st).SetFaults({.CaptureFails = true});
            });
        else
            simfix::WatchCaptures(st, [this](int32_t counter) { captureCounters.push_back(counter); });
        MeasureDiaDeviation(st);
        EXPECT_EQ(st.core.OutputPortByte, c.after);
        EXPECT_EQ(st.core.StepCounter[0], 25);
        EXPECT_EQ(CoverWindow(st), nullptr);
        EXPECT_FALSE(st.measurement.Progress.Visible);
        EXPECT_EQ(st.measurement.MeasureErrorFlag, 0);
        EXPECT_EQ(ts.Prompts().History.size(), c.fault ? 1u : 0u);
        if (!c.fault) {
            EXPECT_EQ(captureCounters.size(), 41u);  // 40 views and the closing grab
        }
    }
}

// ---- Concurrency: one run at a time ----

TEST_F(SimRun, ASecondRunDoesNotStartWhileOneIsActive) {
    UseStone(SimStone{}, Shapes::Brilliant);
    bool posted = false, nestedRan = false;
    int capturesInside = -1;
    QObject operatorHand;  // its commands are given during this test's run, or never
    simfix::WatchCaptures(st, [&](int32_t counter) {
        captureCounters.push_back(counter);
        if (posted || counter < 300) return;
        posted = true;
        QTimer::singleShot(0, &operatorHand, [&] {
            EXPECT_TRUE(MeasuringRunActive(st));
            const int before = simfix::Camera(st).Captures;
            const int32_t stage = st.core.StepCounter[0];
            MeasureAllFacets(st);
            MeasureGMinima(st);
            MeasureDiaDeviation(st);
            RemeasureDiaDeviation(st);
            st.measurement.PhotoMode = 1;
            MeasureAllFacetsFrozen(st);
            MeasureAllFacets(st);
            st.measurement.PhotoMode = 0;
            capturesInside = simfix::Camera(st).Captures - before;
            EXPECT_EQ(st.core.StepCounter[0], stage);
            nestedRan = true;
        });
    });
    MeasureAllFacets(st);
    EXPECT_TRUE(nestedRan);
    EXPECT_EQ(capturesInside, 0);
    EXPECT_EQ(captureCounters.size(), 9u);
    EXPECT_TRUE(Asked().empty());
    EXPECT_NEAR(Plans().Diameter[0], stone.Diameter, 0.005 * stone.Diameter);
    EXPECT_FALSE(MeasuringRunActive(st));
}

TEST_F(SimRun, ClientMarkerStopsTheLiveRunsButNotTheFrozenOne) {
    UseStone(SimStone{}, Shapes::Brilliant);
    st.core.ClientMarkerFlag = 1;
    MeasureAllFacets(st);
    MeasureGMinima(st);
    MeasureDiaDeviation(st);
    EXPECT_TRUE(captureCounters.empty());
    EXPECT_EQ(st.core.WritePortByteCalls, 0);
    EXPECT_EQ(st.stonemodel.RunGradingFlag, 0);
}

// ---- The 16-frame run ----

TEST_F(SimRun, GMinimaRunMeasuresSixteenFramesAndTheSecondSet) {
    // Tolerances as for the 8-view run.
    UseStone(SimStone{}, Shapes::Brilliant);
    const auto truth = simfix::TrueProportions(stone);
    st.core.OutputPortByte = 208;
    MeasureGMinima(st);
    EXPECT_TRUE(Asked().empty()) << Asked().front().Text.toStdString();
    std::vector<int32_t> expected;
    for (int i = 0; i < 16; ++i) expected.push_back(50 * i);
    expected.push_back(800);  // the closing view for the landmarks
    EXPECT_EQ(captureCounters, expected);
    EXPECT_EQ(st.measurement.ViewDiameterStats.Count, 16);
    EXPECT_NEAR(Plans().Diameter[0], stone.Diameter, 0.005 * stone.Diameter);
    EXPECT_NEAR(Plans().BottomAngle[0], stone.PavilionAngle, 0.3);
    EXPECT_NEAR(Plans().Girdle[0], truth.Girdle, 0.5);
    EXPECT_NEAR(st.stonemodel.UsableHeight, truth.Total * stone.Diameter / 100, 0.005 * stone.Diameter);
    const auto& s = st.measurement.Stats;
    EXPECT_NEAR(s.Ghalf_Mean, truth.Girdle, 0.5);
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(st.measurement.Ghalf_[k], truth.Girdle, 0.5) << k;
    EXPECT_EQ(st.core.StepCounter[0], 0);
    EXPECT_EQ(st.core.OutputPortByte, 240);
    EXPECT_EQ(st.measurement.SecondSetFlag, 0);
    ExpectTheClosingRefreshGradedTheRun();
}

TEST_F(SimRun, GMinimaFreezesEachFrameIntoTheCover) {
    UseStone(SimStone{}, Shapes::Brilliant);
    st.definitions.GeneralSettings[16] = 1;
    MeasureGMinima(st);
    EXPECT_TRUE(Asked().empty());
    EXPECT_EQ(st.measurement.CoverLoads, 1);
    ASSERT_FALSE(st.mapping3d.StoredFrames.empty());
    EXPECT_FALSE(st.mapping3d.StoredFrames[0].isNull());
    EXPECT_EQ(CoverWindow(st), nullptr);
    EXPECT_NEAR(Plans().Diameter[0], stone.Diameter, 0.005 * stone.Diameter);
}

// ---- The frozen run on a stored image set ----

struct FrozenRun : SimRun {
    // The 80 frames of an image set, 4.5 degrees apart.
    void StoreImageSet(int frames = 80) {
        auto& set = st.mapping3d.StoredFrames;
        set.clear();
        for (int i = 0; i < frames; ++i) set.push_back(simfix::Camera(st).Render(4.5 * i));
        st.mapping3d.ImageSetLoaded = true;
        st.measurement.PhotoMode = 1;
        st.measurement.FrozenFlag = 1;
    }
};

TEST_F(FrozenRun, BrilliantTakesTheMeanOfItsDirections) {
    UseStone(SimStone{}, Shapes::Brilliant);
    StoreImageSet();
    const auto truth = simfix::TrueProportions(stone);
    st.core.ClientMarkerFlag = 1;   // stops only the live runs
    st.measurement.FrozenFlag = 0;  // the stored frames are measured even so, never live ones
    MeasureAllFacets(st);           // photo mode: the frozen run
    EXPECT_TRUE(Asked().empty()) << Asked().front().Text.toStdString();
    EXPECT_EQ(simfix::Camera(st).Captures, 0);
    EXPECT_EQ(st.core.WritePortByteCalls, 0);
    EXPECT_NEAR(Plans().Diameter[0], stone.Diameter, 0.005 * stone.Diameter);
    EXPECT_NEAR(st.measurement.Stats.Dia_Mean, stone.Diameter, 0.005 * stone.Diameter);
    EXPECT_NEAR(Plans().BottomAngle[0], stone.PavilionAngle, 0.3);
    EXPECT_NEAR(Plans().TotalDepth[0], truth.Total, 0.5);
    // The frozen run ends with a refresh of its own, which grades with the run's height and
    // clears the flag the run set.
    EXPECT_TRUE(gradingFlagAtRefresh.empty());
    EXPECT_EQ(st.stonemodel.RunGradingFlag, 0);
    EXPECT_EQ(CoverWindow(st), nullptr);
    EXPECT_EQ(st.measurement.CoverLoads, 1);
    EXPECT_FALSE(st.measurement.Progress.Visible);
    EXPECT_EQ(st.measurement.PhotoMode, 1);
}

TEST_F(FrozenRun, MissingFramesStopTheRunWithAMessage) {
    UseStone(SimStone{}, Shapes::Brilliant);
    StoreImageSet(12);  // frames 0..11: the view at 45 degrees (frame 10) is there, 90 is not
    std::vector<int> keys;
    RecordDispatchedKeys(st, [&](int code, int) { keys.push_back(code); }, DispatchedKeys::Characters);
    st.stonemodel.Plans.Diameter[0] = 123;
    MeasureAllFacets(st);
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_TRUE(Asked()[0].Text.startsWith("Frame 20 ")) << Asked()[0].Text.toStdString();
    EXPECT_EQ(Plans().Diameter[0], 123);
    EXPECT_EQ(st.stonemodel.RunGradingFlag, 0);
    EXPECT_EQ(keys, std::vector<int>{'u'});
    EXPECT_EQ(CoverWindow(st), nullptr);
    EXPECT_FALSE(st.measurement.Progress.Visible);
    EXPECT_EQ(st.measurement.MeasureErrorFlag, 0);
}

TEST_F(FrozenRun, RemeasureWithoutStoredViewsSaysSo) {
    UseStone(SimStone{}, Shapes::Brilliant);
    st.mapping3d.StoredFrames.clear();
    RemeasureDiaDeviation(st);
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_TRUE(Asked()[0].Text.startsWith("Frame 0 ")) << Asked()[0].Text.toStdString();
    EXPECT_EQ(CoverWindow(st), nullptr);
    EXPECT_FALSE(MeasuringRunActive(st));
}

}  // namespace
