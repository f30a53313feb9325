/*
 * Puts the station's 0..255 video values onto the ranges of a device's controls and lists the
 * usable controls for a property page. The constructor asks for the ranges of the three station
 * controls once and keeps them in known_; both forms of Apply go through Send, which relies on
 * that copy. Controls and SetControl bypass it and speak to the device directly in the control's
 * own units. Trouble with the station's values ends up in Note, which logs it and keeps it until
 * TakeNotices.
 */
#include "platform/video_controls.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "platform/diagnostic_log.h"

namespace {

struct StationValue {
    VideoValue Which;
    uint32_t Id;
    const char* Name;
};
// Ties a station value to its V4L2 control id and to the word used for it in notices; the
// constructor and Apply both walk this table.
constexpr StationValue StationValues[3] = {{VideoValue::Brightness, V4L2_CID_BRIGHTNESS, "brightness"},
                                           {VideoValue::Contrast, V4L2_CID_CONTRAST, "contrast"},
                                           {VideoValue::Saturation, V4L2_CID_SATURATION, "saturation"}};

// A control that can carry one of the station's values: a number, on and enabled.
bool Usable(const VideoControlInfo& c) {
    // A range of a single value passes, since MapOnto then yields just that value. Types without a
    // plain number, such as buttons and strings, do not.
    return (c.Flags & V4L2_CTRL_FLAG_DISABLED) == 0 && c.Maximum >= c.Minimum &&
           (c.Type == V4L2_CTRL_TYPE_INTEGER || c.Type == V4L2_CTRL_TYPE_BOOLEAN ||
            c.Type == V4L2_CTRL_TYPE_MENU || c.Type == V4L2_CTRL_TYPE_INTEGER_MENU);
}

}  // namespace

VideoProcAmp::VideoProcAmp(std::unique_ptr<VideoControlDevice> device, const QString& why)
    : device_(std::move(device)) {
    if (!device_) {
        Note("The camera's brightness, contrast and saturation cannot be set: " + why + ".");
        return;
    }
    // Each control is asked for its range once; one the device lacks is said now.
    for (const StationValue& v : StationValues) {
        Known k;
        // Usable is asked only after Query has filled Info.
        k.Present = device_->Query(v.Id, k.Info) && Usable(k.Info);
        known_[v.Id] = k;
        if (!k.Present)
            Note(QString("The camera %1 has no %2 control: the station's %2 does not act on it.")
                     .arg(device_->Name(), v.Name));
    }
}

// Example: for a control from -64 to 64 in steps of 1, the value 128 gives 128 * 128 / 255 =
// 64.25, so 64 steps from the minimum, which is 0. Doubles keep the width of a large range from
// overflowing 32 bits.
int32_t VideoProcAmp::MapOnto(int value, const VideoControlInfo& c) {
    const double v = std::clamp(value, 0, 255);
    const double lo = c.Minimum, hi = c.Maximum;
    const double step = c.Step > 0 ? c.Step : 1;
    // The nearest of the control's steps from its minimum, never past its maximum.
    double steps = num::Nearest((hi - lo) * v / 255.0 / step);
    // Rounding up can pass the maximum when the range is no whole number of steps: for 0..11 in
    // steps of 4, 255 gives 2.75, rounded to 3, which would be 12; two steps are used instead,
    // giving 8.
    if (lo + steps * step > hi) steps = std::floor((hi - lo) / step);
    return static_cast<int32_t>(std::clamp(lo + steps * step, lo, hi));
}

void VideoProcAmp::Send(uint32_t id, const char* what, int value) {
    const auto it = known_.find(id);
    // A missing control is passed over silently, because the constructor has already noted it.
    if (!device_ || it == known_.end() || !it->second.Present) return;
    QString why;
    if (!device_->Set(id, MapOnto(value, it->second.Info), &why))
        Note(QString("The camera %1 refused the station's %2: %3.").arg(device_->Name(), what, why));
}

void VideoProcAmp::Apply(const VideoValues& values) {
    VideoValues v = values;
    for (const StationValue& s : StationValues) Send(s.Id, s.Name, ValueOf(v, s.Which));
}

void VideoProcAmp::Apply(VideoValue which, int value) {
    for (const StationValue& s : StationValues)
        if (s.Which == which) Send(s.Id, s.Name, value);
}

// Empties the list but not told_, so a notice that was handed out does not come back.
QStringList VideoProcAmp::TakeNotices() { return std::exchange(notices_, {}); }

void VideoProcAmp::Note(const QString& text) {
    // The whole text is the key: the same control refused for a different reason counts as a new
    // notice.
    if (!told_.insert(text).second) return;
    qCWarning(PlatformLog).noquote() << "camera:" << text;
    notices_ << text;
}

std::vector<CameraControl> VideoProcAmp::Controls() {
    std::vector<CameraControl> controls;
    if (!device_) return controls;
    for (const VideoControlInfo& c : device_->All()) {
        if (!Usable(c)) continue;
        CameraControl row;
        row.Id = c.Id;
        row.Name = c.Name;
        row.Minimum = c.Minimum;
        row.Maximum = c.Maximum;
        row.Step = c.Step > 0 ? c.Step : 1;
        int32_t now = c.Default;
        // A control whose value cannot be read is still listed, with its default as the value.
        if (!device_->Get(c.Id, now)) now = c.Default;
        row.Value = now;
        // Such controls stay in the list but are marked as not changeable at present.
        row.Enabled = (c.Flags & (V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_INACTIVE |
                                  V4L2_CTRL_FLAG_GRABBED)) == 0;
        controls.push_back(row);
    }
    return controls;
}

bool VideoProcAmp::SetControl(uint32_t id, int value) {
    if (!device_) return false;
    QString why;
    // The value goes out as given, without MapOnto. A refusal is logged and returned as false, but
    // not kept as a notice.
    if (device_->Set(id, value, &why)) return true;
    qCWarning(PlatformLog).noquote() << "camera:" << device_->Name() << "control" << id << "refused"
                                     << value << ":" << why;
    return false;
}
