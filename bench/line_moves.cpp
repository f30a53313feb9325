// The feed moves an operator waits on, on a line at the machine's rate: the simulated controller
// behind a pseudo-terminal whose far end reads 9600 baud (960 characters a second) and stamps what
// arrives, and a new folder's register (a pulse's four characters and 50 microseconds of delay
// after it). For each move of the table (MOVE-FORWARD and MOVE-BACK with no job, an AUTO
// job's PAUSE lift, START's way back to the stone's cut place after it, an AUTO job's end with its
// lift and RESET's lift, a PAUSE's lift with START and STOP clicked during it) it reports the
// window thread's longest stall while the move is on the line ("stall_ms": the longest gap between
// the ticks of a 1 ms timer of the window's thread, against the line's tick, "tick_ms"), the
// move's time at the far end against its characters' time on the line with their delays, the
// anchor ("floor_ms"; "ratio" is time over floor), and the longest the far end waited between two
// characters of the move ("line_gap_ms", one character's time when the line never stood idle).
// Each runs on a quiet machine ("loaded:0") and with every core but two kept busy by threads of
// the benchmark's own ("loaded:1"), where the window's thread waits for a core while the line goes
// on. The window's thread sleeps until its next tick or event, as the station's does (it does not
// spin for them). Moves of 40 pulses; of a thousand, as an operator's, with STATION_BENCH_FULL=1:
//   STATION_BENCH_FULL=1 build/bench/bench_line_moves
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

#include "app/app_services.h"
#include "app/program_folder.h"
#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "core/station.h"
#include "platform/sim/pty_controller_host.h"
#include "platform/sim/sim_controller.h"

