// The running job: the process timer's tick, the CUT and AUTO cycle steps, the off-time feed,
// the blinking status labels, the time labels and the end of a run.
#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "definitions/definitions_services.h"
#include "measurement/measurement_services.h"

namespace {

const QColor RestBack = BrutingPanelLook::RestBack;
const QColor RestFore = BrutingPanelLook::RestFore;
const QColor Green(0, 255, 0), Red(255, 0, 0), Blue(0, 0, 255), Yellow(255, 255, 0);

// The amounts of the job, as the side panel's boxes read now.
struct AmountsNow {
    double Mic11 = 0, Zoet = 0, Fed = 0, OffTime = 0;
};

AmountsNow Amounts(Station& st) {
    return {st.core.Job.Target.Value, st.core.Job.Safety.Value, st.core.Job.Fed.Value,
            st.core.Job.OffTime.Value};
}

// The feed in force: a job's is the one its START fixed (FixJobFeed), so the register's feed lines
// changed during the job change nothing of it; with no job, the register's lines.
JobFeedFigures FeedInForce(Station& st) {
    if (MachineHolder(st) == MachineActor::BrutingJob) return JobFeed(st);
    JobFeedFigures held;
    held.FeedSteps = HeldFeedSteps(st);
    held.MicronsPerStep = HeldMicronsPerFeedStep(st);
    held.PulsesPerStep = HeldRegisterNumber(st, RegisterLine::M3MoveSteps);
    held.FeedsUp = HeldRegisterNumber(st, RegisterLine::FeedRateUp);
    held.FeedsDown = HeldRegisterNumber(st, RegisterLine::FeedRateDown);
    return held;
}

// The whole feed pulses of one feed: FeedMSteps x M3MoveSteps, never rounded up.
int32_t FeedPulses(Station& st) {
    return static_cast<int32_t>(std::min<int64_t>(FeedInForce(st).PulsesPerFeed(), INT32_MAX));
}

// Microns that one feed-motor pulse moves: TxtStepMulti over M3MoveSteps.
double PulseSize(Station& st) { return FeedInForce(st).PulseMicrons(); }

// Microns that one feed moves: its whole pulses, each of a pulse's size.
double FeedSize(Station& st) { return FeedPulses(st) * PulseSize(st); }

// The whole pulses that still fit in what is left of the job's amount to cut: a job's feed first
// comes back to the stone's cut place (after a feed back), within its room.
int64_t PulsesThatFit(Station& st, double left) {
    const int64_t room = JobFeedRoom(st);
    return room < 0 ? WholePulsesIn(left, PulseSize(st)) : room;
}

// The side panel's tmic and the main window's feed label: the microns of one feed.
void ShowFeedSize(Station& st) {
    const QString feed = num::GeneralText(num::RoundTo(FeedSize(st), 3));
    SetJobText(st, "tmic", feed);
    Tell(st.events.FeedSizeShown, feed);
}

double ZMaximum(const Station& st) { return st.held.ZTimeMaximum; }

void ShowZTimeValue(Station& st) { SetZTimeShown(st, ZTimeValue(st)); }

bool ZTimeBelowMaximum(Station& st) { return ZTimeValue(st) < ZMaximum(st); }

// Tick steps 2 and 3: the mode again, and a direction change when its option changed.
void FollowModeAndDirection(Station& st) {
    auto& r = st.bruting;
    const int16_t before = r.DirectionOption;
    const int16_t position = ResolveBrutingMode(st) ? r.DirectionOption : int16_t(0);
    r.DirectionOption = before;
    if (position == before) return;
    r.DirectionOption = position;
    const bool reverse = position == 2;
    SetRunDirectionCaption(st, reverse ? "REVERSE" : "FORWARD");
    ChangeM1Direction(st, reverse);
}

// Tick step 4: the alternating direction by the duty cycle.
void DutyCycleStep(Station& st) {
    auto& r = st.bruting;
    ++r.DutyCounter;
    const double t = HeldRegisterNumber(st, RegisterLine::DutyCycleTime);
    const double ratio = HeldRegisterNumber(st, RegisterLine::DutyCycleRatio);
    if (num::NearestInt(t * ratio / 100) == r.DutyCounter) {
        SetRunDirectionCaption(st, "REVERSE");
        ChangeM1Direction(st, true);
    }
    if (r.DutyCounter == t) {
        SetRunDirectionCaption(st, "FORWARD");
        ChangeM1Direction(st, false);
        r.DutyCounter = 0;
    }
}

// A row's values in force: the off-time multiplier and the feed steps.
void TakeRowFeed(Station& st, int row) {
    const CycleTable& c = st.core.Cycle;
    st.bruting.OffTimeMultiplier = c.OffTimeMultiplier[row];
    SetJobFeedSteps(st, c.FeedSteps[row]);
    SetHeldRegisterText(st, RegisterLine::FeedMSteps, num::GeneralText(c.FeedSteps[row]));
}

// The AUTO step; true when it ended the run.
bool RunAutoStep(Station& st) {
    if (!ModeTicked(st, RegisterLine::ModeAuto)) return false;
    auto& r = st.bruting;
    const CycleTable& c = st.core.Cycle;
    if (c.Count <= 0) return false;
    const PlanParameters& p = st.stonemodel.Plans;
    const double ppm = st.definitions.PixelsPerMm;
    const bool cut = ModeTicked(st, RegisterLine::ModeCut);
    const bool micronsE = cut || Setting(st, GeneralSlot::TableBlocker) == 1;
    const bool zoetTicked = ModeTicked(st, RegisterLine::ModeZoet);
    const bool zoetZero = HeldChoice(st, RegisterLine::ModeZoet) == 0;

    // 1. The excess.
    double e = 0;
    if (micronsE) {
        // The target is the job's, in the side panel: the bruting panel's own label Mic11 always
        // reads "1", which would end every such run at once.
        e = (st.core.Job.Target.Value - r.PanelSafety - st.core.Job.Fed.Value) / ppm;
    } else {
        e = num::ToInt16(p.Obj_Pos_x[0] - p.Diameter[0] / 2) - num::ToInt16(std::fabs(r.ScanEdgeMin));
    }
    if (st.core.MachineModel == 2)
        e = num::ToInt16(std::fabs(r.ScanEdgeMax)) - num::ToInt16(p.Diameter[0] / 2 + p.Obj_Pos_y[0]);

    // 2. The remaining amount shown.
    const double d = st.measurement.ViewDiameterStats.Maximum;
    SetJobText(st, "TxtPix",
               micronsE ? num::Format(ppm * e, u"000") : num::Format((d - p.Diameter[0]) / ppm, u"0.000"));

    // 3. The last row's threshold and the speed factor.
    const int last = c.Count - 1;
    const int16_t l = num::ToInt16(c.Threshold[last]);
    const double sv = HeldRegisterNumber(st, ppm < 80 ? RegisterLine::Sv1 : RegisterLine::Sv2);

    // 4. "My Auto": the operator's own excess limit.
    if (r.MyAutoOn) {
        const double mine = r.MyPixLimit;
        if (e <= 0 || (zoetZero && e <= mine)) {
            EndBrutingRun(st, true);
            return true;
        }
        if (e > mine)
            r.ZoetPhase = 0;
        else if (zoetTicked)
            r.ZoetPhase = 1;
        return false;
    }

    // 5. The cycle rows.
    if (e <= 0 || (zoetZero && e <= l)) {
        EndBrutingRun(st, true);
        return true;
    }
    auto rowSpeeds = [&](int row) {
        if (d > 0) r.M1Speed = sv * ppm * c.M1Ratio[row] / d;
        r.M2Speed = c.M2Ratio[row] * c.M2Maximum;
        TakeRowFeed(st, row);
    };
    if (e > l) {
        r.ZoetPhase = 0;
        r.M1Speed = r.M1SpeedSet;
        r.M2Speed = r.M2SpeedSet;
        r.OffTimeMultiplier = 1;
        for (int i = 1; i <= c.Count - 2; ++i) {
            if (c.Threshold[i - 1] > e && e >= c.Threshold[i]) {
                rowSpeeds(i);
                r.M1Speed = std::min(r.M1Speed, c.M1Maximum);
                r.M2Speed = std::min(r.M2Speed, c.M2Maximum);
                break;
            }
        }
        if (r.M1Speed != r.M1SpeedSet) {
            SetMotorSpeed(st, RegisterLine::M1Speed, r.M1Speed);
            r.M1SpeedSet = r.M1Speed;
        }
        if (r.M2Speed != r.M2SpeedSet) {
            SetMotorSpeed(st, RegisterLine::M2Speed, r.M2Speed);
            r.M2SpeedSet = r.M2Speed;
        }
    } else if (zoetTicked && r.ZoetPhase == 0) {
        // The switch to the ZOET phase, with the last row's speeds.
        r.ZoetPhase = 1;
        rowSpeeds(last);
        r.M1Speed = std::clamp(r.M1Speed, std::min(c.M1Minimum, c.M1Maximum), c.M1Maximum);
        r.M2Speed = std::clamp(r.M2Speed, std::min(c.M2Minimum, c.M2Maximum), c.M2Maximum);
        SetMotorSpeed(st, RegisterLine::M1Speed, r.M1Speed);
        SetMotorSpeed(st, RegisterLine::M2Speed, r.M2Speed);
    }
    return false;
}

// The run's start instant: the one kept when ScStartTime still shows it, else ScStartTime's time
// on the clock's day (the day before when that lies ahead).
QDateTime RunStart(Station& st, const QDateTime& now) {
    const QString shown = HeldRegisterText(st, RegisterLine::StartTime);
    const QDateTime kept = st.bruting.RunStartTime;
    if (kept.isValid() && kept.time().toString("HH:mm:ss") == shown) return kept;
    const QTime t = QTime::fromString(shown.trimmed(), "H:mm:ss");
    if (!t.isValid()) return now;
    QDateTime start(now.date(), t);
    if (start > now) start = start.addDays(-1);
    return start;
}

}  // namespace

