// The measuring, capture and planning shortcuts: the flags and presets each run starts with,
// what is put back afterwards, the guard against a second run, and the two geometric keys.
#include <QCheckBox>
#include <cmath>

#include "dispatch_fixture.h"
#include "platform/sim/sim_camera.h"
#include "core/commands/commands_services.h"

namespace {

struct RunKeys : DispatchFixture {
    QStringList called;
    // Called in place of a service when set for its name.
    std::map<QString, std::function<void()>> during;

    void SetUp() override {
        DispatchFixture::SetUp();
        if (HasFatalFailure()) return;
        st().seams.ServiceStandIn = [this](const QString& service) {
            called << service;
            if (auto it = during.find(service); it != during.end()) it->second();
        };
        st().definitions.GeneralSettings[91] = 99;  // no automatic report unless a test asks
    }
    MeasurementState& m() { return st().measurement; }
    void Ctrl(Qt::Key key) { Press(key, Qt::ControlModifier); }
};

TEST_F(RunKeys, CtrlAStartsTheEightViewRunWithTheCrownOfPlanZero) {
    plans().Girdle[0] = 3.8;
    plans().TopAngle[0] = 34.5f;
    plans().CrownHeight[0] = 14.2;
    st().stonemodel.PlanSlot = 1;
    plans().CrownHeight[1] = 12;
    m().TwoViewFlag = 1;
    m().CrownFromPlanFlag = 0;
    struct Seen {
        double girdle, crownAngle, crownHeight;
        int16_t crownFromPlan, twoView, noRotation;
    } seen{};
    during["MeasureAllFacets"] = [&] {
        seen = {m().PresetGirdle,      m().PresetCrownAngle, m().PresetCrownHeight,
                m().CrownFromPlanFlag, m().TwoViewFlag,      m().NoRotationFlag};
        // Whatever the run measures, the current plan's crown height comes back.
        plans().CrownHeight[1] = 16.6;
        m().TwoViewFlag = 1;
    };
    Ctrl(Qt::Key_A);
    EXPECT_EQ(called, QStringList{"MeasureAllFacets"});
    EXPECT_EQ(seen.girdle, 3.8);
    EXPECT_EQ(seen.crownAngle, 34.5);
    EXPECT_EQ(seen.crownHeight, 14.2);
    EXPECT_EQ(seen.crownFromPlan, 1);
    EXPECT_EQ(seen.twoView, 0);
    EXPECT_EQ(seen.noRotation, 0);  // the stone turns
    EXPECT_EQ(plans().CrownHeight[1], 14.2);
    EXPECT_EQ(m().TwoViewFlag, 0);
    EXPECT_EQ(m().CrownFromPlanFlag, 1);
}

TEST_F(RunKeys, TheStillRunsKeepTheStoneFromTurning) {
    struct Case {
        Qt::Key key;
        int16_t crownFromPlan;
        bool presets;
    } cases[] = {{Qt::Key_Q, 1, true}, {Qt::Key_Z, 0, false}};
    for (const Case& c : cases) {
        called.clear();
        m().PresetGirdle = -1;
        m().CrownFromPlanFlag = 1 - c.crownFromPlan;
        int16_t noRotation = 0, twoView = -1;
        during["MeasureAllFacets"] = [&] {
            noRotation = m().NoRotationFlag;
            twoView = m().TwoViewFlag;
        };
        Ctrl(c.key);
        EXPECT_EQ(called, QStringList{"MeasureAllFacets"});
        EXPECT_EQ(noRotation, 1);
        EXPECT_EQ(twoView, 0);
        EXPECT_EQ(m().NoRotationFlag, 0);
        EXPECT_EQ(m().CrownFromPlanFlag, c.crownFromPlan);
        EXPECT_EQ(m().PresetGirdle == plans().Girdle[0], c.presets);
    }
}

TEST_F(RunKeys, AutomaticReportFollowsOnlyARunThatWasNotCancelled) {
    struct Case {
        Qt::Key key;
        double setting;
        bool cancelled;
        bool report;
    } cases[] = {
        {Qt::Key_A, 0, false, true},   {Qt::Key_A, 23, false, true}, {Qt::Key_A, 24, false, false},
        {Qt::Key_A, -1, false, false}, {Qt::Key_A, 5, true, false},  {Qt::Key_G, 5, false, true},
        {Qt::Key_G, 5, true, false},   {Qt::Key_Z, 5, false, false},
    };
    for (const Case& c : cases) {
        st().definitions.GeneralSettings[91] = c.setting;
        st().reports.MainWindowReshow = 0;
        st().core.CancelFlag = 0;
        during["MeasureAllFacets"] = during["MeasureGMinima"] = [&] {
            if (c.cancelled) st().core.CancelFlag = -1;
        };
        Ctrl(c.key);
        EXPECT_EQ(st().reports.MainWindowReshow == 2, c.report) << c.setting << " " << c.cancelled;
    }
}

TEST_F(RunKeys, CtrlGMeasuresTheGirdleMinimaWithoutThePlanCrown) {
    m().CrownFromPlanFlag = 1;
    int16_t crownFromPlan = -1;
    during["MeasureGMinima"] = [&] {
        crownFromPlan = m().CrownFromPlanFlag;
        m().TwoViewFlag = 1;
    };
    Ctrl(Qt::Key_G);
    EXPECT_EQ(called, QStringList{"MeasureGMinima"});
    EXPECT_EQ(crownFromPlan, 0);
    EXPECT_EQ(m().TwoViewFlag, 0);
}

TEST_F(RunKeys, WhileARunIsActiveOnlyEscAndTheRefreshAct) {
    Auto_Form5& b = GetAuto_Form5(st());
    b.ModeZoet->setChecked(false);
    b.ModeCut->setChecked(false);
    st().core.EditState = 100;
    int refreshesInside = 0;
    bool inside = false;
    during["MeasureAllFacets"] = [&] {
        if (inside) return;  // a second run would land here
        inside = true;
        // Keys pressed at the run's polling points.
        Ctrl(Qt::Key_A);
        Ctrl(Qt::Key_G);
        Ctrl(Qt::Key_S);
        Press(Qt::Key_U, Qt::AltModifier);
        Type("c4");
        Press(Qt::Key_Escape);
        const int before = Refreshes();
        plans().Diameter[0] += 5;
        HandleShortcutKey(st(), 1, 0);
        refreshesInside = Refreshes() - before;
    };
    st().core.CancelFlag = 0;
    Ctrl(Qt::Key_A);
    EXPECT_EQ(called, QStringList{"MeasureAllFacets"});
    EXPECT_FALSE(b.ModeZoet->isChecked());
    EXPECT_FALSE(b.ModeCut->isChecked());
    EXPECT_EQ(st().core.StepCounter[0], 0);
    EXPECT_EQ(st().core.CancelFlag, -1);
    EXPECT_EQ(refreshesInside, 1);
    // Once the run has ended the keys work again.
    Ctrl(Qt::Key_G);
    EXPECT_EQ(called, (QStringList{"MeasureAllFacets", "MeasureGMinima"}));
}

TEST_F(RunKeys, DiameterDeviationKeepsPlanZeroAndReleasesTheLockOnTheLiveStone) {
    struct Case {
        int16_t photoMode;
        QString run;
        bool lockAfter;
    } cases[] = {{0, "MeasureDiaDeviation", false}, {1, "RemeasureDiaDeviation", true}};
    for (const Case& c : cases) {
        called.clear();
        m().PhotoMode = c.photoMode;
        plans().Diameter[0] = 480;
        plans().Obj_Pos_y[0] = 250;
        during[c.run] = [&] {
            st().core.CommandLock = true;
            plans().Diameter[0] = 1;
            plans().Obj_Pos_y[0] = 2;
        };
        const int before = Refreshes();
        HandleShortcutKey(st(), 186, ShortcutFlags::Ctrl);
        EXPECT_EQ(called, QStringList{c.run});
        EXPECT_EQ(st().core.CommandLock, c.lockAfter);
        EXPECT_EQ(plans().Diameter[0], 480);
        EXPECT_EQ(plans().Obj_Pos_y[0], 250);
        EXPECT_GE(Refreshes(), before + 1);
        st().core.CommandLock = false;
    }
}

TEST_F(RunKeys, CaptureKeys) {
    Ctrl(Qt::Key_E);
    Ctrl(Qt::Key_K);
    EXPECT_EQ(called, (QStringList{"CaptureRingImageSet", "CaptureImageSet"}));
}

TEST_F(RunKeys, AutoPlanKeys) {
    plans().Obj_Rot_x[0] = 7;
    Ctrl(Qt::Key_J);
    EXPECT_EQ(called, (QStringList{"TraceSilhouette", "FitPlanToSilhouette", "AnalyzeTiltedProfile"}));
    EXPECT_EQ(plans().Obj_Rot_x[0], 0);

    called.clear();
    st().definitions.GeneralSettings[89] = 1;
    Press(Qt::Key_J, Qt::AltModifier);
    EXPECT_EQ(called, (QStringList{"TraceSilhouette", "FindGirdleDiameter"}));
    called.clear();
    st().definitions.GeneralSettings[89] = 0;
    Press(Qt::Key_J, Qt::AltModifier);
    EXPECT_EQ(called, QStringList{"TraceSilhouette"});
}

// ---- Ctrl+S, the single-side measurement ----

struct SingleSide : RunKeys {
    double L = 150;  // leftmost x of the traced silhouette
    void SetUp() override {
        RunKeys::SetUp();
        if (HasFatalFailure()) return;
        auto& d = st().definitions;
        d.PixelsPerMm = 100;
        d.SecondViewPixelsPerMm = 50;
        d.SideViewCentre = QPointF(400, 300);
        d.TopViewCentre = QPointF(380, 280);
        st().core.XLinePosition = 420;
        st().stonemodel.UsableHeight = 250;
        during["AnalyzeSideProfile"] = [this] { m().ProfileLandmarks[21] = static_cast<float>(L); };
        during["CopyRawMeasurements"] = [this] {
            plans().Diameter[0] = 500;
            plans().Diameter[1] = 480;
            plans().CrownHeight[0] = 14;
            plans().CrownHeight[1] = 15;
            plans().Girdle[0] = 3;
            plans().Girdle[1] = 4;
        };
        for (int i = 0; i < 2; ++i) {
            plans().Obj_Pos_x[i] = 11;
            plans().Obj_Pos_y[i] = 12;
        }
        plans().Obj_Pos_x_Top[0] = 13;
        HandleShortcutKey(st(), 1, 0);  // shown as it stands
    }
};

TEST_F(SingleSide, PlacesPlansZeroAndOneOnTheMeasuredHalves) {
    Ctrl(Qt::Key_S);
    EXPECT_EQ(called, (QStringList{"TraceSilhouette", "AnalyzeSideProfile", "CopyRawMeasurements"}));
    EXPECT_EQ(plans().Obj_Pos_x[0], 250 + L);
    EXPECT_EQ(plans().Obj_Pos_x[1], 240 + L);
    EXPECT_DOUBLE_EQ(plans().Obj_Pos_y[0], 420 - 500 * 0.14 - 500 * 0.03);
    EXPECT_DOUBLE_EQ(plans().Obj_Pos_y[1], 420 - 480 * 0.15 - 480 * 0.04);
    EXPECT_DOUBLE_EQ(plans().Obj_Pos_x_Top[0], 380 - (400 - (250 + L)) * 50 / 100);
    EXPECT_EQ(m().StoneTopRow, 170);
    EXPECT_EQ(m().TwoViewFlag, 1);
    EXPECT_EQ(m().ViewIndex, 0);
}

TEST_F(SingleSide, CentreOptionKeepsPlanZeroWhereItIs) {
    st().definitions.GeneralSettings[17] = 1;
    Ctrl(Qt::Key_S);
    EXPECT_EQ(plans().Obj_Pos_x[0], 11);
    EXPECT_EQ(plans().Obj_Pos_x_Top[0], 13);
    EXPECT_EQ(plans().Obj_Pos_x[1], 240 + L);
    EXPECT_NE(plans().Obj_Pos_y[0], 12);
    EXPECT_NE(plans().Obj_Pos_y[1], 12);
}

TEST_F(SingleSide, APrincessOffItsFortyFiveDegreeViewsShowsItsDiagonal) {
    st().definitions.GeneralSettings[17] = 1;
    plans().ShapeType[0] = 6;
    struct Case {
        double viewAngle;
        bool diagonal;
    } cases[] = {{30, true}, {90, false}, {0, false}, {45, true}};
    for (const Case& c : cases) {
        st().core.ViewAngle = c.viewAngle;
        plans().Obj_Pos_x[0] = 11;
        Ctrl(Qt::Key_S);
        const double f = c.diagonal ? std::sqrt(2.0) / 2 : 0.5;
        EXPECT_DOUBLE_EQ(plans().Obj_Pos_x[1], 480 * f + L) << c.viewAngle;
        // The diagonal rule places plan 0 too, whatever the centre option says.
        EXPECT_DOUBLE_EQ(plans().Obj_Pos_x[0], c.diagonal ? 500 * f + L : 11) << c.viewAngle;
    }
}

TEST_F(SingleSide, AnAnalysisErrorChangesNothing) {
    during["AnalyzeSideProfile"] = [this] { m().MeasureErrorFlag = 1; };
    const int before = Refreshes();
    Ctrl(Qt::Key_S);
    EXPECT_EQ(called, (QStringList{"TraceSilhouette", "AnalyzeSideProfile"}));
    EXPECT_EQ(plans().Obj_Pos_x[0], 11);
    EXPECT_EQ(plans().Obj_Pos_y[1], 12);
    EXPECT_EQ(m().MeasureErrorFlag, 0);
    EXPECT_EQ(Refreshes(), before);
}

TEST_F(SingleSide, NoFrameIsReportedAndMeasuresNothingOld) {
    // An old frame is still in the measuring picture; the camera delivers nothing now.
    st().seams.ServiceStandIn = nullptr;
    st().definitions.Calibration1[7] = 128;
    m().MeasuringPicture = st().platform.SimCamera->Render(0);
    SimCameraFaults faults;
    faults.CaptureFails = true;
    st().platform.SimCamera->SetFaults(faults);
    Ctrl(Qt::Key_S);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains("No camera frame"))
        << ts.Prompts().History[0].Text.toStdString();
    EXPECT_EQ(plans().Obj_Pos_x[0], 11);
    EXPECT_EQ(m().MeasureErrorFlag, 0);
}

