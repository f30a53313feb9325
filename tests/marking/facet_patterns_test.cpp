// The facet outlines: the wave paths written into "abc.txt", the vertical strokes and the
// rotate-and-mark turn, read back from the file, the step record and the port byte.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "marking_fixture.h"

namespace {

// A 6 mm stone: 600 pixels at 100 pixels a millimetre.
void SixMillimetreStone(Station& st) {
    st.definitions.PixelsPerMm = 100;
    st.stonemodel.PlanSlot = 0;
    st.stonemodel.Plans.Diameter[0] = 600;
    st.stonemodel.Plans.ShapeType[0] = Shapes::Brilliant;
}

QStringList FileLines(MarkingStation& ms, const QString& name) {
    return QString::fromLatin1(ms.ts.ReadFile(name)).split("\r\n", Qt::SkipEmptyParts);
}

// Runs of consecutive laser-on steps: their lengths.
std::vector<int> LaserRuns(const std::vector<StepEntry>& steps) {
    std::vector<int> runs;
    bool on = false;
    for (const auto& s : steps) {
        if (s.LaserOn && !on) runs.push_back(0);
        if (s.LaserOn) ++runs.back();
        on = s.LaserOn;
    }
    return runs;
}

}  // namespace

TEST(FacetWave, LinesByBoxesAndProfile) {
    struct Case {
        bool (*Make)(Station&);
        bool Line, Min;
        int Lines;
    };
    // 8 sectors of 8, 12 (two for "Min", two for "Lin"), 8 or 16 points, and the closing line.
    const Case cases[] = {
        {MakePavilion8Wave, false, false, 8 * 8 + 1},  {MakePavilion8Wave, true, true, 8 * 12 + 1},
        {MakeCrown8Wave, true, false, 8 * 10 + 1},     {MakePavilion16Wave, true, true, 8 * 16 + 1},
        {MakePavilion16Wave, false, false, 8 * 8 + 1}, {MakeCrown16Wave, false, true, 8 * 12 + 1},
    };
    for (const Case& c : cases) {
        MarkingStation ms;
        Station& st = ms.st;
        SixMillimetreStone(st);
        st.marking.Position = {10, 100, 5000};
        st.marking.Panel.Line = c.Line;
        st.marking.Panel.Min = c.Min;
        ASSERT_TRUE(c.Make(st));
        const QStringList lines = FileLines(ms, "abc.txt");
        EXPECT_EQ(lines.size(), c.Lines) << c.Line << c.Min;
        EXPECT_EQ(lines.first().section(' ', 0, 0), "5000");
        EXPECT_EQ(lines.last(), "5000 100 10") << "back to the start";
        EXPECT_TRUE(ms.Steps().empty()) << "a wave writer does not move the table";
    }
}

TEST(FacetWave, HeightsFollowTheProfileScaledByTheDiameterMirroredForTheCrown) {
    // Default p8 profile 0, 2, 8, 18, 33, 70 thousandths of 6 mm: 0, 12, 48, 108, 198 microns.
    for (int side : {1, -1}) {
        MarkingStation ms;
        Station& st = ms.st;
        SixMillimetreStone(st);
        st.marking.Position = {0, 100, 4000};
        ASSERT_TRUE(side > 0 ? MakePavilion8Wave(st) : MakeCrown8Wave(st));
        const QStringList lines = FileLines(ms, "abc.txt");
        const QStringList sector = lines.mid(8, 8);  // sector k = 1 starts at 45 degrees
        const double h[8] = {0, 12, 48, 108, 198, 108, 48, 12};
        const double a[8] = {45, 50.625, 56.25, 61.875, 67.5, 73.125, 78.75, 84.375};
        for (int i = 0; i < 8; ++i) {
            EXPECT_DOUBLE_EQ(sector[i].section(' ', 1, 1).toDouble(), 100 + side * h[i]) << i;
            EXPECT_DOUBLE_EQ(sector[i].section(' ', 2, 2).toDouble(), a[i]) << i;
        }
        EXPECT_DOUBLE_EQ(lines[63].section(' ', 2, 2).toDouble(), 354.375) << "angles are not wrapped";
    }
}

