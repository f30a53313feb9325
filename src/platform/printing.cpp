#include "platform/printing.h"

#include <QDateTime>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QScreen>
#include <QWidget>

#include "platform/diagnostic_log.h"

namespace {

// Draws the page into the target rectangle of a painter that is already begun.
void DrawPage(QPainter& p, const PrintPage& page, const QRectF& target) {
    if (!page.Paint || page.Size.isEmpty()) return;
    const double scale = std::min(target.width() / page.Size.width(), target.height() / page.Size.height());
    p.save();
    p.translate(target.topLeft());
    p.scale(scale, scale);
    page.Paint(p);
    p.restore();
}

class SystemPrinter : public Printer {
public:
    bool Available() const override { return !QPrinterInfo::availablePrinters().isEmpty(); }

    PrinterResult Print(const PrintPage& page, QWidget* parent, QString* problem) override {
        QPrinter printer(QPrinterInfo::defaultPrinter().isNull() ? QPrinterInfo::availablePrinters().first()
                                                                 : QPrinterInfo::defaultPrinter());
        const PrinterResult result = PreviewPage(printer, page, parent, problem);
        if (result == PrinterResult::Printed)
            qCInfo(PlatformLog).noquote() << "printed"
                                          << "\"" + page.Title + "\""
                                          << "on the printer" << printer.printerName();
        return result;
    }
};

class NoPrinter : public Printer {
public:
    bool Available() const override { return false; }
    PrinterResult Print(const PrintPage&, QWidget*, QString* problem) override {
        if (problem) *problem = QStringLiteral("No printer is available.");
        return PrinterResult::Failed;
    }
};

// A file name in the folder that no file has yet.
QString NewPdfPath(const QString& folder, const QString& stem) {
    const QString base = (stem.isEmpty() ? QStringLiteral("page") : stem) + "_" +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString path = QDir(folder).filePath(base + ".pdf");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QString("%1_%2.pdf").arg(base).arg(n));
    return path;
}

}  // namespace

bool PaintPrinterPage(QPrinter& printer, const PrintPage& page) {
    // A window's page is played from a recording whose texts take their size at the printer's
    // resolution: the printer works in the units the windows are laid out in (the screen's), so
    // that the texts keep their size on the page. Texts and lines still reach the printer as
    // texts and lines; only pictures keep a resolution of their own.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        printer.setResolution(qRound(screen->logicalDotsPerInchY()));
    QPainter p;
    if (!p.begin(&printer)) return false;
    DrawPage(p, page, p.viewport());
    p.end();
    return true;
}

PrinterResult PreviewPage(QPrinter& printer, const PrintPage& page, QWidget* parent, QString* problem) {
    printer.setDocName(page.Title);
    bool began = true;
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(page.Title);
    // Most of the screen large, with the whole page in view.
    if (QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const QSize size(area.width() * 9 / 10, area.height() * 9 / 10);
        preview.resize(size);
        preview.move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    if (QAction* fitPage = preview.findChild<QAction*>(QStringLiteral("fitPageAction")))
        fitPage->trigger();
    else if (auto* view = preview.findChild<QPrintPreviewWidget*>())
        view->fitInView();
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&](QPrinter* target) { began = PaintPrinterPage(*target, page); });
    if (preview.exec() != QDialog::Accepted) return PrinterResult::Cancelled;
    if (!began || printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        if (problem)
            *problem = QStringLiteral("The printer %1 could not print the page.").arg(printer.printerName());
        return PrinterResult::Failed;
    }
    return PrinterResult::Printed;
}

std::unique_ptr<Printer> CreateSystemPrinter() { return std::make_unique<SystemPrinter>(); }
std::unique_ptr<Printer> CreateNoPrinter() { return std::make_unique<NoPrinter>(); }

bool WritePagePdf(const PrintPage& page, const QString& path, QString* problem) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (problem) *problem = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setTitle(page.Title);
        writer.setCreator(QStringLiteral("Bruting station"));
        const bool landscape = page.Size.width() > page.Size.height();
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                         landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        writer.setResolution(300);
        QPainter p;
        if (!p.begin(&writer)) {
            file.cancelWriting();
            if (problem) *problem = QStringLiteral("%1 cannot be written.").arg(path);
            return false;
        }
        DrawPage(p, page,
                 QRectF(QPointF(0, 0), writer.pageLayout().paintRectPixels(writer.resolution()).size()));
        p.end();
    }
    if (!file.commit()) {
        if (problem) *problem = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

PrintOutcome PrintPageOut(Printer& printer, Prompts& ask, const QString& pdfFolder, const PrintPage& page,
                          QWidget* parent) {
    PrintOutcome out;
    QString said;
    if (printer.Available()) {
        QString problem;
        out.Result = printer.Print(page, parent, &problem);
        if (out.Result == PrinterResult::Printed) return out;
        said = out.Result == PrinterResult::Cancelled ? QStringLiteral("The page was not printed.") : problem;
        qCInfo(PlatformLog).noquote() << "\"" + page.Title + "\" not printed:" << said;
        const PromptAnswer a = ask.Ask(said + "\nWrite it as a PDF file instead?", page.Title,
                                       PromptIcon::Question, PromptButtons::YesNo);
        if (a != PromptAnswer::Yes) return out;
    } else {
        said = QStringLiteral("No printer is available.");
    }
    QString problem;
    if (!QDir().mkpath(pdfFolder)) {
        qCWarning(PlatformLog).noquote()
            << "\"" + page.Title + "\" not written as a PDF: the folder" << pdfFolder << "cannot be made";
        ask.Message(said + "\n" + QStringLiteral("The folder %1 cannot be made.").arg(pdfFolder), page.Title,
                    PromptIcon::Warning);
        out.Result = PrinterResult::Failed;
        return out;
    }
    const QString path = NewPdfPath(pdfFolder, page.FileStem);
    if (!WritePagePdf(page, path, &problem)) {
        qCWarning(PlatformLog).noquote() << "\"" + page.Title + "\" not written as a PDF:" << problem;
        ask.Message(said + "\n" + problem, page.Title, PromptIcon::Warning);
        out.Result = PrinterResult::Failed;
        return out;
    }
    qCInfo(PlatformLog).noquote() << "\"" + page.Title + "\" written as a PDF:"
                                  << QDir::toNativeSeparators(path);
    out.Result = PrinterResult::Printed;
    out.PdfPath = path;
    ask.Message(
        said + "\n" + QStringLiteral("The page was written to %1").arg(QDir::toNativeSeparators(path)),
        page.Title, PromptIcon::Information);
    return out;
}

PrintPage WidgetPage(QWidget* w, const QString& fileStem) {
    PrintPage page;
    page.Title = w->windowTitle();
    page.FileStem = fileStem;
    page.Size = w->size();
    page.Paint = [w](QPainter& p) {
        if (!p.device() || p.device()->devType() != QInternal::Printer) {
            w->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
            return;
        }
        // Rendered straight onto a printer, a widget arrives as one bitmap at the screen's
        // resolution. Recorded first and played onto the page, its texts stay texts and its lines
        // lines.
        QPicture picture;
        QPainter recorder(&picture);
        w->render(&recorder, QPoint(), QRegion(), QWidget::DrawChildren);
        recorder.end();
        p.drawPicture(QPointF(0, 0), picture);
    };
    return page;
}
