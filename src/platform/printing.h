#pragma once
// Printing: a page is drawn once with QPainter and goes either to a printer (through a preview
// window) or into a PDF file. With no printer the page is written as a PDF into a folder of the
// program folder and the operator is told where.
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>

#include "platform/prompts.h"

class QPainter;
class QPrinter;
class QWidget;

// One page: what it shows, drawn in its own units from (0, 0) to Size; it is scaled to fit the
// printable area, keeping its proportions.
struct PrintPage {
    QString Title;     // the preview's title, the PDF's title, the messages' title
    QString FileStem;  // a PDF written for it is named FileStem_yyyyMMdd_HHmmss.pdf
    QSizeF Size;
    std::function<void(QPainter&)> Paint;
};

enum class PrinterResult { Printed, Cancelled, Failed };

// The printers of the machine.
class Printer {
public:
    virtual ~Printer() = default;
    // True when there is a printer to print on.
    virtual bool Available() const = 0;
    // Shows the page in a preview from which the operator prints it. Failed comes with a reason.
    virtual PrinterResult Print(const PrintPage& page, QWidget* parent, QString* problem) = 0;
};

// Draws the page on the printer's page, fitted into its printable area. False when the printer
// cannot be opened.
bool PaintPrinterPage(QPrinter& printer, const PrintPage& page);
// Shows the page in a print preview of the printer, from which the operator prints it.
PrinterResult PreviewPage(QPrinter& printer, const PrintPage& page, QWidget* parent, QString* problem);

// The system's printers (CUPS), through QPrinter and a print preview.
std::unique_ptr<Printer> CreateSystemPrinter();
// A machine without printers: every page goes into a PDF file.
std::unique_ptr<Printer> CreateNoPrinter();

// Writes the page as a one-page PDF file (through a temporary file renamed over the old one).
// False with a reason.
bool WritePagePdf(const PrintPage& page, const QString& path, QString* problem = nullptr);

struct PrintOutcome {
    PrinterResult Result = PrinterResult::Failed;
    QString PdfPath;  // the PDF written, when one was
};

// Prints the page: on the printer when there is one; otherwise, or when the printer failed or
// the operator closed the preview without printing and then asked for it, as a PDF file in
// pdfFolder (made when missing), whose path the operator is told. A PDF that was written counts
// as Printed.
PrintOutcome PrintPageOut(Printer& printer, Prompts& ask, const QString& pdfFolder, const PrintPage& page,
                          QWidget* parent = nullptr);

// The page of a window as it shows: the widget drawn onto the page (its texts stay texts).
PrintPage WidgetPage(QWidget* w, const QString& fileStem);
