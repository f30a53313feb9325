// The image print windows' load, layout, labels and layout files, computed without a window.
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

#include "reports/image_print.h"
#include "test_support.h"

namespace {

// The measuring picture of 768 x 576 pixels a new station has.
constexpr int W = 768;

// Eleven little-endian 32-bit records.
QByteArray LayoutBytes(const std::array<int32_t, 11>& L) {
    QByteArray bytes;
    for (int32_t v : L) {
        char b[4];
        qToLittleEndian<int32_t>(v, b);
        bytes.append(b, 4);
    }
    return bytes;
}

void Plan(Station& st, int shape, double diameter, double ratio) {
    auto& p = st.stonemodel.Plans;
    p.ShapeType[0] = static_cast<int16_t>(shape);
    p.Diameter[0] = diameter;
    p.AspectRatio[0] = ratio;
}

}  // namespace

TEST(ImagePrintLoad, FirstOpeningWithoutTheMarkerTakesTheDefaultsWhateverTheLayoutFileHolds) {
    TestStation ts(false);
    Station& st = *ts;
    ASSERT_EQ(st.measurement.ScaleWidth, W);
    const QByteArray stored = LayoutBytes({15, 15, 6000, 6000, 30, 30, 300, 45, 45, 400, 1});
    for (const char* name : {"image0", "image1", "imag10", "imag11"}) ts.WriteFile(name, stored);
    for (int16_t view : {0, 1}) {
        st.core.ViewFlag = view;
        for (auto kind : {ImagePrintKind::Form, ImagePrintKind::Single}) {
            const ImagePrintView v = LoadImagePrintView(st, kind);
            // imagform as wide as its design: its side picture ends at 2040 + 3495 twips.
            EXPECT_EQ(v.Window, QRect(1770, 930, kind == ImagePrintKind::Form ? 5535 : 3615, 4680));
            EXPECT_TRUE(v.AutoMagnify);
            EXPECT_EQ(v.Selected, kind == ImagePrintKind::Form && view == 1 ? 1 : 0);
        }
    }
    // A marker of two bytes is too short to read the files.
    ts.WriteFile("image", "ab");
    EXPECT_EQ(LoadImagePrintView(st, ImagePrintKind::Form).Window, QRect(1770, 930, 5535, 4680));
    EXPECT_EQ(ts.ReadFile("image1"), stored);
}

TEST(ImagePrintLoad, AutoMagnifySizesTheSelectedPictureAfterThePlan) {
    struct Case {
        const char* what;
        ImagePrintKind kind;
        int16_t view;
        int shape;
        double D, R;
        float m0, m1;
        int scroll;
        const char* text;
    };
    const Case cases[] = {
        // 768 / (1.2 x 256) = 2.5 for the side picture.
        {"side, D = W/3", ImagePrintKind::Form, 1, 1, W / 3.0, 1, 1, 2.5f, 250, "X=2.50"},
        // 1.2 x 700 = 840 is above 768: 0.914 is raised to 1.
        {"side, a large stone", ImagePrintKind::Form, 1, 1, 700, 1, 1, 1, 100, "X=1.00"},
        // 768 / (1.5 x 200 x 1.28) = 2.
        {"top view", ImagePrintKind::Form, 0, 4, 200, 1.28, 2, 1, 200, "X=2.00"},
        // 768 / (1.4 x 200 x 1.5) = 1.828571: the scroll bar at 183.
        {"imagfor1, side view", ImagePrintKind::Single, 1, 4, 200, 1.5, 1.828571f, 1, 183, "X=1.83"},
        // 768 / (1.2 x 40) = 16 is kept to 10, which the scroll bar shows as 100.
        {"side, a small stone", ImagePrintKind::Form, 1, 1, 40, 1, 1, 10, 100, "X=10.00"},
        // No plan size: the magnification stays 1.
        {"no diameter", ImagePrintKind::Form, 1, 1, 0, 1, 1, 1, 100, "X=1.00"},
        {"no ratio", ImagePrintKind::Single, 1, 1, 300, 0, 1, 1, 100, "X=1.00"},
    };
    for (const Case& c : cases) {
        TestStation ts(false);
        Station& st = *ts;
        st.core.ViewFlag = c.view;
        Plan(st, c.shape, c.D, c.R);
        const ImagePrintView v = LoadImagePrintView(st, c.kind);
        EXPECT_FLOAT_EQ(v.Magnification[0], c.m0) << c.what;
        EXPECT_FLOAT_EQ(v.Magnification[1], c.m1) << c.what;
        const float selected = v.Magnification[v.Selected];
        EXPECT_EQ(MagnificationScrollValue(selected), c.scroll) << c.what;
        EXPECT_EQ(MagnificationText(selected), c.text) << c.what;
    }
}

