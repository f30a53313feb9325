// Manual facet-group marking on the simulated table: the groups in order, their targets from
// plan 0, what each marks (from the step record and "abc.txt"), the refusals, STOP, and the
// settings file "Panel.txt".
#include <gtest/gtest.h>

#include <QSet>
#include <cmath>

#include "marking_fixture.h"

namespace {

const QString NotHomed = "Please Do the Homing ( Intialisation)  First ! ";

// Plan 0 left of the view centre (384, 288): x0 300, y0 300, a diameter of 200 pixels (2 mm at
// 100 pixels a millimetre), crown height 15 %, girdle 3 %, pavilion 41 degrees, crown 34.
struct ManualStation : MarkingStation {
    std::vector<QString> groups;
    QSet<QString> statuses;

    ManualStation() {
        auto& p = st.stonemodel.Plans;
        st.stonemodel.PlanSlot = 0;
        p.ShapeType[0] = Shapes::Brilliant;
        p.Obj_Pos_x[0] = 300, p.Obj_Pos_y[0] = 300, p.Diameter[0] = 200;
        p.CrownHeight[0] = 15, p.Girdle[0] = 3, p.BottomAngle[0] = 41, p.TopAngle[0] = 34;
        st.definitions.PixelsPerMm = 100;
        st.definitions.SideViewCentre = {384, 288};
        st.platform.SimPort->HeightHome = st.platform.SimPort->FocusHome = true;
        auto& b = st.marking.Panel;
        b = ManualMarkingPanel{};
        b.Upper = 0;
        // The messages the sequence writes; the copies of the marking window's status line left out.
        const auto captions = st.seams.MarkingRefresh;
        st.seams.MarkingRefresh = [this, captions] {
            captions();
            statuses.insert(st.marking.StatusText);
            const QString& m = st.marking.Panel.Message;
            if (!m.isEmpty() && !statuses.contains(m) && (groups.empty() || groups.back() != m))
                groups.push_back(m);
        };
    }
    int CaptionCount(const QString& text) const {
        int n = 0;
        for (const auto& c : captions) n += c.Text == text;
        return n;
    }
};

// How many times the laser was switched on, from the record of the port bytes.
int LaserSwitchOns(const Station& st) {
    int n = 0;
    bool on = false;
    for (const auto& w : st.core.PortWrites.Entries) {
        const bool lit = PortByteLaserOn(st, w.Value);
        n += lit && !on;
        on = lit;
    }
    return n;
}

}  // namespace

TEST(ManualMarking, TableAndCuletThreeTimesEachTableFirst) {
    ManualStation ms;
    Station& st = ms.st;
    ms.Homed();
    auto& b = st.marking.Panel;
    b.Table = b.Tik = 1;
    b.Trial = "3";
    RunManualMarking(st);
    // Six rotate-and-mark turns of 8 x 90 lit steps.
    EXPECT_EQ(LaserSwitchOns(st), 6);
    EXPECT_EQ(ms.LaserOnSteps().size(), 6u * 720);
    EXPECT_EQ(ms.StepsOf(1).size(), 6u * 720);
    EXPECT_EQ(ms.groups,
              (std::vector<QString>{"Marking Table", "Marking Tik / Culet", "Manual Marking OVER"}));
    EXPECT_FALSE(b.Running);
    EXPECT_FALSE(LaserBitOn(st));
    // The culet's target: x0 - D / 2, y0 - tan 41 x D / 2 = 300 - 86.93 = 213.07.
    EXPECT_DOUBLE_EQ(st.core.TwoClickPressPoint.x(), 200);
    EXPECT_NEAR(st.core.TwoClickPressPoint.y(), 213.0713, 1e-3);
    EXPECT_TRUE(ms.Messages().empty());
}

