#pragma once
// The report windows: pages of labels placed in twips (15 to a pixel) on white, with the menus
// "&Print" and "E&xit". Their texts come from report_texts.h.
#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <array>
#include <vector>

#include "reports/report_texts.h"

// A white page that draws fixed line art (in twips) under its labels, and optionally a picture.
class ReportSheet : public QWidget {
    Q_OBJECT
public:
    struct Line {
        QLineF Twips;
        QColor Colour;
        int Width = 1;
    };
    struct Frame {
        QRectF Twips;
        int Width = 2;
    };
    ReportSheet(QWidget* parent, int widthTwips, int heightTwips);
    std::vector<Line> Lines;
    std::vector<Frame> Frames;  // rounded rectangles
    QPixmap Drawing;            // drawn over the page (pixels), kept across repaints
    // A label at (x, y) twips of w x h twips (0: sized to its text).
    QLabel* Cell(const QString& name, int x, int y, int w = 0, int h = 255, const QString& text = {});

protected:
    void paintEvent(QPaintEvent*) override;
};

// What every report window shares: the page, the print menu and closing.
class ReportWindow : public QMainWindow {
    Q_OBJECT
public:
    ReportWindow(Station& st, const QString& name, const QString& caption, int widthTwips, int heightTwips);
    ReportSheet* Page = nullptr;
    QAction* prt = nullptr;   // "&Print"
    QAction* exit = nullptr;  // "E&xit"
    // Prints the page through the print service.
    void PrintPage();

protected:
    Station& st_;
    QAction* AddMenu(const QString& name, const QString& caption);
};

// Standard report "Standard  Report for Finished Diamond".
class solan1 : public ReportWindow {
    Q_OBJECT
public:
    explicit solan1(Station& st);
    std::array<QLabel*, 73> field{};
    std::array<QLabel*, 4> Label2{};
    QLabel* Label3 = nullptr;
    std::vector<QLabel*> Label1;  // titles; 16, 17, 25 are the rows chosen by settings
    QAction* Dig = nullptr;       // "&Digit"
    bool FineDigits = false;
    // The load: grading, titles, the coarse fill.
    void Load();
    void Fill(bool fine);
    void Dig_Click();

protected:
    void closeEvent(QCloseEvent* e) override;
};

// The 8- and 16-facet reports.
class FacetReportWindow : public ReportWindow {
    Q_OBJECT
public:
    FacetReportWindow(Station& st, bool sixteen);
    std::array<QLabel*, 136> field{};
    std::array<QLabel*, 55> field1{};
    std::array<QLabel*, 4> Label2{};
    std::vector<QLabel*> Label1;  // row and column titles
    QAction* dig = nullptr;
    bool FineDigits = false;
    void Fill(bool fine);
    void dig_Click();

protected:
    void closeEvent(QCloseEvent* e) override;
    virtual FacetReportTexts Texts(bool fine) const = 0;
    QLabel* Title(const QString& name, const QString& text, int x, int y, QColor colour);
    bool sixteen_;
};

class EIGHT1 : public FacetReportWindow {
    Q_OBJECT
public:
    explicit EIGHT1(Station& st);

protected:
    FacetReportTexts Texts(bool fine) const override;
};

class EIGHT2 : public FacetReportWindow {
    Q_OBJECT
public:
    explicit EIGHT2(Station& st);

protected:
    FacetReportTexts Texts(bool fine) const override;

private:
    double totalHeight_ = 0;
};

// Side view "Side-View".
class sid : public ReportWindow {
    Q_OBJECT
public:
    explicit sid(Station& st);
    std::array<QLabel*, 18> Label1{};
    QAction* avrg = nullptr;  // "Fi&rst" / "Ave&rage"
    void Show(const std::array<QString, 18>& texts);
    void avrg_Click();

protected:
    void closeEvent(QCloseEvent* e) override;
};

// Girdle plot "gplot".
class gplot : public ReportWindow {
    Q_OBJECT
public:
    explicit gplot(Station& st);
    std::array<QLabel*, 8> Label1{};

protected:
    void closeEvent(QCloseEvent* e) override;
};

// Four plans "Four-Plans": a new window at every report 13.
class fourpln : public ReportWindow {
    Q_OBJECT
public:
    fourpln(Station& st, QWidget* holder);
    std::array<QLabel*, 6> Label1{};
    std::array<QLabel*, 26> Label2{};
};

// The hidden owner of the four-plans windows, so they go with the station.
class FourPlansHolder : public QWidget {
    Q_OBJECT
public:
    explicit FourPlansHolder(Station&) {}
};