// ---- The job's feed, fixed at START ----

namespace {
// The most feed pulses a job's amount may take: a feed's count.
constexpr int64_t MaxJobPulses = INT32_MAX;
}  // namespace

bool TakeJobFeedFigures(Station& st, int16_t mode, JobFeedFigures& figures) {
    auto refuse = [&st](const QString& why) {
        st.Ask().Message(why + "\nThe run does not start.", "Bruting run", PromptIcon::Warning);
        return false;
    };
    // A register line that is no number reads as none, so the line's text is named as it stands.
    auto number = [&st](int line, bool& ok) { return num::ReadNumber(HeldRegisterText(st, line), &ok); };
    auto text = [&st](int line) { return Excerpt(HeldRegisterText(st, line).trimmed()); };
    // "1 pulse", "2 feed pulses": the pulses a feed step as the refusal says them.
    auto pulses = [](double n, const QString& kind) {
        return num::GeneralText(n) + ' ' + kind + (n == 1 ? QString() : QStringLiteral("s"));
    };
    bool ok = false;
    figures.MicronsPerStep = number(RegisterLine::FeedStepMulti, ok);
    if (!ok || !(figures.MicronsPerStep > 0) || !std::isfinite(figures.MicronsPerStep))
        return refuse(QString("The Feed-Step Multiplier (register line 115, FEED_STEP_MULTI: microns a feed step) "
                              "is \"%1\": it must be a number above 0.")
                          .arg(text(RegisterLine::FeedStepMulti)));
    figures.PulsesPerStep = number(RegisterLine::M3MoveSteps, ok);
    if (!ok || !(figures.PulsesPerStep > 0) || !std::isfinite(figures.PulsesPerStep))
        return refuse(QString("The M3 Move Steps (register line 135, M3MoveSteps: feed pulses a feed step) is "
                              "\"%1\": it must be a number above 0.")
                          .arg(text(RegisterLine::M3MoveSteps)));
    if (!(figures.PulseMicrons() > 0))
        return refuse(QString("One feed pulse of %1 microns a feed step (register line 115) at %2 a step "
                              "(register line 135) moves nothing.")
                          .arg(num::GeneralText(figures.MicronsPerStep), pulses(figures.PulsesPerStep, "pulse")));
    figures.FeedSteps = HeldFeedSteps(st);
    figures.FeedInverted = HeldRegisterNumber(st, RegisterLine::M4Dir) == 1;
    figures.FeedsUp = HeldRegisterNumber(st, RegisterLine::FeedRateUp);
    figures.FeedsDown = HeldRegisterNumber(st, RegisterLine::FeedRateDown);
    // A job's mode follows its mode boxes while it runs: a ZOET job, which feeds nothing, comes to
    // feed as CUT or AUTO once one is ticked, and CUT and AUTO change into each other. So every
    // job's figures are checked for every mode that feeds.
    // Each round of off times feeds Feed Up feeds toward the wheel, then Feed Down back (the
    // register editor keeps it below Feed Up): with no feed toward the wheel the job would only
    // feed back, and never end.
    if (!(figures.FeedsUp >= 1))
        return refuse(QString("The Feed Up (register line 2, FEED_RAT_UP: feeds toward the wheel each round of off "
                              "times) is \"%1\": a job feeds toward the wheel only with 1 or more.")
                          .arg(text(RegisterLine::FeedRateUp)));
    // The job's amount in whole pulses: none would end it at once with nothing cut, more than a
    // feed count holds would never end it.
    const double left = st.core.Job.Target.Value - st.core.Job.Safety.Value - std::max(0.0, st.core.Job.Fed.Value);
    const QString pulseFigures = QString("a feed pulse of %1 microns (register line 115, FEED_STEP_MULTI: %2 microns "
                                         "a feed step, at %3 a step, register line 135)")
                                     .arg(num::GeneralText(figures.PulseMicrons()),
                                          num::GeneralText(figures.MicronsPerStep),
                                          pulses(figures.PulsesPerStep, "pulse"));
    if (!(left / figures.PulseMicrons() <= MaxJobPulses))
        return refuse(QString("The job's %1 microns to cut would take more than %2 feed pulses at %3.")
                          .arg(num::GeneralText(left))
                          .arg(MaxJobPulses)
                          .arg(pulseFigures));
    // (A ZOET job with less than a pulse to cut ends at once if it comes to feed.)
    if (mode != 3 && JobAmountPulses(st, figures) < 1)
        return refuse(QString("The job's %1 microns left to cut are less than %2, so nothing of it can be fed.")
                          .arg(num::GeneralText(left), pulseFigures));
    auto noWholePulse = [&](double steps) {
        JobFeedFigures f = figures;
        f.FeedSteps = steps;
        return f.PulsesPerFeed() < 1;
    };
    // AUTO feeds the feed steps in force (line 52's from the START of an AUTO or ZOET job; a CUT
    // job's come from its cycle row at once) and its cycle rows from the second; CUT its cycle rows
    // from the first.
    if (mode != 2 && noWholePulse(figures.FeedSteps))
        return refuse(QString("One feed of %1 feed steps (register line 52, STEPER_STEP) at %2 a step "
                              "(register line 135, M3MoveSteps) is less than one whole feed pulse.")
                          .arg(text(RegisterLine::FeedMSteps), pulses(figures.PulsesPerStep, "feed pulse")));
    const CycleTable& c = st.core.Cycle;
    for (int row = 0; row < c.Count; ++row)
        if (noWholePulse(c.FeedSteps[row]))
            return refuse(QString("Row %1 of the bruting cycle feeds %2 feed steps: at %3 a step "
                                  "(register line 135, M3MoveSteps) less than one whole feed pulse.")
                              .arg(row + 1)
                              .arg(num::GeneralText(c.FeedSteps[row]), pulses(figures.PulsesPerStep, "feed pulse")));
    return true;
}