TEST(ImagePrintLayoutFile, ClosingWritesElevenRecordsAndTheNextOpeningRestoresThem) {
    TestStation ts(false);
    Station& st = *ts;
    st.core.ViewFlag = 1;
    st.reports.ReportPictureFlag = 1;
    ImagePrintView v;
    v.Window = QRect(1500, 900, 6000, 5000);
    v.Picture = {QPoint(100, -200), QPoint(300, 400)};
    v.Magnification = {2.5f, 1.254f};
    v.Selected = 1;
    v.AutoMagnify = false;
    ASSERT_TRUE(SaveImagePrintLayout(st, ImagePrintKind::Form, v, nullptr));
    EXPECT_EQ(st.reports.ReportPictureFlag, 0);
    // 1.254 x 100 = 125.4 is stored as 125.
    const QByteArray written = LayoutBytes({1500, 900, 6000, 5000, 100, -200, 250, 300, 400, 125, 1});
    ASSERT_EQ(written.size(), 44);
    EXPECT_EQ(ts.ReadFile("image1"), written);
    EXPECT_FALSE(QFile::exists(st.FilePath("image0")));

    // Without the marker the values of the last closing come back, whatever the file holds.
    ts.WriteFile("image1", LayoutBytes({45, 45, 3000, 3000, 0, 0, 0, 0, 0, 0, 0}));
    auto expectRestored = [&](const char* how) {
        const ImagePrintView r = LoadImagePrintView(st, ImagePrintKind::Form);
        EXPECT_EQ(r.Window, v.Window) << how;
        EXPECT_EQ(r.Picture, v.Picture) << how;
        EXPECT_FLOAT_EQ(r.Magnification[0], 2.5f) << how;
        EXPECT_FLOAT_EQ(r.Magnification[1], 1.25f) << how;
        EXPECT_FALSE(r.AutoMagnify) << how;
    };
    expectRestored("from the last closing");
    // With the marker the file is read.
    ts.WriteFile("image1", written);
    st.reports.ImageLayouts = {};
    ts.WriteFile("image", "yes");
    expectRestored("from the file");

    // A file of three records: the others count as 0, so the size and magnifications are new;
    // a width narrower than the design's is widened to it.
    ts.WriteFile("image1", LayoutBytes({45, 60, 3000, 0, 0, 0, 0, 0, 0, 0, 0}).left(12));
    const ImagePrintView s = LoadImagePrintView(st, ImagePrintKind::Form);
    EXPECT_EQ(s.Window, QRect(45, 60, 5535, 4680));
    ts.WriteFile("imag11", LayoutBytes({45, 60, 3000, 0, 0, 0, 0, 0, 0, 0, 0}).left(12));
    EXPECT_EQ(LoadImagePrintView(st, ImagePrintKind::Single).Window, QRect(45, 60, 3000, 4680));
    EXPECT_TRUE(s.AutoMagnify);
    // A view whose layout file is missing gets an empty one.
    st.core.ViewFlag = 0;
    LoadImagePrintView(st, ImagePrintKind::Single);
    EXPECT_TRUE(QFile::exists(st.FilePath("imag10")));
    EXPECT_EQ(ts.ReadFile("imag10").size(), 0);
}

