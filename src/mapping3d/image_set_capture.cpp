// The image-set captures: one revolution of the stone in front of the camera, a silhouette at
// every 4.5 degrees (and optionally a second revolution of real photos), and the ring series of
// Ctrl+E written to picture files. The stone turns with axis 1 of the stage.
#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <algorithm>

#include "base/numeric.h"
#include "core/machine/machine_services.h"
#include "definitions/definitions_services.h"
#include "core/core_services.h"
#include "mapping3d/mapping3d_services.h"
#include "measurement/measurement_services.h"

namespace {

constexpr int ImagesPerTurn = 80;
constexpr int FirstRealPhoto = 81;
const QString CaptureTitle = QStringLiteral("Capture");
const QString NoFrameText = QStringLiteral("No camera frame for image %1: the capture was stopped.");

void LetEventsThrough() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

// ---- The main window, through the station's view ----

void ShowProgress(Station& st, bool visible, int maximum, int value) {
    auto& p = st.measurement.Progress;
    p.Visible = visible;
    p.Maximum = maximum;
    p.Value = value;
    st.View().StateChanged(MainViewPart::Progress);
}

void SetProgressValue(Station& st, int value) {
    st.measurement.Progress.Value = value;
    st.View().StateChanged(MainViewPart::Progress);
}

void HideProgress(Station& st) {
    st.measurement.Progress.Visible = false;
    st.View().StateChanged(MainViewPart::Progress);
}

void ShowFrozen(Station& st, bool frozen) {
    SetViewFrozen(st, frozen);
}

void Refresh(Station& st) { st.View().Repaint(); }

// ---- The measuring light (bit 32 of the port byte) ----

bool MeasuringLightOn(const Station& st) {
    return st.measurement.PortBit32Flag == 1 || (st.core.OutputPortByte & PortBit::MeasuringLight) != 0;
}

void SetMeasuringLight(Station& st, bool on) {
    st.measurement.PortBit32Flag = on ? 1 : 0;
    SetPortBits(st, PortBit::MeasuringLight, on);
}

// ---- The stage ----

// Where frame k of `frames` frames a turn stands, in steps from the start of the turn: the frames
// are spread over exactly one revolution whatever the steps per eighth turn.
int32_t FrameTarget(const Station& st, int k, int frames) {
    const double turn = 8.0 * st.definitions.StepsPer45Degrees;
    return num::NearestInt(k * turn / frames);
}

// Turns axis 1 on (direction 0) until its counter stands at `target`, waiting before each step.
// False when a step is refused (another holds the machine, and the guard has said so): the
// capture stops there.
bool TurnTo(Station& st, int32_t target) {
    auto& c = st.core;
    while (c.StepCounter[0] < target) {
        Delay(st, c.StepDelay[0]);
        if (!StepMotor(st, 1, 0)) return false;
    }
    return true;
}

// Back to the start of the turn the shortest way: a counter beyond seven eighths of a turn either
// way is folded by a whole turn, then stepped home.
void TurnBack(Station& st) {
    auto& c = st.core;
    const int64_t s = st.definitions.StepsPer45Degrees;
    int64_t p = c.StepCounter[0];
    if (s > 0) {
        if (p > 7 * s)
            p -= 8 * s;
        else if (p < -7 * s)
            p += 8 * s;
    }
    c.StepCounter[0] = static_cast<int32_t>(p);
    const int direction = p > 0 ? 1 : 0;
    for (int64_t i = 0, n = p < 0 ? -p : p; i < n; ++i) StepMotor(st, 1, direction);
}

// ---- The captures ----

void StoreFrame(Station& st, int slot) { StorePicture(st, slot, st.measurement.MeasuringPicture); }

// The common start of both revolutions; whether the measuring light was on before it.
bool CommonStart(Station& st) {
    auto& c = st.core;
    auto& m = st.measurement;
    c.CancelFlag = 0;
    const bool lightWasOn = MeasuringLightOn(st);
    c.StepCounter[0] = 0;
    m.ViewDiameterStats.Reset();
    m.TwoViewFlag = 0;
    m.MeasureErrorFlag = 0;
    m.FrozenFlag = 0;
    c.AbortFlag = 0;
    ApplyMeasuringVideoValues(st);
    SetMeasuringLight(st, false);
    m.ViewIndex = 0;
    return lightWasOn;
}

// The end of a capture that was stopped (Esc or a frame that did not come): nothing of the set
// counts, the stage turns back and the live view returns as it was.
void AbortEnding(Station& st, bool lightWasOn) {
    auto& m = st.measurement;
    ShowFrozen(st, false);
    st.mapping3d.ImageSetLoaded = false;
    m.PhotoMode = 0;
    m.FrozenFlag = 0;
    HideBusyCover(st);
    st.View().ClearStill();
    ApplyLiveVideoValues(st);
    TurnBack(st);
    if (lightWasOn) SetMeasuringLight(st, true);
    HideProgress(st);
    Refresh(st);
}

// One revolution: picture firstSlot, then for each image the turn to its place and its picture at
// firstSlot + image. False after the abort ending.
bool CaptureRevolution(Station& st, int firstSlot, bool lightWasOn) {
    auto& c = st.core;
    auto& m = st.measurement;
    for (int n = 0; n <= ImagesPerTurn; ++n) {
        m.ViewIndex = static_cast<int16_t>(n);
        if (n > 0 && !TurnTo(st, FrameTarget(st, n, ImagesPerTurn))) {
            AbortEnding(st, lightWasOn);
            return false;
        }
        if (!GrabFrame(st)) {
            st.Ask().Message(NoFrameText.arg(firstSlot + n), CaptureTitle, PromptIcon::Warning);
            AbortEnding(st, lightWasOn);
            return false;
        }
        StoreFrame(st, firstSlot + n);
        if (n == 0) continue;
        if (c.AbortFlag != 0) {
            AbortEnding(st, lightWasOn);
            return false;
        }
        SetProgressValue(st, 1 + n);
        LetEventsThrough();
    }
    return true;
}

// The second revolution of real photos into pictures 81..161.
bool CaptureRealRevolution(Station& st, bool lightWasOn) {
    ShowBusyCover(st);
    ShowProgress(st, true, 82, 1);
    const bool done = CaptureRevolution(st, FirstRealPhoto, lightWasOn);
    if (done) ApplyLiveVideoValues(st);
    return done;
}

// The plan's pose of a captured set: view 0 with the rotations 0, 0 and 90.
void ResetPlanPose(Station& st) {
    st.measurement.ViewIndex = 0;
    st.core.ViewAngle = 0;
    auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    p.Obj_Rot_x[k] = 0;
    p.Obj_Rot_y[k] = 0;
    p.Obj_Rot_z[k] = 90;
}

// The view shows `picture` frozen, as a stored view.
void ShowCapturedPicture(Station& st, const QImage& picture) {
    auto& m = st.measurement;
    st.View().SetStill(picture);
    ShowFrozen(st, true);
    m.PhotoMode = 1;
    m.FrozenFlag = 1;
    Refresh(st);
}

// ---- The ring series ----

QString RingFolder(const Station& st) {
    const QString data = st.core.DataFolder.isEmpty() ? st.ProgramFolder() : st.core.DataFolder;
    return QDir(data).filePath(QStringLiteral("ring1"));
}

// Frame k painted at (59, 48) on the ring canvas and saved as "ring" k ".bmp"; false (told) when
// it cannot be written.
bool SaveRingFrame(Station& st, QImage& canvas, const QString& folder, int k) {
    {
        QPainter painter(&canvas);
        painter.drawImage(QPoint(59, 48), st.measurement.MeasuringPicture);
    }
    const QString path = QDir(folder).filePath("ring" + QString::number(k) + ".bmp");
    if (canvas.save(path, "BMP")) return true;
    st.Ask().Message("The ring picture " + path + " could not be written: the ring capture was stopped.",
                     CaptureTitle, PromptIcon::Warning);
    return false;
}

// The end of a ring capture that was stopped: no turn back.
void RingAbortEnding(Station& st, bool lightWasOn) {
    auto& m = st.measurement;
    ShowFrozen(st, false);
    m.PhotoMode = 0;
    m.FrozenFlag = 0;
    HideBusyCover(st);
    st.View().ClearStill();
    if (lightWasOn) SetMeasuringLight(st, true);
    ApplyLiveVideoValues(st);
    HideProgress(st);
    Refresh(st);
}

}  // namespace

