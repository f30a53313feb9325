// The print service: with no printer a page becomes a PDF whose path the operator is told; a
// printer that fails or a preview closed without printing is told, and the page can still be
// written as a PDF; a window's page reaches the printer as texts and lines, in a preview that
// shows the whole page large.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/platform_services.h"
#include "test_support.h"

namespace {

class FakePrinter : public Printer {
public:
    PrinterResult Answer = PrinterResult::Printed;
    int Pages = 0;
    bool Available() const override { return true; }
    PrinterResult Print(const PrintPage&, QWidget*, QString* problem) override {
        ++Pages;
        if (Answer == PrinterResult::Failed && problem) *problem = "The printer lp0 is out of paper.";
        return Answer;
    }
};

PrintPage TextPage() {
    PrintPage page;
    page.Title = "Test page";
    page.FileStem = "Test";
    page.Size = QSizeF(700, 100);
    page.Paint = [](QPainter& p) {
        p.drawText(QPointF(10, 30), "First line 12.34");
        p.drawText(QPointF(10, 60), "Second line [Blue       ]");
    };
    return page;
}

QStringList Pdfs(const QString& folder) { return QDir(folder).entryList({"*.pdf"}, QDir::Files); }

// A window made as the report windows are: labels and a read-only box on white, and a ruled line.
class SampleWindow : public QWidget {
public:
    SampleWindow() {
        setWindowTitle("Sample");
        resize(600, 240);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
        Value = new QLabel("Diameter 6.512 mm", this);
        Value->setFont(QFont("DejaVu Sans", 12));
        Value->move(20, 20);
        Value->adjustSize();
        auto* box = new QLineEdit("Girdle 3.25%", this);
        box->setReadOnly(true);
        box->setFrame(false);
        box->setGeometry(20, 120, 200, 24);
    }
    QLabel* Value = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(20, 90, 580, 90);
    }
};

// The width in points of the first word of a PDF's text that equals word (pdftotext's boxes).
double PdfWordWidth(const QString& path, const QString& word) {
    QProcess p;
    p.start("pdftotext", {"-bbox", path, "-"});
    if (!p.waitForFinished(20000)) return -1;
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression box(
        R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
    for (auto it = box.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(3) == word) return m.captured(2).toDouble() - m.captured(1).toDouble();
    }
    return -1;
}

}  // namespace

TEST(PrintService, WithoutAPrinterThePageIsWrittenAsAPdfAndItsPathTold) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Prints");
    ScriptedPrompts ask;
    auto none = CreateNoPrinter();
    const PrintOutcome out = PrintPageOut(*none, ask, folder, TextPage());
    EXPECT_EQ(out.Result, PrinterResult::Printed);
    ASSERT_EQ(Pdfs(folder).size(), 1u);
    EXPECT_EQ(QFileInfo(out.PdfPath).dir().absolutePath(), QDir(folder).absolutePath());
    EXPECT_TRUE(QFileInfo(out.PdfPath).fileName().startsWith("Test_"));
    const QString text = PdfText(out.PdfPath);
    EXPECT_TRUE(text.contains("First line 12.34")) << text.toStdString();
    EXPECT_TRUE(text.contains("Second line [Blue ]")) << text.toStdString();
    ASSERT_EQ(ask.History.size(), 1u);
    EXPECT_TRUE(ask.History[0].Text.startsWith("No printer is available."));
    EXPECT_TRUE(ask.History[0].Text.contains(out.PdfPath));
    // A second page in the same second gets a name of its own.
    const PrintOutcome second = PrintPageOut(*none, ask, folder, TextPage());
    EXPECT_NE(second.PdfPath, out.PdfPath);
    EXPECT_EQ(Pdfs(folder).size(), 2u);
}

