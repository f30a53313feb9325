// The image print windows as the operator uses them: opening with the report pictures,
// magnifying, dragging and the right-button reset, hiding the labels, loading the stone's own
// pictures, closing into the layout file and printing.
#include <QDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include "platform/platform_services.h"
#include "reports/image_print_windows.h"
#include "reports/reports_services.h"
#include "test_support.h"

namespace {

// A small picture of one colour with a black square in its upper left quarter.
void WritePicture(Station& st, const QString& name, QColor colour) {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(colour);
    for (int y = 4; y < 16; ++y)
        for (int x = 4; x < 16; ++x) picture.setPixelColor(x, y, Qt::black);
    ASSERT_TRUE(picture.save(st.FilePath(name), "BMP"));
}

QColor Middle(const ImagePicture* p) { return p->Picture.pixelColor(40, 30); }

// A measured round of 256 px (a third of the 768 px picture) and its identity.
void Measured(Station& st) {
    st.core.ViewFlag = 1;
    st.definitions.PixelsPerMm = 100;
    auto& p = st.stonemodel.Plans;
    p.ShapeType[0] = 1;
    p.Diameter[0] = 256;
    p.AspectRatio[0] = 1;
    p.Girdle[0] = 3;
    p.CrownHeight[0] = 14.8;
    p.Obj_Pos_x[0] = 384, p.Obj_Pos_y[0] = 288;
    p.Obj_Pos_x_Top[0] = 384, p.Obj_Pos_z[0] = 288;
    st.measurement.Stats.Dia_Max = 260;
    st.records.Particulars.Kapan = " ab12   ";
    st.records.Particulars.Lot = "L7";
    st.records.Particulars.Serial = "12";
}

std::array<int32_t, 11> LayoutRecords(const QByteArray& bytes) {
    std::array<int32_t, 11> L{};
    for (int i = 0; i < 11 && 4 * i + 4 <= bytes.size(); ++i)
        L[i] = qFromLittleEndian<int32_t>(bytes.constData() + 4 * i);
    return L;
}

// A printer that takes the page and keeps it as a PDF, or fails.
class PagePrinter : public Printer {
public:
    explicit PagePrinter(QString path, bool fails = false) : path_(std::move(path)), fails_(fails) {}
    int Pages = 0;
    bool Available() const override { return true; }
    PrinterResult Print(const PrintPage& page, QWidget*, QString* problem) override {
        ++Pages;
        if (fails_) {
            *problem = "The printer is out of paper.";
            return PrinterResult::Failed;
        }
        WritePagePdf(page, path_);
        return PrinterResult::Printed;
    }

private:
    QString path_;
    bool fails_;
};

struct ImageFormTest : ::testing::Test {
    TestStation ts{false};
    Station& st = *ts;
    void SetUp() override {
        Measured(st);
        WritePicture(st, "u1.bmp", Qt::red);
        WritePicture(st, "u2.bmp", Qt::blue);
    }
    imagform* Open() {
        ShowImageForm(st);
        imagform* w = st.windows.Find<imagform>();
        if (w) EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }
};

}  // namespace

