// The report pictures of the measuring view: the four files of each view, their sizes and cuts,
// enlargement by "Size%", outline pictures, the state a run leaves, bad settings and "&Load Image".
#include <QDir>
#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../records/record_fixture.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "measurement/measurement_services.h"
#include "reports/reports_services.h"
#include "test_support.h"

namespace {

const QStringList SideNames = {"u1.bmp", "u3.bmp", "u8.bmp", "u11.bmp"};
const QStringList TopNames = {"u2.bmp", "u4.bmp", "u9.bmp", "u12.bmp"};

// A backlit stone: a bright field with a dark disk of radius 100 around (384, 300).
QImage FixedFrame() {
    QImage f(768, 576, QImage::Format_RGB32);
    f.fill(QColor(225, 230, 235));
    QPainter p(&f);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(QPoint(384, 300), 100, 100);
    p.setBrush(QColor(90, 90, 90));
    p.drawRect(334, 250, 60, 40);  // a mark inside, so the cuts show where they are
    return f;
}

// Side view, a frozen fixed frame, plan 0 of diameter 200 at (384, 300), "Size%" 150.
struct PictureStation {
    TestStation ts;
    Station& st = *ts;
    PictureStation() {
        fixtures::SetRecordStone(st);
        auto& p = st.stonemodel.Plans;
        p.Diameter[0] = 200;
        p.AspectRatio[0] = 1;
        p.Obj_Pos_x[0] = 384;
        p.Obj_Pos_y[0] = 300;
        p.Obj_Pos_x_Top[0] = 380;
        p.Obj_Pos_z[0] = 290;
        auto& g = st.definitions.GeneralSettings;
        g[51] = 150;
        g[71] = 0;
        g[77] = 1;  // no view snapshots of the fitting window
        st.core.ViewFlag = 1;
        st.measurement.ScaleWidth = 768;
        st.measurement.ScaleHeight = 576;
        st.measurement.MeasuringPicture = FixedFrame();
        st.measurement.FrozenFlag = 1;
        // The plan's mesh is drawn over the frame.
        g[77] = 0;
        PrepareScene(st);
        g[77] = 1;
    }
    QImage Picture(const QString& name) const { return QImage(st.FilePath(name)); }
    bool Exists(const QString& name) const { return QFile::exists(st.FilePath(name)); }
};

// Pixels darker than the stone's edge.
int DarkPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGreen(image.pixel(x, y)) < 60) ++n;
    return n;
}

// Mean difference per channel of two pictures of one size.
double MeanDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

}  // namespace

