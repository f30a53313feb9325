// A seeded monkey at the running station: during a RUNNING and a PAUSED bruting job and during a
// lit marking line, an operator thread gives clicks, held presses, double clicks, drags, keys with
// their modifiers, wheel turns, box edits and menu choices to every shown window, and answers the
// message boxes at random; it holds the jog pictures and the feed scroll's arrows while another
// window's timer raises a box, opens menus and presses Esc while a marking activity runs, and holds
// keys with their repeats across an activity's end. The ledger then holds the machine's rules
// against what left the station. Other seeds run jobs one after another on the same stone at a
// station whose line runs at the machine's rate and hangs up, with manual and two-click moves and
// new measurements between them, counted at the machine's end of the line.
// STATION_MONKEY_SEEDS (STATION_MONKEY_LINE_SEEDS for the line) runs other seeds by hand: a list
// "7,8,9" or a count "x50" (seeds 1000 on); STATION_MONKEY_TRACE=1 prints the whole input of each
// run. Below the seeds, the short sequences that seeds found, each on its own.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QTest>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleHints>
#include <cmath>
#include <gtest/gtest.h>
#include <iostream>

#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "core/window/main1.h"
#include "core/window/main_window_services.h"
#include "definitions/general_slots.h"
#include "marking/marking_windows.h"
#include "platform/platform_services.h"
#include "monkey_station.h"

namespace {

enum class Scene { RunningJob, PausedJob, PausedAutoJobLine19, LitMarkingLine };

const char* SceneName(Scene s) {
    switch (s) {
    case Scene::RunningJob: return "RunningJob";
    case Scene::PausedJob: return "PausedJob";
    case Scene::PausedAutoJobLine19: return "PausedAutoJobLine19";
    case Scene::LitMarkingLine: return "LitMarkingLine";
    }
    return "";
}

// The scene's start: a CUT job of 1145 microns running, one of 1030 microns paused after two
// feeds, an AUTO job of 1030 microns paused after its first feed (its PAUSE lifts the feed 40
// pulses) on a machine whose feed direction signal (line 19) is 1, or nothing (the marking run is
// the operator's to start).
::testing::AssertionResult SetScene(monkey::MonkeyStation& ms, Scene scene) {
    switch (scene) {
    case Scene::RunningJob:
        if (!ms.StartCutJob(1145)) return ::testing::AssertionFailure() << "the job did not start";
        break;
    case Scene::PausedJob:
        if (!ms.StartCutJob(1030)) return ::testing::AssertionFailure() << "the job did not start";
        ms.Seconds(2);
        ms.PauseWithSpace();
        if (ms.St().bruting.BrutingRunState() != "PAUSE") return ::testing::AssertionFailure() << "no PAUSE";
        break;
    case Scene::PausedAutoJobLine19:
        SetHeldValue(ms.St(), RegisterLine::M4Dir, "1");
        ms.InvertFeedWiring();
        if (!ms.StartAutoJob(1030)) return ::testing::AssertionFailure() << "the job did not start";
        ms.Seconds(3);
        ms.PauseWithSpace();
        if (ms.St().bruting.BrutingRunState() != "PAUSE") return ::testing::AssertionFailure() << "no PAUSE";
        break;
    case Scene::LitMarkingLine: break;
    }
    return ::testing::AssertionSuccess();
}

// Every breach the ledger kept, with the input before it.
void ExpectNoBreach(monkey::MonkeyStation& ms, const std::string& what) {
    for (const monkey::Finding& f : ms.Log().Findings())
        ADD_FAILURE() << what << ": " << f.Rule.toStdString() << ": " << f.What.toStdString()
                      << "\n  the input before it:\n    " << f.InputBefore.join("\n    ").toStdString();
}

// ---- Seeds ----

struct MonkeyCase {
    Scene scene;
    uint64_t seed;
};

void PrintTo(const MonkeyCase& c, std::ostream* os) { *os << SceneName(c.scene) << " seed " << c.seed; }

std::vector<MonkeyCase> Cases() {
    std::vector<MonkeyCase> cases;
    for (uint64_t seed : monkey::Seeds("STATION_MONKEY_SEEDS", {1, 2, 3}))
        for (Scene s :
             {Scene::RunningJob, Scene::PausedJob, Scene::PausedAutoJobLine19, Scene::LitMarkingLine})
            cases.push_back({s, seed});
    return cases;
}

class StationMonkey : public ::testing::TestWithParam<MonkeyCase> {};

TEST_P(StationMonkey, KeepsTheMachineRules) {
    const MonkeyCase& c = GetParam();
    const std::string seed = std::string(SceneName(c.scene)) + ", seed " + std::to_string(c.seed);
    monkey::MonkeyStation ms;
    ASSERT_TRUE(ms.Ready());
    Station& st = ms.St();
    monkey::Monkey m(ms, c.seed);
    ASSERT_TRUE(SetScene(ms, c.scene)) << seed;
    // The marking run starts when the operator has had a while at the windows.
    if (c.scene == Scene::LitMarkingLine) m.ClickAt(st.windows.Find<mark11>()->Command6, 1200);
    m.Run(c.scene == Scene::LitMarkingLine ? 5000 : 4000, true);
    monkey::Ledger& log = ms.Log();
    log.Finish();
    ExpectNoBreach(ms, seed);
    // The scene took place: the lit line, unless the operator's Esc stopped it or the operator's
    // input started a job first (which then holds the machine, and the line is refused).
    if (c.scene == Scene::LitMarkingLine)
        EXPECT_TRUE(log.LitStepsSeen() > 100 || (log.EscapedActivities() > 0 && log.LitStepsSeen() > 0) ||
                    (!log.Jobs().empty() && log.LitStepsSeen() == 0))
            << seed << ": " << log.LitStepsSeen() << " lit steps, " << log.Jobs().size() << " jobs";
    else
        EXPECT_GE(log.Jobs().size(), 1u) << seed;
    // What left the station reached the far end of the line whole.
    EXPECT_TRUE(WaitUntil([&] { return ms.Host().Sim().FeedPosition() == log.NetPulses(); }, 10000))
        << seed << ": the far end counts " << ms.Host().Sim().FeedPosition() << " pulses, the station wrote "
        << log.NetPulses();
    EXPECT_EQ(ms.Host().Sim().FeedPlace(), log.FeedPlace()) << seed;
    EXPECT_EQ(ms.Host().Sim().MalformedPulses(), 0) << seed;
    const bool trace = qEnvironmentVariableIsSet("STATION_MONKEY_TRACE");
    std::cout << seed << ": " << m.Gestures() << " gestures, " << log.Jobs().size() << " jobs, "
              << log.LitStepsSeen() << " lit steps, the longest lit wait " << log.LongestLitWithoutStepMs()
              << " ms" << std::endl;
    if (HasFailure() || trace)
        std::cout << "  " << log.Trace(trace ? 20000 : 40).join("\n  ").toStdString() << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Seeds, StationMonkey, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<MonkeyCase>& info) {
                             return std::string(SceneName(info.param.scene)) + "_" +
                                    std::to_string(info.param.seed);
                         });