TEST_F(ImageFormTest, OpensWithBothPicturesAndMagnifiesTheSelectedOne) {
    imagform* w = Open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Image Print");
    // 1770, 930 twips; as wide as its design (the side picture's right edge at 2040 + 3495 =
    // 5535 twips), and 5535 x 576 / 768 + 1705 = 5856 twips high.
    EXPECT_EQ(w->geometry().topLeft(), QPoint(118, 62));
    EXPECT_EQ(w->width(), 369);
    EXPECT_EQ(w->height(), 390);
    EXPECT_EQ(Middle(w->Image[0]), QColor(Qt::blue));  // the top view "u2.bmp"
    EXPECT_EQ(Middle(w->Image[1]), QColor(Qt::red));   // the side view "u1.bmp"
    // The side view selects picture 1, which lies over picture 0.
    EXPECT_GT(w->Sheet->children().indexOf(w->Image[1]), w->Sheet->children().indexOf(w->Image[0]));
    EXPECT_TRUE(w->automag->isChecked());
    EXPECT_FALSE(w->HScroll1->isVisible());
    EXPECT_FALSE(w->labl[0]->isVisible());
    EXPECT_EQ(w->label1[0]->text(), "L=ab12-L7-12");

    // 768 / (1.2 x 256) = 2.5: the side picture is 2.5 x 369 px wide.
    w->scrl->trigger();
    EXPECT_EQ(w->scrl->text(), "No &Magnify");
    EXPECT_TRUE(w->HScroll1->isVisible());
    EXPECT_EQ(w->HScroll1->value(), 250);
    EXPECT_EQ(w->labl[0]->text(), "X=2.50");
    EXPECT_NEAR(w->Image[1]->width(), 922.5, 1);
    EXPECT_NEAR(w->Image[0]->width(), 369, 1);
    w->HScroll1->setValue(400);
    EXPECT_FLOAT_EQ(w->View.Magnification[1], 4);
    EXPECT_EQ(w->labl[0]->text(), "X=4.00");
    EXPECT_NEAR(w->Image[1]->width(), 1476, 1);
    EXPECT_NEAR(w->Image[1]->height(), 1107, 1);

    // "&Select-1" selects picture 1, "&Select-0" picture 0, which comes to the front.
    w->sel->trigger();
    EXPECT_EQ(w->sel->text(), "&Select-1");
    EXPECT_EQ(w->View.Selected, 1);
    w->sel->trigger();
    EXPECT_EQ(w->sel->text(), "&Select-0");
    EXPECT_EQ(w->View.Selected, 0);
    EXPECT_GT(w->Sheet->children().indexOf(w->Image[0]), w->Sheet->children().indexOf(w->Image[1]));
    EXPECT_EQ(w->HScroll1->value(), 100);
    EXPECT_EQ(w->labl[0]->text(), "X=1.00");
    w->HScroll1->setValue(200);
    EXPECT_NEAR(w->Image[0]->width(), 738, 1);
    EXPECT_NEAR(w->Image[1]->width(), 1476, 1);

    w->scrl->trigger();
    EXPECT_EQ(w->scrl->text(), "&Magnify");
    EXPECT_FALSE(w->HScroll1->isVisible());
    EXPECT_FALSE(w->labl[0]->isVisible());
}

