// Live video, frame grab and freeze.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QPainter>
#include <QTime>
#include <cstdio>

#include "core/core_services.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "measurement/measurement_services.h"
#include "measurement/video_windows.h"
#include "stonemodel/stonemodel_services.h"
#include "core/machine/machine_services.h"

namespace {

// Camera properties of "\video_.txt", in file order.
constexpr int VideoFileProperties[6] = {7, 8, 5, 6, 101, 108};

// What the camera found that the operator should know (each thing is said once).
void TellCameraNotices(Station& st) {
    if (!st.platform.Cam) return;
    const QStringList notices = st.platform.Cam->TakeNotices();
    if (!notices.isEmpty()) st.Ask().Message(notices.join("\r\n"), "Camera", PromptIcon::Warning);
}

// One value to its own control of the camera: the other two keep what they hold.
void SendVideoValue(Station& st, VideoValue which, int value) {
    if (st.core.ClientMarkerFlag) return;
    if (st.platform.Cam) {
        st.platform.Cam->SetVideoValue(which, std::clamp(value, 0, 255));
        TellCameraNotices(st);
    }
    Delay(st, 300);
}

}  // namespace

void SetMainTransparency(Station& st, uint32_t color, int alpha, int flags) {
    st.measurement.MainTransparency = {color, std::clamp(alpha, 0, 255), flags};
    st.View().Repaint();
}

void SetWindowTransparency(Station& st, QWidget* window, uint32_t color, int alpha, int flags) {
    if (window && st.View().Is(window)) {
        SetMainTransparency(st, color, alpha, flags);
        return;
    }
    if (window) window->setWindowOpacity(flags == 2 ? std::clamp(alpha, 0, 255) / 255.0 : 1.0);
}

void readVideo(Station& st) {
    if (!st.platform.Cam) return;
    QStringList items;
    if (!textfile::ReadItems(st.FilePath("video_.txt"), items)) return;
    for (int i = 0; i < 6 && i < items.size(); ++i) {
        bool ok = false;
        const double v = num::ReadNumber(items[i], &ok);
        if (!ok) continue;  // a bad value skips that one property
        const double value = VideoFileProperties[i] == 101 ? static_cast<float>(v) : num::NearestInt(v);
        st.platform.Cam->SetProperty(VideoFileProperties[i], value);
    }
}

void StartCamera(Station& st) {
    st.measurement.CameraOk = true;
    // A camera that is not there is said once, naming the device station.ini asks for.
    if (st.platform.Cam && !st.platform.Cam->IsAvailable() && !st.platform.Cam->Problem().isEmpty())
        st.Ask().Message(st.platform.Cam->Problem(), "Camera", PromptIcon::Warning);
    else
        TellCameraNotices(st);
    readVideo(st);
    if (st.platform.Cam) {
        st.platform.Cam->SetProperty(107, 1);
        st.platform.Cam->SetProperty(19, 1);
        st.platform.Cam->SetProperty(112, 1);
    }
}

// The camera picture carries no text or lines of its own here (all drawing lies on the overlay).
void ClearCameraDrawing(Station&) {}

void VideoSettingsItem(Station& st) {
    if (!st.measurement.CameraOk || !st.platform.Cam) return;
    CameraPropertyPage& page = st.windows.Get<CameraPropertyPage>(st);
    page.Load();
    page.show();
    page.raise();
    page.activateWindow();
}

void PickGuideLine(Station& st, double px, double py) {
    auto& c = st.core;
    auto& table = st.measurement.OverlayColorTable;
    auto toggle = [](OverlayColor& o) { o.Opacity = o.Opacity == 0 ? 100 : 0; };
    auto after = [&st] { RefreshProportions(st); };
    const double brutAt = AlongBrutLine(st, px, py);
    if (c.BrutLine - 2 <= brutAt && brutAt <= c.BrutLine + 10) {
        toggle(table[4]);
        c.EditState = EditStates::BrutingLine;
        after();
    }
    // The X-line is a row.
    if (c.XLinePosition - 10 <= py && py <= c.XLinePosition + 10) {
        c.EditState = EditStates::XLine;
        toggle(table[3]);
        after();
    }
    if (c.AdjustLineColumn - 10 <= px && px <= c.AdjustLineColumn + 10) {
        toggle(table[5]);
        c.EditState = EditStates::AdjustLine;
        after();
    }
    st.View().Focus();
}

void CameraPointerEvent(Station& st, int event, double x, double y) {
    const double px = x + st.measurement.VideoOffsetX;
    const double py = y + st.measurement.VideoOffsetY;
    auto& c = st.core;
    switch (event) {
    case 14: st.measurement.ZoomPoint = QPoint(num::NearestInt(px), num::NearestInt(py)); break;
    case 17: {
        // The brut line dragged is the operator's own edit of the job's target.
        const bool lineMoves = c.EditState == EditStates::BrutingLine && !st.bruting.BrutingRunActive();
        const AmountAsk ask(st, lineMoves ? AmountAsker::TargetEdit : c.JobAmountAsker);
        if (lineMoves) c.BrutLine = AlongBrutLine(st, px, py);
        if (c.EditState == EditStates::XLine) c.XLinePosition = static_cast<float>(py);
        if (c.EditState == EditStates::AdjustLine) c.AdjustLineColumn = num::ToInt16(px);
        RefreshProportions(st);
        st.View().Focus();
        break;
    }
    case 30: PickGuideLine(st, px, py); break;
    default: break;  // the two-click measurement comes with the measuring-view mouse
    }
}