// ---- Seeds on the line ----

// A seeded operator at a station whose line runs at 9600 baud (960 characters a second, as the
// machine's) and hangs up at random in the middle of what it carries, then comes back on the same
// device name: CUT and AUTO jobs, the first of 1145 microns (71 pulses of 16), one after another
// on the same stone, with job seconds, PAUSE and START, STOP and START, MOVE-FORWARD, MOVE-BACK and
// two-click moves of the measuring view (ten-step commands and single steps) lent while a job
// pauses, MOVE-BACK and two-click moves away from the wheel with no job, new measurements with no
// job (after these START asks whether the same stone is on the machine, answered either way; the
// measurement finds another amount to cut), and "R" now and then (always once the stone is done).
// At every quiet moment of the line, counted at the machine's end: the machine's feed never went
// past the stone's cut place (where the feed stood at the first START after "R", or, after a No, as
// far behind where it stood at that START as the fed counter said was cut) plus the amount (of the
// last measurement, or as deep as the stone was cut before it, whichever is more), and the fed
// counter, the side panel's fed box and, at "the job is done", the bruting log's Total_Cut never say
// more than the machine went past that place, but for what the station noted a line lost since left
// unsure (told at the job's end), which stays within what the lost lines' hidden characters carry,
// of pulse commands and of ten-step commands apart.
class StationMonkeyOnTheLine : public ::testing::TestWithParam<uint64_t> {};

