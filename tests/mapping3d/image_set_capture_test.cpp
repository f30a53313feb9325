// The image-set captures on the simulated camera and stage, whose stone turns with axis 1: the
// frames of one revolution, the rough built from them against the simulated solid, Esc and a
// failing camera, the real photos and the ring series.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <cmath>
#include <memory>
#include <set>

#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "definitions/definitions_services.h"
#include "mapping3d/mapping3d_services.h"
#include "mapping3d/rough_builder.h"
#include "measurement/measurement_services.h"
#include "measurement/sim_fixture.h"
#include "test_support.h"

namespace {

// An oval brilliant of 300 x 240 pixels on the simulator's table row, so that the views of one
// turn differ from each other.
SimStone OvalStone() {
    SimStone s;
    s.Diameter = 300;
    s.SecondDiameter = 240;
    return s;
}

// Stands in for the main window: keeps the pictures it is given to show.
struct StillRecorder : MainView {
    std::vector<QImage>& Shown;
    explicit StillRecorder(std::vector<QImage>& shown) : Shown(shown) {}
    void SetStill(const QImage& picture) override { Shown.push_back(picture); }
};

struct Capture {
    TestStation ts;
    Station& st = *ts;
    std::vector<int32_t> counters;  // the axis-1 counter at each frame the camera renders
    std::vector<QImage> shown;      // what the main window was given to show
    std::function<void(int32_t)> atFrame;

    Capture() {
        simfix::CalibrateToSimulator(st);
        simfix::Camera(st).SetStone(OvalStone());
        simfix::WatchCaptures(st, [this](int32_t c) {
            if (counters.empty() || counters.back() != c) counters.push_back(c);
            if (atFrame) atFrame(c);
        });
        st.SetView(std::make_unique<StillRecorder>(shown));
    }
    // The steps that turned the stage back at the end (all steps after the last frame).
    std::vector<StepEntry> StepsAfter(int32_t counterAtLastFrame) const {
        std::vector<StepEntry> out;
        const auto& e = st.core.Steps.Entries;
        size_t i = e.size();
        while (i > 0 && e[i - 1].Counter != counterAtLastFrame) --i;
        out.assign(e.begin() + static_cast<long>(i), e.end());
        return out;
    }
    // The phase sequence's net turn over the whole run: 0 when the stage stands where it started.
    int NetPhaseSteps() const {
        int net = 0;
        for (const StepEntry& s : st.core.Steps.Entries) net += s.EffectiveDirection == 0 ? 1 : -1;
        return net;
    }
};

}  // namespace

