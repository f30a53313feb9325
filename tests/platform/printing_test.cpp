// The print service: with no printer a page becomes a PDF whose path the operator is told; a
// printer that fails or a preview closed without printing is told, and the page can still be
// written as a PDF.
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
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