void CaptureImageSet(Station& st) {
    // The capture turns the stage as a measuring run, for its whole length: a refusal is told once.
    const MachineAsk turns(st, MachineActor::Measuring);
    const bool lightWasOn = CommonStart(st);
    ShowProgress(st, true, 82, 1);
    if (!CaptureRevolution(st, 0, lightWasOn)) return;
    ApplyLiveVideoValues(st);
    if (Setting(st, GeneralSlot::RealPhotos) == 1) {
        HideBusyCover(st);
        st.View().ClearStill();
        const PromptAnswer answer = st.Ask().Ask(
            QStringLiteral("For Real Images ------ Please adjust the Lights and then press Enter "),
            QStringLiteral("Real Images"), PromptIcon::Critical, PromptButtons::OkCancel);
        if (answer == PromptAnswer::Ok) {
            CommonStart(st);
            if (!CaptureRealRevolution(st, lightWasOn)) return;
        }
    }
    st.mapping3d.ImageSetLoaded = true;
    HideBusyCover(st);
    ResetPlanPose(st);
    if (lightWasOn) SetMeasuringLight(st, true);
    ShowCapturedPicture(st, st.mapping3d.StoredFrames[0]);
    HideProgress(st);
}

void CaptureRealImages(Station& st) {
    const MachineAsk turns(st, MachineActor::Measuring);
    const bool lightWasOn = CommonStart(st);
    if (!CaptureRealRevolution(st, lightWasOn)) return;
    if (lightWasOn) SetMeasuringLight(st, true);
    HideBusyCover(st);
    HideProgress(st);
}

