// The laser left on by '5': read from the simulated latch (what reaches the real port), the
// station's record of the port bytes and the step record. A homing never lases, every move
// switches the laser off first, the keys that would move the table or switch the laser on are
// refused while a run or a homing goes on, and '5' off and Esc put the laser-off byte on the port.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

#include "bruting/bruting_test_station.h"
#include "core/core_services.h"
#include "mapping3d/mapping3d_services.h"
#include "marking_fixture.h"
#include "measurement/sim_fixture.h"

namespace {

constexpr uint16_t Base = 0x378;

// A station whose port is read in nibbles at 0x378 (as "pci.dll" sets it), in the two-click state
// of the marking keys, with the table's switches closing after the homing's first seek cycle.
struct LatchStation : MarkingStation {
    SimulatedPortLatch* latch = st.platform.SimPort;

    explicit LatchStation(int polarity = 0, int adjust = 0) {
        // "para.txt", which the homing reads again: item 29 the polarity, item 31 AdjustEnable.
        ts.WriteFile("para.txt", QString("10,0,0,0,0,0,10,0,10,0,-6700,0,8700,0,0.4,0,0.2,0,0,0,0,0,0,0,0,0,"
                                         "500,0,%1,0,%2,0\r\n")
                                     .arg(polarity)
                                     .arg(adjust)
                                     .toLatin1());
        st.marking.Parameters.AdjustEnable = adjust;
        st.core.PortBase = Base;
        st.core.PortBaseFileFlag = 1;
        st.core.OutputPortByte = 240;
        st.core.LaserPolarity = polarity;
        SetLaserBit(st, false);
        st.core.EditState = EditStates::TwoClickDistance;
        st.seams.MarkingEventsLetThrough = [this] { latch->HeightHome = latch->FocusHome = true; };
    }

    // The data-register bytes the latch took, in order.
    std::vector<uint8_t> DataBytes() const {
        std::vector<uint8_t> out;
        for (const auto& w : latch->Writes)
            if (w.Address == Base) out.push_back(w.Value);
        return out;
    }
    // The bytes that reached the output latch (the laser's): data written under control 0, or
    // under control 2 (or before any) when control 0 follows; data under control 6 is the height
    // and focus phases.
    std::vector<uint8_t> OutputLatchBytes() const {
        std::vector<uint8_t> out, waiting;
        int control = -1;
        for (const auto& w : latch->Writes) {
            if (w.Address == Base + 2) {
                if (w.Value == 0) out.insert(out.end(), waiting.begin(), waiting.end());
                waiting.clear();
                control = w.Value;
            } else if (w.Address == Base) {
                if (control == 0)
                    out.push_back(w.Value);
                else if (control != 6)
                    waiting.push_back(w.Value);
            }
        }
        return out;
    }
    int LitOutputBytes() const {
        int n = 0;
        for (uint8_t b : OutputLatchBytes()) n += PortByteLaserOn(st, b);
        return n;
    }
    // The laser-off write of the marking window's close: the byte, then 0 to the control
    // register, twice.
    std::vector<SimulatedPortLatch::Write> OffWrite() const {
        const uint8_t b = StepperPhaseTable::Low[st.core.PhaseIndex[0]] | st.core.OutputPortByte;
        return {{Base, b}, {Base + 2, 0}, {Base, b}, {Base + 2, 0}};
    }
    void Key(int code) { st.events.Commands.KeyPressed(static_cast<int16_t>(code)); }
    // 100 pixels a millimetre, the view centre at (384, 288), and the two-click measure's first
    // click 100 pixels left of and above it: 1000 microns of height (400 steps) and of focus (200
    // steps) from where the table stands.
    void FirstClickLeftOfCentre() {
        st.definitions.PixelsPerMm = 100;
        st.definitions.SideViewCentre = {384, 288};
        st.core.TwoClickPressPoint = {284, 188};
    }
};

}  // namespace