TEST(ImagePrintLayoutFile, ImagFor1KeepsTheSecondPictureAsItWasRead) {
    TestStation ts(false);
    Station& st = *ts;
    ts.WriteFile("image", "yes");
    ts.WriteFile("imag11", LayoutBytes({150, 150, 3000, 4000, 15, 30, 150, 777, 888, 300, 1}));
    ImagePrintView v = LoadImagePrintView(st, ImagePrintKind::Single);
    EXPECT_FLOAT_EQ(v.Magnification[0], 1.5f);
    v.Picture[1] = QPoint(1, 2);
    ASSERT_TRUE(SaveImagePrintLayout(st, ImagePrintKind::Single, v, nullptr));
    EXPECT_EQ(ts.ReadFile("imag11"), LayoutBytes({150, 150, 3000, 4000, 15, 30, 150, 777, 888, 300, 1}));
}

TEST(ImagePrintLayoutFile, AnUnwritableFileIsReportedAndTheValuesAreKept) {
    TestStation ts(false);
    Station& st = *ts;
    ASSERT_TRUE(QDir().mkpath(st.FilePath("image1")));  // a folder where the file should be
    ImagePrintView v;
    v.Window = QRect(150, 150, 3000, 4000);
    QString problem;
    EXPECT_FALSE(SaveImagePrintLayout(st, ImagePrintKind::Form, v, &problem));
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_EQ(st.reports.ImageLayouts[0][0], 150);
}

TEST(ImagePrintArrange, AutoMagnifyCentresThePlanAndTheFreeLayoutKeepsThePlaces) {
    TestStation ts(false);
    Station& st = *ts;
    auto& p = st.stonemodel.Plans;
    p.Obj_Pos_x[0] = 400, p.Obj_Pos_y[0] = 300;      // side view
    p.Obj_Pos_x_Top[0] = 384, p.Obj_Pos_z[0] = 288;  // top view: the picture's middle
    ImagePrintView v;
    v.Magnification = {1, 2};
    v.Picture = {QPoint(60, 1680), QPoint(2040, 1560)};
    // W 768, H 576: the window is 3615 x 0.75 + 1705 = 4416.25 high.
    ImagePrintArrangement a = ArrangeImagePrint(st, ImagePrintKind::Form, v, 3615, 3615);
    EXPECT_EQ(a.WindowHeight, 4416);
    // Picture 1: 7230 x 5422.5; left 2 x 7 x (384 - 400) + (3615 - 7230) / 2 = -2031.5,
    // top 2 x 7 x (288 - 300) + (4416 - 5422) / 2 = -671.
    EXPECT_EQ(a.Picture[1], QRect(-2032, -671, 7230, 5422));
    // Picture 0, the plan in its middle: left 0, top (4416 - 2711) / 2 = 852.5.
    EXPECT_EQ(a.Picture[0], QRect(0, 852, 3615, 2711));
    // imagfor1 centres its one picture after the top view too.
    EXPECT_EQ(ArrangeImagePrint(st, ImagePrintKind::Single, v, 3615, 3615).Picture[0], a.Picture[0]);

    // Free layout: 3615 x 0.75 + 705 = 3416.25; half the width times the magnification.
    v.AutoMagnify = false;
    a = ArrangeImagePrint(st, ImagePrintKind::Form, v, 3615, 3615);
    EXPECT_EQ(a.WindowHeight, 3416);
    EXPECT_EQ(a.Picture[0], QRect(60, 1680, 1808, 1356));  // 1807.5 x 1355.6
    EXPECT_EQ(a.Picture[1], QRect(2040, 1560, 3615, 2711));
}

