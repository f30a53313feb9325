#include <gtest/gtest.h>

#include "measure_fixtures.h"
#include "test_support.h"

namespace {

// Records the order of the report's outside actions and the error flag at each.
struct ReportRecorder {
    QStringList Steps;
    void Wire(Station& st) {
        auto& a = st.measurement.ReportActions;
        auto rec = [this, &st](const char* name) {
            return [this, &st, name] {
                Steps << QString("%1:%2").arg(name).arg(st.measurement.MeasureErrorFlag);
            };
        };
        a.CloseBusyCover = rec("cover");
        a.ClearBackgroundPicture = rec("clear");
        a.RestoreLiveVideo = rec("live");
        a.ResetStoneModel = rec("reset");
        a.RepaintMain = rec("repaint");
        a.GrabFrame = rec("grab");
    }
};

TEST(MeasureReports, CannotMeasureTextTitleAndClean_up) {
    struct Case {
        int photoMode, clientMarker;
        QStringList steps;
    } cases[] = {
        {0, 0, {"cover:0", "clear:1", "live:1", "reset:1", "repaint:1"}},
        {1, 0, {"cover:0", "reset:1", "repaint:1"}},  // the stored picture and video stay
        {0, 1, {"cover:0", "clear:1", "reset:1", "repaint:1"}},
    };
    for (const auto& c : cases) {
        TestStation ts;
        Station& st = *ts;
        ReportRecorder rec;
        rec.Wire(st);
        st.measurement.PhotoMode = static_cast<int16_t>(c.photoMode);
        st.core.ClientMarkerFlag = static_cast<int16_t>(c.clientMarker);
        const int refreshes = st.stonemodel.RefreshCount;
        ReportCannotMeasure(st);
        EXPECT_EQ(rec.Steps, c.steps);
        EXPECT_EQ(st.measurement.MeasureErrorFlag, 1);
        EXPECT_EQ(st.stonemodel.RefreshCount, refreshes + 1);
        const auto& h = ts.Prompts().History;
        ASSERT_EQ(h.size(), 1u);
        EXPECT_EQ(h[0].Text, QString("Can not Measure ??" "?!!!!"));
        EXPECT_EQ(h[0].Title, "Clean the Stone");
        EXPECT_EQ(h[0].Icon, PromptIcon::Critical);
    }
}

TEST(MeasureReports, StoneTooSmallTextTitleAndClean_up) {
    struct Case {
        double slot29, ppm;
        int clientMarker;
        QString tail;
        QStringList steps;
    } cases[] = {
        {20, 100, 0, "0.20 mm", {"live:1", "clear:1", "cover:0", "grab:0"}},
        {150, 40, 1, "3.75 mm", {"clear:1", "cover:0", "grab:0"}},
        {30, 0, 0, "0.00 mm", {"live:1", "clear:1", "cover:0", "grab:0"}},  // no calibration yet
    };
    for (const auto& c : cases) {
        TestStation ts;
        Station& st = *ts;
        ReportRecorder rec;
        rec.Wire(st);
        st.definitions.GeneralSettings[29] = c.slot29;
        st.definitions.PixelsPerMm = c.ppm;
        st.core.ClientMarkerFlag = static_cast<int16_t>(c.clientMarker);
        ReportStoneTooSmall(st);
        EXPECT_EQ(rec.Steps, c.steps);
        EXPECT_EQ(st.measurement.MeasureErrorFlag, 0);
        const auto& h = ts.Prompts().History;
        ASSERT_EQ(h.size(), 1u);
        EXPECT_EQ(h[0].Text, "Stone too small to Measure ??" "?!!!!Minimum allowed on this machine is ...." + c.tail);
        EXPECT_EQ(h[0].Title, "Stone Too Small");
        EXPECT_EQ(h[0].Icon, PromptIcon::Critical);
    }
}

}  // namespace