TEST(LaserOffPaths, AHomingAfterFiveNeverLasesOnTheLatch) {
    for (int polarity : {0, 1}) {
        SCOPED_TRACE(polarity);
        LatchStation ls(polarity);
        Station& st = ls.st;
        ls.Key('5');
        ASSERT_TRUE(LaserBitOn(st));
        ASSERT_EQ(st.marking.Labels.Laser, "STOP LASER");
        const size_t writesBefore = st.core.PortWrites.Entries.size();
        ls.latch->Writes.clear();
        HomeMarkingAxes(st);
        ASSERT_EQ(st.marking.StatusText, "Homing Done");
        // The homing's 102 back-off steps and its two seek cycles, all dark.
        ASSERT_EQ(ls.Steps().size(), 102u + 2u);
        EXPECT_TRUE(ls.LaserOnSteps().empty());
        for (size_t i = writesBefore; i < st.core.PortWrites.Entries.size(); ++i)
            ASSERT_FALSE(PortByteLaserOn(st, st.core.PortWrites.Entries[i].Value)) << "record " << i;
        // The laser-off write as the homing starts (the byte, then 0 to the control register,
        // twice), then two cycles of three sensor reads, each with 22 writes of the output byte
        // among its 44 data writes: none with the laser on.
        EXPECT_EQ(ls.DataBytes().size(), 2u + 2u * 3 * 44);
        EXPECT_EQ(ls.OutputLatchBytes().size(), 2u + 2u * 3 * 22);
        EXPECT_EQ(ls.LitOutputBytes(), 0);
        EXPECT_EQ(st.marking.LaserOffFlag, 1);
        EXPECT_EQ(st.marking.Labels.Laser, "START LASER");
        EXPECT_FALSE(st.marking.DangerShown);
    }
}

