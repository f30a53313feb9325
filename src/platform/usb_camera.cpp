/*
 * Turns a Qt Multimedia video input into a live picture, stills and adjustable video values. The
 * constructor picks the input, opens its device file for the controls and starts the camera; from
 * then on the sink's callback keeps the newest readable frame in last_ and counts it in frames_.
 * CaptureStill waits for that count to move, so it depends on the event loop delivering frames
 * while it runs. When no input is found the constructor returns early with camera_ and amp_ null,
 * which is why the methods test them before use.
 */
#include "platform/usb_camera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

#include "platform/bmp.h"
#include "platform/diagnostic_log.h"
#include "platform/video_controls.h"

namespace {

// The inputs as the operator can name them: "id (description)".
QString InputList(const QList<QCameraDevice>& inputs) {
    QStringList names;
    for (const QCameraDevice& d : inputs)
        names << QString("%1 (%2)").arg(QString::fromUtf8(d.id()), d.description());
    return names.join(", ");
}

}  // namespace

UsbCamera::UsbCamera(const QString& device, int timeoutMs) : device_(device), timeoutMs_(timeoutMs) {
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    QCameraDevice chosen;
    if (device_.isEmpty()) {
        chosen = QMediaDevices::defaultVideoInput();
    } else {
        // The search does not stop at a match, so of two cameras with the same description the
        // last one listed is taken.
        for (const QCameraDevice& d : inputs)
            if (QString::fromUtf8(d.id()) == device_ || d.description() == device_) chosen = d;
    }
    if (chosen.isNull()) {
        const QString asked = device_.isEmpty()
                                  ? QString("No camera found: station.ini asks for a USB camera")
                                  : QString(
                                        "No camera found: station.ini asks for the USB camera "
                                        "\"%1\" (camera_device)")
                                        .arg(device_);
        problem_ =
            asked +
            (inputs.isEmpty() ? QString(", and none is connected or none can be reached.")
                              : QString(", and only these are there: %1.").arg(InputList(inputs))) +
            " Check the cable, that this user may use the device (group \"video\"), and that the "
            "GStreamer plugins for V4L2 are installed (gstreamer1.0-plugins-good). The live view stays "
            "dark.";
        qCWarning(PlatformLog).noquote() << problem_;
        return;
    }
    qCInfo(PlatformLog).noquote() << "camera: USB camera" << QString::fromUtf8(chosen.id())
                                  << chosen.description();
    // The video values go to the device file the input is (its id on Linux), or the one
    // station.ini names.
    const QString id = QString::fromUtf8(chosen.id());
    // The chosen input's own id wins when it is a path, and a configured path is the fallback. If
    // neither starts with /dev/, the string stays empty and no control device is opened.
    const QString controls = id.startsWith("/dev/") ? id : device_.startsWith("/dev/") ? device_ : QString();
    // This reason stands for the empty path; a failed open replaces it with its own.
    QString why = QString(
                      "the device file of the camera \"%1\" is not known (name it as camera_device in "
                      "station.ini, such as /dev/video0)")
                      .arg(chosen.description());
    std::unique_ptr<VideoControlDevice> controlDevice =
        controls.isEmpty() ? nullptr : OpenV4l2ControlDevice(controls, &why);
    amp_ = std::make_unique<VideoProcAmp>(std::move(controlDevice), why);
    camera_ = std::make_unique<QCamera>(chosen);
    session_ = std::make_unique<QMediaCaptureSession>();
    sink_ = std::make_unique<QVideoSink>();
    session_->setCamera(camera_.get());
    session_->setVideoSink(sink_.get());
    // The sink is also the context object, so the connection ends with it and the captured this is
    // not used once the destructor has reset the sink.
    QObject::connect(sink_.get(), &QVideoSink::videoFrameChanged, sink_.get(),
                     [this](const QVideoFrame& frame) {
                         const QImage image = frame.toImage();
                         // A frame that cannot be converted leaves the last good picture in place
                         // and is not counted, so a waiting CaptureStill does not take it for a
                         // new one.
                         if (image.isNull()) return;
                         last_ = image.convertToFormat(QImage::Format_RGB32);
                         ++frames_;
                         if (FrameArrived) FrameArrived();
                     });
    QObject::connect(camera_.get(), &QCamera::errorOccurred, camera_.get(),
                     [](QCamera::Error, const QString& text) {
                         qCWarning(PlatformLog).noquote() << "camera:" << text;
                     });
    camera_->start();
}

// With camera_ null, IsAvailable and CaptureStill return false, while Problem stays empty because
// nothing was looked for.
UsbCamera::UsbCamera(std::unique_ptr<VideoControlDevice> controls)
    : timeoutMs_(0), amp_(std::make_unique<VideoProcAmp>(std::move(controls), "no device was given")) {}

UsbCamera::~UsbCamera() {
    if (camera_) camera_->stop();
    // The session refers to the camera and the sink: it goes first.
    session_.reset();
    sink_.reset();
    camera_.reset();
}

bool UsbCamera::IsAvailable() const { return camera_ && camera_->error() == QCamera::NoError; }

QString UsbCamera::Problem() const {
    // A problem found during construction is final; otherwise the camera's error is read at the
    // time of the call, so an empty result means no error now.
    if (!problem_.isEmpty() || !camera_ || camera_->error() == QCamera::NoError) return problem_;
    const QString camera =
        device_.isEmpty() ? QString("The USB camera") : "The USB camera \"" + device_ + "\"";
    return camera + " cannot be used: " + camera_->errorString();
}

void UsbCamera::SetVideoValues(const VideoValues& values) {
    // Kept even without a control device, so GetVideoValues returns what was last asked for, not
    // what the device accepted.
    video_ = values;
    if (amp_) amp_->Apply(values);
}

void UsbCamera::SetVideoValue(VideoValue which, int value) {
    ValueOf(video_, which) = value;
    if (amp_) amp_->Apply(which, value);
}

std::vector<CameraControl> UsbCamera::Controls() { return amp_ ? amp_->Controls() : std::vector<CameraControl>{}; }

bool UsbCamera::SetControl(uint32_t id, int value) { return amp_ && amp_->SetControl(id, value); }

QStringList UsbCamera::TakeNotices() { return amp_ ? amp_->TakeNotices() : QStringList{}; }

bool UsbCamera::CaptureStill(StillCapture& out) {
    out = StillCapture{};
    if (!camera_ || camera_->error() != QCamera::NoError) return false;
    // A still is the next frame the camera delivers, waited for up to the timeout; the operator's
    // input waits meanwhile, so no second command starts inside the grab.
    const int seen = frames_;
    QElapsedTimer t;
    t.start();
    // A pass handles pending events for about 20 ms at most before the count and the clock are
    // looked at again, so the wait can run slightly past timeoutMs_.
    while (frames_ == seen && t.elapsed() < timeoutMs_)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    // out was cleared on entry, so a timeout hands back an empty still and not the picture from
    // before the call.
    if (frames_ == seen || last_.isNull()) return false;
    out.Image = last_;
    out.Bmp = EncodeBmp24(out.Image);
    return true;
}