// ---- Ctrl+O and Ctrl+[ ----

TEST_F(RunKeys, CtrlOPlacesPlanZeroOnTheCircleThroughThreePresses) {
    st().definitions.PixelsPerMm = 100;
    st().definitions.SecondViewPixelsPerMm = 50;
    struct Case {
        QPointF p0, p1, p2;
        bool circle;
        QPointF centre;
        double radius;
    } cases[] = {
        {{0, 100}, {100, 0}, {200, 100}, true, {100, 100}, 100},
        {{100, 100}, {100, 300}, {200, 200}, true, {100, 200}, 100},  // first two share x
        {{100, 300}, {200, 200}, {300, 100}, false, {}, 0},           // on one line
        {{50, 60}, {50, 60}, {300, 100}, false, {}, 0},               // two the same
    };
    // The plan before each press: inside the measuring picture, where the refresh leaves it.
    for (const Case& c : cases) {
        plans().Obj_Pos_x_Top[0] = 301;
        plans().Obj_Pos_z[0] = 202;
        plans().Diameter[0] = 303;
        st().core.PressHistory = {c.p0, c.p1, c.p2};
        Ctrl(Qt::Key_O);
        if (c.circle) {
            EXPECT_NEAR(plans().Obj_Pos_x_Top[0], c.centre.x(), 1e-9);
            EXPECT_NEAR(plans().Obj_Pos_z[0], c.centre.y(), 1e-9);
            EXPECT_NEAR(plans().Diameter[0], 2 * c.radius * 100 / 50, 1e-4);
        } else {
            EXPECT_EQ(plans().Obj_Pos_x_Top[0], 301);
            EXPECT_EQ(plans().Obj_Pos_z[0], 202);
            EXPECT_EQ(plans().Diameter[0], 303);
        }
    }
}

TEST_F(RunKeys, CtrlBracketDrawsTheAngleLineAtTiltThenPlusAndMinusThePavilionAngle) {
    plans().BottomAngle[0] = 41;
    st().core.TwoClickPressPoint = QPointF(100, 200);
    const double half = st().measurement.ScaleWidth / 2.0;
    const double rad = 3.14159265358979 / 180;
    for (int round = 0; round < 2; ++round) {
        for (double extra : {0.0, 41.0, -41.0}) {
            const double a = st().stonemodel.CombinedTilt + extra;
            Ctrl(Qt::Key_BracketLeft);
            EXPECT_NEAR(st().core.DragPoint.x(), 100 + half * std::cos(a * rad), 1e-9);
            EXPECT_NEAR(st().core.DragPoint.y(), 200 + half * std::sin(a * rad), 1e-9);
        }
    }
    EXPECT_EQ(st().core.AngleLineStep, 0);
}

}  // namespace
