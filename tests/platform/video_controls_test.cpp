// The station's brightness, contrast and saturation on a video device's controls: a table of
// controls with their ranges stands in for the device.
#include <gtest/gtest.h>

#include <linux/videodev2.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <climits>

#include "fake_video_device.h"
#include "platform/video_controls.h"

namespace {

constexpr uint32_t B = V4L2_CID_BRIGHTNESS, C = V4L2_CID_CONTRAST, S = V4L2_CID_SATURATION;

}  // namespace

TEST(VideoControls, TheStationsValueIsMappedOntoTheControlsRangeInItsSteps) {
    const struct {
        int32_t min, max, step;
        int value;
        int32_t expected;
    } cases[] = {
        // A control around 0: 0 is its minimum, 255 its maximum, 128 its middle (64.25 steps).
        {-64, 64, 1, 0, -64},
        {-64, 64, 1, 255, 64},
        {-64, 64, 1, 128, 0},
        // Outside 0..255 the value is clamped first.
        {-64, 64, 1, 300, 64},
        {-64, 64, 1, -20, -64},
        // 200 of 255 on 0..95 is 74.51: 75.
        {0, 95, 1, 200, 75},
        // Steps of 10: 100.39 is 10 steps.
        {0, 200, 10, 128, 100},
        {0, 200, 10, 255, 200},
        // Steps that do not reach the maximum: the nearest step (2 x 60) lies past it, so 1 step.
        {0, 100, 60, 255, 60},
        // A control of one value.
        {5, 5, 1, 200, 5},
        // The whole 32-bit range.
        {INT32_MIN, INT32_MAX, 1, 0, INT32_MIN},
        {INT32_MIN, INT32_MAX, 1, 255, INT32_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " step " << c.step << " value " << c.value);
        EXPECT_EQ(VideoProcAmp::MapOnto(c.value, Control(B, "Brightness", c.min, c.max, c.step)), c.expected);
    }
}

TEST(VideoControls, EachValueGoesToItsOwnControl) {
    auto device = std::make_unique<FakeDevice>(std::vector<VideoControlInfo>{
        Control(B, "Brightness", -64, 64), Control(C, "Contrast", 0, 95), Control(S, "Saturation", 0, 200, 10)});
    auto sets = device->sets;
    VideoProcAmp amp(std::move(device));
    EXPECT_TRUE(amp.TakeNotices().isEmpty());
    amp.Apply({255, 200, 128});
    const std::vector<FakeDevice::SetCall> expected = {{B, 64}, {C, 75}, {S, 100}};
    EXPECT_EQ(*sets, expected);
}

TEST(VideoControls, OneValueWritesItsOwnControlOnly) {
    // Three ranges, so that a value sent to the wrong control would show: 200 of 255 is 36 on
    // -64..64 (100.39 steps up from -64), 75 on 0..95 (74.51) and 160 on 0..200 in steps of 10
    // (15.69 steps).
    const struct {
        VideoValue which;
        FakeDevice::SetCall expected;
    } cases[] = {
        {VideoValue::Brightness, {B, 36}},
        {VideoValue::Contrast, {C, 75}},
        {VideoValue::Saturation, {S, 160}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.which));
        auto device = std::make_unique<FakeDevice>(std::vector<VideoControlInfo>{
            Control(B, "Brightness", -64, 64), Control(C, "Contrast", 0, 95), Control(S, "Saturation", 0, 200, 10)});
        auto sets = device->sets;
        VideoProcAmp amp(std::move(device));
        amp.Apply(c.which, 200);
        EXPECT_EQ(*sets, std::vector<FakeDevice::SetCall>{c.expected});
    }
}