TEST(PrintService, APrinterThatDoesNotPrintLeavesThePdfToTheOperator) {
    struct Case {
        PrinterResult printer;
        PromptAnswer answer;  // to "Write it as a PDF file instead?"
        const char* said;
        bool pdf;
    };
    const Case cases[] = {
        {PrinterResult::Printed, PromptAnswer::Yes, nullptr, false},
        {PrinterResult::Cancelled, PromptAnswer::No, "The page was not printed.", false},
        {PrinterResult::Cancelled, PromptAnswer::Yes, "The page was not printed.", true},
        {PrinterResult::Failed, PromptAnswer::Yes, "The printer lp0 is out of paper.", true},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ScriptedPrompts ask;
        ask.Answers = {c.answer};
        FakePrinter printer;
        printer.Answer = c.printer;
        const PrintOutcome out = PrintPageOut(printer, ask, dir.path(), TextPage());
        EXPECT_EQ(printer.Pages, 1);
        EXPECT_EQ(Pdfs(dir.path()).size(), c.pdf ? 1u : 0u) << static_cast<int>(c.printer);
        EXPECT_EQ(out.PdfPath.isEmpty(), !c.pdf);
        if (!c.said) {
            EXPECT_TRUE(ask.History.empty());
            continue;
        }
        ASSERT_FALSE(ask.History.empty());
        EXPECT_TRUE(ask.History[0].Text.startsWith(c.said)) << ask.History[0].Text.toStdString();
        EXPECT_EQ(ask.History[0].Buttons, PromptButtons::YesNo);
        if (c.pdf) {
            EXPECT_TRUE(ask.History.back().Text.contains(out.PdfPath));
        }
    }
}

TEST(PrintService, AFolderThatCannotBeMadeIsToldAndNothingIsPrinted) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("Prints"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
    blocker.close();
    ScriptedPrompts ask;
    auto none = CreateNoPrinter();
    const PrintOutcome out = PrintPageOut(*none, ask, dir.filePath("Prints"), TextPage());
    EXPECT_EQ(out.Result, PrinterResult::Failed);
    ASSERT_EQ(ask.History.size(), 1u);
    EXPECT_TRUE(ask.History[0].Text.contains("cannot be made"));
}

TEST(PrintService, AWindowsPageKeepsItsTextsAsTextAtTheirSizeOnAPrinterAndInAPdfFile) {
    SampleWindow w;
    const PrintPage page = WidgetPage(&w, "Sample");
    // "Diameter" takes the same share of the page's width as of the window's.
    const double share = QFontMetricsF(w.Value->font()).horizontalAdvance("Diameter") / w.width();
    QTemporaryDir dir;
    struct Case {
        const char* what;
        std::function<bool(const QString&)> print;  // writes the page into a PDF file
        std::function<double()> drawnWidth;         // the width in points the page is drawn on
    };
    QPrinter printer(QPrinter::HighResolution);
    const Case cases[] = {
        {"a printer",
         [&](const QString& path) {
             printer.setOutputFormat(QPrinter::PdfFormat);
             printer.setOutputFileName(path);
             return PaintPrinterPage(printer, page);
         },
         [&] { return printer.pageLayout().paintRect(QPageLayout::Point).width(); }},
        {"a PDF file", [&](const QString& path) { return WritePagePdf(page, path); },
         // A wide page goes on A4 landscape within margins of 10 mm.
         [] { return (297 - 20) / 25.4 * 72; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QString(c.what).replace(' ', '_') + ".pdf");
        ASSERT_TRUE(c.print(path));
        EXPECT_FALSE(PdfFonts(path).isEmpty());
        EXPECT_EQ(PdfPictureCount(path), 0);
        const QString text = PdfText(path);
        EXPECT_TRUE(text.contains("Diameter 6.512 mm")) << text.toStdString();
        EXPECT_TRUE(text.contains("Girdle 3.25%")) << text.toStdString();
        EXPECT_NEAR(PdfWordWidth(path, "Diameter"), share * c.drawnWidth(), 0.05 * share * c.drawnWidth());
    }
}

TEST(PrintService, ThePreviewOpensMostOfTheScreenLargeWithTheWholePageInViewAndPrintsIt) {
    SampleWindow w;
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("previewed.pdf"));
    QSize shown;
    QPrintPreviewWidget::ZoomMode mode = QPrintPreviewWidget::CustomZoom;
    QString title;
    // The operator looks at the preview and prints from it.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!preview) return;
        look.stop();
        shown = preview->size();
        title = preview->windowTitle();
        auto* view = preview->findChild<QPrintPreviewWidget*>();
        ASSERT_TRUE(view);
        mode = view->zoomMode();
        view->print();
        preview->accept();
    });
    look.start(10);
    QString problem;
    EXPECT_EQ(PreviewPage(printer, WidgetPage(&w, "Sample"), nullptr, &problem), PrinterResult::Printed);
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_GE(shown.width(), 0.75 * screen.width()) << shown.width() << " of " << screen.width();
    EXPECT_GE(shown.height(), 0.75 * screen.height()) << shown.height() << " of " << screen.height();
    EXPECT_EQ(mode, QPrintPreviewWidget::FitInView);
    EXPECT_EQ(title, "Sample");
    EXPECT_TRUE(PdfText(dir.filePath("previewed.pdf")).contains("Diameter 6.512 mm"));
}