TEST_F(ImageFormTest, DragsTheSelectedPictureAndTheRightButtonPutsItBack) {
    // The layout of a last closing, auto-magnify off: the pictures at their design places, half
    // the window wide (the window as wide as its design, 5535 twips).
    st.reports.ImageLayouts[0] = {1770, 930, 5535, 4680, 0, 1680, 100, 2040, 1560, 100, 1};
    imagform* w = Open();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->automag->isChecked());
    EXPECT_EQ(w->height(), 324);  // 5535 x 0.75 + 705 twips
    EXPECT_EQ(w->Image[1]->pos(), QPoint(136, 104));
    const QPoint bare(290, 95), bare2(305, 98);
    ASSERT_EQ(w->Sheet->childAt(bare), nullptr);
    ASSERT_EQ(w->Sheet->childAt(bare2), nullptr);

    // A right press on picture 0 moves nothing.
    QTest::mousePress(w->Image[0], Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseRelease(w->Image[0], Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(w->Image[1]->pos(), QPoint(136, 104));
    EXPECT_EQ(w->Image[0]->pos(), QPoint(0, 112));
    // On the window it puts the selected picture (the side view's) at 0, 1080 twips.
    QTest::mousePress(w->Sheet, Qt::RightButton, {}, bare);
    QTest::mouseRelease(w->Sheet, Qt::RightButton, {}, bare);
    EXPECT_EQ(w->View.Picture[1], QPoint(0, 1080));
    EXPECT_EQ(w->Image[1]->pos(), QPoint(0, 72));
    EXPECT_EQ(w->Image[0]->pos(), QPoint(0, 112));

    // Dragging over the bare window: the picture stands at the pointer less the grab point.
    QTest::mousePress(w->Sheet, Qt::LeftButton, {}, bare);
    QTest::mouseMove(w->Sheet, bare2);
    EXPECT_EQ(w->View.Picture[1], QPoint(15 * 15, 3 * 15));
    EXPECT_EQ(w->Image[1]->pos(), QPoint(15, 3));
    // Over a picture or a label the pointer moves nothing.
    QTest::mouseMove(w->Sheet, QPoint(30, 30));
    EXPECT_EQ(w->Image[1]->pos(), QPoint(15, 3));
    QTest::mouseRelease(w->Sheet, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_FALSE(w->Dragging);
    // Once released, moves do nothing either.
    QTest::mouseMove(w->Sheet, bare2 + QPoint(5, 5));
    EXPECT_EQ(w->Image[1]->pos(), QPoint(15, 3));
}

TEST_F(ImageFormTest, ClosingWritesTheLayoutFileAndTheNextOpeningRestoresIt) {
    ts.WriteFile("image", "yes");
    st.reports.ReportPictureFlag = 1;
    imagform* w = Open();
    ASSERT_TRUE(w);
    w->automag->trigger();
    EXPECT_FALSE(w->automag->isChecked());
    w->scrl->trigger();
    w->HScroll1->setValue(300);
    w->ext->trigger();
    EXPECT_EQ(st.windows.Find<imagform>(), nullptr);
    EXPECT_EQ(st.reports.ReportPictureFlag, 0);

    const QByteArray bytes = ts.ReadFile("image1");
    ASSERT_EQ(bytes.size(), 44);
    const std::array<int32_t, 11> L = LayoutRecords(bytes);
    EXPECT_EQ(L[0], 1770);
    EXPECT_EQ(L[1], 930);
    EXPECT_EQ(L[2], 5535);
    EXPECT_EQ(L[3], 324 * 15);  // the free layout's height: 5535 x 0.75 + 705 twips
    EXPECT_EQ(L[6], 100);
    EXPECT_EQ(L[9], 300);
    EXPECT_EQ(L[10], 1);

    // The file is read at the next opening, with the values of this run forgotten.
    st.reports.ImageLayouts = {};
    w = Open();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->automag->isChecked());
    EXPECT_FLOAT_EQ(w->View.Magnification[1], 3);
    EXPECT_EQ(w->height(), 324);
    EXPECT_EQ(w->View.Picture[1], QPoint(L[7], L[8]));
    // Opening again unloads the open window first, which writes the file.
    QFile::remove(st.FilePath("image1"));
    imagform* again = Open();
    EXPECT_NE(again, w);
    EXPECT_EQ(ts.ReadFile("image1"), bytes);
}

TEST_F(ImageFormTest, PrintsTheWindowWithoutItsButtonAndCloses) {
    st.stonemodel.Plans.ShapeType[0] = 4;
    st.stonemodel.Plans.AspectRatio[0] = 1.5;
    imagform* w = Open();
    ASSERT_TRUE(w);
    // A printer that fails keeps the window, as the operator left it.
    QTemporaryDir dir;
    auto* failing = new PagePrinter(dir.filePath("failed.pdf"), true);
    st.platform.Print.reset(failing);
    ts.Prompts().Answers = {PromptAnswer::No};
    w->Command1->click();
    EXPECT_EQ(failing->Pages, 1);
    EXPECT_EQ(st.windows.Find<imagform>(), w);
    EXPECT_TRUE(w->Command1->isVisible());
    EXPECT_FALSE(w->HScroll1->isVisible());

    auto* printer = new PagePrinter(dir.filePath("printed.pdf"));
    st.platform.Print.reset(printer);
    w->pro->trigger();
    EXPECT_EQ(printer->Pages, 1);
    const QString text = PdfText(dir.filePath("printed.pdf"));
    for (const char* label : {"L=ab12-L7-12", "D=2.56-3.84", "G=3.00[1.70]", "h=14.80%", "Y=1.500"})
        EXPECT_TRUE(text.contains(label)) << label << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("PRINT")) << text.toStdString();
    EXPECT_EQ(st.windows.Find<imagform>(), nullptr);
    EXPECT_EQ(ts.ReadFile("image1").size(), 44);

    // No printer: the page goes into a PDF in the program folder's "Prints".
    st.platform.Print.reset();
    imagform* w2 = Open();
    ASSERT_TRUE(w2);
    w2->pro->trigger();
    const QStringList pdfs = QDir(st.FilePath("Prints")).entryList({"imagform*.pdf"});
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_FALSE(PdfText(QDir(st.FilePath("Prints")).filePath(pdfs[0])).contains("PRINT"));
}

