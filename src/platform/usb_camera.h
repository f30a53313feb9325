#pragma once
// A USB camera through Qt Multimedia: the default video input, its frames kept as pictures.
#include <QImage>
#include <memory>

#include "platform/camera.h"

class QCamera;
class QMediaCaptureSession;
class QVideoSink;

class UsbCamera : public Camera {
public:
    // timeoutMs: how long a still waits for a first frame.
    explicit UsbCamera(int timeoutMs = 2000);
    ~UsbCamera() override;

    bool IsAvailable() const override;
    QImage LiveFrame() override { return last_; }
    bool CaptureStill(StillCapture& out) override;
    // Qt Multimedia offers no processing amplifier: the values are kept and reported back only.
    void SetVideoValues(const VideoValues& values) override { video_ = values; }
    VideoValues GetVideoValues() const override { return video_; }

private:
    int timeoutMs_;
    std::unique_ptr<QCamera> camera_;
    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QVideoSink> sink_;
    QImage last_;
    int frames_ = 0;
    VideoValues video_;
};