TEST(VideoControls, AControlTheDeviceLacksIsSaidOnceAndLeftAlone) {
    // No saturation; the contrast is there but disabled, a menu control stands in the table too.
    auto device = std::make_unique<FakeDevice>(std::vector<VideoControlInfo>{
        Control(B, "Brightness", 0, 255), Control(C, "Contrast", 0, 255, 1, V4L2_CTRL_FLAG_DISABLED),
        Control(V4L2_CID_POWER_LINE_FREQUENCY, "Power Line Frequency", 0, 2, 1, 0, V4L2_CTRL_TYPE_MENU)});
    auto sets = device->sets;
    auto queries = device->queries;
    VideoProcAmp amp(std::move(device));
    const QStringList told = amp.TakeNotices();
    ASSERT_EQ(told.size(), 2);
    EXPECT_TRUE(told[0].contains("/dev/video7")) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains("no contrast control")) << told[0].toStdString();
    EXPECT_TRUE(told[1].contains("no saturation control")) << told[1].toStdString();
    const int asked = *queries;
    amp.Apply({10, 20, 30});
    amp.Apply({11, 21, 31});
    EXPECT_TRUE(amp.TakeNotices().isEmpty());
    // Only the brightness reached the device; the ranges were asked for once.
    const std::vector<FakeDevice::SetCall> expected = {{B, 10}, {B, 11}};
    EXPECT_EQ(*sets, expected);
    EXPECT_EQ(*queries, asked);
}

TEST(VideoControls, AValueTheDeviceRefusesIsSaidOnce) {
    auto device = std::make_unique<FakeDevice>(std::vector<VideoControlInfo>{
        Control(B, "Brightness", 0, 255), Control(C, "Contrast", 0, 255), Control(S, "Saturation", 0, 255)});
    device->refused = {C};
    auto sets = device->sets;
    VideoProcAmp amp(std::move(device));
    amp.Apply({1, 2, 3});
    amp.Apply({4, 5, 6});
    const QStringList told = amp.TakeNotices();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("refused the station's contrast: Device or resource busy"))
        << told[0].toStdString();
    // The other two went on being sent.
    EXPECT_EQ(sets->size(), 6u);
    EXPECT_TRUE(amp.TakeNotices().isEmpty());
}

TEST(VideoControls, WithoutADeviceWhyIsSaidOnce) {
    VideoProcAmp amp(nullptr, "/dev/video3: No such file or directory");
    amp.Apply({1, 2, 3});
    EXPECT_EQ(amp.TakeNotices(),
              QStringList{"The camera's brightness, contrast and saturation cannot be set: /dev/video3: No such "
                          "file or directory."});
    amp.Apply({1, 2, 3});
    EXPECT_TRUE(amp.TakeNotices().isEmpty());
    EXPECT_TRUE(amp.Controls().empty());
    EXPECT_FALSE(amp.SetControl(B, 1));
}

TEST(VideoControls, ThePropertyPageShowsTheDevicesControlsAndChangesThem) {
    auto device = std::make_unique<FakeDevice>(std::vector<VideoControlInfo>{
        Control(V4L2_CID_USER_CLASS, "User Controls", 0, 0, 0, V4L2_CTRL_FLAG_READ_ONLY, V4L2_CTRL_TYPE_CTRL_CLASS),
        Control(B, "Brightness", -64, 64), Control(V4L2_CID_GAIN, "Gain", 0, 100, 1, V4L2_CTRL_FLAG_INACTIVE),
        Control(V4L2_CID_HUE, "Hue", -40, 40, 1, V4L2_CTRL_FLAG_DISABLED)});
    auto sets = device->sets;
    VideoProcAmp amp(std::move(device));
    std::vector<CameraControl> rows = amp.Controls();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Name, "Brightness");
    EXPECT_EQ(rows[0].Minimum, -64);
    EXPECT_EQ(rows[0].Maximum, 64);
    EXPECT_EQ(rows[0].Value, -64);
    EXPECT_TRUE(rows[0].Enabled);
    EXPECT_EQ(rows[1].Name, "Gain");
    EXPECT_FALSE(rows[1].Enabled);
    EXPECT_TRUE(amp.SetControl(B, 12));
    EXPECT_EQ(sets->back(), (FakeDevice::SetCall{B, 12}));
    EXPECT_EQ(amp.Controls()[0].Value, 12);
}

TEST(VideoControls, OnlyAVideoDeviceIsOpenedForItsControls) {
    QTemporaryDir dir;
    QFile plain(dir.filePath("video0"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0644), 0);
    const struct {
        QString path;
        const char* why;
    } cases[] = {
        {dir.filePath("missing"), "No such file or directory"},
        {dir.filePath("video0"), "is no device"},
        {dir.filePath("pipe"), "is no device"},
        {"/dev/null", "is no video device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString why;
        EXPECT_EQ(OpenV4l2ControlDevice(c.path, &why), nullptr);
        EXPECT_TRUE(why.contains(c.path)) << why.toStdString();
        EXPECT_TRUE(why.contains(c.why)) << why.toStdString();
    }
}
