#pragma once
// A table of video controls with their ranges that stands in for a V4L2 device: what is set on it
// is kept apart from the device (which its user owns) for the test to read.
#include <linux/videodev2.h>

#include <map>
#include <ostream>
#include <memory>
#include <set>
#include <vector>

#include "platform/video_controls.h"

inline VideoControlInfo Control(uint32_t id, const char* name, int32_t min, int32_t max, int32_t step = 1,
                                uint32_t flags = 0, uint32_t type = V4L2_CTRL_TYPE_INTEGER) {
    VideoControlInfo c;
    c.Id = id;
    c.Name = name;
    c.Type = type;
    c.Minimum = min;
    c.Maximum = max;
    c.Step = step;
    c.Default = min;
    c.Flags = flags;
    return c;
}

class FakeDevice : public VideoControlDevice {
public:
    struct SetCall {
        uint32_t Id;
        int32_t Value;
        bool operator==(const SetCall&) const = default;
        friend void PrintTo(const SetCall& c, std::ostream* os) { *os << "{" << c.Id << ", " << c.Value << "}"; }
    };
    explicit FakeDevice(std::vector<VideoControlInfo> table) : table_(std::move(table)) {
        for (const auto& c : table_) (*values)[c.Id] = c.Default;
    }
    QString Name() const override { return "/dev/video7"; }
    bool Query(uint32_t id, VideoControlInfo& info) override {
        ++(*queries);
        for (const auto& c : table_)
            if (c.Id == id) {
                info = c;
                return true;
            }
        return false;
    }
    std::vector<VideoControlInfo> All() override { return table_; }
    bool Get(uint32_t id, int32_t& value) override {
        if (!values->count(id)) return false;
        value = (*values)[id];
        return true;
    }
    bool Set(uint32_t id, int32_t value, QString* why) override {
        sets->push_back({id, value});
        if (refused.count(id)) {
            *why = "Device or resource busy";
            return false;
        }
        (*values)[id] = value;
        return true;
    }
    // Kept apart from the device, which the amplifier owns.
    std::shared_ptr<std::vector<SetCall>> sets = std::make_shared<std::vector<SetCall>>();
    std::shared_ptr<int> queries = std::make_shared<int>(0);
    // What each control holds.
    std::shared_ptr<std::map<uint32_t, int32_t>> values = std::make_shared<std::map<uint32_t, int32_t>>();
    std::set<uint32_t> refused;

private:
    std::vector<VideoControlInfo> table_;
};
