/*
 * Gives tests a camera whose live frames and stills both come from one picture, and which keeps
 * the video values and properties sent to it. Fail affects stills only; live frames go on.
 */
#pragma once
// A camera that hands out a fixed picture (or fails), counting what was asked of it.
#include <QBuffer>
#include <map>
#include <utility>

#include "platform/camera.h"

class FakeCamera : public Camera {
public:
    QImage Picture{QSize(768, 576), QImage::Format_RGB32};
    bool Fail = false;
    int Captures = 0;
    VideoValues Values;
    std::vector<VideoValues> SentValues;
    std::map<int, double> Properties;
    QStringList PendingNotices;  // handed out by the next TakeNotices()

    FakeCamera() { Picture.fill(QColor(200, 200, 200)); }
    bool IsAvailable() const override { return true; }
    QImage LiveFrame() override { return Picture; }
    // Qt changes the cache key when an image is altered, so a changed Picture counts as a new
    // frame.
    quint64 FrameNumber() override { return Picture.cacheKey(); }
    bool CaptureStill(StillCapture& out) override {
        ++Captures;
        // A failed capture is counted, but leaves the output untouched.
        if (Fail) return false;
        out.Image = Picture;
        QBuffer b(&out.Bmp);
        b.open(QIODevice::WriteOnly);
        Picture.save(&b, "BMP");
        return true;
    }
    void SetVideoValues(const VideoValues& v) override {
        Values = v;
        SentValues.push_back(v);
    }
    VideoValues GetVideoValues() const override { return Values; }
    void SetProperty(int number, double value) override { Properties[number] = value; }
    // Empties the list, so each notice is handed out once.
    QStringList TakeNotices() override { return std::exchange(PendingNotices, {}); }
};