TEST(ImagePrintLabels, RoundAndFancyStones) {
    TestStation ts(false);
    Station& st = *ts;
    st.definitions.PixelsPerMm = 100;
    st.definitions.CurrentShapeName = "Brilliant";
    st.definitions.FileDefinition.Operator = "RAVI    ";
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    Plan(st, 1, 520, 1.45);
    p.Girdle[0] = 3;
    p.CrownHeight[0] = 14.8;
    p.TotalDepth[0] = 61.6f;
    p.BottomAngle[0] = 40.8;
    p.TopAngle[0] = 34.5f;
    p.Weight[0] = 0.512;
    sm.UserWeight = 0.8;
    sm.CHARNI = 2.5f;
    sm.CurrentWeightAdjust = 130;
    sm.TablePercent = 57.25f;
    sm.UsableHeight = 322.4;
    sm.CL_value = 1.234, sm.CL1_value = 1.2, sm.TL_value = 0.5;
    auto& s = st.measurement.Stats;
    // The view diameters around a mean of 500, apart from the plan's 520.
    s.Dia_Max = 505, s.Dia_Min = 495, s.Dia_Mean = 500;
    auto& id = st.records.Particulars;
    id.Kapan = " ab12   ", id.Lot = " L7 ", id.Serial = "12";

    const std::array<QString, 15> round = {
        "L=ab12-L7-12",
        "C=2.5  [B]",
        "51.2 / 80.0",    // 0.512 and 0.8 in hundredths
        "64.0%RAVI    ",  // 0.512 / 0.8
        "D=5.20-5.05",    // 520 / 100 and the largest view diameter 505 / 100
        "G=3.00[1.70]",   // 3 - 130 x 0.01
        "h=14.80%",
        "H=61.60%",
        "B=40.80'",
        "T=34.50'",
        "Tb=57.25%",
        "H=62.00%",  // 100 x 322.4 / 520 (by the mean 500: 64.48)
        // 520 x 14.8 / 100 / 100 + 0.5 = 1.2696; 520 x 17.8 / 100 / 100 + 0.5 = 1.4256
        "CL=1.23[1.20]TL=.50h=1.27G=1.43",
        "d=02.00%",  // (505 - 495) / 500
        "",
    };
    const std::array<QString, 15> texts = ImageFormLabels(st);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(texts[i], round[i]) << "label " << i;
    EXPECT_FALSE(ImagePrintFancyShape(st));

    // An oval: width and length (520 x 1.45 = 754), and its ratio.
    p.ShapeType[0] = 4;
    EXPECT_TRUE(ImagePrintFancyShape(st));
    EXPECT_EQ(ImageFormLabels(st)[4], "D=5.20-7.54");
    EXPECT_EQ(ImageFormLabels(st)[14], "Y=1.450");

    // No user weight, no mean diameter, no plan diameter: nothing divides by 0.
    sm.UserWeight = 0;
    s.Dia_Mean = 0;
    p.Diameter[0] = 0;
    const std::array<QString, 15> bare = ImageFormLabels(st);
    EXPECT_EQ(bare[2], "");
    EXPECT_EQ(bare[3], "");
    EXPECT_EQ(bare[13], "");
    EXPECT_EQ(bare[11], "H=---%");
}

TEST(ImagePrintLoadPictures, TheIdentityMustMakeOneFileName) {
    struct Case {
        const char* kapan;
        const char* lot;
        const char* serial;
        const char* stem;  // null: refused
    };
    const Case cases[] = {
        {" ab12   ", " L7 ", "12", "ab12L712"}, {"AB/1    ", "L7", "12", nullptr},
        {"..      ", "", "", nullptr},          {"AB\\1    ", "L7", "12", nullptr},
        {"AB\t1    ", "L7", "12", nullptr},     {"K#1~    ", "L7", "3", "K#1~L73"},
    };
    for (const Case& c : cases) {
        TestStation ts(false);
        Station& st = *ts;
        st.records.Particulars.Kapan = c.kapan;
        st.records.Particulars.Lot = c.lot;
        st.records.Particulars.Serial = c.serial;
        QString problem;
        const QString stem = StonePictureStem(st, &problem);
        if (c.stem) {
            EXPECT_EQ(stem, c.stem);
        } else {
            EXPECT_TRUE(stem.isNull()) << c.kapan;
            EXPECT_TRUE(problem.contains("file name")) << c.kapan;
        }
    }
}