TEST(ImageSetCapture, OneRevolutionOf81SilhouettesBuildsTheRoughOfTheSimulatedStone) {
    Capture cap;
    Station& st = cap.st;
    CaptureImageSet(st);

    // 100 steps per eighth turn: a frame every 10 steps, 800 steps (one turn) in all.
    std::vector<int32_t> expected;
    for (int n = 0; n <= 80; ++n) expected.push_back(10 * n);
    EXPECT_EQ(cap.counters, expected);
    EXPECT_EQ(st.core.StepCounter[0], 800);
    EXPECT_EQ(st.core.Steps.Total, 800);
    ASSERT_GE(st.mapping3d.StoredFrames.size(), 81u);
    for (int n = 0; n <= 80; ++n) EXPECT_FALSE(st.mapping3d.StoredFrames[n].isNull()) << n;
    // The oval shows its long side at 0 degrees and its short side a quarter turn on.
    EXPECT_NE(st.mapping3d.StoredFrames[0], st.mapping3d.StoredFrames[20]);
    EXPECT_EQ(st.mapping3d.StoredFrames[0], st.mapping3d.StoredFrames[80]);

    EXPECT_TRUE(st.mapping3d.ImageSetLoaded);
    const auto& p = st.stonemodel.Plans;
    EXPECT_EQ(p.Obj_Rot_x[0], 0);
    EXPECT_EQ(p.Obj_Rot_y[0], 0);
    EXPECT_EQ(p.Obj_Rot_z[0], 90);
    ASSERT_FALSE(cap.shown.empty());
    EXPECT_EQ(cap.shown.back(), st.mapping3d.StoredFrames[0]);
    EXPECT_TRUE(st.measurement.ViewFrozen);
    EXPECT_EQ(st.measurement.FrozenFlag, 1);
    EXPECT_EQ(st.measurement.PhotoMode, 1);
    EXPECT_FALSE(st.measurement.Progress.Visible);

    // The simulated solid by hand: radius 150 across the long side, table 57 %, crown 34 degrees,
    // girdle 3 % of 300, pavilion 41 degrees; the short side 240 scales every section by 0.8.
    const double R = 150, t = 0.57 * R;
    const double hc = (R - t) * std::tan(34 * M_PI / 180), hg = 9, hp = R * std::tan(41 * M_PI / 180);
    const double roundVolume =
        M_PI * hc / 3 * (R * R + R * t + t * t) + M_PI * R * R * hg + M_PI * R * R * hp / 3;
    const double volume = 0.8 * roundVolume;     // about 6.48 million cubic pixels
    const double girdleArea = M_PI * 150 * 120;  // the widest section
    const double height = hc + hg + hp;          // about 183 pixels
    st.stonemodel.Plans.XLine[0] = static_cast<float>(simfix::Camera(st).Placement().XLineRow);
    RoughBuildSettings settings;
    settings.PlaneHeight = 5;
    const RoughBuildResult r = BuildRoughFromImageSet(st, settings);
    ASSERT_TRUE(r.Rough) << r.Message.toStdString();
    double widest = 0;
    for (const auto& plane : r.Rough->Planes()) widest = std::max<double>(widest, plane->Area());
    // Tolerances: 1.5 % of the volume and 1 % of the widest section, for the planes 5 pixels
    // apart and the pixel edges of the pictures; the height to 1.5 pixels, since the table plane
    // runs through the middle of its row.
    EXPECT_NEAR(r.Rough->PixelVolume(), volume, 0.015 * volume);
    EXPECT_NEAR(widest, girdleArea, 0.01 * girdleArea);
    EXPECT_NEAR(r.TotalHeightPx, height, 1.5);
}

TEST(ImageSetCapture, EightyImagesMakeOneRevolutionWhateverTheStepsPerEighthTurn) {
    Capture cap;
    cap.st.definitions.StepsPer45Degrees = 125;  // 12.5 steps an image
    CaptureImageSet(cap.st);
    ASSERT_EQ(cap.counters.size(), 81u);
    // Image n at the nearest whole step to n x 12.5 (halves to even): 1 at 12, 3 at 38, 4 at 50,
    // 79 at 988 and 80 at exactly 1000.
    EXPECT_EQ(cap.counters[1], 12);
    EXPECT_EQ(cap.counters[3], 38);
    EXPECT_EQ(cap.counters[4], 50);
    EXPECT_EQ(cap.counters[40], 500);
    EXPECT_EQ(cap.counters[79], 988);
    EXPECT_EQ(cap.counters[80], 1000);
    for (size_t n = 1; n < cap.counters.size(); ++n) {
        const int step = cap.counters[n] - cap.counters[n - 1];
        EXPECT_TRUE(step == 12 || step == 13) << n << ": " << step;
    }
}

