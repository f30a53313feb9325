#pragma once
// The camera that looks at the backlit stone: live frames, still capture and the video values.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

struct VideoValues {
    int Brightness = 128;
    int Contrast = 128;
    int Saturation = 128;
    bool operator==(const VideoValues&) const = default;
};

// One of the three video values, by the property number the capture service knows it by.
enum class VideoValue { Brightness = 0, Contrast = 1, Saturation = 3 };

// The value of that kind in a set.
inline int& ValueOf(VideoValues& v, VideoValue which) {
    switch (which) {
    case VideoValue::Brightness: return v.Brightness;
    case VideoValue::Contrast: return v.Contrast;
    default: return v.Saturation;
    }
}

// One control of the camera as its property page shows it: a value between two bounds.
struct CameraControl {
    uint32_t Id = 0;
    QString Name;
    int Minimum = 0;
    int Maximum = 0;
    int Step = 1;
    int Value = 0;
    bool Enabled = true;  // false: shown, not changeable (read-only or inactive on the device)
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
    // All three video values.
    virtual void SetVideoValues(const VideoValues& values) = 0;
    virtual VideoValues GetVideoValues() const = 0;
    // One video value: a camera with controls of its own writes that control only, so the other
    // two keep what they hold (a value set on the camera's property page included). A camera
    // without controls keeps the set with that value changed.
    virtual void SetVideoValue(VideoValue which, int value) {
        VideoValues v = GetVideoValues();
        ValueOf(v, which) = value;
        SetVideoValues(v);
    }
    // Camera properties set by number (exposure, white balance, ...); unknown ones are ignored.
    virtual void SetProperty(int number, double value) {
        (void)number;
        (void)value;
    }
    // The camera's own controls, as its property page shows them (empty: it has none), and a
    // change made there; the value the control holds afterwards is in the next Controls().
    virtual std::vector<CameraControl> Controls() { return {}; }
    virtual bool SetControl(uint32_t id, int value) {
        (void)id;
        (void)value;
        return false;
    }
    // What the camera found since the last call that the operator should be told once (a video
    // value it has no control for, ...).
    virtual QStringList TakeNotices() { return {}; }
};
