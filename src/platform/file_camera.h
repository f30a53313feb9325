#pragma once
// A camera that serves picture files: the images of a folder in name order (numbers within names
// in their numeric order, so "2.bmp" comes before "10.bmp"), each still the next one and wrapping
// round after the last; or always the same file.
#include <QStringList>

#include "platform/camera.h"

class FileCamera : public Camera {
public:
    // path: a folder (served in order) or a single picture file (served every time).
    explicit FileCamera(const QString& path);

    bool IsAvailable() const override;
    // The picture the next still will deliver.
    QImage LiveFrame() override;
    // Changes when a still moves on to the next picture or the folder is read again.
    quint64 FrameNumber() override { return turns_; }
    bool CaptureStill(StillCapture& out) override;
    // Recorded pictures cannot be exposed again: the values are kept and reported back only.
    void SetVideoValues(const VideoValues& values) override { video_ = values; }
    VideoValues GetVideoValues() const override { return video_; }

    QStringList Files() const { return files_; }

private:
    void Scan();

    QString path_;
    QStringList files_;
    int next_ = 0;
    quint64 turns_ = 0;
    VideoValues video_;
};