namespace {

bool Full() { return !qEnvironmentVariableIsEmpty("STATION_BENCH_FULL"); }
bool Smoke() { return !qEnvironmentVariableIsEmpty("STATION_BENCH_SMOKE"); }
int MovePulses() { return Full() ? 1000 : 40; }
constexpr double CharacterMs = 10.0 * 1000 / 9600;

// Runs the window thread's events until `done`: the thread sleeps until an event comes (a look at
// `done` every 2 ms at the latest), as the station's own loop does.
void RunEventsUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer t;
    t.start();
    QTimer look;
    look.start(2);
    while (!done() && t.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Every core but the last two kept busy while it lives (none with `on` false), a thread pinned to
// each: the station's threads share the two left with whatever else the machine runs, and wait for
// a core as on a machine that does other work.
class CoreLoad {
public:
    explicit CoreLoad(bool on) {
        const unsigned cores = std::thread::hardware_concurrency();
        for (unsigned i = 0; on && i + 2 < cores; ++i) {
            threads_.emplace_back([this] {
                uint64_t x = 0;
                while (!stop_.load(std::memory_order_relaxed)) benchmark::DoNotOptimize(++x);
            });
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(i, &one);
            pthread_setaffinity_np(threads_.back().native_handle(), sizeof one, &one);
        }
    }
    ~CoreLoad() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// A new folder's station on the line, its moves of MovePulses() pulses.
struct LineStation {
    PtyControllerHost host;
    QTemporaryDir folder;
    std::unique_ptr<Station> st;
    QString problem;

    LineStation() {
        host.SetBaud(9600);
        if (!host.Start()) {
            problem = "no pseudo-terminal";
            return;
        }
        SeedProgramFolder(folder.path(), ShareFolder(), nullptr);
        PlatformConfig config;
        config.Controller = "serial";
        config.SerialDevice = host.SlaveName();
        config.Prompts = "scripted";
        st = std::make_unique<Station>(folder.path(), Platform::Create(config));
        WireStation(*st);
        st->seams.LineCarried = [this](const QByteArray& left, bool) { left_ += static_cast<uint64_t>(left.size()); };
        UseManualJobClock(*st, QDateTime(QDate(2026, 3, 2), QTime(10, 0, 0)));
        if (!LoadMainWindow(*st) || !ControllerLinkOpen(*st)) {
            problem = "the station did not start on the line";
            return;
        }
        SetHeldRegisterText(*st, RegisterLine::AlwaysResetTime, "1");
        for (int line : {RegisterLine::M4Steps, RegisterLine::AutoLift, RegisterLine::CutLift})
            SetHeldRegisterText(*st, line, QString::number(MovePulses()));
        Settle();
    }
    ~LineStation() {
        if (st) UnloadMainWindow(*st);
    }
    // The line at rest and every character that left it at the far end (a cut move's characters
    // that never went have numbers of the writer's but never reach the far end).
    void Settle() {
        RunEventsUntil(
            [&] {
                return ControllerLineIdle(*st) && static_cast<uint64_t>(host.Sim().ReceivedLog().size()) + taken_ == left_;
            },
            60000);
        QCoreApplication::processEvents();
    }
    void Clear() {
        taken_ += host.Sim().ReceivedLog().size();
        host.Sim().ClearLog();
    }
    // An AUTO job of `toCut` microns (the default safety of 50), started.
    void StartAutoJob(int toCut) {
        // The round before ended with RESET's lift: START waits for no move on the line.
        Settle();
        Auto_Form3& side = GetAuto_Form3(*st);
        Auto_Form5& b = GetAuto_Form5(*st);
        for (QCheckBox* box : {b.ModeAuto, b.ModeCut, b.ModeZoet}) box->setChecked(box == b.ModeAuto);
        SetHeldRegisterText(*st, RegisterLine::FeedMSteps, "16");
        side.Mic11->setText(QString::number(toCut + 50));
        side.ZoetTimeVal_text->setText("50");
        side.FeedMotorVal_text->setText("0");
        ForgetStoneCut(*st);
        BtnStart_Click(*st);
        Settle();
        if (GetAuto_Form5(*st).ScAlt3->text() != "RUNNING") problem = "the job did not start";
    }

    uint64_t taken_ = 0;
    uint64_t left_ = 0;  // the characters that left the line, as the station heard
};

struct Figures {
    double StallMs = 0, MoveMs = 0, FloorMs = 0, LineGapMs = 0;
};

// Runs `start` from the window thread's event loop and the loop on until the line is at rest: the
// longest gap between the ticks of a 1 ms timer meanwhile, the far end's time from the start of
// the first character `start` sent to the end of the last, and those characters' time on the line
// with the delays between them.
Figures Measure(LineStation& ls, const std::function<void()>& start, bool loaded) {
    ls.Settle();
    ls.Clear();
    const CoreLoad load(loaded);
    Figures f;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        f.StallMs = std::max(f.StallMs, (now - last) / 1e6);
        last = now;
    });
    tick.start();
    last = clock.nsecsElapsed();
    QTimer::singleShot(0, start);
    QCoreApplication::processEvents();
    ls.Settle();
    tick.stop();
    const auto& log = ls.host.Sim().ReceivedLog();
    if (log.empty()) return f;
    f.MoveMs = log.back().Ms - log.front().Ms + CharacterMs;
    for (size_t i = 1; i < log.size(); ++i) f.LineGapMs = std::max<double>(f.LineGapMs, log[i].Ms - log[i - 1].Ms);
    const QByteArray bytes = ls.host.Sim().ReceivedBytes();
    const int pulses = static_cast<int>(bytes.count("4546") + bytes.count("3536"));
    const double delayMs = ls.st->core.DelayNanosPerCount / 1e6;
    const double perPulse = (3 * ls.st->core.StepDelay[0] + HeldRegisterNumber(*ls.st, RegisterLine::M4Speed)) * delayMs;
    // The last character's own delay lies after its end.
    f.FloorMs = bytes.size() * CharacterMs + std::max(0, pulses - 1) * perPulse;
    return f;
}

void Report(benchmark::State& state, const std::vector<Figures>& all) {
    double stall = 0, ratio = 0, floor = 0, move = 0, gap = 0;
    for (const Figures& f : all) {
        stall = std::max(stall, f.StallMs);
        ratio = std::max(ratio, f.FloorMs > 0 ? f.MoveMs / f.FloorMs : 0);
        gap = std::max(gap, f.LineGapMs);
        floor = f.FloorMs;
        move = f.MoveMs;
    }
    state.counters["stall_ms"] = stall;
    state.counters["tick_ms"] = static_cast<double>(LineTick.count());
    state.counters["move_ms"] = move;
    state.counters["floor_ms"] = floor;
    state.counters["ratio"] = ratio;
    state.counters["line_gap_ms"] = gap;
    state.counters["pulses"] = MovePulses();
}

// A station on the line for one benchmark; null (the benchmark skipped) when it did not start.
std::unique_ptr<LineStation> Line(benchmark::State& state) {
    auto station = std::make_unique<LineStation>();
    if (station->problem.isEmpty()) return station;
    state.SkipWithError(station->problem.toStdString().c_str());
    return nullptr;
}

void BM_MoveForwardAndBackWithNoJob(benchmark::State& state) {
    const std::unique_ptr<LineStation> line = Line(state);
    if (!line) return;
    LineStation* ls = line.get();
    std::vector<Figures> all;
    for (auto _ : state) {
        for (const bool forward : {true, false}) {
            const Figures f = Measure(*ls, [ls, forward] { LiftFeed(*ls->st, forward); }, state.range(0) != 0);
            all.push_back(f);
            state.SetIterationTime(f.MoveMs / 1000);
        }
    }
    Report(state, all);
}

// Rounds of an AUTO job of `toCut` microns: `before` readies the move, `start` (measured) begins it,
// `after` ends the round and names what went wrong, if anything.
void AutoJobRounds(benchmark::State& state, int toCut, const std::function<void(LineStation&)>& before,
                   const std::function<void(LineStation&)>& start,
                   const std::function<const char*(LineStation&)>& after) {
    const std::unique_ptr<LineStation> line = Line(state);
    if (!line) return;
    LineStation& ls = *line;
    std::vector<Figures> all;
    for (auto _ : state) {
        ls.StartAutoJob(toCut);
        if (!ls.problem.isEmpty()) return state.SkipWithError(ls.problem.toStdString().c_str());
        before(ls);
        const Figures f = Measure(ls, [&ls, &start] { start(ls); }, state.range(0) != 0);
        all.push_back(f);
        state.SetIterationTime(f.MoveMs / 1000);
        if (const char* problem = after(ls)) state.SkipWithError(problem);
    }
    Report(state, all);
}

void Nothing(LineStation&) {}

const char* Reset(LineStation& ls) {
    BtnReset_Click(*ls.st);
    return nullptr;
}

// The first second feeds the job's first pulses.
void OneJobSecond(LineStation& ls) {
    AdvanceJobClock(*ls.st, 1);
    ls.Settle();
}

const char* EndedWithReset(LineStation& ls) {
    return GetAuto_Form5(*ls.st).ScAlt3->text() != "RESET" ? "the job did not end" : nullptr;
}

void BM_PauseLiftOfAnAutoJob(benchmark::State& state) {
    AutoJobRounds(state, 1145, Nothing, [](LineStation& ls) { BtnPause_Click(*ls.st); }, Reset);
}

void BM_WayBackToTheStonesCut(benchmark::State& state) {
    // A job paused with its lift: START comes back the lift's pulses, then starts.
    AutoJobRounds(
        state, 1145,
        [](LineStation& ls) {
            OneJobSecond(ls);
            BtnPause_Click(*ls.st);
        },
        [](LineStation& ls) { BtnStart_Click(*ls.st); }, Reset);
}

void BM_AutoJobsEndLiftAndResetLift(benchmark::State& state) {
    // One pulse of 16 microns to cut: the first second feeds it, the next ends the job.
    AutoJobRounds(state, 24, OneJobSecond, [](LineStation& ls) { AdvanceJobClock(*ls.st, 1); }, EndedWithReset);
}

void BM_PauseLiftWithStartAndStopClickedDuringIt(benchmark::State& state) {
    // PAUSE's lift; a quarter into it START (refused while the feed moves), half into it STOP
    // (which cuts the lift and lifts as STOP does).
    AutoJobRounds(
        state, 1145, Nothing,
        [](LineStation& ls) {
            BtnPause_Click(*ls.st);
            Station* st = ls.st.get();
            QTimer::singleShot(MovePulses(), [st] { BtnStart_Click(*st); });
            QTimer::singleShot(2 * MovePulses(), [st] { BtnReset_Click(*st); });
        },
        [](LineStation& ls) {
            return GetAuto_Form5(*ls.st).ScAlt3->text() != "RESET" ? "STOP did not end the job" : nullptr;
        });
}

const int Rounds = Full() ? 3 : 1;
// Quiet, and loaded but for the smoke run (every benchmark once, in the suite).
void Loads(benchmark::internal::Benchmark* b) {
    b->ArgName("loaded")->Arg(0);
    if (!Smoke()) b->Arg(1);
}
BENCHMARK(BM_MoveForwardAndBackWithNoJob)->Apply(Loads)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);
BENCHMARK(BM_PauseLiftOfAnAutoJob)->Apply(Loads)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);
BENCHMARK(BM_WayBackToTheStonesCut)->Apply(Loads)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);
BENCHMARK(BM_AutoJobsEndLiftAndResetLift)->Apply(Loads)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);
BENCHMARK(BM_PauseLiftWithStartAndStopClickedDuringIt)->Apply(Loads)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Rounds);

}  // namespace