TEST(ManualMarking, TargetsTakeTheExtraTermOnlyWithoutWavesAndTheAllowancesInPixels) {
    struct Case {
        const char* Name;
        bool Wave;
        QString Focus, HeightC;
        QPointF Target;
    };
    // Crown-16: y0 + G x D / 100 = 306; without waves - tan 41 x 0.00961 x 200 = 1.67077.
    // Allowances: 150 microns x 100 pixels a millimetre / 1000 = 15 pixels.
    const Case cases[] = {
        {"wave", true, "0", "0", {200, 306}},
        {"rotate", false, "", "", {200, 304.32923}},
        {"allowances", true, "-150", "150abc", {185, 321}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ManualStation ms;
        Station& st = ms.st;
        ms.Homed();
        auto& b = st.marking.Panel;
        b.C16 = 1;
        b.Wave = c.Wave;
        b.Focus = c.Focus;
        b.HeightC = c.HeightC;
        RunManualMarking(st);
        EXPECT_NEAR(st.core.TwoClickPressPoint.x(), c.Target.x(), 1e-4);
        EXPECT_NEAR(st.core.TwoClickPressPoint.y(), c.Target.y(), 1e-4);
        EXPECT_EQ(ms.groups.front(), "Marking Crown-16 Halves");
    }
}

TEST(ManualMarking, CrownSixteenWithWavesMarksTheHalvesWave) {
    ManualStation ms;
    Station& st = ms.st;
    ms.Homed();
    auto& b = st.marking.Panel;
    b.C16 = b.Wave = 1;
    RunManualMarking(st);
    const QStringList lines =
        QString::fromLatin1(ms.ts.ReadFile("abc.txt")).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 65);
    // The crown's halves go up from the table's height: 3 thousandths of 2 mm = 6 microns.
    const double h = st.marking.Position.MarkHeight;
    EXPECT_DOUBLE_EQ(lines[1].section(' ', 1, 1).toDouble(), lines[0].section(' ', 1, 1).toDouble() + 6);
    EXPECT_EQ(LaserSwitchOns(st), 1) << "one marking run along the wave";
    EXPECT_GT(ms.LaserOnSteps().size(), 720u);
    EXPECT_DOUBLE_EQ(st.marking.Position.MarkHeight, h);
    EXPECT_FALSE(LaserBitOn(st));
}

TEST(ManualMarking, AllMarksEveryGroupWithWavesAndTurns) {
    ManualStation ms;
    Station& st = ms.st;
    ms.Homed();
    SetAllManualGroups(st, true);
    const auto& b = st.marking.Panel;
    for (int v :
         {b.C16, b.P16, b.P8M, b.C8M, b.Upper, b.Lower, b.Center, b.Table, b.Tik, b.Line, b.Wave, b.Min})
        EXPECT_EQ(v, 1);
    RunManualMarking(st);
    EXPECT_EQ(ms.groups,
              (std::vector<QString>{"Marking Table", "Marking Crown-8 Mains", "Marking Crown-16 Halves",
                                    "Marking Crown-8 Mountains", "Marking Pavilion-8 Mains",
                                    "Marking Pavilion-16 Halves", "Marking Pavilion-8 Mountains",
                                    "Marking Centre Girdle", "Marking Tik / Culet", "Manual Marking OVER"}));
    // Table, centre and culet turn; the six facet groups each run a wave (no strokes with waves).
    EXPECT_EQ(LaserSwitchOns(st), 9);
    // The last wave was the pavilion mountains' 8-mains wave with both boxes: 97 lines.
    EXPECT_EQ(QString::fromLatin1(ms.ts.ReadFile("abc.txt")).count("\r\n"), 97);
    EXPECT_FALSE(LaserBitOn(st));
}