TEST_F(ImageFormTest, ItsPagePrintsEveryLabelAndBothPicturesWhole) {
    // An oval weighed against the operator's weight, with its view diameters: all fifteen labels
    // show.
    st.stonemodel.Plans.ShapeType[0] = 4;
    st.stonemodel.Plans.AspectRatio[0] = 1.5;
    st.stonemodel.Plans.Weight[0] = 0.512;
    st.stonemodel.UserWeight = 0.8;
    st.measurement.Stats.Dia_Min = 250;
    st.measurement.Stats.Dia_Mean = 255;
    struct Case {
        const char* what;
        std::array<int32_t, 11> layout;  // the layout values of a last closing; zeros: none
    };
    const Case cases[] = {
        {"first opening", {}},
        // A window left narrower than its design (the old default width) opens as wide as it.
        {"a narrow layout, free pictures", {1770, 930, 3615, 4680, 0, 1680, 100, 2040, 1560, 100, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        st.reports.ImageLayouts[0] = c.layout;
        imagform* w = Open();
        ASSERT_TRUE(w);
        // Every label and, in the free layout, both pictures lie inside the window.
        for (QLineEdit* l : w->label1) {
            ASSERT_FALSE(l->text().isEmpty()) << l->objectName().toStdString();
            EXPECT_TRUE(w->Sheet->rect().contains(l->geometry())) << l->objectName().toStdString();
        }
        if (!w->automag->isChecked())
            for (ImagePicture* p : w->Image)
                EXPECT_TRUE(w->Sheet->rect().contains(p->geometry())) << p->objectName().toStdString();
        QTemporaryDir dir;
        auto* printer = new PagePrinter(dir.filePath("photo.pdf"));
        st.platform.Print.reset(printer);
        std::vector<QString> labels;
        for (QLineEdit* l : w->label1) labels.push_back(l->text().simplified());
        w->pro->trigger();
        ASSERT_EQ(printer->Pages, 1);
        const QString text = PdfText(dir.filePath("photo.pdf"));
        for (const QString& label : labels)
            EXPECT_TRUE(text.contains(label)) << label.toStdString() << "\n" << text.toStdString();
    }
}

TEST_F(ImageFormTest, HidesAndShowsTheLabelsAndLoadsTheStonesOwnPictures) {
    imagform* w = Open();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->label1[14]->isVisible());  // a round stone has no ratio label
    w->labs->trigger();
    EXPECT_EQ(w->labs->text(), "&labels");
    for (QLineEdit* l : w->label1) EXPECT_FALSE(l->isVisible()) << l->objectName().toStdString();
    // Shown again as an oval: the ratio label too.
    st.stonemodel.Plans.ShapeType[0] = 4;
    w->labs->trigger();
    EXPECT_EQ(w->labs->text(), "No &labels");
    for (QLineEdit* l : w->label1) EXPECT_TRUE(l->isVisible()) << l->objectName().toStdString();

    // "&Load": kapan, lot and serial run together, then "1.bmp" and "2.bmp"; a missing file
    // leaves its picture.
    WritePicture(st, "ab12L7121.bmp", Qt::green);
    w->load->trigger();
    EXPECT_EQ(Middle(w->Image[0]), QColor(Qt::green));
    EXPECT_EQ(Middle(w->Image[1]), QColor(Qt::red));
    EXPECT_TRUE(ts.Prompts().History.empty());
    // An identity that is no file name loads nothing and says so.
    st.records.Particulars.Kapan = "../x    ";
    WritePicture(st, "u1.bmp", Qt::yellow);
    w->load->trigger();
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains("file name"));
    EXPECT_EQ(Middle(w->Image[0]), QColor(Qt::green));
}

TEST_F(ImageFormTest, LooksAsItsBaseline) {
    st.reports.ImageLayouts[0] = {1770, 930, 5535, 4680, 0, 1680, 100, 2040, 1560, 100, 1};
    st.stonemodel.Plans.Weight[0] = 0.512;
    st.stonemodel.UserWeight = 0.8;
    st.definitions.FileDefinition.Operator = "RAVI    ";
    imagform* w = Open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(MatchesBaseline(w->Sheet->grab().toImage(), "reports/imagform", 40, 200));
}

TEST(ImageFor1Window, ShowsTheSidePictureAloneAndKeepsItsOwnLayoutFile) {
    TestStation ts(false);
    Station& st = *ts;
    Measured(st);
    WritePicture(st, "u1.bmp", Qt::red);
    ShowSingleImagePrint(st);
    imagfor1* w = st.windows.Find<imagfor1>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Image Print");
    EXPECT_EQ(Middle(w->Image[0]), QColor(Qt::red));
    EXPECT_EQ(w->Image[1], nullptr);
    for (QLineEdit* l : w->label1) EXPECT_EQ(l, nullptr);
    EXPECT_EQ(w->HScroll1->x(), 56);  // 840 twips
    // 768 / (1.4 x 256 x 1) = 2.142857 for its one picture, also in the side view.
    EXPECT_FLOAT_EQ(w->View.Magnification[0], 2.14f);
    w->sel->trigger();
    EXPECT_EQ(w->sel->text(), "&Select-0");
    w->labs->trigger();
    EXPECT_EQ(w->labs->text(), "No &labels");
    // Opening it again unloads it first.
    ShowSingleImagePrint(st);
    EXPECT_EQ(LayoutRecords(ts.ReadFile("imag11"))[6], 214);
    EXPECT_FALSE(QFile::exists(st.FilePath("image1")));
    imagfor1* again = st.windows.Find<imagfor1>();
    ASSERT_TRUE(again);
    again->refr->trigger();
    EXPECT_EQ(st.windows.Find<imagfor1>(), nullptr);
}
