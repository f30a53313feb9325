#include <gtest/gtest.h>

#include "measure_fixtures.h"
#include "measurement/measurement_services.h"
#include "test_support.h"

using fixtures::BlockFrame;

namespace {

const QRgb Grey200 = qRgb(200, 200, 200);
const QRgb Black = qRgb(0, 0, 0);

// Block from column 300 to 500 and row 100 to 560 on grey 200; centre column 400, X-line 500,
// edge spread -1 (each edge moved one pixel into the stone).
struct BlockTrace : ::testing::Test {
    TestStation ts;
    Station& st = *ts;
    void SetUp() override {
        fixtures::Calibrate(st, 400, 500);
        st.measurement.ProfileLandmarks[49] = -7;
    }
    QImage Block(QRgb stone = Black, int top = 100) {
        return BlockFrame(768, 576, Grey200, stone, 300, 500, top, 560);
    }
    const std::vector<double>& L() { return st.measurement.SilhouetteEdges.Left; }
    const std::vector<double>& R() { return st.measurement.SilhouetteEdges.Right; }
};

TEST_F(BlockTrace, FindsTheSubPixelEdgesOnEveryRowAndStopsAboveTheStone) {
    ASSERT_TRUE(TraceSilhouette(st, Block()));
    // Start row 500 - 10 + 2 = 492.
    for (int y = 100; y <= 492; ++y) {
        EXPECT_DOUBLE_EQ(L()[y], 299.94375) << y;
        EXPECT_DOUBLE_EQ(R()[y], 500.05625) << y;
    }
    // Above the block both sides find the centre pixel, the spread crosses them: the trace stops.
    EXPECT_DOUBLE_EQ(L()[99], 400 - 0.05625 + 1);
    EXPECT_DOUBLE_EQ(R()[99], 400 + 0.05625 - 1);
    EXPECT_EQ(L()[98], 0);
    EXPECT_EQ(L()[493], 0);  // below the start row nothing is written
    const auto& P = st.measurement.ProfileLandmarks;
    EXPECT_EQ(P[7], 99);
    EXPECT_EQ(P[28], 99);
    EXPECT_EQ(P[49], 99);
    EXPECT_DOUBLE_EQ(st.measurement.ProfilePlotColumn, 0.9 * 768);
    EXPECT_EQ(st.measurement.ProfilePlotStep, 5);
    EXPECT_EQ(st.measurement.ViewWidth, 768);
}

TEST_F(BlockTrace, StopRows) {
    struct Case {
        const char* name;
        int blockTop;
        double zoom;
        bool darkRow;  // row 300 dark from edge to edge
        float stopRow;
    } cases[] = {
        // 2 x spread + 2 x 0.05625 <= 0 above the stone: the first row above it stops the trace.
        {"above the stone", 100, 1, false, 99},
        {"stone up to the top of the frame", 0, 1, false, 11},
        {"row without bright pixel", 100, 1, true, 300},
        {"zoomed report pictures", 100, 0.8, false, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        st.measurement.ReportPictureZoom = c.zoom;
        auto& P = st.measurement.ProfileLandmarks;
        P[28] = -3;
        P[49] = -7;
        QImage img = Block(Black, c.blockTop);
        if (c.darkRow)
            for (int x = 0; x < 768; ++x) img.setPixel(x, 300, Black);
        ASSERT_TRUE(TraceSilhouette(st, img));
        EXPECT_EQ(P[7], c.stopRow);
        EXPECT_EQ(P[28], c.zoom == 1 ? c.stopRow : -3);
        // Run out of rows: entry 49 is left as it was.
        EXPECT_EQ(P[49], c.stopRow == 11 ? -7 : c.stopRow);
    }
}

TEST_F(BlockTrace, PixelAtTheThresholdEndsTheLeftSearchOnly) {
    QImage img = Block();
    for (int y = 0; y < 576; ++y) {
        img.setPixel(299, y, qRgb(128, 128, 128));
        img.setPixel(501, y, qRgb(128, 128, 128));
    }
    ASSERT_TRUE(TraceSilhouette(st, img));
    EXPECT_DOUBLE_EQ(L()[200], 299.0 + 1);
    EXPECT_DOUBLE_EQ(R()[200], 502.05625 - 1);
}

TEST_F(BlockTrace, BrightnessIsTheGreenComponent) {
    // Colours whose blue is below 16: a dark stone pixel RGB(30, 30, 10) and a dark grey of level
    // 8 are stone, a green background RGB(0, 200, 5) is background.
    for (QRgb stone : {qRgb(30, 30, 10), qRgb(8, 8, 8)}) {
        ASSERT_TRUE(TraceSilhouette(st, Block(stone)));
        EXPECT_DOUBLE_EQ(L()[200], 299.94375);
        EXPECT_DOUBLE_EQ(R()[200], 500.05625);
    }
    const QImage green = BlockFrame(768, 576, qRgb(0, 200, 5), Black, 300, 500, 100, 560);
    ASSERT_TRUE(TraceSilhouette(st, green));
    EXPECT_DOUBLE_EQ(L()[200], 299.94375);
    // Frames in other pixel formats read the same.
    ASSERT_TRUE(TraceSilhouette(st, Block().convertToFormat(QImage::Format_RGB888)));
    EXPECT_DOUBLE_EQ(R()[200], 500.05625);
}

TEST_F(BlockTrace, AStoredSilhouetteTracesAsTheFrameItWasStoredFrom) {
    // A coloured frame whose red and blue would read otherwise than its green: the block's
    // background has green 200 (as the grey 200 of the other cases), the stone green 30, and
    // column 299 green 128, the threshold, with red 250.
    QImage frame = BlockFrame(768, 576, qRgb(90, 200, 250), qRgb(200, 30, 10), 300, 500, 100, 560);
    for (int y = 0; y < 576; ++y) frame.setPixel(299, y, qRgb(250, 128, 0));
    StorePicture(st, 0, frame);
    const QImage& stored = st.mapping3d.StoredFrames.at(0);
    EXPECT_EQ(stored.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(stored.sizeInBytes(), 768 * 576);
    for (const QImage* picture : {static_cast<const QImage*>(&frame), &stored}) {
        SCOPED_TRACE(picture->format());
        st.measurement.SilhouetteEdges = {};
        ASSERT_TRUE(TraceSilhouette(st, *picture));
        EXPECT_DOUBLE_EQ(L()[200], 299.0 + 1);  // the threshold pixel, less the spread
        EXPECT_DOUBLE_EQ(R()[200], 500.05625);
        EXPECT_DOUBLE_EQ(R()[492], 500.05625);
        EXPECT_EQ(st.measurement.ProfileLandmarks[7], 99);
    }
    // The trace of the main window's still (the picture converted for the screen) is the same.
    ASSERT_TRUE(TraceSilhouette(st, stored.convertToFormat(QImage::Format_RGB32)));
    EXPECT_DOUBLE_EQ(L()[200], 299.0 + 1);
}

TEST_F(BlockTrace, RightWindowFollowsTheLastEdgeOnlyWithANegativeStep) {
    // A bright hole at column 450 in rows 100..300: a full search from the centre finds it.
    QImage img = Block();
    for (int y = 100; y <= 300; ++y) img.setPixel(450, y, Grey200);
    // A zero step leaves a window of the last edge's column alone.
    struct Case {
        int step;
        double right;
    } cases[] = {{-2, 500.05625}, {2, 449.05625}, {0, 500.05625}};
    for (const auto& c : cases) {
        st.definitions.Calibration1[47] = static_cast<int16_t>(c.step);
        ASSERT_TRUE(TraceSilhouette(st, img));
        EXPECT_DOUBLE_EQ(R()[200], c.right) << c.step;
        EXPECT_DOUBLE_EQ(R()[400], 500.05625) << c.step;
    }
}

TEST_F(BlockTrace, EdgeOffsetSpreadAndRowOffset) {
    auto& c = st.definitions.Calibration1;
    c[41] = 2;   // offset
    c[48] = -3;  // spread
    c[42] = -5;  // row offset
    ASSERT_TRUE(TraceSilhouette(st, Block()));
    EXPECT_DOUBLE_EQ(L()[195], 298.94375 + 3 + 2);
    EXPECT_DOUBLE_EQ(R()[195], 501.05625 - 3 + 2);
    EXPECT_DOUBLE_EQ(L()[492 - 5], 298.94375 + 5);
    EXPECT_EQ(L()[492], 0);
}

TEST_F(BlockTrace, OutOfRangeCalibrationAndFramesAreHandled) {
    auto& c = st.definitions.Calibration1;
    // A large row offset grows the tables to hold every row.
    c[42] = 2000;
    ASSERT_TRUE(TraceSilhouette(st, Block()));
    ASSERT_GE(L().size(), 576u + 2000u);
    EXPECT_DOUBLE_EQ(L()[2200], 299.94375);
    // A row offset that moves every row out of the tables: nothing written, the trace runs out.
    c[42] = -2000;
    auto before = L();
    ASSERT_TRUE(TraceSilhouette(st, Block()));
    EXPECT_EQ(L(), before);
    EXPECT_EQ(st.measurement.ProfileLandmarks[7], 11);
    c[42] = 0;
    // X-line below the frame: the rows outside are passed over, the rest is traced.
    st.core.XLinePosition = 700;
    ASSERT_TRUE(TraceSilhouette(st, BlockFrame(768, 576, Grey200, Black, 300, 500, 100, 575)));
    EXPECT_DOUBLE_EQ(R()[575], 500.05625);
    EXPECT_DOUBLE_EQ(R()[400], 500.05625);
    EXPECT_EQ(st.measurement.ProfileLandmarks[7], 99);
    // A search centre right of the frame.
    st.core.XLinePosition = 500;
    st.definitions.TopViewCentre.setX(5000);
    ASSERT_TRUE(TraceSilhouette(st, Block()));
    EXPECT_FALSE(TraceSilhouette(st, QImage()));
}

TEST_F(BlockTrace, CalibrationsThatCannotTraceAreReportedAndNothingTraced) {
    // A threshold below 1 (the sub-pixel term divides by it); an edge spread of 0 or more, with
    // which the edges never cross above the stone and the trace runs past the culet.
    struct Case {
        int threshold, spread;
    } cases[] = {{0, -1}, {-5, -1}, {128, 0}, {128, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << " spread " << c.spread);
        st.definitions.Calibration1[7] = static_cast<int16_t>(c.threshold);
        st.definitions.Calibration1[48] = static_cast<int16_t>(c.spread);
        st.measurement.MeasureErrorFlag = 0;
        ts.Prompts().History.clear();
        EXPECT_FALSE(TraceSilhouette(st, Block()));
        EXPECT_TRUE(L().empty() || L()[200] == 0);
        EXPECT_EQ(st.measurement.MeasureErrorFlag, 1);
        ASSERT_EQ(ts.Prompts().History.size(), 1u);
        EXPECT_EQ(ts.Prompts().History[0].Text,
                  "Can not Measure ??"
                  "?!!!!");
    }
}

// Machine profile: plan 0 at column 400, row 300, diameter 200, girdle 0; block rows 150..560.
struct MachineProfile : BlockTrace {
    QImage frame = BlockFrame(768, 576, Grey200, Black, 300, 500, 150, 560);
    void SetUp() override {
        BlockTrace::SetUp();
        auto& p = st.stonemodel.Plans;
        p.Obj_Pos_x[0] = 400;
        p.Obj_Pos_y[0] = 300;
        p.Diameter[0] = 200;
        p.Girdle[0] = 0;
        p.BottomAngle[0] = 45;  // culet search around row 300 - 100
        st.definitions.Calibration1[32] = 10;
    }
};

TEST_F(MachineProfile, WalksTheLeftEdgeAndFindsTheCulet) {
    TraceMachineProfile(st, frame);
    for (int y = 150; y <= 300; ++y) EXPECT_DOUBLE_EQ(L()[y], 299 + 1) << y;  // spread -1
    const auto& P = st.measurement.ProfileLandmarks;
    // Rows 149..146 find no step; the fourth miss ends the walk at 146.
    EXPECT_EQ(P[7], 150);
    EXPECT_EQ(P[49], 150);
    EXPECT_EQ(P[28], 150);
    // Culet: the step between rows 150 and 149 (k = -50 around row 200).
    EXPECT_EQ(P[48], 148);
    EXPECT_NEAR(st.stonemodel.UsableHeight, 350 * 1.01, 1e-9);
    EXPECT_NEAR(st.stonemodel.SecondHeight, 352 * 1.01, 1e-9);
    EXPECT_DOUBLE_EQ(st.measurement.ProfilePlotColumn, 763);
}

TEST_F(MachineProfile, TotalHeightAdjustmentAndNoCulet) {
    st.definitions.GeneralSettings[58] = 50;  // adds diameter x 50 / 1000 to both heights
    st.stonemodel.Plans.BottomAngle[0] = 0;   // culet searched around row 300: no step there
    st.measurement.ProfileLandmarks[48] = -1;
    TraceMachineProfile(st, frame);
    EXPECT_NEAR(st.stonemodel.UsableHeight, 350 * 1.01 + 10, 1e-9);
    EXPECT_DOUBLE_EQ(st.stonemodel.SecondHeight, st.stonemodel.UsableHeight);
    EXPECT_EQ(st.measurement.ProfileLandmarks[48], -1);
}

}  // namespace
