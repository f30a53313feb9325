// The multi-view measuring runs: the stage turns the stone between views, each view is traced
// and analysed, and the halves are reduced to directions and statistics.
#include <QCoreApplication>
#include <algorithm>

#include "core/core_services.h"
#include "measurement/cover_windows.h"
#include "measurement/measure_inputs.h"
#include "measurement/measurement_services.h"
#include "stonemodel/stonemodel_services.h"
#include "core/machine/machine_services.h"

using namespace measure;

namespace {

constexpr int FrozenFramesPerView = 5;  // stored frames are 4.5 degrees apart

const QString RunTitle = "Measure";

// ---- Settings and shapes ----

int Steps45(const Station& st) { return st.definitions.StepsPer45Degrees; }
int CurrentShape(const Station& st) { return st.stonemodel.Plans.ShapeType[st.stonemodel.PlanSlot]; }
bool IsBrilliantOrPrincess(int shape) { return shape == Shapes::Brilliant || shape == Shapes::Princess; }
bool Centred(const Station& st) { return CenterOption(st) == 0; }

// ---- Window events, keys and the main window ----

// The operator's input and the timers while a run waits: what they ask is not the run's
// measurement, so no asker of the job's amounts is named for them.
void LetEventsThrough(Station& st) {
    const AmountAsk nobody(st, AmountAsker::Nobody);
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void CommandKey(Station& st, KeyCommand command) {
    if (st.events.Commands.CommandWanted)
        st.events.Commands.CommandWanted(command);
    else
        RefreshProportions(st);
}

// The shortcut keys' change check and the proportion refresh.
void ShortcutRefresh(Station& st) {
    if (st.events.Commands.CommandWanted)
        st.events.Commands.CommandWanted(KeyCommand::ShortcutChangeCheck);
    else
        RefreshProportions(st);
}

}  // namespace

namespace {

// The main window's picture: what the tracer reads while the view is frozen.
void SetMainPicture(Station& st, const QImage& picture) { st.View().SetStill(picture); }

QImage FrozenPicture(Station& st) {
    if (const QImage still = st.View().Still(); !still.isNull()) return still;
    return st.measurement.MeasuringPicture;
}

// ---- Progress bar ProgressBar1 of the main window ----

void SyncProgress(Station& st) { st.View().StateChanged(MainViewPart::Progress); }

void ShowProgress(Station& st, bool visible) {
    st.measurement.Progress.Visible = visible;
    SyncProgress(st);
}

void SetProgress(Station& st, int maximum, int value) {
    st.measurement.Progress.Maximum = maximum;
    st.measurement.Progress.Value = value;
    SyncProgress(st);
}

void SetProgressValue(Station& st, int value) {
    st.measurement.Progress.Value = value;
    SyncProgress(st);
}

// ---- Stage ----

// Turn by k steps of axis 1, waiting before each step. False when a step is refused (another holds
// the machine, and the guard has said so): the run stops there, since views that the stage did not
// turn between would be one view.
bool TurnSteps(Station& st, int k) {
    for (int i = 0; i < k; ++i) {
        Delay(st, st.core.StepDelay[0]);
        if (!StepMotor(st, 1, 0)) return false;
    }
    return true;
}

// Back home the shortest way: a counter beyond seven eighths of a turn is folded by a whole
// turn, then stepped to home in the direction that counts toward it (inverted axis or not).
void ReturnStage(Station& st, int32_t home) {
    auto& c = st.core;
    const int64_t s = Steps45(st);
    int64_t d = static_cast<int64_t>(c.StepCounter[0]) - home;
    if (s > 0) {
        if (d > 7 * s)
            d -= 8 * s;
        else if (d < -7 * s)
            d += 8 * s;
    }
    c.StepCounter[0] = static_cast<int32_t>(home + d);
    // Direction 1 counts down, inverted axis or not.
    const int direction = d > 0 ? 1 : 0;
    for (int64_t i = 0, n = d < 0 ? -d : d; i < n; ++i) StepMotor(st, 1, direction);
}

// ---- Plan placement ----

void ResetPlanPose(Station& st) {
    st.measurement.ViewIndex = 0;
    st.core.ViewAngle = 0;
    auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    p.Obj_Rot_z[k] = 90;
    p.Obj_Rot_x[k] = 0;
    p.Obj_Rot_y[k] = 0;
}

double GirdleTopRow(const Station& st) {
    const auto& p = st.stonemodel.Plans;
    return st.core.XLinePosition - p.Diameter[0] * (p.CrownHeight[0] + p.Girdle[0]) / 100;
}

void PlacementA(Station& st) {
    auto& p = st.stonemodel.Plans;
    const auto& P = st.measurement.ProfileLandmarks;
    if (Centred(st)) p.Obj_Pos_x[0] = P[21] + p.Diameter[0] / 2;
    p.Obj_Pos_y[0] = GirdleTopRow(st);
    if (Centred(st)) p.Obj_Pos_x_Top[1] = p.Obj_Pos_x_Top[0];
    p.Obj_Pos_y[1] = p.Obj_Pos_y[0];
}

void PlacementB(Station& st) {
    auto& p = st.stonemodel.Plans;
    const auto& P = st.measurement.ProfileLandmarks;
    if (Centred(st)) p.Obj_Pos_x[0] = P[21] + p.Diameter[0] / 2;
    if (CurrentShape(st) == Shapes::Princess)
        p.Obj_Pos_x[0] = P[4] + 0.5 * (static_cast<double>(P[10]) - P[4]);
    p.Obj_Pos_y[0] = GirdleTopRow(st);
}

void TopPosition(Station& st) {
    if (!Centred(st) || PixelsPerMm(st) == 0) return;
    auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    p.Obj_Pos_x_Top[k] = TopViewCentre(st).x() - (SideViewCentre(st).x() - p.Obj_Pos_x[k]) *
                                                     SecondViewPixelsPerMm(st) / PixelsPerMm(st);
}

// ---- Views ----

const QString NoFrameText = "No camera frame: the measuring run was stopped.";

// Traces the view in front of the camera; `traced` receives the picture traced.
bool TraceView(Station& st, QImage* traced) {
    auto& m = st.measurement;
    QImage frame;
    if (m.FrozenFlag == 1) {
        frame = FrozenPicture(st);
    } else if (GrabFrame(st)) {
        frame = m.MeasuringPicture;
    }
    if (frame.isNull()) {
        st.Ask().Message(NoFrameText, RunTitle, PromptIcon::Warning);
        return false;
    }
    if (traced) *traced = frame;
    return TraceSilhouette(st, frame);
}

// A view that could not be traced or measured (the message has been shown) ends the run; the
// dispatcher then starts no automatic report.
void MarkFailed(Station& st) {
    st.measurement.MeasureErrorFlag = 1;
    st.core.CancelFlag = -1;
}

// Trace and analysis of the view ViewIndex. False marks the run failed.
bool MeasureLiveView(Station& st) {
    if (!TraceView(st, nullptr) || !AnalyzeSideProfile(st) || st.measurement.MeasureErrorFlag == 1) {
        MarkFailed(st);
        return false;
    }
    return true;
}

// An extra diameter sample (or the view's own) of the view in front of the camera.
bool AccumulateDiameter(Station& st) {
    if (!AccumulateViewDiameter(st) || st.measurement.MeasureErrorFlag == 1) {
        MarkFailed(st);
        return false;
    }
    return true;
}

const QImage* StoredFrame(const Station& st, int index) {
    const auto& frames = st.mapping3d.StoredFrames;
    if (index < 0 || index >= static_cast<int>(frames.size()) || frames[index].isNull()) return nullptr;
    return &frames[index];
}

void ReportMissingFrame(Station& st, int index) {
    st.Ask().Message("Frame " + QString::number(index) +
                         " of the stored images is missing: the measuring run was stopped.",
                     RunTitle, PromptIcon::Warning);
}

// Shows stored frame `index` in the main window and traces it.
bool TraceStoredFrame(Station& st, int index) {
    const QImage* frame = StoredFrame(st, index);
    if (!frame) {
        ReportMissingFrame(st, index);
        return false;
    }
    SetMainPicture(st, *frame);
    return TraceSilhouette(st, *frame);
}

void StoreFrame(Station& st, int index, const QImage& picture) { StorePicture(st, index, picture); }

void SetCoverPicture(Station& st, const QImage& picture) {
    if (mains1* cover = CoverWindow(st)) cover->SetPicture(picture);
}

// The live runs' abort clean-up.
void AbortCleanUp(Station& st) {
    auto& m = st.measurement;
    CommandKey(st, KeyCommand::MeasuringRefresh);
    m.MeasureErrorFlag = 0;
    SetViewFrozen(st, false);
    st.mapping3d.ImageSetLoaded = false;
    m.PhotoMode = 0;
    m.FrozenFlag = 0;
    UnloadCover(st);
    st.View().ClearStill();
    ApplyLiveVideoValues(st);
}

// The diameter of a Brilliant is the mean of the view diameters actually taken.
void TakeViewDiameterMean(Station& st) {
    auto& m = st.measurement;
    auto& sm = st.stonemodel;
    const auto& views = m.ViewDiameterStats;
    if (views.Count <= 0) return;
    m.Stats.Dia_Mean = views.Sum / views.Count;
    sm.Plans.Diameter[0] = m.Stats.Dia_Mean;
    sm.Measured.DiaMean = m.Stats.Dia_Mean;
    sm.UsableHeight = sm.Plans.Diameter[0] * m.Stats.MaxTotalHeight * 0.01;
    EstimatePlanWeight(st);
}

class RunScope {
public:
    explicit RunScope(Station& st) : st_(st), turns_(st, MachineActor::Measuring) { st_.measurement.RunActive = true; }
    ~RunScope() { st_.measurement.RunActive = false; }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    Station& st_;
    // The run turns the stage as a measuring run.
    MachineAsk turns_;
};

// The views of the 8-view run; true when the statistics were taken.
bool AllFacetsViews(Station& st) {
    auto& m = st.measurement;
    auto& c = st.core;
    const int shape = CurrentShape(st);
    const int turnFactor = IsBrilliantOrPrincess(shape) ? 1 : 2;
    const int n = static_cast<int>(Setting(st, GeneralSlot::FacetViewFactor));
    const int subPositions = shape == Shapes::Brilliant && n > 0 && n <= 5 ? 1 << n : 1;
    const bool turnAfterLast = Setting(st, GeneralSlot::TurnBetweenViews) == 0;
    const int subMove = num::NearestInt(static_cast<double>(Steps45(st)) * turnFactor / subPositions - 1) + 1;

    for (int v = 0; v <= 14; v += 2) {
        m.ViewIndex = static_cast<int16_t>(v);
        if (!MeasureLiveView(st) || !AccumulateDiameter(st)) return false;
        LetEventsThrough(st);
        if (c.CancelFlag == -1) {
            m.MeasureErrorFlag = 1;
            return false;
        }
        if (m.NoRotationFlag == 0 && (turnAfterLast || v < 14)) {
            for (int i = 1; i <= subPositions; ++i) {
                if (!TurnSteps(st, subMove)) {
                    MarkFailed(st);
                    return false;
                }
                if (i < subPositions) {
                    if (!TraceView(st, nullptr)) {
                        MarkFailed(st);
                        return false;
                    }
                    if (!AccumulateDiameter(st)) return false;
                }
                LetEventsThrough(st);
            }
        }
        SetProgressValue(st, v + 2);
    }
    if (turnAfterLast) {
        // View 0 again after the full turn; it replaces halves 0 and 1.
        m.ViewIndex = 0;
        if (!MeasureLiveView(st)) return false;
        LetEventsThrough(st);
        if (c.CancelFlag == -1) {
            m.MeasureErrorFlag = 1;
            return false;
        }
    }

    PlacementA(st);
    CopyRawMeasurements(st);
    ComputeProportionStatistics(st);
    if (shape == Shapes::Brilliant) TakeViewDiameterMean(st);
    Delay(st, 50);
    if (shape != Shapes::Pear) PlacementB(st);
    TopPosition(st);
    ShortcutRefresh(st);
    return true;
}

// The 16 frames of the G-minima run; true when the statistics were taken.
bool GMinimaViews(Station& st, bool freeze) {
    auto& m = st.measurement;
    auto& c = st.core;
    const int halfTurn = std::max(Steps45(st), 0) / 2;  // 22.5 degrees
    auto frame = [&](int set) {
        m.SecondSetFlag = static_cast<int16_t>(set);
        QImage traced;
        if (!TraceView(st, &traced)) {
            MarkFailed(st);
            return false;
        }
        if (freeze) {
            StoreFrame(st, 0, traced);
            SetMainPicture(st, traced);
            if (!CoverWindow(st)) ShowBusyCover(st);
            SetCoverPicture(st, traced);
            st.View().Repaint();
        }
        if (!AnalyzeSideProfile(st) || m.MeasureErrorFlag == 1) {
            MarkFailed(st);
            return false;
        }
        return AccumulateDiameter(st);
    };

    for (int v = 0; v <= 14; v += 2) {
        m.ViewIndex = static_cast<int16_t>(v);
        if (!frame(0)) return false;
        LetEventsThrough(st);
        if (c.CancelFlag == -1) return false;
        if (!TurnSteps(st, halfTurn)) {
            MarkFailed(st);
            return false;
        }
        if (!frame(1)) return false;
        LetEventsThrough(st);
        if (c.CancelFlag == -1) return false;
        if (!TurnSteps(st, halfTurn)) {
            MarkFailed(st);
            return false;
        }
        LetEventsThrough(st);
        SetProgressValue(st, v + 2);
    }
    m.ViewIndex = 16;

    const int shape = CurrentShape(st);
    PlacementA(st);
    ComputeSecondSetStatistics(st);
    CopyRawMeasurements(st);
    ComputeProportionStatistics(st);
    if (shape == Shapes::Brilliant) TakeViewDiameterMean(st);
    st.View().Repaint();
    Delay(st, 50);
    if (shape != Shapes::Pear) {
        // Once more for the landmarks only (second-set entries 16 and 17, which nothing reads).
        if (!MeasureLiveView(st)) return false;
        PlacementB(st);
    }
    TopPosition(st);
    ShortcutRefresh(st);
    return true;
}

}  // namespace

bool TraceCurrentView(Station& st) { return TraceView(st, nullptr); }

bool MeasuringRunActive(const Station& st) { return st.measurement.RunActive; }

void MeasureAllFacets(Station& st) {
    auto& m = st.measurement;
    auto& c = st.core;
    if (m.RunActive) return;
    if (m.PhotoMode == 1) {
        MeasureAllFacetsFrozen(st);
        return;
    }
    if (c.ClientMarkerFlag == 1) return;
    RunScope scope(st);

    // Start.
    c.TableLock = 0;
    c.StepCounter[0] = 0;
    c.AbortFlag = 0;
    c.CancelFlag = 0;
    m.MeasureErrorFlag = 0;
    m.ViewIndex = 0;
    m.SecondSetFlag = 0;
    m.ViewDiameterStats.Reset();
    m.FrozenFlag = 0;
    const bool measuringBitWasSet = m.PortBit32Flag == 1 || (c.OutputPortByte & PortBit::MeasuringLight) != 0;
    m.PortBit32Flag = 0;
    ApplyMeasuringVideoValues(st);
    SetPortBits(st, PortBit::MeasuringLight, false);
    ShowProgress(st, true);
    bool traced = true;
    if (Setting(st, GeneralSlot::Freeze) == 1) {
        traced = TraceView(st, nullptr) && m.MeasureErrorFlag == 0;
        if (!traced) MarkFailed(st);
    } else {
        st.View().ClearStill();
    }
    SetProgress(st, 16, 0);
    Delay(st, 50);

    const bool measured = traced && AllFacetsViews(st);

    // End (also after Esc or a view that could not be measured).
    if (m.MeasureErrorFlag == 1) AbortCleanUp(st);
    m.MeasureErrorFlag = 0;
    ReturnStage(st, 0);
    st.View().Repaint();
    if (measured) st.stonemodel.RunGradingFlag = 2;
    ResetPlanPose(st);
    ShowProgress(st, false);
    const VideoValueSet live = LiveVideoSettings(st);
    SetVideoBrightness(st, live.Brightness);
    SetVideoContrast(st, live.Contrast);
    st.View().Repaint();
    if (measuringBitWasSet) {
        m.PortBit32Flag = 1;
        SetPortBits(st, PortBit::MeasuringLight, true);
    }
    st.View().ClearStill();
    m.FrozenFlag = 0;
    ShortcutRefresh(st);
    ApplyLiveVideoValues(st);
    UnloadCover(st);
    ShowProgress(st, false);
    c.AxisOneStepped = 0;
    WritePortByte(st);
}

void MeasureAllFacetsFrozen(Station& st) {
    auto& m = st.measurement;
    auto& c = st.core;
    if (m.RunActive) return;
    RunScope scope(st);
    c.CancelFlag = 0;
    m.ViewIndex = 0;
    m.SecondSetFlag = 0;
    m.MeasureErrorFlag = 0;
    m.ViewDiameterStats.Reset();

    const int shape = CurrentShape(st);
    ShowBusyCover(st);
    if (const QImage* first = StoredFrame(st, 0)) {
        SetCoverPicture(st, *first);
        SetMainPicture(st, *first);
    }
    SetProgress(st, 16, 0);

    // The stored frames are traced as they are, whatever FrozenFlag says.
    auto measure = [&](int frameIndex) {
        if (!TraceStoredFrame(st, frameIndex) || !AnalyzeSideProfile(st) || m.MeasureErrorFlag == 1) {
            MarkFailed(st);
            return false;
        }
        return true;
    };
    bool ok = true;
    int frameIndex = 0;
    for (int v = 0; v <= 14 && ok; v += 2) {
        m.ViewIndex = static_cast<int16_t>(v);
        if (m.NoRotationFlag == 0)
            frameIndex =
                IsBrilliantOrPrincess(shape) ? FrozenFramesPerView * v : 2 * FrozenFramesPerView * (v % 8);
        ok = measure(frameIndex);
        if (ok) SetProgressValue(st, v + 2);
    }
    if (ok && Setting(st, GeneralSlot::TurnBetweenViews) == 0) {
        m.ViewIndex = 0;
        ok = measure(0);
        LetEventsThrough(st);
        if (c.CancelFlag == -1) {
            m.MeasureErrorFlag = 1;
            ok = false;
        }
    }
    if (ok) {
        PlacementA(st);
        CopyRawMeasurements(st);
        ComputeProportionStatistics(st);
        CommandKey(st, KeyCommand::MeasuredPlanCheck);
        if (shape > Shapes::Brilliant && shape != Shapes::Pear) PlacementB(st);
        TopPosition(st);
        st.stonemodel.RunGradingFlag = 2;
    } else {
        CommandKey(st, KeyCommand::MeasuringRefresh);
        m.MeasureErrorFlag = 0;
    }
    ResetPlanPose(st);
    if (const QImage* first = StoredFrame(st, 0)) SetMainPicture(st, *first);
    ShowProgress(st, false);
    UnloadCover(st);
    RefreshProportions(st);
}

void MeasureGMinima(Station& st) {
    auto& m = st.measurement;
    auto& c = st.core;
    if (m.RunActive || c.ClientMarkerFlag == 1) return;
    RunScope scope(st);

    c.StepCounter[0] = 0;
    c.AbortFlag = 0;
    c.CancelFlag = 0;
    m.MeasureErrorFlag = 0;
    m.ViewIndex = 0;
    m.ViewDiameterStats.Reset();
    m.FrozenFlag = 0;
    m.PortBit32Flag = 0;
    ApplyMeasuringVideoValues(st);
    SetPortBits(st, PortBit::MeasuringLight, false);

    const bool freeze = Setting(st, GeneralSlot::Freeze) == 1;
    bool traced = true;
    if (freeze) {
        QImage picture;
        traced = TraceView(st, &picture) && m.MeasureErrorFlag == 0;
        if (traced) {
            StoreFrame(st, 0, picture);
            SetMainPicture(st, picture);
            ShowBusyCover(st);
            SetCoverPicture(st, picture);
        } else {
            MarkFailed(st);
        }
    } else {
        st.View().ClearStill();
    }
    st.View().Repaint();
    Delay(st, 50);

    const bool measured = traced && GMinimaViews(st, freeze);

    // End (also after Esc or a frame that could not be measured).
    if (m.MeasureErrorFlag == 1) AbortCleanUp(st);
    m.MeasureErrorFlag = 0;
    m.SecondSetFlag = 0;
    ReturnStage(st, 0);
    st.View().Repaint();
    if (measured) st.stonemodel.RunGradingFlag = 2;
    ResetPlanPose(st);
    UnloadCover(st);
    m.PortBit32Flag = 1;
    SetPortBits(st, PortBit::MeasuringLight, true);
    st.View().ClearStill();
    m.FrozenFlag = 0;
    ShortcutRefresh(st);
    ApplyLiveVideoValues(st);
    ShowProgress(st, false);
    c.AxisOneStepped = 0;
    WritePortByte(st);
    st.View().Show();
}

void MeasureDiaDeviation(Station& st) {
    auto& m = st.measurement;
    auto& c = st.core;
    if (m.RunActive || c.ClientMarkerFlag == 1) return;
    RunScope scope(st);
    const int32_t home = c.StepCounter[0];
    const bool topView = c.ViewFlag == 0;

    c.CancelFlag = 0;
    m.PortBit32Flag = 0;
    SetPortBits(st, PortBit::TopView, topView);
    SetPortBits(st, PortBit::MeasuringLight, false);
    Delay(st, 50);
    m.ViewIndex = 0;
    m.ViewDiameterStats.Reset();
    m.TwoViewFlag = 0;
    m.MeasureErrorFlag = 0;
    ShowBusyCover(st);
    SetProgress(st, 40, 0);

    const int step = std::max(Steps45(st), 0) / 10;  // 4.5 degrees
    for (int v = 0; v < 40; ++v) {
        m.ViewIndex = static_cast<int16_t>(v);
        if (v > 0 && !TurnSteps(st, step)) break;
        QImage picture;
        if (!TraceView(st, &picture)) break;
        StoreFrame(st, v, picture);
        if (v == 0) {
            SetMainPicture(st, picture);
            SetCoverPicture(st, picture);
        }
        AccumulateRadiusDeviation(st);
        SetProgressValue(st, v + 1);
        if (m.MeasureErrorFlag == 1) {
            m.MeasureErrorFlag = 0;
            break;
        }
        if (v == 0) {
            auto& p = st.stonemodel.Plans;
            const auto& P = m.ProfileLandmarks;
            if (Centred(st)) p.Obj_Pos_x[0] = P[4] + (static_cast<double>(P[10]) - P[4]) / 2;
            p.Obj_Pos_y[0] = P[5];
        }
        LetEventsThrough(st);
        if (c.CancelFlag == -1) m.MeasureErrorFlag = 1;
        if (m.MeasureErrorFlag == 1) {
            CommandKey(st, KeyCommand::MeasuringRefresh);
            m.MeasureErrorFlag = 0;
            break;
        }
    }

    // End (every exit).
    m.ViewIndex = 0;
    TopPosition(st);
    ResetPlanPose(st);
    UnloadCover(st);
    ShowProgress(st, false);
    ReturnStage(st, home);
    m.PortBit32Flag = 1;
    SetPortBits(st, PortBit::MeasuringLight, true);
    SetPortBits(st, PortBit::TopView, topView);
    Delay(st, 50);
    st.View().ClearStill();
    m.FrozenFlag = 0;
    st.View().Repaint();
    GrabFrame(st);
    c.AxisOneStepped = 0;
    WritePortByte(st);
}

void RemeasureDiaDeviation(Station& st) {
    auto& m = st.measurement;
    if (m.RunActive) return;
    RunScope scope(st);
    m.ViewDiameterStats.Reset();
    m.TwoViewFlag = 0;
    m.MeasureErrorFlag = 0;
    m.ViewIndex = 0;

    auto measure = [&](int v) {
        if (!TraceStoredFrame(st, v)) return false;
        AccumulateRadiusDeviation(st);
        if (m.MeasureErrorFlag == 1) {
            m.MeasureErrorFlag = 0;
            return false;
        }
        return true;
    };
    if (measure(0)) {
        ShowBusyCover(st);
        SetProgress(st, 40, 1);
        for (int v = 0; v < 40; ++v) {
            m.ViewIndex = static_cast<int16_t>(v);
            if (!measure(v)) break;
            SetProgressValue(st, v + 1);
        }
    }
    ResetPlanPose(st);
    if (const QImage* first = StoredFrame(st, 0)) SetMainPicture(st, *first);
    TopPosition(st);
    UnloadCover(st);
    ShowProgress(st, false);
    st.View().Repaint();
}

// ---- Cover window ----

mains1* CoverWindow(Station& st) { return st.windows.Find<mains1>(); }

void UnloadCover(Station& st) {
    // The cover may be closing from one of its own events: it goes once control returns to the
    // event loop.
    st.windows.Release<mains1>();
}

void ShowBusyCover(Station& st) {
    auto& m = st.measurement;
    if (!CoverWindow(st)) ++m.CoverLoads;
    mains1* cover = &st.windows.Get<mains1>(st);
    if (st.View().Exists()) cover->setGeometry(st.View().Geometry());
    cover->SetPicture(m.MeasuringPicture);
    // The progress bar along the cover's foot (1000 twips high from the bottom).
    st.View().PlaceProgress(cover->height() - 1000 / 15, cover->width());
    ShowProgress(st, true);
    cover->show();
}

void HideBusyCover(Station& st) {
    st.measurement.ProcessOverShown = 0;
    UnloadCover(st);
}

void ShowProcessOver(Station& st) {
    st.measurement.ProcessOverShown = 1;
    st.Ask().Beep();
    ShowBusyCover(st);
    // The run has ended: no progress to show under the picture.
    ShowProgress(st, false);
    const QImage over = ReadPictureFile(st.FilePath("over.bmp"));
    mains1* cover = CoverWindow(st);
    if (!over.isNull()) cover->SetPicture(over);
    cover->repaint();
}

main14& ToolbarWindow(Station& st) { return st.windows.Get<main14>(st); }

bool ProcessOverShown(const Station& st) { return st.measurement.ProcessOverShown != 0; }

void ClearGirdleMinima(Station& st) {
    for (int i = 0; i < 16; ++i) {
        st.measurement.Gminima_[i] = 0;
        st.measurement.Ghalf_[i] = 0;
    }
}