TEST_P(StationMonkeyOnTheLine, NeverSaysMoreCutThanTheMachineWentPastTheStonesCut) {
    const uint64_t seed = GetParam();
    // Odd seeds run behind a queue of 14 characters the station cannot see (with the one on the wire
    // and the one the station hands as the line goes, 16, as a UART's FIFO holds), which a hang-up
    // loses.
    monkey::MonkeyStation ms(9600, seed % 2 == 1 ? 14 : 0);
    ASSERT_TRUE(ms.Ready());
    Station& st = ms.St();
    // The operator answers what the station asks with its default, but for whether the same stone is
    // on the machine (below).
    auto* prompts = new ScriptedPrompts;
    st.platform.Ask.reset(prompts);
    PtyControllerHost& host = ms.Host();
    SimulatedController& far = host.Sim();
    Auto_Form3& side = GetAuto_Form3(st);
    Auto_Form5& b = GetAuto_Form5(st);
    monkey::Random rnd(seed);
    // The CUT job's PAUSE and STOP lift the feed 24 pulses, the AUTO job's 40.
    SetHeldRegisterText(st, RegisterLine::CutLift, "24");
    const double pulse = HeldRegisterNumber(st, RegisterLine::FeedStepMulti) /
                         HeldRegisterNumber(st, RegisterLine::M3MoveSteps);
    ASSERT_EQ(pulse, 16);
    // The pulses past the stone's cut place the machine may go: 71 for the first stone's 1145
    // microns (71 x 16 + 9); after a measurement its amount's whole pulses, or as far as the stone
    // was cut before it, whichever is more.
    int64_t allowed = 71;
    bool measuredSinceStart = false;
    // A measurement: Ctrl+A on the main window, its run's service standing in (nothing turns; the
    // run's refresh takes the plans in). The stone it finds has `toCut` microns to its brut line
    // with the default safety of 50: at 50 pixels a millimetre each pixel of diameter moves its
    // girdle's edge half a pixel, 10 microns. No automatic report after it.
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::AutoReport)] = 24;
    auto& plans = st.stonemodel.Plans;
    const double firstDiameter = plans.Diameter[0];
    std::optional<double> measuredDiameter;
    st.seams.ServiceStandIn = [&, standIn = st.seams.ServiceStandIn](const QString& service) {
        if (standIn) standIn(service);
        if (service == "MeasureAllFacets" && measuredDiameter)
            for (int k = 0; k <= 1; ++k) plans.Diameter[k] = *measuredDiameter;
    };

    QStringList done;  // what the operator did, the last first in a failure
    auto recent = [&] {
        return done.mid(std::max<qsizetype>(0, done.size() - 12)).join("\n    ").toStdString();
    };
    // Characters that left the station on lines since lost but never reached the far end (below 0:
    // the far end took more than left), taken anew each time the line comes back.
    qsizetype lostWithLines = 0;
    auto arrived = [&] { return static_cast<qsizetype>(far.ReceivedLog().size()); };
    // Waits until the far end has taken every character the station's writes said had left, or the
    // line has gone, and nothing more comes for 40 ms. A far end that the system held back for a
    // while may still have characters waiting in the terminal after a silence: the far end's places
    // read then would stand short of the station's by what waits.
    auto quiet = [&] {
        // The station's line at rest first: a move still on it counts at the station as if the line
        // went now, and its characters have not all left yet.
        WaitLineIdle(st);
        EXPECT_TRUE(WaitUntil([&] {
            ProcessEventsFor(5);
            return !host.IsOpen() || arrived() + lostWithLines >= ms.Log().CharactersLeft();
        })) << "seed "
            << seed << ": the far end did not take what left the station";
        qsizetype seen = -1;
        WaitUntil(
            [&] {
                const qsizetype now = far.ReceivedLog().size();
                if (now == seen) return true;
                seen = now;
                ProcessEventsFor(40);
                return false;
            },
            10000);
    };
    std::optional<int64_t> cutFrom;  // the stone's cut place at the machine, once a job started it
    int lost = 0;                    // lines lost since
    qsizetype notedFrom = 0;         // station.log's size when the stone's count began
    int linesLostAll = 0;            // lines lost in the whole run
    bool hangUpArmed = false;
    auto state = [&] { return b.ScAlt3->text(); };
    auto pressR = [&] {
        QTest::keyClick(&GetMain1(st), 'r');
        done << "R";
        if (st.core.Job.Fed.Value == 0) {
            cutFrom.reset();
            lost = 0;
            notedFrom = monkey::StationLogSize(st);
        }
    };
    auto start = [&] {
        quiet();
        const int64_t place = far.FeedPlace();
        if (!cutFrom) far.MarkFeedReach();
        if (state() == "RESET") {
            const bool autoMode = rnd.Chance(0.5);
            for (QCheckBox* box : {b.ModeAuto, b.ModeCut, b.ModeZoet}) box->setChecked(false);
            if (autoMode) {
                QTest::mouseClick(b.ModeAuto, Qt::LeftButton);
                QTest::mouseClick(b.ModeZoet, Qt::LeftButton);
            } else {
                QTest::mouseClick(b.ModeCut, Qt::LeftButton);
            }
            done << QString("START (%1)").arg(autoMode ? "AUTO" : "CUT");
        } else {
            done << "START";
        }
        // Asked whether the same stone is on the machine (a MOVE-BACK with no job since the cut), the
        // operator answers either way. No starts the job from where the feed stands, as a new
        // stone's, with the fed counter as it stands: that stone's cut place lies as far behind the
        // feed as the counter says was cut.
        const bool asked = StoneCutInDoubt(st).Any();
        const bool same = asked && rnd.Chance(0.5);
        if (asked) {
            prompts->Answers = {same ? PromptAnswer::Yes : PromptAnswer::No};
            done << (same ? "(the same stone: Yes)" : "(the same stone: No)");
        }
        const double fedBefore = st.core.Job.Fed.Value;
        QTest::mouseClick(b.BtnStart, Qt::LeftButton);
        prompts->Answers.clear();
        if (state() != "RUNNING") return;
        const bool newCount = !cutFrom || (asked && !same);
        if (asked && !same) {
            // A new count: what the station noted unsure of the stone before concerns it no more.
            cutFrom = place - std::llround(fedBefore / pulse);
            far.MarkFeedReach();
            notedFrom = monkey::StationLogSize(st);
        }
        if (!cutFrom) cutFrom = place;
        // The amount of the stone's last measurement counts from its cut place, or the stone was
        // cut deeper already.
        if (newCount || measuredSinceStart) {
            const auto& job = st.core.Job;
            const auto amount =
                static_cast<int64_t>(std::floor((job.Target.Value - job.Safety.Value) / pulse));
            allowed = std::max(far.FeedReach() - *cutFrom, amount);
            measuredSinceStart = false;
        }
    };
    // The operator measures the stone on the machine (with no job).
    auto measure = [&] {
        const int toCut = 10 * rnd.Between(48, 118);
        measuredDiameter = firstDiameter - (toCut - 1145) / 10.0;
        QTest::keyClick(&GetMain1(st), Qt::Key_A, Qt::ControlModifier);
        measuredDiameter.reset();
        done << QString("a measurement: %1 microns to cut").arg(toCut);
        ASSERT_EQ(side.Mic11->text(), QString::number(toCut + 50))
            << "seed " << seed << ": the measurement's target";
        measuredSinceStart = true;
    };
    // A two-click move of the measuring view: "m" on the main window, then a press and a release
    // `rows` apart (down toward the wheel): at 50 pixels a millimetre and 16 microns a step, 1.25
    // steps a row, sent as ten-step commands and single steps. Its box comes at the move's end.
    QWidget* view = GetMain1(st).findChild<QWidget*>("piicture1");
    ASSERT_NE(view, nullptr);
    auto twoClick = [&](bool toward, int rows) {
        done << QString("a two-click move %1 rows %2")
                    .arg(rows)
                    .arg(toward ? "toward the wheel" : "away from it");
        QTest::keyClick(&GetMain1(st), 'm');
        // Clear of the X-line, which a press near it takes for an edit.
        const int x = view->width() / 2;
        int top = 40;
        while (std::abs(top - st.core.XLinePosition) <= 12 ||
               std::abs(top + rows - st.core.XLinePosition) <= 12)
            top += 25;
        const QPoint upper(x, top), lower(x, top + rows);
        PressThroughWindowSystem(view, Qt::LeftButton, toward ? upper : lower);
        ASSERT_EQ(st.core.EditState, EditStates::TwoClickDistance) << "seed " << seed;
        ReleaseThroughWindowSystem(view, Qt::LeftButton, toward ? lower : upper);
    };
    // The checks, once the line is quiet.
    auto check = [&](bool jobDone) {
        quiet();
        if (!host.IsOpen()) {
            // The line hung up: the station finds it lost at its next write; the line comes back.
            ++lost;
            ++linesLostAll;
            hangUpArmed = false;
            done << "(the line hung up and comes back)";
            ASSERT_TRUE(host.LineBack());
            lostWithLines = ms.Log().CharactersLeft() - arrived();
        }
        // Until a line is lost the station's place is the machine's, moves cut or not.
        if (linesLostAll == 0)
            EXPECT_EQ(st.core.Gate.FeedPlace, far.FeedPlace())
                << "seed " << seed << ": the station's place and the machine's differ, after\n    "
                << recent();
        if (!cutFrom) return;
        const int64_t cut = far.FeedReach() - *cutFrom;
        // Where each side has the feed, for a failure.
        const auto& g = st.core.Gate;
        const std::string places =
            QString(
                "\n    the machine's feed at %1, its farthest %2, the stone's cut place %3; the station's "
                "feed at %4, its deepest %5, the job's amount from %6; the feed at %7 by what left the "
                "station")
                .arg(far.FeedPlace())
                .arg(far.FeedReach())
                .arg(*cutFrom)
                .arg(g.FeedPlace)
                .arg(g.JobDeepestPlace)
                .arg(g.JobAmountFrom)
                .arg(ms.Log().FeedPlace())
                .toStdString();
        // The station's count may pass the machine's by what it noted a lost line left unsure, and by
        // no more; that stays within what each lost line's hidden characters carry.
        const monkey::UnsureNoted unsure = monkey::UnsurePulsesNoted(st, notedFrom);
        const int64_t noted = unsure.All();
        EXPECT_LE(unsure.Pulses, monkey::PulsesUnsureALossLeaves * linesLostAll)
            << "seed " << seed << ": the station noted " << unsure.Pulses
            << " pulses of pulse commands unsure after " << linesLostAll << " lost lines, after\n    "
            << recent();
        EXPECT_LE(unsure.TenStepPulses,
                  monkey::TenStepPulsesUnsureBound(linesLostAll, ms.Log().TenStepCommandsLeft()))
            << "seed " << seed << ": the station noted " << unsure.TenStepPulses
            << " pulses of ten-step commands unsure after " << linesLostAll << " lost lines and "
            << ms.Log().TenStepCommandsLeft() << " ten-step commands, after\n    " << recent();
        const double said = (std::max<int64_t>(0, cut) + noted) * pulse + 1e-6;
        EXPECT_LE(cut, allowed) << "seed " << seed << ": the machine went " << cut
                                << " pulses past the stone's cut place, " << allowed
                                << " allowed, after\n    " << recent() << places;
        EXPECT_LE(st.core.Job.Fed.Value, said)
            << "seed " << seed << ": the fed counter says " << st.core.Job.Fed.Value
            << " um, the machine went " << cut << " pulses past the stone's cut place, " << noted
            << " pulses noted unsure, after\n    " << recent() << places;
        EXPECT_LE(side.FeedMotorVal_text->text().toDouble(), said)
            << "seed " << seed << ", after\n    " << recent();
        if (jobDone) {
            QFile log(st.FilePath(ms.Log().BrutingLogName));
            ASSERT_TRUE(log.open(QIODevice::ReadOnly));
            const QList<QByteArray> fields = log.readAll().trimmed().split('\n').last().trimmed().split(',');
            ASSERT_EQ(fields.size(), 19);
            EXPECT_LE(fields[14].toDouble(), said)
                << "seed " << seed << ": \"the job is done\" with Total_Cut " << fields[14].toStdString()
                << ", after\n    " << recent() << places;
        }
    };

    int jobsDone = 0, stops = 0, lentMoves = 0, duringMoves = 0, twoClicks = 0, measurements = 0;
    // Now and then the operator does not wait for the line: once some of what the last input put
    // on it has reached the far end, the next input comes while the move is still there: STOP,
    // PAUSE, Esc and a jog's release cut it, START and the other moves are refused (or act, where
    // the move has just ended). A move toward the wheel only while a job holds the machine, whose
    // amount bounds it.
    // (A two-click move's ten-step commands are a character each: its input comes sooner.)
    auto duringTheMove = [&](int ahead) {
        const qsizetype at = arrived() + rnd.Between(0, ahead);
        WaitUntil([&] { return arrived() >= at || !FeedMoveOnLine(st) || !host.IsOpen(); }, 30000);
        const QString now = state();
        const bool jobHolds = now == "RUNNING" || now == "PAUSE";
        const int pick = rnd.Below(8);
        // (A START that would ask whether the same stone is on the machine is given by start() alone,
        // which answers it.)
        if ((pick == 3 && (!cutFrom || StoneCutInDoubt(st).Any())) || (pick == 4 && !jobHolds)) return;
        ++duringMoves;
        switch (pick) {
        case 0:
            done << "STOP during the move";
            QTest::mouseClick(b.BtnReset, Qt::LeftButton);
            ++stops;
            break;
        case 1:
            done << "PAUSE during the move";
            QTest::keyClick(&GetMain1(st), ' ');
            break;
        case 2:
            done << "Esc during the move";
            QTest::keyClick(&GetMain1(st), Qt::Key_Escape);
            break;
        case 3:
            done << "START during the move";
            QTest::mouseClick(b.BtnStart, Qt::LeftButton);
            break;
        case 4:
            done << "MOVE-FORWARD during the move";
            QTest::mouseClick(b.take_for, Qt::LeftButton);
            break;
        case 5:
            done << "MOVE-BACK during the move";
            QTest::mouseClick(b.take_back, Qt::LeftButton);
            break;
        case 6:
            done << "during the move:";
            twoClick(jobHolds && rnd.Chance(0.5), rnd.Between(8, 160));
            break;
        default: {
            // The jog pictures: "revr" toward the wheel, "forw" away from it.
            const int index = rnd.Below(3);
            const bool toward = jobHolds && rnd.Chance(0.5);
            const int holdMs = rnd.Between(20, 300);
            done << QString("jog %1 %2 held %3 ms during the move")
                        .arg(toward ? "toward" : "away")
                        .arg(index + 1)
                        .arg(holdMs);
            QWidget* picture =
                toward ? static_cast<QWidget*>(b.revr[index]) : static_cast<QWidget*>(b.forw[index]);
            PressThroughWindowSystem(picture);
            ProcessEventsFor(holdMs);
            ReleaseThroughWindowSystem(picture);
            break;
        }
        }
    };
    pressR();
    ASSERT_TRUE(ms.StartCutJob(1145));
    cutFrom = far.FeedPlace();
    far.MarkFeedReach();
    done << "START (CUT)";
    for (int step = 0; step < 40 && !HasFatalFailure(); ++step) {
        if (!hangUpArmed && rnd.Chance(0.12)) {
            const int after = rnd.Between(0, 120);
            host.HangUpAfter(after);
            hangUpArmed = true;
            done << QString("(the line is to hang up after %1 more characters)").arg(after);
        }
        const QString was = state();
        const int roll = rnd.Below(100);
        bool jobDone = false;
        bool twoClicked = false;
        // A two-click move, now and then with the line to hang up in it: a ten-step command is a
        // character.
        auto twoClickMove = [&](bool toward) {
            if (!hangUpArmed && rnd.Chance(0.3)) {
                const int after = rnd.Between(0, 20);
                host.HangUpAfter(after);
                hangUpArmed = true;
                done << QString("(the line is to hang up after %1 more characters)").arg(after);
            }
            twoClick(toward, rnd.Between(8, 160));
            twoClicked = true;
            ++twoClicks;
        };
        if (was == "RUNNING") {
            if (roll < 50) {
                const int n = rnd.Between(1, 3);
                done << QString("%1 job seconds").arg(n);
                ms.Seconds(n);
                jobDone = state() == "RESET";
                jobsDone += jobDone;
            } else if (roll < 72) {
                done << "PAUSE";
                QTest::keyClick(&GetMain1(st), ' ');
            } else if (roll < 92) {
                done << "STOP";
                QTest::mouseClick(b.BtnReset, Qt::LeftButton);
                ++stops;
            } else {
                // Refused while the job runs.
                twoClickMove(rnd.Chance(0.5));
            }
        } else if (was == "PAUSE") {
            if (roll < 30) {
                start();
            } else if (roll < 48) {
                done << "STOP";
                QTest::mouseClick(b.BtnReset, Qt::LeftButton);
                ++stops;
            } else if (roll < 66) {
                done << "MOVE-FORWARD";
                QTest::mouseClick(b.take_for, Qt::LeftButton);
                ++lentMoves;
            } else if (roll < 82) {
                done << "MOVE-BACK";
                QTest::mouseClick(b.take_back, Qt::LeftButton);
                ++lentMoves;
            } else {
                twoClickMove(rnd.Chance(0.5));
                ++lentMoves;
            }
        } else {
            // No job: the stone done is reset; else START, now and then a move away from the wheel,
            // a measurement or "R" first.
            const auto& job = st.core.Job;
            const bool stoneDone = job.Fed.Value >= job.Target.Value - job.Safety.Value - pulse;
            if (stoneDone || roll < 8) {
                pressR();
            } else if (roll < 16) {
                done << "MOVE-BACK";
                QTest::mouseClick(b.take_back, Qt::LeftButton);
            } else if (roll < 24) {
                twoClickMove(false);
            } else if (roll < 36) {
                ASSERT_NO_FATAL_FAILURE(measure());
                ++measurements;
            } else {
                start();
            }
        }
        if (FeedMoveOnLine(st) && rnd.Chance(twoClicked ? 0.6 : 0.45))
            ASSERT_NO_FATAL_FAILURE(duringTheMove(twoClicked ? 12 : 200));
        ASSERT_NO_FATAL_FAILURE(check(jobDone));
    }
    ExpectNoBreach(ms, "on the line, seed " + std::to_string(seed));
    EXPECT_GE(ms.Log().Jobs().size(), 3u) << "seed " << seed << ": several jobs on the stone";
    EXPECT_EQ(far.MalformedPulses(), 0);
    std::cout << "seed " << seed << ": " << ms.Log().Jobs().size() << " jobs, " << jobsDone << " done, "
              << stops << " STOPs, " << lentMoves << " lent moves, " << twoClicks << " two-click moves, "
              << measurements << " measurements, " << duringMoves << " inputs during a move, " << lost
              << " lines lost since the last \"R\"" << std::endl;
    if (HasFailure() || qEnvironmentVariableIsSet("STATION_MONKEY_TRACE"))
        std::cout << "  " << done.join("\n  ").toStdString() << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Seeds, StationMonkeyOnTheLine,
                         ::testing::ValuesIn(monkey::Seeds("STATION_MONKEY_LINE_SEEDS", {1, 2, 3})));

