#pragma once
// The controls of a video device (brightness, contrast, saturation and whatever else it offers),
// reached through a small interface so that the station's values can be mapped onto them without
// a device; on Linux the interface is the V4L2 control calls of the device file.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/camera.h"

// One control as the device describes it (VIDIOC_QUERYCTRL).
struct VideoControlInfo {
    uint32_t Id = 0;
    QString Name;
    uint32_t Type = 0;  // a V4L2 control type
    int32_t Minimum = 0;
    int32_t Maximum = 0;
    int32_t Step = 1;
    int32_t Default = 0;
    uint32_t Flags = 0;  // V4L2 control flags
};

// The control calls on one device.
class VideoControlDevice {
public:
    virtual ~VideoControlDevice() = default;
    // The device as the operator names it (its path).
    virtual QString Name() const = 0;
    // The control of this id; false when the device has none.
    virtual bool Query(uint32_t id, VideoControlInfo& info) = 0;
    // Every control the device offers, in its order.
    virtual std::vector<VideoControlInfo> All() = 0;
    virtual bool Get(uint32_t id, int32_t& value) = 0;
    // False with the reason when the device refused the value.
    virtual bool Set(uint32_t id, int32_t value, QString* why) = 0;
};

// Opens a V4L2 device file for its controls; null with the reason when it cannot be used (missing,
// no character device, no video device, no access).
std::unique_ptr<VideoControlDevice> OpenV4l2ControlDevice(const QString& path, QString* why);

// The station's three video values on a device's controls. Each value, 0..255 (clamped), is
// mapped onto its control's range: 0 is the minimum, 255 the maximum, in the control's steps.
// A control the device lacks, and a value it refuses, is noted once (logged, and kept for the
// operator) and otherwise passed over.
class VideoProcAmp {
public:
    // device: null when none could be opened; why says then why.
    VideoProcAmp(std::unique_ptr<VideoControlDevice> device, const QString& why = QString());

    void Apply(const VideoValues& values);
    // One value to its own control; the other controls are not written.
    void Apply(VideoValue which, int value);
    // What was noted since the last call, for the operator; each thing once.
    QStringList TakeNotices();

    // The device's controls with their current values (the property page's rows); empty without
    // a device.
    std::vector<CameraControl> Controls();
    bool SetControl(uint32_t id, int value);

    static int32_t MapOnto(int value, const VideoControlInfo& control);

private:
    struct Known {
        bool Present = false;
        VideoControlInfo Info;
    };
    void Note(const QString& text);
    void Send(uint32_t id, const char* what, int value);

    std::unique_ptr<VideoControlDevice> device_;
    std::map<uint32_t, Known> known_;
    std::set<QString> told_;
    QStringList notices_;
};