TEST(LaserOffPaths, FiveOffAndEscWriteTheLaserOffByteToTheLatch) {
    struct Case {
        const char* name;
        std::function<void(LatchStation&)> off;
    } cases[] = {
        {"'5' again", [](LatchStation& ls) { ls.Key('5'); }},
        {"Esc", [](LatchStation& ls) { ls.Key(27); }},
        {"the label", [](LatchStation& ls) { ToggleMarkingLaser(ls.st); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LatchStation ls;
        Station& st = ls.st;
        st.core.PhaseIndex[0] = 3;  // phase pattern 4
        ls.Key('5');
        ASSERT_TRUE(LaserBitOn(st));
        EXPECT_TRUE(ls.latch->Writes.empty()) << "'5' on reaches only the record";
        c.off(ls);
        EXPECT_FALSE(LaserBitOn(st));
        EXPECT_EQ(st.marking.LaserOffFlag, 1);
        EXPECT_EQ(st.marking.Labels.Laser, "START LASER");
        ASSERT_EQ(ls.latch->Writes, ls.OffWrite());
        EXPECT_EQ(ls.DataBytes().front(), 240 - 64 + 4);
        EXPECT_FALSE(ls.LastPortWriteLaserOn());
    }
    // Esc with the laser off writes nothing.
    LatchStation ls;
    ls.Key(27);
    EXPECT_TRUE(ls.latch->Writes.empty());
    EXPECT_EQ(ls.st.core.CancelFlag, -1);
}

TEST(LaserOffPaths, EveryMoveSwitchesALaserLeftOnOffFirst) {
    // 6 mm plan, a ring for the run, a target left of the centre.
    // The strokes start with a dark turn ("Lin" of eight, "Min" of sixteen).
    struct Case {
        const char* name;
        std::function<void(Station&)> move;
        bool lases;  // the routine switches the laser on itself later
        bool line;
    } cases[] = {
        {"marking run", [](Station& st) { RunMarking(st); }, true, true},
        {"eight strokes", [](Station& st) { MarkPavilion8Lines(st); }, true, true},
        {"sixteen strokes", [](Station& st) { MarkCrown16Lines(st); }, true, false},
        {"target move", [](Station& st) { MoveToMarkTarget(st); }, false, true},
        {"park", [](Station& st) { ParkMotor(st); }, false, true},
        {"homing", [](Station& st) { HomeMarkingAxes(st); }, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LatchStation ls;
        Station& st = ls.st;
        ls.FirstClickLeftOfCentre();
        st.stonemodel.PlanSlot = 0;
        st.stonemodel.Plans.Diameter[0] = 600;
        ls.Homed(100, 0, 0);
        st.marking.Panel.Line = c.line;
        st.marking.Panel.Min = !c.line;
        ls.WriteMarkFile({{1000, 0, 90}, {1000, 50, 120}, {1000, 0, 90}});
        ls.Key('5');
        ASSERT_TRUE(LaserBitOn(st));
        const size_t writesBefore = st.core.PortWrites.Entries.size();
        c.move(st);
        ASSERT_FALSE(ls.Steps().empty());
        EXPECT_FALSE(ls.Steps().front().LaserOn) << "the first step is dark";
        ASSERT_GT(st.core.PortWrites.Entries.size(), writesBefore);
        EXPECT_FALSE(PortByteLaserOn(st, st.core.PortWrites.Entries[writesBefore].Value));
        if (!c.lases) {
            EXPECT_TRUE(ls.LaserOnSteps().empty());
        } else {
            EXPECT_FALSE(ls.LaserOnSteps().empty());
        }
        EXPECT_EQ(ls.LitOutputBytes(), 0);
        EXPECT_FALSE(LaserBitOn(st));
        EXPECT_TRUE(ls.Messages().empty());
    }
}

TEST(LaserOffPaths, ParkHeightFocusAndLaserOnAreRefusedDuringARunOrAHoming) {
    // The keys come through the dispatcher, as typed, in the middle of a lit line of a marking
    // run and in the middle of a homing's seek.
    struct Case {
        const char* name;
        std::function<void(Station&)> run;
        int at;  // the look at which the keys come
    } cases[] = {
        {"marking run", [](Station& st) { RunMarking(st); }, 30},
        {"homing", [](Station& st) { HomeMarkingAxes(st); }, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<StepEntry> alone;
        for (bool keys : {false, true}) {
            LatchStation ls(0, 1);
            Station& st = ls.st;
            st.core.MoveStepSize = 2;
            ls.Homed(0, 0, 1000);
            ls.WriteMarkFile({{1000, 0, 0}, {1000, 0, 90}, {1000, 0, 0}});
            int looks = 0;
            bool laserOnBefore = false, laserOnAfter = false;
            st.seams.MarkingEventsLetThrough = [&] {
                ls.latch->HeightHome = ls.latch->FocusHome = looks >= 5;
                if (++looks != c.at || !keys) return;
                const bool laserWasOff = st.marking.LaserOffFlag == 1;
                laserOnBefore = LaserBitOn(st);
                for (int key : {'9', '7', '3', '1'}) ls.Key(key);
                ParkMotor(st);
                if (laserWasOff) ls.Key('5');  // on: refused
                laserOnAfter = LaserBitOn(st);
            };
            c.run(st);
            EXPECT_EQ(laserOnBefore, laserOnAfter);
            if (!keys) {
                alone = ls.Steps();
                continue;
            }
            ASSERT_EQ(ls.Steps().size(), alone.size());
            EXPECT_EQ(StepText(ls.Steps()), StepText(alone));
            for (size_t i = 0; i < alone.size(); ++i) ASSERT_EQ(ls.Steps()[i].LaserOn, alone[i].LaserOn) << i;
            EXPECT_EQ(ls.LitOutputBytes(), 0);
            EXPECT_EQ(st.marking.LaserOffFlag, 1);
            EXPECT_NE(st.marking.StatusText, "Motor Parked");
        }
    }
}

TEST(LaserOffPaths, FiveDuringARunOnlySwitchesTheLaserOff) {
    LatchStation ls;
    Station& st = ls.st;
    ls.Homed(0, 0, 1000);
    ls.WriteMarkFile({{1000, 0, 0}, {1000, 0, 90}, {1000, 0, 0}});
    int looks = 0;
    size_t stepsAtKey = 0;
    st.seams.MarkingEventsLetThrough = [&] {
        if (++looks != 30) return;
        ASSERT_TRUE(LaserBitOn(st));
        ls.Key('5');
        stepsAtKey = ls.Steps().size();
    };
    RunMarking(st);
    ASSERT_GT(stepsAtKey, 0u);
    EXPECT_TRUE(ls.Steps()[stepsAtKey - 1].LaserOn);
    for (size_t i = stepsAtKey; i < ls.Steps().size(); ++i) ASSERT_FALSE(ls.Steps()[i].LaserOn) << i;
    // The laser-off byte to the data register, 0 to the control register, twice.
    const auto& w = ls.latch->Writes;
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(std::vector<uint16_t>({w[0].Address, w[1].Address, w[2].Address, w[3].Address}),
              std::vector<uint16_t>({Base, Base + 2, Base, Base + 2}));
    EXPECT_EQ(ls.LitOutputBytes(), 0);
    EXPECT_EQ(w[1].Value, 0);
    EXPECT_EQ(st.marking.StatusText, "Marking OVER") << "the run goes on dark";
}

TEST(LaserOffPaths, ATargetMoveIsRefusedDuringARunOrAHoming) {
    // The target move is asked for in the middle of a lit line of a marking run and in the middle
    // of a homing's seek: by its caller straight, and by the manual window's START, whose table
    // group lies left of the view centre. Neither may move the table under the run.
    struct Run {
        const char* name;
        std::function<void(Station&)> run;
        int at;  // the look at which the target move is asked for
    } runs[] = {
        {"marking run", [](Station& st) { RunMarking(st); }, 30},
        {"homing", [](Station& st) { HomeMarkingAxes(st); }, 3},
    };
    struct Ask {
        const char* name;
        std::function<bool(Station&)> ask;  // true: the focus was brought onto the target
    } asks[] = {
        {"target move", [](Station& st) { return MoveToMarkTarget(st); }},
        // The sequence answers nothing: the steps tell.
        {"manual START", [](Station& st) { return (RunManualMarking(st), false); }},
    };
    for (const auto& r : runs) {
        for (const auto& a : asks) {
            SCOPED_TRACE(std::string(r.name) + ", " + a.name);
            std::vector<StepEntry> alone;
            MarkingPosition endAlone;
            for (bool asked : {false, true}) {
                LatchStation ls;
                Station& st = ls.st;
                ls.FirstClickLeftOfCentre();
                // The table group's target of plan 0 at (240, 286).
                auto& p = st.stonemodel.Plans;
                p.Obj_Pos_x[0] = 300, p.Obj_Pos_y[0] = 250, p.Diameter[0] = 200;
                p.CrownHeight[0] = 15, p.Girdle[0] = 3;
                st.marking.Panel.Upper = 0;
                st.marking.Panel.Table = 1;
                ls.Homed(0, 0, 1000);
                ls.WriteMarkFile({{1000, 0, 0}, {1000, 50, 90}, {1000, 0, 0}});
                int looks = 0;
                bool asking = false, moved = false;
                size_t stepsAtAsk = 0;
                st.seams.MarkingEventsLetThrough = [&] {
                    if (asking) return;  // the START's own looks
                    ls.latch->HeightHome = ls.latch->FocusHome = looks >= 5;
                    if (++looks != r.at || !asked) return;
                    ASSERT_TRUE(st.marking.RunActive);
                    stepsAtAsk = ls.Steps().size();
                    asking = true;
                    moved = a.ask(st);
                    asking = false;
                    EXPECT_EQ(ls.Steps().size(), stepsAtAsk) << "no step while the run waits";
                };
                r.run(st);
                if (!asked) {
                    alone = ls.Steps();
                    endAlone = st.marking.Position;
                    continue;
                }
                ASSERT_GT(stepsAtAsk, 0u);
                EXPECT_FALSE(moved);
                EXPECT_EQ(StepText(ls.Steps()).toStdString(), StepText(alone).toStdString());
                EXPECT_EQ(st.marking.Position.MarkHeight, endAlone.MarkHeight);
                EXPECT_EQ(st.marking.Position.MarkFocus, endAlone.MarkFocus);
                EXPECT_TRUE(ls.Messages().empty());
                EXPECT_EQ(ls.LitOutputBytes(), 0);
            }
        }
    }
}

TEST(LaserOffPaths, AManualStartRefusedDuringARunOrAHomingKeepsItsPendingEsc) {
    // Esc pressed, then the manual window's START, both within one look of the run: the run
    // still finds the Esc and stops, and the manual sequence never starts.
    struct Run {
        const char* name;
        std::function<void(Station&)> run;
        int at;
    } runs[] = {
        {"marking run", [](Station& st) { RunMarking(st); }, 30},
        {"homing", [](Station& st) { HomeMarkingAxes(st); }, 3},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        LatchStation ls;
        Station& st = ls.st;
        ls.FirstClickLeftOfCentre();
        st.marking.Panel.Table = 1;
        ls.Homed(0, 0, 1000);
        ls.WriteMarkFile({{1000, 0, 0}, {1000, 50, 90}, {1000, 0, 0}});
        int looks = 0;
        bool manualStarted = false;
        st.seams.MarkingEventsLetThrough = [&] {
            if (st.marking.Panel.Running) manualStarted = true;
            if (++looks != r.at) return;
            st.core.CancelFlag = -1;
            RunManualMarking(st);
            EXPECT_EQ(st.core.CancelFlag, -1) << "the Esc stays for the run";
        };
        r.run(st);
        EXPECT_FALSE(manualStarted);
        EXPECT_FALSE(st.marking.Panel.Running);
        EXPECT_FALSE(st.marking.RunActive);
        EXPECT_LT(looks, 200) << "the run stopped at the Esc";
        EXPECT_EQ(ls.LitOutputBytes(), 0);
    }
}

TEST(LaserOffPaths, ALaserLeftOnByFiveGoesOffBeforeTheFirstStepOfEveryOtherMoveAndRun) {
    // '5' lights the laser; then a move or a run that is not a marking run. At the moment the laser
    // goes off (the marking window shows it off) nothing has moved yet: no step made, no character
    // handed to the controller's line. No step is lit, and the laser-off byte reaches the port.
    struct Case {
        const char* name;
        std::function<void(LatchStation&)> setup;
        std::function<void(LatchStation&)> move;
        bool steps;  // the move steps the table or the stage (else it goes to the controller)
        bool lases = false;  // the sequence's own turn lights the laser later
    } cases[] = {
        {"a measuring run (Ctrl+A)",
         [](LatchStation& ls) {
             simfix::CalibrateToSimulator(ls.st);
             simfix::Camera(ls.st).SetStone(SimStone{});
             ls.st.stonemodel.Plans.ShapeType[0] = Shapes::Brilliant;
         },
         [](LatchStation& ls) { ls.st.events.Commands.ShortcutPressed(65, 2); }, true},
        {"an image-set capture",
         [](LatchStation& ls) {
             simfix::CalibrateToSimulator(ls.st);
             simfix::Camera(ls.st).SetStone(SimStone{});
         },
         [](LatchStation& ls) { CaptureImageSet(ls.st); }, true},
        {"the stage jog '4'", [](LatchStation&) {}, [](LatchStation& ls) { ls.Key('4'); }, true},
        {"the height key '9'", [](LatchStation&) {}, [](LatchStation& ls) { ls.Key('9'); }, true},
        {"the focus key '3'", [](LatchStation&) {}, [](LatchStation& ls) { ls.Key('3'); }, true},
        {"the manual sequence's START",
         [](LatchStation& ls) {
             ls.FirstClickLeftOfCentre();
             auto& p = ls.st.stonemodel.Plans;
             p.Obj_Pos_x[0] = 300, p.Obj_Pos_y[0] = 250, p.Diameter[0] = 200;
             ls.st.marking.Panel.Upper = 0;
             ls.st.marking.Panel.Table = 1;
         },
         [](LatchStation& ls) { RunManualMarking(ls.st); }, true, true},
        {"a bruting START",
         [](LatchStation& ls) {
             ASSERT_NO_FATAL_FAILURE(OpenBrutingMachine(ls.st));
             TypeJobAmount(ls.st.core.Job.Target, "100");
             TypeJobAmount(ls.st.core.Job.Safety, "0");
             TypeJobAmount(ls.st.core.Job.Fed, "0");
         },
         [](LatchStation& ls) { BtnStart_Click(ls.st); }, false},
        {"MOVE-FORWARD", [](LatchStation& ls) { ASSERT_NO_FATAL_FAILURE(OpenBrutingMachine(ls.st)); },
         [](LatchStation& ls) { LiftFeed(ls.st, true); }, false},
    };
    for (const auto& c : cases) [&] {
        SCOPED_TRACE(c.name);
        LatchStation ls(0, 1);
        Station& st = ls.st;
        ls.Homed(0, 0, 1000);
        ASSERT_NO_FATAL_FAILURE(c.setup(ls));
        st.core.MarkingOption = 1;
        st.core.EditState = EditStates::TwoClickDistance;
        ToggleMarkingLaser(st);
        ASSERT_TRUE(LaserBitOn(st));
        const size_t steps = ls.Steps().size();
        const uint64_t characters = st.core.LineWork.LastChar;
        std::optional<std::pair<size_t, uint64_t>> movedWhenOff;
        const auto refresh = st.seams.MarkingRefresh;
        st.seams.MarkingRefresh = [&] {
            refresh();
            if (!movedWhenOff && st.marking.LaserOffFlag == 1)
                movedWhenOff = {ls.Steps().size() - steps, st.core.LineWork.LastChar - characters};
        };
        c.move(ls);
        ASSERT_TRUE(movedWhenOff) << "the laser stayed on";
        EXPECT_EQ(movedWhenOff->first, 0u) << "steps made before the laser went off";
        EXPECT_EQ(movedWhenOff->second, 0u) << "characters handed to the line before the laser went off";
        if (c.steps) {
            ASSERT_GT(ls.Steps().size(), steps) << "the move made no step";
            EXPECT_FALSE(ls.Steps()[steps].LaserOn) << "the first step is lit";
        } else {
            EXPECT_TRUE(WaitLineIdle(st));
            EXPECT_GT(st.core.LineWork.LastChar, characters) << "the move sent nothing";
        }
        EXPECT_EQ(ls.LaserOnSteps().empty(), !c.lases);
        EXPECT_FALSE(LaserBitOn(st));
        EXPECT_EQ(st.marking.Labels.Laser, "START LASER");
        EXPECT_EQ(ls.LitOutputBytes(), 0);
        EXPECT_FALSE(ls.DataBytes().empty()) << "the laser-off byte did not reach the port";
        EXPECT_FALSE(ls.LastPortWriteLaserOn());
    }();
}