// ---- The short sequences ----

// A scripted operator's input, built gesture by gesture.
class Script {
public:
    Script(monkey::Monkey& m, Station& st) : m_(m), st_(st) {}
    void Click(int at, QWidget* w, int holdMs = 60, std::optional<QPoint> point = {}) {
        const int g = ++gesture_;
        const QString name = w->objectName();
        inputs_.push_back(
            {at, g, "press on " + name, [this, w, point] { m_.Press(w, Qt::LeftButton, point); }});
        inputs_.push_back({at + holdMs, g, "release on " + name,
                           [this, w, point] { m_.Release(w, Qt::LeftButton, point); }});
    }
    // A press at `at` let go at `until`, with other input between.
    void Hold(int at, int until, QWidget* w) {
        const int g = ++gesture_;
        inputs_.push_back({at, g, "press on " + w->objectName(), [this, w] { m_.Press(w); }});
        inputs_.push_back({until, g, "release on " + w->objectName(), [this, w] { m_.Release(w); }});
    }
    // A drag on `w` from one point to another through the points between, `ms` long.
    void Drag(int at, int ms, QWidget* w, QPoint from, QPoint to) {
        const int g = ++gesture_;
        inputs_.push_back(
            {at, g, "press on " + w->objectName(), [this, w, from] { m_.Press(w, Qt::LeftButton, from); }});
        for (int i = 1; i <= 3; ++i)
            inputs_.push_back({at + ms * i / 4, g, "move on " + w->objectName(),
                               [this, w, p = from + (to - from) * i / 3] { m_.MoveTo(w, p); }});
        inputs_.push_back({at + ms, g, "release on " + w->objectName(),
                           [this, w, to] { m_.Release(w, Qt::LeftButton, to); }});
    }
    // The same click every `everyMs` from `at`, `times` times: some of them come while a run takes
    // no look.
    void Clicks(int at, int everyMs, int times, QWidget* w) {
        for (int i = 0; i < times; ++i) Click(at + i * everyMs, w);
    }
    void Key(int at, int key, const QString& text) {
        const int g = ++gesture_;
        inputs_.push_back({at, g, "key down " + text, [this, key, text] { m_.KeyDown(key, {}, text); }});
        inputs_.push_back({at + 30, g, "key up " + text, [this, key, text] { m_.KeyUp(key, {}, text); }});
    }
    // A key held from `at` to `until` with the window system's repeats every 35 ms after the first
    // 400 ms.
    void HoldKey(int at, int until, int key, const QString& text, Qt::KeyboardModifiers mods = {}) {
        const int g = ++gesture_;
        const QString name = QKeySequence(key | mods).toString();
        inputs_.push_back({at, g, "key press held " + name, [=, this] { m_.KeyDown(key, mods, text); }});
        for (int t = at + 400; t < until; t += 35)
            inputs_.push_back({t, g, "key repeat " + name, [=, this] {
                                   m_.KeyUp(key, mods, text, true);
                                   m_.KeyDown(key, mods, text, true);
                               }});
        inputs_.push_back({until, g, "key release " + name, [=, this] { m_.KeyUp(key, mods, text); }});
    }
    // A double click on `w` whose first click is given at `at` and whose second press comes
    // `afterEndMs` after the marking run has ended, then its release.
    void DoubleClickAcrossTheRunsEnd(int at, int afterEndMs, QWidget* w) {
        const int g = ++gesture_;
        const QString name = w->objectName();
        inputs_.push_back({at, g, "press on " + name, [this, w] { m_.Press(w); }});
        inputs_.push_back({at + 40, g, "release on " + name, [this, w] { m_.Release(w); }});
        inputs_.push_back({at + 90, g, "second press on " + name, [this, w] { m_.Press(w); }, afterEndMs});
        inputs_.push_back({at + 130, g, "release on " + name, [this, w] { m_.Release(w); }});
    }
    // The window manager gives a window the keyboard.
    void Activate(int at, QWidget* w) {
        inputs_.push_back({at, ++gesture_, "activate " + w->objectName(), [w] { w->activateWindow(); }});
    }
    // A second of the job clock.
    void Second(int at) {
        inputs_.push_back({at, 0, "a job second", [this] { AdvanceJobClock(st_, 1); }});
    }
    std::vector<monkey::Monkey::ScriptedInput> Inputs() {
        std::stable_sort(inputs_.begin(), inputs_.end(),
                         [](const auto& a, const auto& b) { return a.AtMs < b.AtMs; });
        return inputs_;
    }

private:
    monkey::Monkey& m_;
    Station& st_;
    int gesture_ = 0;
    std::vector<monkey::Monkey::ScriptedInput> inputs_;
};