TEST(FacetWave, ProfileFilesFallBackValueByValue) {
    MarkingStation ms;
    Station& st = ms.st;
    EXPECT_EQ(ReadProfile16(st), (std::array<float, 7>{0, 3, 10, 0, 3, 10, 50}));
    ms.ts.WriteFile("p16.txt", "1, 2\r\n");
    EXPECT_EQ(ReadProfile16(st), (std::array<float, 7>{1, 2, 10, 0, 3, 10, 50}));
    ms.ts.WriteFile("p8.txt", "1 x 3\r\n4\r\n");
    EXPECT_EQ(ReadProfile8(st), (std::array<float, 6>{1, 2, 3, 4, 33, 70}));
}

TEST(FacetWave, NoDiameterRefusesAndWritesNothing) {
    MarkingStation ms;
    Station& st = ms.st;
    SixMillimetreStone(st);
    st.stonemodel.Plans.Diameter[0] = 0;
    EXPECT_FALSE(MakePavilion16Wave(st));
    EXPECT_TRUE(ms.ts.ReadFile("abc.txt").isEmpty());
    ASSERT_EQ(ms.Messages().size(), 1u);
    EXPECT_TRUE(ms.Messages()[0].contains("no diameter"));
}

TEST(FacetStrokes, SixteenSectorStrokesFromTheStepRecord) {
    // 6 mm x 50 thousandths = 300 microns, x 0.4 steps a micron = 120 steps; N = 50 turns 12
    // steps (12.5 to even) twice a sector: 384 steps a pass.
    for (int side : {1, -1}) {
        MarkingStation ms;
        Station& st = ms.st;
        SixMillimetreStone(st);
        st.definitions.StepsPer45Degrees = 50;
        ms.Homed();
        st.marking.Panel.Line = 1;
        side > 0 ? MarkPavilion16Lines(st) : MarkCrown16Lines(st);
        const int up = side > 0 ? 0 : 1;
        EXPECT_EQ(ms.NetRotation(), 384);
        EXPECT_EQ(ms.StepsOf(1).size(), 384u);
        EXPECT_EQ(LaserRuns(ms.Steps()), std::vector<int>(16, 120));
        for (const auto& s : ms.Steps())
            if (s.LaserOn) ASSERT_TRUE(s.Axis == 2 && s.Direction == up) << "the laser is on only going up";
        EXPECT_EQ(ms.StepsOf(2).size(), 16u * 240);
        EXPECT_EQ(st.marking.StepCountRegister, 120);
        EXPECT_FALSE(LaserBitOn(st));
        EXPECT_EQ(st.core.StepCounter[1], 0) << "each stroke comes back down";
    }
}

TEST(FacetStrokes, MinStrokesRiseWithoutTheLaserFirst) {
    // Eight sectors, "Lin": n(u4) = 33 x 6 x 0.4 = 79.2 -> 79 steps dark, then
    // n(u5 - u4) = 37 x 6 x 0.4 = 88.8 -> 89 steps lit.
    MarkingStation ms;
    Station& st = ms.st;
    SixMillimetreStone(st);
    ms.Homed();
    st.marking.Panel.Line = 1;
    MarkPavilion8Lines(st);
    EXPECT_EQ(LaserRuns(ms.Steps()), std::vector<int>(8, 89));
    const auto height = ms.StepsOf(2);
    ASSERT_EQ(height.size(), 8u * 2 * (79 + 89));
    EXPECT_FALSE(height[78].LaserOn);
    EXPECT_TRUE(height[79].LaserOn);
    EXPECT_EQ(ms.NetRotation(), 16 * 45);
}