void CaptureRingImageSet(Station& st) {
    const MachineAsk turns(st, MachineActor::Measuring);
    auto& c = st.core;
    auto& m = st.measurement;
    const int n = num::NearestInt(Setting(st, GeneralSlot::RingImageCount));
    if (n < 1) {
        st.Ask().Message(
            "The ring capture needs a ring image count of 1 or more in the general settings (it is " +
                QString::number(n) + ").",
            CaptureTitle, PromptIcon::Warning);
        return;
    }
    const int frames = 2 * n;
    m.FrozenFlag = 0;
    c.AbortFlag = 0;
    ApplyMeasuringVideoValues(st);
    const bool lightWasOn = MeasuringLightOn(st);
    SetMeasuringLight(st, false);
    ShowBusyCover(st);
    ShowProgress(st, true, frames + 2, 1);

    const QString folder = RingFolder(st);
    if (!QDir().mkpath(folder)) {
        st.Ask().Message("The folder " + folder + " for the ring pictures could not be made.", CaptureTitle,
                         PromptIcon::Warning);
        RingAbortEnding(st, lightWasOn);
        return;
    }
    const int32_t start = c.StepCounter[0];
    QImage canvas(std::max(1, num::NearestInt(m.ScaleWidth)), std::max(1, num::NearestInt(m.ScaleHeight)),
                  QImage::Format_RGB32);
    canvas.fill(Qt::white);
    for (int k = 0; k < frames; ++k) {
        if (k > 0 && !TurnTo(st, start + FrameTarget(st, k, frames))) {
            RingAbortEnding(st, lightWasOn);
            return;
        }
        if (!GrabFrame(st)) {
            st.Ask().Message(NoFrameText.arg(k), CaptureTitle, PromptIcon::Warning);
            RingAbortEnding(st, lightWasOn);
            return;
        }
        if (!SaveRingFrame(st, canvas, folder, k)) {
            RingAbortEnding(st, lightWasOn);
            return;
        }
        if (k == 0) {
            st.View().SetStill(m.MeasuringPicture);
            ShowBusyCover(st);
        } else if (c.AbortFlag != 0) {
            RingAbortEnding(st, lightWasOn);
            return;
        }
        SetProgressValue(st, k + 1);
        LetEventsThrough();
    }
    // The rest of the revolution.
    if (!TurnTo(st, start + FrameTarget(st, frames, frames))) {
        RingAbortEnding(st, lightWasOn);
        return;
    }

    ApplyLiveVideoValues(st);
    HideBusyCover(st);
    ResetPlanPose(st);
    if (lightWasOn) SetMeasuringLight(st, true);
    ShowCapturedPicture(st, m.MeasuringPicture);
    HideProgress(st);
}
