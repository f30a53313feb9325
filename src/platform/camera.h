#pragma once
// The camera that looks at the backlit stone: live frames, still capture and the video values.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>

struct VideoValues {
    int Brightness = 128;
    int Contrast = 128;
    int Saturation = 128;
    bool operator==(const VideoValues&) const = default;
};

struct StillCapture {
    QImage Image;    // the frame as a picture
    QByteArray Bmp;  // the same frame as a complete BMP file image
};

class Camera {
public:
    virtual ~Camera() = default;
    virtual bool IsAvailable() const = 0;
    // Why the camera is not available, for the operator (empty when it is, or when there is
    // nothing to say).
    virtual QString Problem() const { return {}; }
    // The current live picture (may be null when the camera has none yet).
    virtual QImage LiveFrame() = 0;
    // A number that changes whenever LiveFrame() would give another picture: the live view
    // repaints only then.
    virtual quint64 FrameNumber() = 0;
    // Called when the camera delivers a new frame by itself (a real camera's frames arrive
    // without being asked for), so that the view shows every one of them.
    std::function<void()> FrameArrived;
    // A still frame; false with an empty capture when none could be had (timeout, no camera).
    virtual bool CaptureStill(StillCapture& out) = 0;
    virtual void SetVideoValues(const VideoValues& values) = 0;
    virtual VideoValues GetVideoValues() const = 0;
    // Camera properties set by number (exposure, white balance, ...); unknown ones are ignored.
    virtual void SetProperty(int number, double value) {
        (void)number;
        (void)value;
    }
};