TEST(ReportPictures, SideViewAt150IsCutAroundTheCurrentPlanAndLeavesTheStateAsItWas) {
    PictureStation s;
    auto& p = s.st.stonemodel.Plans;
    // Plan 2 current, at (300, 250): the cuts are centred on it.
    s.st.stonemodel.PlanSlot = 2;
    p.Diameter[2] = 200;
    p.AspectRatio[2] = 1;
    p.Obj_Pos_x[2] = 300;
    p.Obj_Pos_y[2] = 250;
    const auto positionsBefore = p.Obj_Pos_y;
    const auto xBefore = p.Obj_Pos_x;
    s.st.core.XLinePosition = 345.5f;
    const int grabs = s.st.measurement.GrabCount;
    MakeReportPictures(s.st);
    EXPECT_TRUE(s.ts.Prompts().History.empty());

    const QImage u1 = s.Picture("u1.bmp"), u3 = s.Picture("u3.bmp"), u8 = s.Picture("u8.bmp"),
                 u11 = s.Picture("u11.bmp");
    EXPECT_EQ(u1.size(), QSize(768, 576));
    EXPECT_EQ(u3.size(), QSize(240, 240));   // 1.2 x 200
    EXPECT_EQ(u8.size(), QSize(1152, 864));  // 1.5 x 768 by 1.5 x 576
    EXPECT_EQ(u11.size(), QSize(360, 360));  // 1.5 x 240
    // u3 is u1 at (300 - 0.6 x 200, 250 - 0.7 x 200) = (180, 110); u11 is u8 at 1.5 times that.
    EXPECT_EQ(u3.convertToFormat(QImage::Format_RGB32),
              u1.copy(180, 110, 240, 240).convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(u11.convertToFormat(QImage::Format_RGB32),
              u8.copy(270, 165, 360, 360).convertToFormat(QImage::Format_RGB32));
    // The same area: u11 brought down to u3's size shows what u3 shows.
    EXPECT_LT(MeanDifference(u11.scaled(240, 240, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), u3), 6.0);
    for (const QString& name : TopNames) EXPECT_FALSE(s.Exists(name)) << name.toStdString();

    // The run leaves the working state as it found it: frozen, no new frame.
    EXPECT_EQ(s.st.stonemodel.PlanSlot, 2);
    EXPECT_EQ(p.Obj_Pos_y, positionsBefore);
    EXPECT_EQ(p.Obj_Pos_x, xBefore);
    EXPECT_EQ(s.st.core.XLinePosition, 345.5f);
    EXPECT_EQ(s.st.measurement.FrozenFlag, 1);
    EXPECT_EQ(s.st.measurement.GrabCount, grabs);
    EXPECT_EQ(s.st.measurement.ReportPictureZoom, 1);
    EXPECT_EQ(s.st.reports.ReportPictureFlag, 0);
    EXPECT_FALSE(s.st.reports.PictureRunFailed);
}

TEST(ReportPictures, TheEnlargedPicturesDrawTheOverlayAnewAtTheirSize) {
    // "Size%" 200. The X-line (row 345) and the adjust line (column 100) as guide lines in two
    // colours of their own: in "u8.bmp" each is one pixel wide at twice its place in "u1.bmp".
    // With the outline traced again on the enlarged frame, in the mesh's and in the 2D style, the
    // run leaves the station's state as it found it.
    const QColor xColour(250, 0, 0), adjustColour(0, 0, 250);
    for (const int16_t threeD : {int16_t(1), int16_t(0)}) {
        PictureStation s;
        Station& st = s.st;
        st.definitions.GeneralSettings[51] = 200;
        st.definitions.GeneralSettings[71] = 1;
        st.definitions.GeneralSettings[SlotIndex(GeneralSlot::YLine)] = 4;
        st.display.Overlay3D = threeD;
        auto& table = st.measurement.OverlayColorTable;
        for (int k = 2; k <= 5; ++k) table[k].Opacity = 0;
        for (const auto& [k, c] : {std::pair{3, xColour}, std::pair{5, adjustColour}})
            table[k].Red = c.red(), table[k].Green = c.green(), table[k].Blue = c.blue(), table[k].Opacity = 100;
        st.core.XLinePosition = 345;
        st.core.AdjustLineColumn = 100;
        auto& calibration = st.definitions.Calibration1;
        calibration[7] = 128;  // edge threshold
        calibration[15] = 5;   // trace margin
        calibration[48] = -1;  // edge spread
        // The state a run may touch, as the first trace of the outline leaves it.
        ASSERT_TRUE(TraceSilhouette(st, FixedFrame()));
        RedrawPlanOutlines(st);
        const PlanParameters plansBefore = st.stonemodel.Plans;
        const int slotBefore = st.stonemodel.PlanSlot;
        const float xLineBefore = st.core.XLinePosition;
        const MeasurementState m0 = st.measurement;
        const QImage overlayBefore = st.display.Overlay.Image;

        MakeReportPictures(st);
        ASSERT_TRUE(s.ts.Prompts().History.empty()) << s.ts.Prompts().History[0].Text.toStdString();
        const QImage u1 = s.Picture("u1.bmp"), u8 = s.Picture("u8.bmp");
        ASSERT_EQ(u8.size(), QSize(1536, 1152));
        auto rowsOf = [](const QImage& im, int x, const QColor& c) {
            std::vector<int> rows;
            for (int y = 0; y < im.height(); ++y)
                if (QColor(im.pixel(x, y)) == c) rows.push_back(y);
            return rows;
        };
        auto columnsOf = [](const QImage& im, int y, const QColor& c) {
            std::vector<int> columns;
            for (int x = 0; x < im.width(); ++x)
                if (QColor(im.pixel(x, y)) == c) columns.push_back(x);
            return columns;
        };
        EXPECT_EQ(rowsOf(u1, 30, xColour), std::vector<int>{345}) << threeD;
        EXPECT_EQ(rowsOf(u8, 60, xColour), std::vector<int>{690}) << threeD;
        EXPECT_EQ(columnsOf(u1, 20, adjustColour), std::vector<int>{100}) << threeD;
        EXPECT_EQ(columnsOf(u8, 40, adjustColour), std::vector<int>{200}) << threeD;

        const auto& is = st.stonemodel.Plans;
        EXPECT_EQ(is.Obj_Pos_x, plansBefore.Obj_Pos_x);
        EXPECT_EQ(is.Obj_Pos_y, plansBefore.Obj_Pos_y);
        EXPECT_EQ(is.Obj_Pos_z, plansBefore.Obj_Pos_z);
        EXPECT_EQ(is.Diameter, plansBefore.Diameter);
        EXPECT_EQ(st.stonemodel.PlanSlot, slotBefore);
        EXPECT_EQ(st.core.XLinePosition, xLineBefore);
        EXPECT_EQ(st.display.OverlayZoom, 1);
        EXPECT_EQ(st.measurement.ReportPictureZoom, 1);
        const auto& m = st.measurement;
        EXPECT_EQ(m.SilhouetteEdges.Left, m0.SilhouetteEdges.Left);
        EXPECT_EQ(m.SilhouetteEdges.Right, m0.SilhouetteEdges.Right);
        EXPECT_EQ(m.ProfileLandmarks, m0.ProfileLandmarks);
        EXPECT_EQ(m.ViewWidth, m0.ViewWidth);
        EXPECT_EQ(m.ViewHeight, m0.ViewHeight);
        EXPECT_EQ(m.FrozenFlag, m0.FrozenFlag);
        EXPECT_EQ(st.display.Overlay.Image, overlayBefore);
    }
}

TEST(ReportPictures, PicturesOfAFixedStateMatchTheirBaselines) {
    PictureStation s;
    MakeReportPictures(s.st);
    EXPECT_TRUE(MatchesBaseline(s.Picture("u3.bmp"), "reports/pictures_u3", 2, 20));
    EXPECT_TRUE(MatchesBaseline(s.Picture("u11.bmp"), "reports/pictures_u11", 2, 40));
}

TEST(ReportPictures, ALiveViewGrabsANewFrameAndStaysLive) {
    PictureStation s;
    s.st.measurement.FrozenFlag = 0;
    const int grabs = s.st.measurement.GrabCount;
    MakeReportPictures(s.st);
    EXPECT_EQ(s.st.measurement.GrabCount, grabs + 1);
    EXPECT_EQ(s.st.measurement.FrozenFlag, 0);
    EXPECT_EQ(s.Picture("u8.bmp").size(), QSize(1152, 864));
}

TEST(ReportPictures, TheTopViewWritesOnlyItsFourFilesAndTracesNoOutline) {
    PictureStation s;
    for (const QString& name : SideNames + TopNames) s.ts.WriteFile(name, "old");
    s.st.core.ViewFlag = 0;
    s.st.definitions.GeneralSettings[71] = 1;  // "Outline" on: the top view keeps its frame
    s.st.definitions.PixelsPerMm = 100;
    s.st.definitions.SecondViewPixelsPerMm = 150;
    MakeReportPictures(s.st);
    for (const QString& name : SideNames) EXPECT_EQ(s.ts.ReadFile(name), "old") << name.toStdString();
    // L = 200 x 150 / 100 = 300; T = 1.4 x 300 = 420, enlarged 630.
    EXPECT_EQ(s.Picture("u2.bmp").size(), QSize(768, 576));
    EXPECT_EQ(s.Picture("u4.bmp").size(), QSize(420, 420));
    EXPECT_EQ(s.Picture("u9.bmp").size(), QSize(1152, 864));
    EXPECT_EQ(s.Picture("u12.bmp").size(), QSize(630, 630));
    // u4 is u2 at (380 - 210, 290 - 210).
    EXPECT_EQ(s.Picture("u4.bmp").convertToFormat(QImage::Format_RGB32),
              s.Picture("u2.bmp").copy(170, 80, 420, 420).convertToFormat(QImage::Format_RGB32));
    EXPECT_GT(DarkPixels(s.Picture("u2.bmp")), 20000);
}

TEST(ReportPictures, OutlinePicturesHaveAWhiteBackground) {
    PictureStation real;
    MakeRealImagePictures(real.st);
    PictureStation outline;
    MakeOutlinePictures(outline.st);
    EXPECT_EQ(outline.st.reports.OutlinePictureRequest, 0);
    // The dark disk of the frame (about 31 000 pixels) is in the real image only.
    EXPECT_GT(DarkPixels(real.Picture("u1.bmp")), 25000);
    EXPECT_LT(DarkPixels(outline.Picture("u1.bmp")), 3000);
    EXPECT_LT(DarkPixels(outline.Picture("u8.bmp")), 3 * 3000);
    EXPECT_EQ(QColor(outline.Picture("u1.bmp").pixel(5, 570)), QColor(Qt::white));
    EXPECT_EQ(QColor(outline.Picture("u8.bmp").pixel(5, 860)), QColor(Qt::white));
}

TEST(ReportPictures, SizeSettingsOutsideTheRange) {
    struct Case {
        double percent;
        bool written;
        QSize enlarged;  // of u8
        bool told;
    };
    // 768 x 13.03 = 10 007 passes 10 000 pixels a side (13.02 gives 9 999).
    const std::vector<Case> cases = {
        {0, false, {}, false},
        {-50, true, {768, 576}, false},
        {1303, false, {}, true},
    };
    for (const Case& c : cases) {
        PictureStation s;
        s.st.definitions.GeneralSettings[51] = c.percent;
        MakeReportPictures(s.st);
        for (const QString& name : SideNames) EXPECT_EQ(s.Exists(name), c.written) << c.percent;
        if (c.written) {
            EXPECT_EQ(s.Picture("u8.bmp").size(), c.enlarged) << c.percent;
        }
        EXPECT_EQ(s.ts.Prompts().History.size(), c.told ? 1u : 0u) << c.percent;
        EXPECT_EQ(s.st.reports.PictureRunFailed, c.told) << c.percent;
        EXPECT_EQ(s.st.reports.ReportPictureFlag, 0) << c.percent;
    }
}

TEST(ReportPictures, AFailedRunIsToldAndItsPictureBatchNotStarted) {
    PictureStation s;
    s.st.records.Entry.TxtEntries[6] = "5";
    s.st.definitions.FileDefinition.DataFileName = "stones  ";
    auto& g = s.st.definitions.GeneralSettings;
    g[44] = 1;
    g[34] = 0;
    std::vector<QString> started;
    s.st.seams.ReportBatchStandIn = [&](const QString& b) { started.push_back(b); };
    QDir(s.st.ProgramFolder()).mkdir("u8.bmp");
    PrintReport(s.st, 14);
    EXPECT_TRUE(started.empty());
    ASSERT_EQ(s.ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(s.ts.Prompts().History[0].Text.contains("\"u8.bmp\""));
    EXPECT_FALSE(s.Exists("u11.bmp"));
    // The reports that make no pictures still start it.
    PrintReport(s.st, 19);
    EXPECT_EQ(started, std::vector<QString>{"dos1.BAT"});
}

TEST(ReportPictures, APrintScreenWithoutAScreenPictureWritesTheBareFrame) {
    PictureStation s;
    s.st.reports.PrintScreenRequest = 1;
    MakeReportPictures(s.st);
    EXPECT_EQ(s.st.reports.PrintScreenRequest, 0);
    EXPECT_EQ(s.Picture("u1.bmp").convertToFormat(QImage::Format_RGB32), FixedFrame());
    ASSERT_EQ(s.ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(s.ts.Prompts().History[0].Text.contains("only the frame"));
}

TEST(LoadImage, ACancelledOrUnreadableFileChangesNothing) {
    for (const char* answer : {"", "notapicture.bmp", "pipe.bmp"}) {
        PictureStation s;
        s.st.measurement.FrozenFlag = 0;
        if (*answer) {
            if (QString(answer) == "pipe.bmp")  // a named pipe is never opened
                ASSERT_EQ(mkfifo(QFile::encodeName(s.st.FilePath(answer)).constData(), 0644), 0);
            else
                s.ts.WriteFile(answer, "text");
            s.ts.Prompts().FileAnswers = {s.st.FilePath(answer)};
        }
        LoadMeasuringViewImage(s.st);
        // The open dialog, then the message.
        ASSERT_EQ(s.ts.Prompts().History.size(), 2u) << answer;
        EXPECT_EQ(s.ts.Prompts().History[1].Text, "Can' find the  file.") << answer;
        EXPECT_EQ(s.st.measurement.FrozenFlag, 0) << answer;
        EXPECT_FALSE(s.st.measurement.ViewFrozen) << answer;
        EXPECT_TRUE(s.st.mapping3d.StoredFrames.empty()) << answer;
    }
}

TEST(LoadImage, APictureIsStoredAtTheShownImageAndFreezesTheView) {
    PictureStation s;
    s.st.measurement.FrozenFlag = 0;
    s.st.core.ImageSeriesIndex = 1;
    s.st.display.CurrentImageIndex = 5;
    FixedFrame().scaled(384, 288).save(s.st.FilePath("stone.jpg"), "JPG");
    s.ts.Prompts().FileAnswers = {s.st.FilePath("stone.jpg")};
    LoadMeasuringViewImage(s.st);
    EXPECT_EQ(s.ts.Prompts().History.size(), 1u);        // the open dialog only
    ASSERT_EQ(s.st.mapping3d.StoredFrames.size(), 87u);  // 81 x 1 + 5, and one
    EXPECT_EQ(s.st.mapping3d.StoredFrames[86].size(), QSize(768, 576));
    EXPECT_EQ(s.st.measurement.FrozenFlag, 1);
    EXPECT_TRUE(s.st.measurement.ViewFrozen);
}