TEST(ImageSetCapture, EscTurnsTheStageBackTheShortWayAndPutsTheViewBack) {
    struct Case {
        int inversion;
        int32_t escAt;  // the counter at the frame after which Esc is seen
        int direction;  // of the turn back
        int steps;      // of the turn back
        bool lightWasOn;
    } cases[] = {
        {0, 300, 1, 300, true},  // 30 frames on: back 300 steps
        {0, 750, 0, 50, false},  // 75 frames on: on 50 steps to the full turn
        {1, 300, 1, 300, false},
        {1, 750, 0, 50, true},
    };
    for (const Case& k : cases) {
        Capture cap;
        Station& st = cap.st;
        const std::string what =
            "inversion " + std::to_string(k.inversion) + ", Esc at " + std::to_string(k.escAt);
        st.core.AxisInversion[0] = static_cast<int16_t>(k.inversion);
        // Measuring and live video values apart, to see which are left in force.
        auto& c1 = st.definitions.Calibration1;
        c1[28] = 120, c1[29] = 130, c1[30] = 140;
        st.definitions.Calibration2[28] = 110;
        ApplyLiveVideoValues(st);
        const VideoValues live = simfix::Camera(st).GetVideoValues();
        SetPortBits(st, PortBit::MeasuringLight, k.lightWasOn);
        st.measurement.PortBit32Flag = k.lightWasOn ? 1 : 0;
        const uint8_t portBefore = st.core.OutputPortByte;
        cap.atFrame = [&st, &k](int32_t c) {
            if (c == k.escAt) st.core.AbortFlag = 1;
        };

        CaptureImageSet(st);

        const auto back = cap.StepsAfter(k.escAt);
        ASSERT_EQ(static_cast<int>(back.size()), k.steps) << what;
        for (const StepEntry& s : back) ASSERT_EQ(s.Direction, k.direction) << what;
        EXPECT_EQ(st.core.StepCounter[0], 0) << what;
        EXPECT_EQ(cap.NetPhaseSteps() % 800, 0) << what;  // the stage stands at angle 0
        EXPECT_EQ(simfix::Camera(st).CurrentAngle(), 0) << what;
        EXPECT_FALSE(st.mapping3d.ImageSetLoaded) << what;
        EXPECT_FALSE(st.measurement.ViewFrozen) << what;
        EXPECT_EQ(st.measurement.FrozenFlag, 0) << what;
        EXPECT_EQ(st.measurement.PhotoMode, 0) << what;
        EXPECT_EQ(CoverWindow(st), nullptr) << what;
        EXPECT_EQ(simfix::Camera(st).GetVideoValues(), live) << what;
        EXPECT_EQ(st.core.OutputPortByte & PortBit::MeasuringLight, portBefore & PortBit::MeasuringLight)
            << what;
        EXPECT_FALSE(st.measurement.Progress.Visible) << what;
        EXPECT_TRUE(cap.ts.Prompts().History.empty()) << what;
    }
}

TEST(ImageSetCapture, ACameraThatFailsAtFrame40EndsTheCaptureWithOneMessageAndTheStageHome) {
    Capture cap;
    Station& st = cap.st;
    // The fault is set while frame 39 is taken, so frame 40 does not come.
    cap.atFrame = [&st](int32_t c) {
        if (c == 390) {
            SimCameraFaults f;
            f.CaptureFails = true;
            simfix::Camera(st).SetFaults(f);
        }
    };
    CaptureImageSet(st);
    const auto& asked = cap.ts.Prompts().History;
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].Text.contains("image 40")) << asked[0].Text.toStdString();
    EXPECT_EQ(st.core.StepCounter[0], 0);
    EXPECT_EQ(cap.NetPhaseSteps(), 0);
    EXPECT_FALSE(st.mapping3d.ImageSetLoaded);
    EXPECT_FALSE(st.measurement.ViewFrozen);
}

TEST(ImageSetCapture, RealPhotosAreASecondRevolutionAfterTheOperatorsOk) {
    for (PromptAnswer answer : {PromptAnswer::Ok, PromptAnswer::Cancel}) {
        Capture cap;
        Station& st = cap.st;
        st.definitions.GeneralSettings[SlotIndex(GeneralSlot::RealPhotos)] = 1;
        cap.ts.Prompts().Answers = {answer};
        CaptureImageSet(st);
        const auto& asked = cap.ts.Prompts().History;
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Text, "For Real Images ------ Please adjust the Lights and then press Enter ");
        EXPECT_EQ(asked[0].Title, "Real Images");
        EXPECT_EQ(asked[0].Icon, PromptIcon::Critical);
        EXPECT_EQ(asked[0].Buttons, PromptButtons::OkCancel);
        const auto& frames = st.mapping3d.StoredFrames;
        EXPECT_TRUE(st.mapping3d.ImageSetLoaded);
        if (answer == PromptAnswer::Ok) {
            ASSERT_EQ(frames.size(), 162u);
            for (int n = 81; n <= 161; ++n) EXPECT_FALSE(frames[n].isNull()) << n;
            // The same stone in the same place: the photo in colour, the silhouette in the
            // photo's green levels.
            for (auto [photo, silhouette] : {std::pair{81, 0}, {101, 20}}) {
                EXPECT_EQ(frames[photo].format(), QImage::Format_RGB888) << photo;
                EXPECT_EQ(frames[silhouette].format(), QImage::Format_Grayscale8) << silhouette;
                ASSERT_EQ(frames[photo].size(), frames[silhouette].size());
                for (int y = 0; y < frames[photo].height(); y += 7)
                    for (int x = 0; x < frames[photo].width(); x += 7)
                        ASSERT_EQ(qGreen(frames[photo].pixel(x, y)), qRed(frames[silhouette].pixel(x, y)))
                            << photo << " at " << x << ", " << y;
            }
            EXPECT_EQ(cap.counters.size(), 162u);  // 0 to 800 twice
        } else {
            EXPECT_EQ(frames.size(), 81u);
        }
        EXPECT_EQ(st.core.StepCounter[0], 800);
    }
}

