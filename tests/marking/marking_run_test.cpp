// The marking run, read back from the station's step record: 2 rotation steps a degree (a turn is
// 720), 0.4 height steps and 0.2 focus steps a micron.
#include <gtest/gtest.h>

#include "marking_fixture.h"

TEST(MarkingRun, NotHomedMovesNothing) {
    MarkingStation ms;
    ms.WriteMarkFile({{0, 0, 0}, {0, 10, 5}});
    RunMarking(ms.st);
    EXPECT_EQ(ms.Messages(), std::vector<QString>{"Please Do the Homing ( Intialisation)  First ! "});
    EXPECT_TRUE(ms.Steps().empty());
}

TEST(MarkingRun, TheStartOffsetIsMadeBeforeAndUndoneAfter) {
    struct Case {
        double offset;
        const char* steps;
    } cases[] = {
        {-3, "1- 1- 1- 1+ 1+ 1+"},
        {-2.5, "1- 1- 1+ 1+"},
        {0, ""},
        {3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        MarkingStation ms;
        ms.Homed();
        ms.st.marking.Parameters.StartOffset = c.offset;
        ms.WriteMarkFile({{0, 0, 0}});
        RunMarking(ms.st);
        EXPECT_EQ(StepText(ms.Steps()), c.steps);
        EXPECT_TRUE(ms.Messages().empty());
    }
}

TEST(MarkingRun, TheStoneTurnsTheShortWayAndEndsAtTheAngleBeforeTheRun) {
    struct Case {
        double startAngle, pointAngle;
        int firstTurn;    // steps to the point, signed
        double endAngle;  // the angle booked at the end
    } cases[] = {
        // 300 degrees away: 60 degrees the other way there, and back.
        {0, 300, -120, 0},
        // Back from 10.15 to 0.15 leaves 0.15: shown as 0.
        {0.15, 10.15, 20, 0},
        // From 350 to 10 is +20; the turn back books -10, which is 350.
        {350, 10, 40, 350},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointAngle);
        MarkingStation ms;
        ms.Homed(c.startAngle);
        ms.WriteMarkFile({{0, 0, c.pointAngle}});
        RunMarking(ms.st);
        const auto rotation = ms.StepsOf(1);
        const size_t n = std::abs(c.firstTurn);
        ASSERT_EQ(rotation.size(), 2 * n);
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(rotation[i].Direction, c.firstTurn > 0 ? 0 : 1);
            EXPECT_FALSE(rotation[i].LaserOn);
        }
        EXPECT_EQ(ms.NetRotation(), 0);
        EXPECT_DOUBLE_EQ(ms.st.marking.Position.MarkAngle, c.endAngle);
        EXPECT_EQ(ms.st.marking.StatusText, "Marking OVER");
        EXPECT_FALSE(ms.st.marking.StatusShown);
    }
}

TEST(MarkingRun, LineStepsOfTheDriverAndItsFollowers) {
    // The steps made with the laser on. "1+" a rotation step in direction 0, "2-" a height step
    // in direction 1; the follower steps when the driver's step index is a multiple of its ratio.
    QString ratios1And2;  // 100 rotation, 100 height, 50 focus: height ratio 1, focus ratio 2
    for (int i = 0; i < 100; ++i) ratios1And2 += QString("1+ 2+ ") + (i % 2 == 0 ? "3+ " : "");
    struct Case {
        const char* name;
        std::array<double, 3> start;  // angle, height, focus
        std::vector<std::array<double, 3>> points;
        QString laserOnSteps;
    } cases[] = {
        {"350 then 10 adds 20", {350, 0, 0}, {{0, 0, 350}, {0, 0, 10}, {0, 0, 350}}, ""},
        {"100/100/50", {0, 0, 1000}, {{1000, 0, 0}, {1250, 250, 50}}, ratios1And2.trimmed()},
        // 7 / 2 = 3.5: ratio 4, height at i = 0 and 4, no catch-up.
        {"7 and 2", {0, 0, 0}, {{0, 0, 0}, {0, 5, 3.5}}, "1+ 2+ 1+ 1+ 1+ 1+ 2+ 1+ 1+"},
        // 10 / 4 = 2.5: ratio 2 makes 5 height steps; the catch-up takes one back.
        {"10 and 4", {0, 0, 0}, {{0, 0, 0}, {0, 10, 5}}, "1+ 2+ 1+ 1+ 2+ 1+ 1+ 2+ 1+ 1+ 2+ 1+ 1+ 2+ 1+ 2-"},
        // Focus 6 drives, height 2 follows at ratio 3, no rotation.
        {"focus drives", {0, 0, 1000}, {{1000, 0, 0}, {1030, 5, 0}}, "3+ 2+ 3+ 3+ 3+ 2+ 3+ 3+"},
        // Height 4 down drives, rotation 2 follows at ratio 2.
        {"height drives", {0, 0, 0}, {{0, 0, 0}, {0, -10, 1}}, "2- 1+ 2- 2- 1+ 2-"},
    };
    for (auto& c : cases) {
        if (QString(c.name) == "350 then 10 adds 20")
            c.laserOnSteps = (QString("1+ ").repeated(40) + QString("1- ").repeated(40)).trimmed();
        SCOPED_TRACE(c.name);
        MarkingStation ms;
        ms.Homed(c.start[0], c.start[1], c.start[2]);
        QByteArray file;
        for (const auto& p : c.points)
            file += QByteArray::number(p[0]) + ' ' + QByteArray::number(p[1]) + ' ' +
                    QByteArray::number(p[2]) + "\r\n";
        ms.ts.WriteFile("abc.txt", file);
        RunMarking(ms.st);
        EXPECT_EQ(StepText(ms.LaserOnSteps()), c.laserOnSteps);
        EXPECT_EQ(ms.st.core.StepCounter, (std::array<int32_t, 3>{0, 0, 0}));
        EXPECT_TRUE(ms.Messages().empty());
    }
}