void Peek(Station& st) {
    auto& m = st.measurement;
    // The 800 x 400 region at the zoom point, enlarged five times.
    QImage source = m.MeasuringPicture;
    if (st.View().Exists()) source = st.View().GrabView();
    QImage zoom(4000, 2000, QImage::Format_RGB32);
    zoom.fill(Qt::black);
    QPainter p(&zoom);
    if (!source.isNull()) p.drawImage(QRect(0, 0, 4000, 2000), source, QRect(m.ZoomPoint, QSize(800, 400)));
    const double b = st.core.BrutLine;
    const int d = num::NearestInt(10 * (b - num::Floor(b)));
    p.setPen(QPen(QColor(0, 0, 128), 1));  // colour 1 of the 16-colour palette
    for (int i = 0; i < 15; ++i) p.drawLine(0, 30 * i + d, zoom.width(), 30 * i + d);
    m.ZoomPicture = zoom;
    m.ZoomOffsetDigit = d;
}

void ClockTick(Station& st) {
    st.measurement.ClockText = QTime::currentTime().toString("HH:mm:ss");
    if (st.measurement.ZoomActive) Peek(st);
}

VideoValueSet MeasuringVideoSettings(const Station& st) {
    const auto& c = st.definitions.Calibration1;
    return {c[28], c[29], c[30]};
}

VideoValueSet LiveVideoSettings(const Station& st) {
    const auto& c = st.definitions.Calibration2;
    return {c[28], c[29], c[50]};
}

void SetVideoBrightness(Station& st, int value) { SendVideoValue(st, VideoValue::Brightness, value); }
void SetVideoContrast(Station& st, int value) { SendVideoValue(st, VideoValue::Contrast, value); }
void SetVideoSaturation(Station& st, int value) { SendVideoValue(st, VideoValue::Saturation, value); }

void ApplyVideoValues(Station& st, const VideoValueSet& v) {
    SetVideoBrightness(st, v.Brightness);
    SetVideoContrast(st, v.Contrast);
    SetVideoSaturation(st, v.Saturation);
}

void ApplyMeasuringVideoValues(Station& st) { ApplyVideoValues(st, MeasuringVideoSettings(st)); }
void ApplyLiveVideoValues(Station& st) { ApplyVideoValues(st, LiveVideoSettings(st)); }

void ShortPause(Station&) {}

namespace {

// Frame files are scratch copies of the last grab, rewritten at every grab: each goes through a
// temporary file and a rename (a reader never sees half a picture), with no flush to the disk.
// The old frame is removed before the rename: a rename over an existing file makes some file
// systems (ext4) write the new data out at once, which costs a grab several milliseconds.
bool WriteScratchFile(const QString& path, const QByteArray& bytes) {
    const QString temporary = path + ".part";
    QFile f(temporary);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool written = f.write(bytes) == bytes.size();
    f.close();
    if (written && f.error() == QFileDevice::NoError) QFile::remove(path);
    if (!written || f.error() != QFileDevice::NoError ||
        std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

QByteArray BmpBytes(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "BMP")) return QByteArray();
    return bytes;
}

}  // namespace

bool GrabFrame(Station& st) {
    auto& m = st.measurement;
    StillCapture cap;
    if (!st.platform.Cam || !st.platform.Cam->CaptureStill(cap) || cap.Image.isNull()) return false;
    // "\2.bmp": the full frame as the camera delivers it, written unchanged.
    const QByteArray& bmp = cap.Bmp;
    if (!bmp.isEmpty() && !WriteScratchFile(st.FilePath("2.bmp"), bmp)) {
        st.Ask().Message("Can't write image file.");
        return false;
    }
    // "\1.bmp" and the measuring picture: the frame at the measuring view's size. A frame of that
    // size already is "\2.bmp", and is not encoded twice.
    const QSize viewSize(num::NearestInt(m.ScaleWidth), num::NearestInt(m.ScaleHeight));
    QImage picture = cap.Image.convertToFormat(QImage::Format_RGB32);
    const bool stretched = viewSize.isValid() && !viewSize.isEmpty() && picture.size() != viewSize;
    if (stretched) picture = picture.scaled(viewSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QByteArray one = stretched || bmp.isEmpty() ? BmpBytes(picture) : bmp;
    if (one.isEmpty() || !WriteScratchFile(st.FilePath("1.bmp"), one)) {
        st.Ask().Message("Can't create image file.");
        return false;
    }
    m.MeasuringPicture = picture;
    ++m.GrabCount;
    return true;
}