// ---- The job clock ----

QDateTime JobClockNow(const Station& st) {
    return st.bruting.JobClockManual ? st.bruting.JobClockTime : QDateTime::currentDateTime();
}

void UseManualJobClock(Station& st, const QDateTime& start) {
    st.bruting.JobClockManual = true;
    st.bruting.JobClockTime = start;
}

void AdvanceJobClock(Station& st, int seconds) {
    auto& r = st.bruting;
    if (!r.JobClockManual) return;
    for (int i = 0; i < seconds; ++i) {
        r.JobClockTime = r.JobClockTime.addSecs(1);
        if (r.ProcessTimerOn()) ProcessTick(st);
    }
}

void ShowRunStartTime(Station& st, const QDateTime& start) {
    // Whole seconds, as the label shows it.
    st.bruting.RunStartTime = start.addMSecs(-start.time().msec());
    SetHeldValue(st, RegisterLine::StartTime, start.time().toString("HH:mm:ss"));
}

QString HoursMinutesSeconds(int64_t seconds) {
    const bool negative = seconds < 0;
    int64_t rest = negative ? -seconds : seconds;
    int64_t minutes = 0, hours = 0;
    if (rest >= 60) {
        minutes = rest / 60;
        rest %= 60;
    }
    if (minutes >= 60) {
        hours = minutes / 60;
        minutes %= 60;
    }
    auto two = [](int64_t v) { return QString::number(v).rightJustified(2, '0'); };
    return (negative ? "-" : "") + two(hours) + ":" + two(minutes) + ":" + two(rest);
}

