// What the marking window's status line and the manual window's message line show: each marking
// activity its own state, from its start to its end, and a deadman's stop where it stopped one.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "marking_fixture.h"

namespace {

const std::string DeadmanLine = "LASER OFF by its deadman: no step for 2 s while it was on. The run stopped.";

// A 2 mm stone (200 pixels at 100 a millimetre), plan 0 left of the view centre, so that the manual
// sequence's table group finds its target; the table homes at once.
struct LinesStation : MarkingStation {
    LinesStation() {
        auto& p = st.stonemodel.Plans;
        st.stonemodel.PlanSlot = 0;
        p.ShapeType[0] = Shapes::Brilliant;
        p.Obj_Pos_x[0] = 300, p.Obj_Pos_y[0] = 300, p.Diameter[0] = 200;
        p.CrownHeight[0] = 15, p.Girdle[0] = 3, p.BottomAngle[0] = 41, p.TopAngle[0] = 34;
        st.definitions.PixelsPerMm = 100;
        st.definitions.SideViewCentre = {384, 288};
        st.platform.SimPort->HeightHome = st.platform.SimPort->FocusHome = true;
        st.marking.Panel = ManualMarkingPanel{};
        st.marking.Panel.Upper = 0;
        st.marking.Panel.Table = 1;
        Homed(0, 0, 1000);
        WriteMarkFile({{1000, 0, 0}, {1000, 20, 45}, {1000, 0, 90}});
    }
    // What the two lines show: the status line only while it shows, the message line always.
    std::pair<std::string, std::string> Shown() const {
        return {st.marking.StatusShown ? st.marking.StatusText.toStdString() : std::string(),
                st.marking.Panel.Message.toStdString()};
    }
};

}  // namespace

TEST(MarkingLines, AfterADeadmansStopTheNextActivityShowsItsOwnState) {
    // Both lines read the deadman's stop of an earlier run. Then a lit activity: at none of its lit
    // looks does either line still say the laser is off and the run stopped; the manual window's
    // line names the group being marked; at its end neither line shows a caption of an earlier
    // activity.
    struct Case {
        const char* name;
        std::function<void(Station&)> run;
        const char* messageLit;                     // the manual window's line at every lit look; any
        std::pair<std::string, std::string> atEnd;  // status line (empty: hidden), message line
    } cases[] = {
        {"the manual sequence's table group", RunManualMarking, "Marking Table", {"", "Manual Marking OVER"}},
        {"an '8' turn", RotateAndMark, nullptr, {"", ""}},
        {"crown-8 strokes",
         [](Station& st) {
             st.marking.Panel.Min = 1;
             MarkCrown8Lines(st);
         },
         nullptr,
         {"", ""}},
        {"a marking run", RunMarking, nullptr, {"", "Marking OVER"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinesStation ls;
        Station& st = ls.st;
        ShowMarkingStatus(st, QString::fromStdString(DeadmanLine));
        st.marking.Panel.Message = QString::fromStdString(DeadmanLine);
        int litLooks = 0, wrongAt = 0;
        std::pair<std::string, std::string> wrong;
        st.seams.MarkingEventsLetThrough = [&] {
            if (!LaserBitOn(st)) return;
            ++litLooks;
            const auto shown = ls.Shown();
            const bool ok = shown.first != DeadmanLine && shown.second != DeadmanLine &&
                            (!c.messageLit || shown.second == c.messageLit);
            if (!ok && wrongAt == 0) wrongAt = litLooks, wrong = shown;
        };
        c.run(st);
        EXPECT_GT(litLooks, 0);
        EXPECT_EQ(wrongAt, 0) << "at lit look " << wrongAt << " the lines read \"" << wrong.first
                              << "\" and \"" << wrong.second << "\"";
        EXPECT_EQ(ls.Shown(), c.atEnd);
        EXPECT_FALSE(LaserBitOn(st));
    }
}

TEST(MarkingLines, MarkAndInitEndsOnTheDeadmansLineWhereItsSequenceWasStoppedByIt) {
    // Mark and Init: its sequence's table turn is held at its tenth lit look past the deadman's
    // bound, so the laser goes off by itself and the sequence stops and homes; Mark and Init then
    // resets, parks and homes twice. Both lines end on the deadman's line, as after the sequence
    // alone. Not held, they end on its last homing's line.
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held past the bound" : "not held");
        LinesStation ls;
        Station& st = ls.st;
        int litLooks = 0;
        st.seams.MarkingEventsLetThrough = [&] {
            if (!held || !LaserBitOn(st) || ++litLooks != 10) return;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!LaserDeadmanTripped(st) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        MarkAndInit(st);
        const std::string line = held ? DeadmanLine : "Homing Done";
        EXPECT_EQ(ls.Shown(), std::make_pair(line, line));
        EXPECT_EQ(st.marking.HomingState, HomingStates::Homed);
        EXPECT_FALSE(st.marking.Panel.Running);
        EXPECT_FALSE(LaserBitOn(st));
        EXPECT_FALSE(LaserDeadmanTripped(st)) << "Mark and Init's end ends the hold on the laser";
    }
}
