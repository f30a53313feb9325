#pragma once
// A USB camera through Qt Multimedia (on Linux its GStreamer back end, which reaches V4L2
// devices through the plugins of gstreamer1.0-plugins-good): the video input asked for, or the
// default one, its frames kept as pictures. Its brightness, contrast and saturation are the V4L2
// controls of the same device file, which is opened a second time for them.
#include <QImage>
#include <memory>

#include "platform/camera.h"

class QCamera;
class VideoControlDevice;
class VideoProcAmp;
class QMediaCaptureSession;
class QVideoSink;

class UsbCamera : public Camera {
public:
    // device: the video input's id (its device path, such as /dev/video0) or its description;
    // empty for the default input. timeoutMs: how long a still waits for a first frame.
    explicit UsbCamera(const QString& device = QString(), int timeoutMs = 2000);
    // A camera with no video input whose video values and property page act on the controls
    // given (a device that is already open).
    explicit UsbCamera(std::unique_ptr<VideoControlDevice> controls);
    ~UsbCamera() override;

    bool IsAvailable() const override;
    QString Problem() const override;
    QImage LiveFrame() override { return last_; }
    quint64 FrameNumber() override { return static_cast<quint64>(frames_); }
    bool CaptureStill(StillCapture& out) override;
    void SetVideoValues(const VideoValues& values) override;
    VideoValues GetVideoValues() const override { return video_; }
    void SetVideoValue(VideoValue which, int value) override;
    std::vector<CameraControl> Controls() override;
    bool SetControl(uint32_t id, int value) override;
    QStringList TakeNotices() override;

private:
    QString device_;
    QString problem_;
    int timeoutMs_;
    std::unique_ptr<QCamera> camera_;
    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QVideoSink> sink_;
    QImage last_;
    int frames_ = 0;
    VideoValues video_;
    std::unique_ptr<VideoProcAmp> amp_;
};