// ---- The tick ----

namespace {
// Tick steps 10 and 11: the time labels and the job bar.
void ShowRunTimeLeft(Station& st) {
    TotalTime(st);
    if (ZTimeBelowMaximum(st)) ShowZTimeValue(st);
}
void TickAfterItsFeed(Station& st);
}  // namespace

void ProcessTick(Station& st) {
    const MachineAsk job(st, MachineActor::BrutingJob);
    auto& r = st.bruting;
    // 1. The chart every sixth tick.
    if (r.ChartCounter == 5) {
        RepaintBrutingChart(st, true);
        r.ChartCounter = 0;
    } else {
        ++r.ChartCounter;
    }
    // While a move is on the line (the way back to the stone's cut place, a feed not yet through,
    // the end's lift) the job only shows its state: it feeds, counts and ends once the move has.
    if (r.JobMove != BrutingState::JobMoveStep::None || FeedMoveOnLine(st)) {
        ChangeAlert(st);
        ShowRunTimeLeft(st);
        return;
    }
    // 2-4. Mode, direction, duty cycle.
    FollowModeAndDirection(st);
    if (r.DirectionOption == 0) DutyCycleStep(st);
    // 5.
    ChangeAlert(st);
    // 6. ZOET's growing amount. The job ends once nothing is left of its amount to cut, whatever
    // its mode: an AUTO run, too, stops at the amount to cut where its excess (worked out from
    // the plan and a photo scan that finds no edge) would never end it.
    if (r.BrutMode == 3 && ZTimeBelowMaximum(st)) {
        ShowZTimeValue(st);
        // The count never says more than the amount to cut (a lent move may have fed part of it).
        const double fed = st.core.Job.Fed.Value;
        const double toCut = st.core.Job.Target.Value - st.core.Job.Safety.Value;
        const double next = std::min(fed + 1, std::max(fed, toCut));
        NoteJobFedMayReach(st, next);
        SetJobAmount(st, st.core.Job.Fed, next, AmountShown::General);
    }
    const AmountsNow a = Amounts(st);
    r.RemainingMicrons = a.Mic11 - a.Zoet - a.Fed;
    if (r.BrutMode == 2 || r.BrutMode == 3) {
        SetJobText(st, "ScActH", num::GeneralText((a.Mic11 - a.Zoet) - r.RemainingMicrons));
        SetJobText(st, "ScActHDash", num::GeneralText(r.RemainingMicrons));
    }
    // Less than one whole feed-motor pulse left ends a feeding job too: a pulse would cut past
    // the target. So does a feed that moves no whole pulse: such a job would never end.
    const bool feeds = r.BrutMode != 3;
    if (r.RemainingMicrons <= 0 || (feeds && (PulsesThatFit(st, r.RemainingMicrons) == 0 || FeedPulses(st) <= 0))) {
        EndBrutingRun(st, false);
        return;
    }
    // 7. The off-time and its feed.
    if (r.BrutMode != 3) {
        ++r.OffTimeCounter;
        if (r.BrutMode == 2 && !r.MyAutoOn) CutStep(st);
        if (r.OffTimeCounter >= Amounts(st).OffTime * r.OffTimeMultiplier) {
            r.OffTimeCounter = 0;
            OffTimeFeed(st);
        }
    }
    // The steps after the feed read what it cut: they wait for the line to carry it (or for Esc to
    // cut it), and are left where a PAUSE or STOP came meanwhile.
    if (FeedMoveOnLine(st)) {
        AfterFeedMoves(st, [&st](const FeedMovesEnd&) {
            if (st.bruting.ProcessTimerOn() && st.bruting.JobMove == BrutingState::JobMoveStep::None)
                TickAfterItsFeed(st);
        });
        return;
    }
    TickAfterItsFeed(st);
}

