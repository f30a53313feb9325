#pragma once
// The fancy-shape facet guide "Fancy Shape Facet Angle / Location": the lines of FacetGuide, a
// button and menus to print them, and a font for the page.
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <array>

#include "definitions/facet_guide_services.h"

class Marqu : public QMainWindow {
    Q_OBJECT
public:
    explicit Marqu(Station& st);

    std::array<QLabel*, 33> Items{};  // objectName "Item_<n>"
    QLabel* ShapeName = nullptr;
    QLabel* RatioLine = nullptr;
    std::array<QLabel*, 9> Facets{};  // objectName "Facet_<n>", 1..9
    QPushButton* CmdPrint = nullptr;  // "&PRINT"
    QAction* MnuPrint = nullptr;      // "&Print"
    QAction* MnuFont = nullptr;       // "&Font"
    QAction* MnuExit = nullptr;       // "E&xit"

    // Shows the lines.
    void Fill(const FacetGuideLines& lines);
    // The page's font (the font dialog's choice): every line takes its family and size.
    void ApplyFont(const QFont& font);
    // "&PRINT": the page without the button.
    void PrintWithoutButton();
    // "&Print": the page as it shows.
    void PrintPage();

private:
    Station& st_;
};