TEST(ManualMarking, NothingFiresWhereTheFocusWasNotBrought) {
    struct Case {
        const char* Name;
        bool Homed;
        QPointF Centre;
        QString Message;
    };
    const Case cases[] = {
        {"not homed", false, {384, 288}, NotHomed},
        {"target right of the centre", true, {100, 288}, "Please Select Valid Focus Range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ManualStation ms;
        Station& st = ms.st;
        if (c.Homed) ms.Homed();
        st.definitions.SideViewCentre = c.Centre;
        SetAllManualGroups(st, true);
        st.marking.Panel.Wave = 0;  // strokes and turns
        RunManualMarking(st);
        EXPECT_TRUE(ms.LaserOnSteps().empty());
        for (const auto& w : st.core.PortWrites.Entries) ASSERT_FALSE(PortByteLaserOn(st, w.Value));
        EXPECT_EQ(ms.Messages(), std::vector<QString>(9, c.Message)) << "each group says why";
        EXPECT_EQ(ms.groups.back(), "Manual Marking OVER");
    }
}

TEST(ManualMarking, StopEndsTheSequenceDarkWhereTheTableStands) {
    // STOP in the first turn: the laser goes off at once and nothing moves after it, no homing
    // either; the table stays homed, booked where the turn left it (2 steps a degree).
    ManualStation ms;
    Station& st = ms.st;
    ms.Homed();
    auto& b = st.marking.Panel;
    b.Table = b.Tik = 1;
    b.Trial = "3";
    int looks = 0;
    size_t stepsAtStop = 0;
    bool litAfterStop = true;
    st.seams.MarkingEventsLetThrough = [&] {
        if (++looks == 300) {
            // A click on "&START" while it runs does not start a second run; "&STOP" stops it.
            RunManualMarking(st);
            stepsAtStop = ms.Steps().size();
            StopManualMarking(st);
            litAfterStop = LaserBitOn(st);
        }
    };
    RunManualMarking(st);
    EXPECT_FALSE(litAfterStop);
    EXPECT_EQ(ms.groups.back(), "Marking Interuppted ... LASER OFF ");
    EXPECT_EQ(b.Message, "Marking Interuppted ... LASER OFF ");
    EXPECT_FALSE(b.Running);
    EXPECT_EQ(LaserSwitchOns(st), 1) << "the first turn was cut short and nothing followed";
    EXPECT_EQ(ms.Steps().size(), stepsAtStop) << "a step after STOP";
    EXPECT_GT(ms.StepsOf(1).size(), 0u);
    EXPECT_LT(ms.StepsOf(1).size(), 720u);
    EXPECT_FALSE(LaserBitOn(st));
    EXPECT_EQ(st.marking.Labels.Laser, "START LASER");
    EXPECT_EQ(ms.CaptionCount("Pl. Wait. ...  Initialising... "), 0);
    EXPECT_EQ(st.marking.HomingState, HomingStates::Homed);
    EXPECT_NEAR(st.marking.Position.MarkAngle, ms.NetRotation() / 2.0, 0.05);
}

TEST(PanelFile, AbsentGivesTheStartValues) {
    ManualStation ms;
    Station& st = ms.st;
    ReadPanelFile(st);
    const auto& b = st.marking.Panel;
    EXPECT_EQ(b.Upper, 1);
    EXPECT_EQ(b.All + b.Lower + b.Table + b.Tik + b.Center + b.C16 + b.P16 + b.Wave + b.Line + b.Min, 0);
    EXPECT_EQ(b.Focus, "0");
    EXPECT_EQ(b.HeightP, "0");
    EXPECT_EQ(b.HeightC, "0");
    EXPECT_EQ(b.Trial, "1");
}

TEST(PanelFile, TrialLineSelectsItsEntryOrTheSecond) {
    const std::pair<QByteArray, QString> cases[] = {
        {"3", "3"}, {"5", "5"}, {"7", "2"}, {"0", "2"}, {"", "2"}};
    for (const auto& [value, trial] : cases) {
        ManualStation ms;
        ms.ts.WriteFile("Panel.txt",
                        "All=0\r\nUpper=0\r\nLower=1\r\nCenter=0\r\nTable=0\r\nTik=0\r\nFocus=\r\n"
                        "Height_P=\r\nHeight_C=\r\nTrial=" +
                            value + "\r\n");
        ReadPanelFile(ms.st);
        EXPECT_EQ(ms.st.marking.Panel.Trial, trial) << value.constData();
        EXPECT_EQ(ms.st.marking.Panel.Lower, 1);
        EXPECT_EQ(ms.st.marking.Panel.Upper, 0);
    }
}

TEST(PanelFile, WritesEighteenLinesAndReadsBackSixteen) {
    ManualStation ms;
    Station& st = ms.st;
    auto& b = st.marking.Panel;
    b.Upper = 0, b.Table = 1, b.Tik = 1, b.C16 = 1, b.P8M = 1;
    b.Focus = "-250", b.HeightP = "40", b.HeightC = "", b.Trial = "4";
    b.Left = 1500, b.Top = 3000;
    ASSERT_TRUE(WritePanelFile(st));
    EXPECT_EQ(
        ms.ts.ReadFile("Panel.txt"),
        "All=0\r\nUpper=0\r\nLower=0\r\nCenter=0\r\nTable=1\r\nTik=1\r\nFocus=-250\r\nHeight_P=40\r\n"
        "Height_C=\r\nTrial=4\r\nHeight=2595\r\nWidth=5745\r\nTop=3000\r\nLeft=1500\r\nC16=1\r\nP16=0\r\n"
        "C8M=0\r\nP8M=1\r\n");
    b = ManualMarkingPanel{};
    ReadPanelFile(st);
    EXPECT_EQ(b.Table + b.Tik + b.C16, 3);
    EXPECT_EQ(b.Upper, 0);
    EXPECT_EQ(b.P8M, 0) << "the last two lines are not read";
    EXPECT_EQ(b.Focus, "-250");
    EXPECT_EQ(b.HeightP, "40");
    EXPECT_EQ(b.HeightC, "");
    EXPECT_EQ(b.Trial, "4");
}
