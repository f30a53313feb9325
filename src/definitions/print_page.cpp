#include <QWidget>

#include "definitions/print_services.h"

QString PrintFolder(const Station& st) { return st.FilePath(QStringLiteral("Prints")); }

PrintOutcome PrintWindowPage(Station& st, QWidget* page, const QString& title, const QString& fileStem) {
    static const std::unique_ptr<Printer> none = CreateNoPrinter();
    Printer& printer = st.platform.Print ? *st.platform.Print : *none;
    PrintPage p = WidgetPage(page, fileStem);
    p.Title = title;
    return PrintPageOut(printer, st.Ask(), PrintFolder(st), p, page->window());
}