TEST(MarkingRun, InvertedAxesStepTheSameLineAndComeBack) {
    // The inversions change only the phases: the same logical steps, the counters end at 0 and
    // each axis comes back to where it started.
    for (int inverted : {0, 1}) {
        SCOPED_TRACE(inverted);
        MarkingStation ms;
        ms.st.core.AxisInversion = {int16_t(inverted), int16_t(inverted), int16_t(inverted)};
        ms.Homed();
        ms.WriteMarkFile({{0, 0, 0}, {0, 10, 5}, {40, 30, 20}, {0, 0, 0}});
        RunMarking(ms.st);
        const auto on = ms.LaserOnSteps();
        ASSERT_FALSE(on.empty());
        EXPECT_EQ(StepText({on.begin(), on.begin() + 16}), "1+ 2+ 1+ 1+ 2+ 1+ 1+ 2+ 1+ 1+ 2+ 1+ 1+ 2+ 1+ 2-");
        for (const auto& s : ms.Steps())
            EXPECT_EQ(s.EffectiveDirection, inverted ? 1 - s.Direction : s.Direction);
        for (int axis = 1; axis <= 3; ++axis) {
            int net = 0;
            for (const auto& s : ms.StepsOf(axis)) net += s.Direction == 0 ? 1 : -1;
            EXPECT_EQ(net, 0) << "axis " << axis;
        }
        EXPECT_EQ(ms.st.core.StepCounter, (std::array<int32_t, 3>{0, 0, 0}));
    }
}

TEST(MarkingRun, ALongLineIsCountedInChunksThatFitTheRegister) {
    MarkingStation ms;
    ms.Homed();
    ms.WriteMarkFile({{0, 0, 0}, {0, 100000, 0}, {0, 0, 0}});  // 40000 height steps up and down
    RunMarking(ms.st);
    const auto on = ms.LaserOnSteps();
    ASSERT_EQ(on.size(), 80000u);
    EXPECT_EQ(on[39999].Counter, 40000);
    EXPECT_EQ(ms.st.marking.StepCountRegister, 40000 - 32767);
    EXPECT_EQ(ms.st.core.StepCounter[1], 0);
}

TEST(MarkingTable, ParkingTurnsTheShortWayToAngle0AndResetsTheView) {
    MarkingStation ms;
    ms.Homed(350);
    auto& c = ms.st.core;
    c.ViewAngle = 40, c.EncoderAngle = 50, c.ViewTiltX = 30;
    ParkMotor(ms.st);
    EXPECT_EQ(StepText(ms.Steps()), QString("1+ ").repeated(20).trimmed());  // +10 degrees
    EXPECT_EQ(ms.st.marking.Position.MarkAngle, 0);
    EXPECT_EQ(ms.st.marking.StatusText, "Motor Parked");
    EXPECT_EQ(ms.st.marking.Panel.Message, "Motor Parked");
    EXPECT_EQ(c.ViewAngle, 0);
    EXPECT_EQ(c.EncoderAngle, 0);
    EXPECT_EQ(c.ViewTiltX, 0);
}

TEST(MarkingTable, TheFocusMovesOntoTheTargetLeftOfTheCentre) {
    // The side view's centre (384, 288) is the rotation axis; 100 pixels a millimetre. A click
    // 100 pixels above and left of it: height and focus 1000 microns, 400 and 200 steps.
    struct Case {
        const char* name;
        int16_t homing, editState;
        QPointF click;
        const char* told;
        size_t heightSteps, focusSteps;
    } cases[] = {
        {"target", HomingStates::Homed, 100, {284, 188}, nullptr, 400, 200},
        {"right of the centre",
         HomingStates::Homed,
         100,
         {400, 188},
         "Please Select Valid Focus Range",
         0,
         0},
        {"not homed",
         HomingStates::Never,
         100,
         {284, 188},
         "Please Do the Homing ( Intialisation)  First ! ",
         0,
         0},
        {"not measuring", HomingStates::Homed, 0, {284, 188}, nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarkingStation ms;
        Station& st = ms.st;
        st.definitions.PixelsPerMm = 100;
        st.definitions.SideViewCentre = {384, 288};
        st.core.EditState = c.editState;
        st.core.TwoClickPressPoint = c.click;
        ms.Homed();
        st.marking.HomingState = c.homing;
        MoveToMarkTarget(st);
        EXPECT_EQ(ms.Messages(), c.told ? std::vector<QString>{c.told} : std::vector<QString>{});
        const auto height = ms.StepsOf(2), focus = ms.StepsOf(3);
        ASSERT_EQ(height.size(), c.heightSteps);
        ASSERT_EQ(focus.size(), c.focusSteps);
        if (c.heightSteps == 0) continue;
        EXPECT_EQ(height.front().Direction, 0);
        EXPECT_EQ(focus.front().Direction, 0);
        EXPECT_DOUBLE_EQ(st.marking.Position.MarkHeight, 1000);
        EXPECT_NEAR(st.marking.Position.MarkFocus, 1000, 1e-3);
        EXPECT_EQ(st.marking.StepCountRegister, 200);
    }
}
