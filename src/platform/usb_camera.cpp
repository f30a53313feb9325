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

UsbCamera::UsbCamera(int timeoutMs) : timeoutMs_(timeoutMs) {
    if (QMediaDevices::videoInputs().isEmpty()) return;
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) return;
    camera_ = std::make_unique<QCamera>(device);
    session_ = std::make_unique<QMediaCaptureSession>();
    sink_ = std::make_unique<QVideoSink>();
    session_->setCamera(camera_.get());
    session_->setVideoSink(sink_.get());
    QObject::connect(sink_.get(), &QVideoSink::videoFrameChanged, sink_.get(),
                     [this](const QVideoFrame& frame) {
                         const QImage image = frame.toImage();
                         if (image.isNull()) return;
                         last_ = image.convertToFormat(QImage::Format_RGB32);
                         ++frames_;
                     });
    camera_->start();
}

UsbCamera::~UsbCamera() {
    if (camera_) camera_->stop();
    // The session refers to the camera and the sink: it goes first.
    session_.reset();
    sink_.reset();
    camera_.reset();
}

bool UsbCamera::IsAvailable() const { return camera_ && camera_->error() == QCamera::NoError; }

bool UsbCamera::CaptureStill(StillCapture& out) {
    out = StillCapture{};
    if (!camera_ || camera_->error() != QCamera::NoError) return false;
    // A still is the next frame the camera delivers, waited for up to the timeout; the operator's
    // input waits meanwhile, so no second command starts inside the grab.
    const int seen = frames_;
    QElapsedTimer t;
    t.start();
    while (frames_ == seen && t.elapsed() < timeoutMs_)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    if (frames_ == seen || last_.isNull()) return false;
    out.Image = last_;
    out.Bmp = EncodeBmp24(out.Image);
    return true;
}