namespace {
// Steps 8 to 11 of the tick, once its feed has gone.
void TickAfterItsFeed(Station& st) {
    const MachineAsk job(st, MachineActor::BrutingJob);
    auto& r = st.bruting;
    // 8. An AUTO job shows the feed it feeds, as a CUT job does.
    if (RunAutoStep(st)) return;
    if (ModeTicked(st, RegisterLine::ModeAuto)) ShowFeedSize(st);
    // 9. The estimated job time; none while one feed removes nothing.
    const double feed = FeedSize(st);
    if (feed != 0) {
        const AmountsNow a = Amounts(st);
        const double estimate = r.OffTimeMultiplier * a.OffTime * (a.Mic11 - r.CurrentRowThreshold) / feed +
                                a.OffTime * r.RemainingRowsTime;
        if (estimate > 0) SetZTimeMaximum(st, estimate);
    }
    // 10, 11.
    ShowRunTimeLeft(st);
}
}  // namespace


void CutStep(Station& st) {
    auto& r = st.bruting;
    const CycleTable& c = st.core.Cycle;
    if (c.Count <= 0) return;
    const AmountsNow a = Amounts(st);
    // 1, 2. The amount left, fed and to cut.
    const double left = a.Mic11 - a.Zoet - a.Fed;
    ShowFeedFigures(st);
    r.ZoetPhase = 0;
    // 4-6. The first row whose threshold lies below the amount left, else the last row's feed.
    TakeRowFeed(st, c.Count - 1);
    int i = 0;
    while (i < c.Count && !(c.Threshold[i] < left)) ++i;
    if (i < c.Count) TakeRowFeed(st, i);
    r.CurrentRowThreshold = c.Threshold[i];
    int32_t sum = 0;
    for (int k = i; k < c.Count; ++k) sum = num::NearestInt(sum + c.M2Ratio[k]);
    r.RemainingRowsTime = sum;
    // 7.
    if (left <= 0) {
        r.CurrentRowThreshold = 0;
        r.RemainingRowsTime = 0;
    }
    // 8. The feed size shown.
    ShowFeedSize(st);
}