struct ShortCase {
    const char* name;
    Scene scene;
    int ms;
    std::function<void(Station&, Script&)> input;
    // The input comes during a whole lit marking run (the run a held jog meets may be refused).
    bool litRun = false;
};

void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }

// The marking run of the scene, started by the script's first click.
QWidget* MarkButton(Station& st) { return st.windows.Find<mark11>()->Command6; }
QWidget* LaserButton(Station& st) { return st.windows.Find<mark11>()->findChild<QWidget*>("Label8"); }

const ShortCase ShortCases[] = {
    // A press held 0.3 s on the jog picture R1 while a 1145-micron job runs: the jog feeds toward
    // the wheel far past the job's amount, and the fed counter does not count it.
    {"JogR1HeldAtARunningJob", Scene::RunningJob, 1600,
     [](Station& st, Script& s) {
         s.Click(100, GetAuto_Form5(st).revr[0], 300);
         for (int i = 0; i < 6; ++i) s.Second(400 + 150 * i);
     }},
    // MOVE-FORWARD pressed while the 1030-micron job is paused at 512 fed.
    {"MoveForwardAtAPausedJob", Scene::PausedJob, 500,
     [](Station& st, Script& s) { s.Click(100, GetAuto_Form5(st).take_for); }},
    // The feed scroll's right arrow clicked while the job is paused: its feed is not counted.
    {"FeedScrollArrowAtAPausedJob", Scene::PausedJob, 500,
     [](Station& st, Script& s) {
         QScrollBar* scroll = GetAuto_Form5(st).FeedCont;
         s.Click(100, scroll, 40, QPoint(scroll->width() - 4, scroll->height() / 2));
     }},
    // "m" on the main window, then a drag of 200 rows down its measuring view while the job is
    // paused: the two-click feed move sends 250 steps (4 mm) toward the wheel, past the job's amount.
    {"TwoClickDragAtAPausedJob", Scene::PausedJob, 1500,
     [](Station& st, Script& s) {
         s.Activate(50, &GetMain1(st));
         s.Key(150, Qt::Key_M, "m");
         QWidget* view = GetMain1(st).findChild<QWidget*>("piicture1");
         s.Drag(300, 400, view, QPoint(400, 100), QPoint(400, 300));
     }},
    // The AUTO job paused on a machine whose feed direction signal is 1: MOVE-FORWARD (the lift
    // undone), a two-click drag of 200 rows up the measuring view and its box answered (the feed
    // 250 pulses back by ten-step commands), MOVE-FORWARD again (to the job's amount). The ten-step
    // commands go back as the direction signal says.
    {"TwoClickDragBackBetweenMoveForwardsOnLine19", Scene::PausedAutoJobLine19, 3000,
     [](Station& st, Script& s) {
         s.Click(100, GetAuto_Form5(st).take_for);
         s.Activate(600, &GetMain1(st));
         s.Key(700, Qt::Key_M, "m");
         QWidget* view = GetMain1(st).findChild<QWidget*>("piicture1");
         s.Drag(900, 400, view, QPoint(400, 300), QPoint(400, 100));
         s.Key(1700, Qt::Key_Return, "\r");
         s.Click(2100, GetAuto_Form5(st).take_for);
     }},
    // "m" then "4" on the main window while a job runs: the marking table steps.
    {"TableKeysAtARunningJob", Scene::RunningJob, 600,
     [](Station& st, Script& s) {
         s.Activate(50, &GetMain1(st));
         s.Key(200, Qt::Key_M, "m");
         s.Key(350, Qt::Key_4, "4");
     }},
    // The marking window's START LASER clicked while a job runs.
    {"LaserButtonAtARunningJob", Scene::RunningJob, 500,
     [](Station& st, Script& s) { s.Click(100, LaserButton(st)); }},
    // ZOET ticked by its picture during a CUT job: the job goes on in ZOET, whose counter counts its
    // seconds and which feeds nothing; every pulse sent is still counted and none passes the amount.
    {"ZoetTickedAtARunningCutJob", Scene::RunningJob, 1200,
     [](Station& st, Script& s) {
         s.Click(100, GetAuto_Form5(st).modzoet);
         for (int i = 0; i < 4; ++i) s.Second(400 + 150 * i);
     }},
    // STOP (RESET) while the job is paused: station.log gets no end line for the job.
    {"ResetAtAPausedJob", Scene::PausedJob, 500,
     [](Station& st, Script& s) { s.Click(100, GetAuto_Form5(st).BtnReset); }},
    // Clicks given all through a marking run (the way back to the initial position takes no look):
    // the side panel's START, MOVE-FORWARD and START LASER, which act after the run.
    {"StartGivenDuringAMarkingRun", Scene::LitMarkingLine, 4500,
     [](Station& st, Script& s) {
         s.Click(10, MarkButton(st));
         s.Clicks(1000, 120, 30, GetAuto_Form3(st).Label9[0]);
     },
     true},
    {"MoveForwardGivenDuringAMarkingRun", Scene::LitMarkingLine, 4500,
     [](Station& st, Script& s) {
         s.Click(10, MarkButton(st));
         s.Clicks(1000, 120, 30, GetAuto_Form5(st).take_for);
     },
     true},
    {"LaserButtonGivenDuringAMarkingRun", Scene::LitMarkingLine, 4500,
     [](Station& st, Script& s) {
         s.Click(10, MarkButton(st));
         s.Clicks(1000, 120, 30, LaserButton(st));
     },
     true},
    // '8' held on the main window in its two-click state: its turn of the stone starts, and the key's
    // repeats go on for two seconds after the turn has ended.
    {"EightHeldThroughItsTurn", Scene::LitMarkingLine, 5500,
     [](Station& st, Script& s) {
         s.Activate(10, &GetMain1(st));
         s.Key(100, Qt::Key_M, "m");
         s.HoldKey(300, 5000, Qt::Key_8, "8");
     }},
    // The jog picture R1 held (its ticks of 10 pulses here) when MARK is clicked: the run starts
    // and the jog feeds on at its looks.
    {"JogHeldWhenAMarkingRunStarts", Scene::LitMarkingLine, 3000,
     [](Station& st, Script& s) {
         SetHeldRegisterText(st, RegisterLine::AutoLift, "10");
         s.Hold(100, 1000, GetAuto_Form5(st).revr[0]);
         s.Click(300, MarkButton(st));
     }},
};

