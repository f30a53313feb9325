#pragma once
// Printing a window's page: on the printer through a preview when the machine has one, otherwise
// as a PDF file in the program folder's "Prints" folder, whose path the operator is told.
#include <QString>

#include "core/station.h"

class QWidget;

// The folder of the PDF files that stand in for printouts.
QString PrintFolder(const Station& st);
// Prints the widget as it shows (its texts stay texts in a PDF); title names the page.
PrintOutcome PrintWindowPage(Station& st, QWidget* page, const QString& title, const QString& fileStem);