void ComeBackToTheCut(Station& st) {
    const int64_t back = std::min(JobFeedBehind(st), JobFeedRoom(st));
    if (back <= 0) return;
    qCInfo(BrutingLog) << "bruting run: the feed comes back" << back << "pulses to the stone's cut place";
    if (PulseMotorSteps(st, static_cast<int32_t>(std::min<int64_t>(back, INT32_MAX)), 1, FeedPulseDelay(st)) <= 0)
        return;
    // The job waits for the way back; STOP, PAUSE and Esc cut it as any move.
    st.bruting.JobMove = BrutingState::JobMoveStep::ComingBack;
    AfterFeedMoves(st, [&st](const FeedMovesEnd& end) {
        if (st.bruting.JobMove != BrutingState::JobMoveStep::ComingBack) return;
        st.bruting.JobMove = BrutingState::JobMoveStep::None;
        if (end.Cut)
            qCInfo(BrutingLog) << "bruting run: the way back to the stone's cut place was cut after" << end.Pulses
                               << "pulses";
    });
}

void AutoStep(Station& st) {
    if (!RunAutoStep(st) && ModeTicked(st, RegisterLine::ModeAuto)) ShowFeedSize(st);
}

void OffTimeFeed(Station& st) {
    auto& r = st.bruting;
    // Feed Up and Feed Down as the job's START took them.
    const JobFeedFigures feed = FeedInForce(st);
    const double up = feed.FeedsUp;
    const double down = feed.FeedsDown;
    ++r.FeedPhaseCounter;
    if (r.FeedPhaseCounter <= up) {
        SetHeldRegisterText(st, RegisterLine::M3Direction, "1");
        // No job feeds past its target, whatever its mode: a feed moves its whole pulses, or only
        // the whole feed-motor pulses that fit in what is left; less than one pulse left moves
        // nothing (the tick ends the run). The fed amount counts the pulses sent past the deepest
        // place the job has reached (the machine's feed count).
        const AmountsNow a = Amounts(st);
        const int32_t pulses =
            static_cast<int32_t>(std::min<int64_t>(FeedPulses(st), PulsesThatFit(st, a.Mic11 - a.Zoet - a.Fed)));
        if (pulses > 0) FeedForward(st, 1, pulses);
    } else {
        // The reverse move: as many feeds back as Feed Down, the first of which drives the icon
        // and the feed scroll, the others only the feed. What was cut stays cut: the fed amount
        // grows again only once the feed passes the deepest place the job reached.
        // The job-time bar, above 5, goes back by the microns the move took back.
        const int32_t moves = num::NearestInt(down);
        int64_t sent = RotateM3Rev(st, moves);
        if (st.core.StartupDoneFlag) {
            const int32_t pulses = FeedPulses(st);
            for (int32_t k = 1; k < moves; ++k) sent += PulseMotorSteps(st, pulses, 0, FeedPulseDelay(st));
        }
        if (ZTimeValue(st) > 5) SetZTimeValue(st, ZTimeValue(st) - static_cast<double>(sent) * PulseSize(st));
        r.FeedPhaseCounter = 0;
    }
    if (r.FeedPhaseCounter == up + down) {
        SetHeldRegisterText(st, RegisterLine::M3Direction, "0");
        r.FeedPhaseCounter = 0;
    }
}