TEST(RingCapture, FourRingImagesWriteEightFramesOverExactlyOneRevolution) {
    Capture cap;
    Station& st = cap.st;
    const QString data = cap.ts.Folder.filePath("data");
    st.core.DataFolder = data;
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::RingImageCount)] = 4;
    st.mapping3d.ImageSetLoaded = false;
    st.core.StepCounter[0] = 40;  // the ring turns on from where the stage stands
    CaptureRingImageSet(st);

    const QDir ring(QDir(data).filePath("ring1"));
    QImage before;
    for (int k = 0; k < 8; ++k) {
        const QImage frame(ring.filePath("ring" + QString::number(k) + ".bmp"));
        ASSERT_FALSE(frame.isNull()) << k;
        if (k > 0) EXPECT_NE(frame, before) << k;
        before = frame;
    }
    EXPECT_FALSE(QFile::exists(ring.filePath("ring8.bmp")));
    // 100 steps a frame; the eighth frame at 740, then on to 840: one revolution.
    std::vector<int32_t> expected;
    for (int k = 0; k < 8; ++k) expected.push_back(40 + 100 * k);
    EXPECT_EQ(cap.counters, expected);
    EXPECT_EQ(st.core.StepCounter[0], 840);
    EXPECT_EQ(st.core.Steps.Total, 800);
    EXPECT_FALSE(st.mapping3d.ImageSetLoaded);
    EXPECT_TRUE(st.measurement.ViewFrozen);
    EXPECT_EQ(CoverWindow(st), nullptr);
}

TEST(RingCapture, ARingImageCountBelowOneIsRefusedWithoutTurning) {
    Capture cap;
    cap.st.definitions.GeneralSettings[SlotIndex(GeneralSlot::RingImageCount)] = 0;
    CaptureRingImageSet(cap.st);
    EXPECT_EQ(cap.st.core.Steps.Total, 0);
    ASSERT_EQ(cap.ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(cap.ts.Prompts().History[0].Text.contains("ring image count"));
}

// A capture whose turn is refused (a manual move took the machine while the capture let events
// through) stops at that turn, says why once, and leaves no set: frames that the stage did not
// turn between would be one view.
TEST(ImageSetCapture, ACaptureWhoseTurnIsRefusedStopsThereAndSaysSo) {
    const struct {
        const char* what;
        void (*capture)(Station&);
    } captures[] = {{"the image set", CaptureImageSet}, {"the ring series", CaptureRingImageSet}};
    for (const auto& c : captures) {
        Capture cap;
        Station& st = cap.st;
        st.core.DataFolder = cap.ts.Folder.filePath("data");
        st.definitions.GeneralSettings[SlotIndex(GeneralSlot::RingImageCount)] = 4;
        // The operator's MOVE-FORWARD takes the machine at the frame at 300 steps.
        cap.atFrame = [&st](int32_t counter) {
            if (counter == 300) TakeMachine(st, MachineActor::LiftMove);
        };
        c.capture(st);
        EXPECT_EQ(cap.counters.back(), 300) << c.what;
        EXPECT_EQ(st.core.StepCounter[0], 300) << c.what;
        EXPECT_FALSE(st.mapping3d.ImageSetLoaded) << c.what;
        const auto& told = cap.ts.Prompts().History;
        ASSERT_EQ(told.size(), 1u) << c.what;
        EXPECT_EQ(told[0].Text.toStdString(),
                  "A manual move holds the machine (MOVE-FORWARD or MOVE-BACK moves the feed), so the measuring run "
                  "stops without turning the stage; the move ends first.")
            << c.what;
        ReleaseMachine(st, MachineActor::LiftMove);
    }
}