class StationMonkeyShort : public ::testing::TestWithParam<ShortCase> {};

TEST_P(StationMonkeyShort, KeepsTheMachineRules) {
    const ShortCase& c = GetParam();
    monkey::MonkeyStation ms;
    ASSERT_TRUE(ms.Ready());
    Station& st = ms.St();
    monkey::Monkey m(ms, 0);
    ASSERT_TRUE(SetScene(ms, c.scene)) << c.name;
    Script script(m, st);
    c.input(st, script);
    m.Script(script.Inputs());
    m.LetMarkingRunsEnd = c.litRun;
    m.Run(c.ms, false);
    ms.Log().Finish();
    ExpectNoBreach(ms, c.name);
    if (c.litRun) EXPECT_GT(ms.Log().LitStepsSeen(), 100) << c.name << ": the marking run took place";
    EXPECT_TRUE(WaitUntil([&] { return ms.Host().Sim().FeedPosition() == ms.Log().NetPulses(); }, 10000))
        << c.name;
    const bool trace = qEnvironmentVariableIsSet("STATION_MONKEY_TRACE");
    if (HasFailure() || trace)
        std::cout << "  " << ms.Log().Trace(trace ? 20000 : 60).join("\n  ").toStdString() << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Found, StationMonkeyShort, ::testing::ValuesIn(ShortCases),
                         [](const ::testing::TestParamInfo<ShortCase>& info) {
                             return std::string(info.param.name);
                         });