void ChangeAlert(Station& st) {
    auto& k = st.bruting.Look;
    auto rest = [&k](int alert) { return k.AlertBack[alert] == RestBack; };
    auto show = [&k](int alert, const QColor& back, const QColor& fore) {
        k.AlertBack[alert] = back;
        k.AlertFore[alert] = fore;
    };
    const int16_t mode = st.bruting.BrutMode;
    if (mode != 0) {
        if (!rest(0))
            show(0, RestBack, RestFore);
        else if (mode == 1)
            show(0, Green, Red);
        else if (mode == 2)
            show(0, Blue, Qt::white);
        else if (mode == 3)
            show(0, Red, Yellow);
    }
    if (rest(2))
        show(2, Qt::black, Green);
    else
        show(2, RestBack, RestFore);
    if (rest(1))
        show(1, QColor(0, 0, 128), Green);
    else
        show(1, RestBack, RestFore);
    ShowRunLook(st);
}

void TotalTime(Station& st) {
    auto& r = st.bruting;
    const QDateTime now = JobClockNow(st);
    // 1.
    r.ScEndTime = now.time().toString("HH:mm:ss");
    // 2. Both times from whole instants, so a run over midnight counts on.
    const QString bruting = HoursMinutesSeconds(RunStart(st, now).secsTo(now));
    const QDateTime job = r.JobStartTime.isValid() ? r.JobStartTime : now;
    const QString total = HoursMinutesSeconds(job.secsTo(now));
    // The database row of the next save takes the same two times.
    r.XXT1 = bruting;
    r.XXT2 = total;
    // 3, 4. The time left; none while one feed removes nothing. The feed's way back to the stone's
    // cut place cuts nothing: it is one move, as long as the line takes for it.
    QString left = "--:--:--";
    const double feed = FeedSize(st);
    if (r.JobMove == BrutingState::JobMoveStep::Ending) {
        // The job is done: its end's lift is on the line, and nothing of it is left.
        left = HoursMinutesSeconds(0);
    } else if (feed != 0) {
        const AmountsNow a = Amounts(st);
        const double back =
            std::chrono::duration<double>(FeedMoveTime(st, JobFeedBehind(st), FeedPulseDelay(st))).count();
        const double seconds =
            r.OffTimeMultiplier * a.OffTime * (a.Mic11 - a.Zoet - r.CurrentRowThreshold - a.Fed) / feed +
            a.OffTime * r.RemainingRowsTime + back;
        if (seconds > 0) SetZTimeValue(st, std::fabs(ZMaximum(st) - seconds));
        if (std::fabs(seconds) < 1e15) {
            const int64_t hours = num::IntDiv(seconds, 3600);
            const int64_t rest = num::Mod(seconds, 3600);
            auto two = [](int64_t v) { return num::Format(static_cast<double>(v), u"00"); };
            left = two(hours) + ":" + two(rest / 60) + ":" + two(rest % 60);
        }
    }
    // 5.
    r.TimeLeft = left;
    SetHeldValue(st, RegisterLine::TotalTime, r.TimeDisplayMode == -1 ? bruting : total);
    st.BrutingPanel().ShowRunTimes();
}