TEST(FacetStrokes, EscStopsWithinOneStepWithTheLaserOff) {
    MarkingStation ms;
    Station& st = ms.st;
    SixMillimetreStone(st);
    ms.Homed();
    st.marking.Panel.Line = 1;
    // The run's first look comes before the laser lights; each later one before a step.
    int looks = 0;
    st.seams.MarkingEventsLetThrough = [&] {
        if (++looks == 51) st.core.CancelFlag = -1;
    };
    MarkPavilion16Lines(st);
    EXPECT_EQ(ms.Steps().size(), 49u) << "no step after the look that saw Esc";
    EXPECT_TRUE(ms.Steps().back().LaserOn) << "it stopped in a lit stroke";
    EXPECT_FALSE(LaserBitOn(st));
    EXPECT_EQ(st.marking.LaserOffFlag, 1);
    EXPECT_FALSE(ms.LastPortWriteLaserOn());
}

TEST(FacetStrokes, EscInTheTurnBetweenStrokesEndsTheRunThere) {
    // Sixteen sectors with "Lin": a stroke of 120 lit steps up and 120 down, then a turn of 22
    // steps (N = 90). Esc comes at the look before the third step of the first turn (after the
    // run's first look, before the laser lights, and one before each stroke step).
    MarkingStation ms;
    Station& st = ms.st;
    SixMillimetreStone(st);
    ms.Homed();
    st.marking.Panel.Line = 1;
    int looks = 0;
    size_t writesAtEsc = 0;
    st.seams.MarkingEventsLetThrough = [&] {
        if (++looks != 1 + 240 + 3) return;
        ASSERT_EQ(ms.StepsOf(1).size(), 2u) << "two steps into the turn";
        st.core.CancelFlag = -1;
        writesAtEsc = st.core.PortWrites.Entries.size();
    };
    MarkPavilion16Lines(st);
    ASSERT_GT(writesAtEsc, 0u);
    EXPECT_EQ(ms.Steps().size(), 242u) << "nothing moves after Esc";
    EXPECT_EQ(LaserRuns(ms.Steps()), std::vector<int>{120});
    const auto& writes = st.core.PortWrites.Entries;
    for (size_t i = writesAtEsc; i < writes.size(); ++i)
        ASSERT_FALSE(PortByteLaserOn(st, writes[i].Value)) << "no laser-on write after Esc: " << i;
    EXPECT_EQ(st.marking.LaserOffFlag, 1);
    EXPECT_FALSE(st.marking.RunActive);
}

TEST(FacetStrokes, AFaultInALitStrokeComesOutWithTheLaserOff) {
    // Eight sectors with "Lin": after the first half turn (45 steps) 79 dark steps up, then 89
    // lit; the events hook throws at the 40th lit step.
    MarkingStation ms;
    Station& st = ms.st;
    SixMillimetreStone(st);
    ms.Homed();
    st.marking.Panel.Line = 1;
    st.seams.MarkingEventsLetThrough = [&] {
        if (ms.LaserOnSteps().size() == 40) throw std::runtime_error("stroke driver fault");
    };
    EXPECT_THROW(MarkPavilion8Lines(st), std::runtime_error);
    ASSERT_EQ(ms.LaserOnSteps().size(), 40u);
    EXPECT_TRUE(ms.Steps().back().LaserOn) << "it stopped in a lit stroke";
    EXPECT_FALSE(LaserBitOn(st));
    EXPECT_EQ(st.marking.LaserOffFlag, 1);
    EXPECT_FALSE(ms.LastPortWriteLaserOn());
    EXPECT_FALSE(st.marking.RunActive);
    EXPECT_EQ(st.core.CommandRunDepth, 0);
}