// The double clicks that reach a widget.
class DoubleClicksSeen : public QObject {
public:
    explicit DoubleClicksSeen(QWidget* w) { w->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        Count += e->type() == QEvent::MouseButtonDblClick;
        return false;
    }
};

// A double click on the side panel's probe button whose first click is given while a lit marking
// run goes on and whose second press comes just after the run has ended; the window system pairs
// the two presses into a double click (its time is long here). The station refuses or drops the
// first click; the second is a click given after the run: it switches the probe, and the ledger
// finds nothing given during the run acting after it.
TEST(StationMonkeyShortDoubleClick, FirstClickInALitRunSecondAfterItsEnd) {
    monkey::MonkeyStation ms;
    ASSERT_TRUE(ms.Ready());
    Station& st = ms.St();
    QStyleHints* hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    hints->setMouseDoubleClickInterval(60000);
    const auto restore = qScopeGuard([&] { hints->setMouseDoubleClickInterval(interval); });
    monkey::Monkey m(ms, 0);
    Script script(m, st);
    QPushButton* probe = GetAuto_Form3(st).Command6;
    ASSERT_TRUE(probe->isVisible());
    const bool probeOn = st.bruting.ProbeOn;
    DoubleClicksSeen doubleClicks(probe);
    script.Click(10, MarkButton(st));
    script.DoubleClickAcrossTheRunsEnd(1000, 100, probe);
    m.Script(script.Inputs());
    m.Run(1500, false);
    ms.Log().Finish();
    ExpectNoBreach(ms, "a double click across a marking run's end");
    EXPECT_GT(ms.Log().LitStepsSeen(), 100) << "the marking run took place";
    EXPECT_EQ(doubleClicks.Count, 1) << "the window system paired the two presses";
    EXPECT_NE(st.bruting.ProbeOn, probeOn) << "the second click switched the probe, the first did not";
    if (HasFailure() || qEnvironmentVariableIsSet("STATION_MONKEY_TRACE"))
        std::cout << "  " << ms.Log().Trace(60).join("\n  ").toStdString() << std::endl;
}

}  // namespace
