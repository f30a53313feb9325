// The two measuring reports on a started station: their texts, and the clean-up each does
// through the station's own windows, camera and stone model.
#include <gtest/gtest.h>

#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "measure_fixtures.h"
#include "measurement/measurement_services.h"
#include "platform/sim/sim_camera.h"
#include "test_support.h"
#include "app/app_services.h"

namespace {

// Loads the main window for each test, because the reports clean up through it, and clears the
// prompts so that loading leaves none in the history.
struct Reports : ::testing::Test {
    TestStation ts;
    Station& st = *ts;

    void SetUp() override {
        ASSERT_TRUE(LoadMainWindow(st));
        st.core.DelayNanosPerCount = 0;
        ts.Prompts().History.clear();
    }
    void TearDown() override { UnloadMainWindow(st); }

    // A measuring state to clean up: the busy cover up, a frame on display, the measuring video
    // values in the camera and plan 0 moved off the centre.
    void MeasuringState() {
        ShowBusyCover(st);
        GetMain1(st).BackgroundPicture = st.platform.SimCamera->Render(0);
        // Slot 28 is the brightness: 11 in the measuring set and 99 in the live set. The camera's
        // brightness therefore tells which set was sent last, and LiveVideo() looks for 99.
        st.definitions.Calibration1[28] = 11;
        st.definitions.Calibration2[28] = 99;
        ApplyMeasuringVideoValues(st);
        // 37 pixels off the centre, so PlanCentred() holds only if the report has moved the plan
        // back.
        st.stonemodel.Plans.Obj_Pos_x[0] = st.definitions.SideViewCentre.x() + 37;
    }
    bool CoverUp() { return CoverWindow(st) != nullptr; }
    bool PictureShown() { return !GetMain1(st).BackgroundPicture.isNull(); }
    bool LiveVideo() { return st.platform.Cam->GetVideoValues().Brightness == 99; }
    bool PlanCentred() { return st.stonemodel.Plans.Obj_Pos_x[0] == st.definitions.SideViewCentre.x(); }
};

TEST_F(Reports, CannotMeasureTextTitleAndClean_up) {
    // Photo mode keeps both the picture and the measuring video values. The client marker keeps
    // only the video values, and the picture still goes.
    struct Case {
        int16_t photoMode, clientMarker;
        bool pictureShown, liveVideo;
    } cases[] = {
        {0, 0, false, true},
        {1, 0, true, false},  // the stored picture and the video values stay
        {0, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "photo " << c.photoMode << " client " << c.clientMarker);
        MeasuringState();
        st.measurement.PhotoMode = c.photoMode;
        st.core.ClientMarkerFlag = c.clientMarker;
        // Taken after MeasuringState(), so that only refreshes made by the report count.
        const int refreshes = st.stonemodel.RefreshCount;
        ts.Prompts().History.clear();
        ReportCannotMeasure(st);
        EXPECT_FALSE(CoverUp());
        EXPECT_EQ(PictureShown(), c.pictureShown);
        EXPECT_EQ(LiveVideo(), c.liveVideo);
        EXPECT_TRUE(PlanCentred());  // a new stone
        EXPECT_EQ(st.measurement.MeasureErrorFlag, 1);
        EXPECT_GT(st.stonemodel.RefreshCount, refreshes);
        const auto& h = ts.Prompts().History;
        ASSERT_EQ(h.size(), 1u);
        EXPECT_EQ(h[0].Text, QString("Can not Measure ??"
                                     "?!!!!"));
        EXPECT_EQ(h[0].Title, "Clean the Stone");
        EXPECT_EQ(h[0].Icon, PromptIcon::Critical);
        // Both flags go back to 0, so the next case prepares its measuring state under the same
        // conditions as the first.
        st.core.ClientMarkerFlag = 0;
        st.measurement.PhotoMode = 0;
    }
}

TEST_F(Reports, StoneTooSmallTextTitleAndClean_up) {
    // The tail is slot 29 divided by the pixels per millimetre, with two decimals: 20 / 100 gives
    // 0.20 and 150 / 40 gives 3.75. With no calibration the divisor is 0, and the text must read
    // 0.00 instead of an infinite value.
    struct Case {
        double slot29, ppm;
        int16_t clientMarker;
        QString tail;
        bool liveVideo;
    } cases[] = {
        {20, 100, 0, "0.20 mm", true},
        {150, 40, 1, "3.75 mm", false},
        {30, 0, 0, "0.00 mm", true},  // no calibration yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail.toStdString());
        MeasuringState();
        st.definitions.GeneralSettings[29] = c.slot29;
        st.definitions.PixelsPerMm = c.ppm;
        st.core.ClientMarkerFlag = c.clientMarker;
        const int grabs = st.measurement.GrabCount;
        ts.Prompts().History.clear();
        ReportStoneTooSmall(st);
        EXPECT_FALSE(CoverUp());
        EXPECT_FALSE(PictureShown());
        EXPECT_EQ(LiveVideo(), c.liveVideo);
        EXPECT_EQ(st.measurement.GrabCount, grabs + 1);  // a fresh frame
        // Unlike the cannot-measure report, which sets this flag to 1, this one leaves it at 0.
        EXPECT_EQ(st.measurement.MeasureErrorFlag, 0);
        const auto& h = ts.Prompts().History;
        // One prompt exactly: the fresh grab and the clean-up must not raise a message of their
        // own.
        ASSERT_EQ(h.size(), 1u);
        EXPECT_EQ(h[0].Text,
                  "Stone too small to Measure ??"
                  "?!!!!Minimum allowed on this machine is ...." +
                      c.tail);
        EXPECT_EQ(h[0].Title, "Stone Too Small");
        EXPECT_EQ(h[0].Icon, PromptIcon::Critical);
        st.core.ClientMarkerFlag = 0;
    }
}

}  // namespace