TEST(FacetStrokes, RefusedWithoutHomingOrDiameter) {
    struct Case {
        const char* Name;
        bool Homed;
        double Diameter;
        QString Message;
    };
    const Case cases[] = {
        {"not homed", false, 600, "Please Do the Homing ( Intialisation)  First ! "},
        {"no diameter", true, 0,
         "The plan has no diameter, so the facet outline has no size: nothing was marked."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MarkingStation ms;
        Station& st = ms.st;
        SixMillimetreStone(st);
        st.stonemodel.Plans.Diameter[0] = c.Diameter;
        if (c.Homed) ms.Homed();
        st.marking.Panel.Line = st.marking.Panel.Min = 1;
        MarkCrown8Lines(st);
        EXPECT_TRUE(ms.Steps().empty());
        EXPECT_TRUE(ms.LaserOnSteps().empty());
        EXPECT_EQ(ms.Messages(), std::vector<QString>{c.Message});
    }
}

TEST(RotateAndMark, ARoundPlanTurnsOnceRoundLitAndOtherShapesInFourQuarters) {
    for (int shape : {Shapes::Brilliant, Shapes::Oval}) {
        MarkingStation ms;
        Station& st = ms.st;
        SixMillimetreStone(st);
        st.stonemodel.Plans.ShapeType[0] = static_cast<int16_t>(shape);
        ms.Homed();
        std::vector<QString> labels;
        st.seams.MarkingRefresh = [&] {
            if (labels.empty() || labels.back() != st.marking.Labels.RotateAndMark)
                labels.push_back(st.marking.Labels.RotateAndMark);
        };
        RotateAndMark(st);
        // 8 x 90 steps, all lit; a full turn's counter wraps to 0, so nothing turns back.
        EXPECT_EQ(ms.StepsOf(1).size(), 720u);
        EXPECT_EQ(ms.LaserOnSteps().size(), 720u);
        EXPECT_EQ(ms.NetRotation(), 720);
        EXPECT_FALSE(LaserBitOn(st));
        EXPECT_EQ(labels, (std::vector<QString>{"PLEASE WAIT", "ROTATE MOTOR"}));
        EXPECT_EQ(st.marking.Labels.Laser, "START LASER");
    }
}

TEST(RotateAndMark, EscEndsTheTurnDarkWhereItStands) {
    // Esc after 100 lit steps: nothing turns back, and the stone is booked where the turn left it
    // (100 steps of 90 a 45 degrees: 50 degrees).
    MarkingStation ms;
    Station& st = ms.st;
    SixMillimetreStone(st);
    ms.Homed();
    int looks = 0;
    // The turn's first look comes before the laser lights; each later one before a lit step.
    st.seams.MarkingEventsLetThrough = [&] {
        if (++looks == 102) st.core.CancelFlag = -1;
    };
    RotateAndMark(st);
    EXPECT_EQ(ms.LaserOnSteps().size(), 100u);
    EXPECT_EQ(ms.NetRotation(), 100) << "a step after Esc";
    EXPECT_DOUBLE_EQ(st.marking.Position.MarkAngle, 50);
    EXPECT_FALSE(LaserBitOn(st));
}

TEST(RotateAndMark, ATurnStoppedBeforeItLightsMovesNothingAndItsFirstLookIsDark) {
    // After a homing (51 height steps up and 51 focus steps down: the counters hold 51 and -51),
    // '8' in the two-click state, with the laser left on by '5' or not, and Esc at the turn's first
    // look or never. The turn's first look comes with the laser off. Stopped there it moves no axis
    // (no step, the counters and the booked position as the homing left them); let go, it turns
    // once round lit and goes back by its own steps alone.
    struct Case {
        const char* name;
        bool five, escAtFirstLook;
        size_t steps, litSteps;
    } cases[] = {
        {"Home, '8', Esc at its first look", false, true, 0, 0},
        {"Home, '5', '8', Esc at its first look", true, true, 0, 0},
        {"Home, '5', '8'", true, false, 720, 720},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarkingStation ms;
        Station& st = ms.st;
        SixMillimetreStone(st);
        st.platform.SimPort->HeightHome = st.platform.SimPort->FocusHome = true;
        HomeMarkingAxes(st);
        ASSERT_EQ(st.marking.HomingState, HomingStates::Homed);
        ASSERT_EQ(st.core.StepCounter, (std::array<int32_t, 3>{0, 51, -51}));
        const MarkingPosition homed = st.marking.Position;
        st.core.EditState = EditStates::TwoClickDistance;
        if (c.five) {
            ASSERT_TRUE(HandleMarkingTableKey(st, '5'));
            ASSERT_TRUE(LaserBitOn(st));
        }
        const size_t stepsBefore = ms.Steps().size(), writesBefore = st.core.PortWrites.Entries.size();
        int looks = 0;
        std::optional<bool> litAtFirstLook;
        std::optional<size_t> litWritesAtFirstLook;
        st.seams.MarkingEventsLetThrough = [&] {
            if (++looks > 1) return;
            litAtFirstLook = LaserBitOn(st);
            const auto& w = st.core.PortWrites.Entries;
            litWritesAtFirstLook = w.empty() || !PortByteLaserOn(st, w.back().Value) ? 0 : 1;
            if (c.escAtFirstLook) st.core.CancelFlag = -1;
        };
        ASSERT_TRUE(HandleMarkingTableKey(st, '8'));
        EXPECT_EQ(litAtFirstLook, false) << "the turn's first look ran lit";
        EXPECT_EQ(litWritesAtFirstLook, 0u) << "the last port write before the first look lit the laser";
        const std::vector<StepEntry> turn(ms.Steps().begin() + stepsBefore, ms.Steps().end());
        EXPECT_EQ(turn.size(), c.steps) << StepText(turn).left(60).toStdString();
        size_t lit = 0;
        for (const auto& s : turn) lit += s.LaserOn;
        EXPECT_EQ(lit, c.litSteps);
        if (c.escAtFirstLook) {
            EXPECT_EQ(st.core.StepCounter, (std::array<int32_t, 3>{0, 51, -51}));
            for (size_t i = writesBefore; i < st.core.PortWrites.Entries.size(); ++i)
                EXPECT_FALSE(PortByteLaserOn(st, st.core.PortWrites.Entries[i].Value)) << "write " << i;
        }
        EXPECT_EQ(st.marking.Position.MarkHeight, homed.MarkHeight);
        EXPECT_EQ(st.marking.Position.MarkFocus, homed.MarkFocus);
        EXPECT_EQ(st.marking.Position.MarkAngle, homed.MarkAngle);
        EXPECT_FALSE(LaserBitOn(st));
        EXPECT_EQ(st.marking.LaserOffFlag, 1);
    }
}

TEST(MarkingTableKeys, TheTwoClickStateWithMarkingOn) {
    MarkingStation ms;
    Station& st = ms.st;
    st.core.EditState = EditStates::TwoClickDistance;
    st.core.OutputPortByte = 240;
    SetLaserBit(st, false);
    // '5' twice: on with its label, then off.
    EXPECT_TRUE(HandleMarkingTableKey(st, '5'));
    EXPECT_TRUE(LaserBitOn(st));
    EXPECT_EQ(st.marking.Labels.Laser, "STOP LASER");
    EXPECT_TRUE(st.marking.DangerShown);
    HandleMarkingTableKey(st, '5');
    EXPECT_FALSE(LaserBitOn(st));
    EXPECT_EQ(st.marking.Labels.Laser, "START LASER");
    // Space (analyser): the vacuum bit 32 off, then on.
    HandleMarkingTableKey(st, ' ');
    EXPECT_EQ(st.core.OutputPortByte & 32, 0);
    EXPECT_EQ(st.marking.Labels.Vacuum, "  START VACUUM");
    HandleMarkingTableKey(st, '2');
    EXPECT_EQ(st.core.OutputPortByte & 32, 32);
    // '9' moves the height only with AdjustEnable 1: 8 x a jog of 5 = 40 steps, 100 microns.
    st.core.MoveStepSize = 5;
    HandleMarkingTableKey(st, '9');
    EXPECT_TRUE(ms.Steps().empty());
    st.marking.Parameters.AdjustEnable = 1;
    HandleMarkingTableKey(st, '9');
    EXPECT_EQ(ms.StepsOf(2).size(), 40u);
    EXPECT_DOUBLE_EQ(st.marking.Position.MarkHeight, 100);
    HandleMarkingTableKey(st, '1');
    EXPECT_EQ(ms.StepsOf(3).size(), 40u);
    EXPECT_NEAR(st.marking.Position.MarkFocus, -200, 1e-4) << "0.2 steps a micron is a single";
    // Outside the two-click state, or with marking off, the keys are not the table's.
    st.core.MarkingOption = 0;
    EXPECT_FALSE(HandleMarkingTableKey(st, '5'));
}