// Where a lost line left the stone's count unsure, the job's end says by how much the fed counter
// may say more than was cut, by command kind, on the screen and in the log alike. A note that comes
// after that end has told is told at once with what the end told, so that the notice, which shows
// the last told, never says less than the count holds; one held when the stone's count ends is told
// then, of the count it read.
void TellFeedCountUnsure(Station& st, FeedCountUnsureTelling when) {
    FeedCountUnsure unsure = TakeFeedCountUnsure(st);
    if (when == FeedCountUnsureTelling::AfterTheJobsEnd) {
        const FeedCountUnsure told = st.core.Gate.ToldAtJobsEnd.value_or(FeedCountUnsure{});
        if (!unsure.Any()) return;
        unsure.Pulses += told.Pulses;
        unsure.TenStepPulses += told.TenStepPulses;
    }
    if (when != FeedCountUnsureTelling::CountEnds) FeedCountUnsureToldAtJobsEnd(st, unsure);
    if (!unsure.Any()) return;
    const double pulse = PulseSize(st);
    auto microns = [pulse](int64_t pulses) { return num::GeneralText(num::RoundTo(pulses * pulse, 2)); };
    auto kind = [&](int64_t pulses, const char* commands) {
        return QString("%1 microns (%2 %3) of %4")
            .arg(microns(pulses))
            .arg(pulses)
            .arg(pulses == 1 ? "pulse" : "pulses", commands);
    };
    QStringList kinds;
    if (unsure.Pulses > 0) kinds << kind(unsure.Pulses, "pulse commands");
    if (unsure.TenStepPulses > 0) kinds << kind(unsure.TenStepPulses, "ten-step commands");
    const QString all = microns(unsure.Pulses + unsure.TenStepPulses);
    const QString text =
        when == FeedCountUnsureTelling::CountEnds
            ? QString("The line to the machine controller was lost during a move of the stone's feed before the "
                      "fed counter's new count, so what the counter read then may say up to %1 microns more "
                      "than was cut: %2. Measure that stone.")
                  .arg(all, kinds.join(", "))
            : QString("The line to the machine controller was lost during a move of this stone's feed, so the fed "
                      "counter may say up to %1 microns more than was cut: %2. Measure the stone.")
                  .arg(all, kinds.join(", "));
    const char* said = when == FeedCountUnsureTelling::AtTheJobsEnd           ? "the job is done;"
                       : when == FeedCountUnsureTelling::AfterTheJobsEnd ? "after the job's end, a lost line:"
                                                                      : "the fed counter's count ends;";
    qCWarning(BrutingLog).noquote() << "bruting run:" << said << text;
    // Told as the count ends, it speaks of no job: a job that starts then (a START told another stone
    // is on the machine) ends only its own notices.
    st.Ask().Notice(text, when == FeedCountUnsureTelling::CountEnds ? "Fed counter" : "Bruting run");
}

void EndBrutingRun(Station& st, bool fromAutoStep) {
    qCInfo(BrutingLog) << "bruting run: the job is done";
    // Nothing of the job is left: its log line and the panel show no time left.
    st.bruting.TimeLeft = HoursMinutesSeconds(0);
    st.BrutingPanel().ShowRunTimes();
    // The end lifts, then scans and resets once the lift has ended.
    st.bruting.JobMove = BrutingState::JobMoveStep::Ending;
    JobCutsNoMore(st);
    const RunState runAtEnd = st.bruting.Run;
    LiftFeedByMode(st);
    AfterFeedMoves(st, [&st, fromAutoStep, runAtEnd](const FeedMovesEnd& end) {
        auto& r = st.bruting;
        const bool ending = r.JobMove == BrutingState::JobMoveStep::Ending;
        r.JobMove = BrutingState::JobMoveStep::None;
        // A STOP or PAUSE given during the lift has done what it does.
        if (!ending || r.Run != runAtEnd) return;
        BrutingPhotoScan(st);
        // Esc cut the lift: the feed stands where it stopped, and RESET lifts it no further.
        if (end.Cut) r.BrutMode = 0;
        BtnReset_Click(st);
        ShowProcessOver(st);
        // After the RESET, which ends the job's notices (they share its title), so that this one stands.
        TellFeedCountUnsure(st, FeedCountUnsureTelling::AtTheJobsEnd);
        if (fromAutoStep) return;
        r.Look.StartEnabled = true;
        r.Look.PauseEnabled = false;
        ShowRunLook(st);
    });
}

void BrutingPhotoScan(Station&) {}

void BtnRealTime_Click(Station& st) {
    st.bruting.TimeDisplayMode = -1;
    ShowRunLook(st);
}

void BtnActualTime_Click(Station& st) {
    st.bruting.TimeDisplayMode = 0;
    ShowRunLook(st);
}

// ---- The job bar ZTime: a held register line of single-precision values ----

namespace {
// A single-precision value as text that reads back as the same value.
QString FloatText(float f) { return QString::number(static_cast<double>(f), 'g', 9); }
}  // namespace

double ZTimeValue(Station& st) { return static_cast<float>(HeldRegisterNumber(st, RegisterLine::JobTime)); }

void SetZTimeMaximum(Station& st, double maximum) {
    const float f = static_cast<float>(maximum);
    if (!(std::fabs(f) < 2e9f) || f < 0) return;
    if (ZTimeValue(st) > f) SetHeldValue(st, RegisterLine::JobTime, FloatText(f));
    st.held.ZTimeMaximum = f;
    st.BrutingPanel().ShowWorkingValues();
}

void SetZTimeValue(Station& st, double value) {
    const float f = static_cast<float>(value);
    if (!(f >= 0 && f <= ZMaximum(st))) return;
    SetHeldValue(st, RegisterLine::JobTime, FloatText(f));
}
