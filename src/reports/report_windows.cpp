/*
 * Lays out and shows the report windows of a station: each has a fixed-size page on which labels
 * and lines stand at twip positions, while the texts come ready made from the report_texts
 * functions. ReportWindow supplies the page, the menu actions and printing. Its subclasses place
 * their cells by index, so an index here must mean the same as in the arrays those functions
 * return. The constructor of solan1 only lays the page out, and Load must follow to grade and fill
 * it; the other reports fill themselves while being constructed. Except for fourpln, a closing
 * window gives itself back to the station's registry.
 */
#include "reports/report_windows.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPainter>

#include "definitions/definitions_services.h"
#include "definitions/print_services.h"
#include "reports/report_faces.h"

namespace {

constexpr double TwipsPerPixel = 15;
// Rounds to the nearest whole pixel: a 255-twip row is 17 pixels high, and 612 twips (40.8 pixels)
// become 41.
int Px(double twips) { return qRound(twips / TwipsPerPixel); }

const QColor Blue(0, 0, 255);
const QColor Red(255, 0, 0);
const QColor Green(0, 128, 0);
const QColor DarkGreen(0, 100, 0);
const QColor DarkRed(128, 0, 0);
const QColor LightYellow(255, 255, 128);

using reports::Face;
QFont SansSerif(double points, bool bold = false, bool italic = false) {
    return Face("DejaVu Sans", points, bold, italic);
}
QFont Serif(double points, bool italic = false) { return Face("DejaVu Serif", points, false, italic); }

// With autofill on, the label paints its back colour over any page line that runs beneath it. The
// palette is copied and changed, so its other roles keep their colours.
void Colour(QLabel* l, const QColor& text, const QColor& back = Qt::white) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Window, back);
    l->setPalette(p);
    l->setAutoFillBackground(true);
}

// Lets a report window go from the registry when it closes, so the next report loads it afresh.
template <class W>
void ReleaseOnClose(Station& st, W* w, QCloseEvent* e) {
    e->accept();
    // The registry is asked by type and must hold this very window; if it holds another of the
    // type, or none, nothing is released. The release is the last step, and nothing here uses w
    // after it.
    if (st.windows.Find<W>() == w) st.windows.Release<W>();
}

}  // namespace

// ---- ReportSheet ----

ReportSheet::ReportSheet(QWidget* parent, int widthTwips, int heightTwips) : QWidget(parent) {
    setObjectName(QStringLiteral("Page"));
    // The size is fixed, so a label placed beyond it still exists and takes text but is clipped
    // from view. The layouts rely on this for cells parked below the page.
    setFixedSize(Px(widthTwips), Px(heightTwips));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    setFont(SansSerif(8));
}

// Makes a label owned by the page, with position and size in twips. A width of 0 means that the
// label takes the size of its text, height included, in the font it has at that moment; a caller
// that changes the font or text later has to call adjustSize again.
QLabel* ReportSheet::Cell(const QString& name, int x, int y, int w, int h, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    l->move(Px(x), Px(y));
    // Keeps the design width in twips, because the label's own width changes with its text.
    // SetText reads it back as the least width, so changing this property alone moves nothing
    // until the next SetText.
    l->setProperty("twipWidth", w);
    l->resize(Px(w), Px(h));
    if (w == 0) l->adjustSize();
    return l;
}

// Paints from the bottom up: lines, then frames, then the drawing. The labels are child widgets
// and come on top of all three. Lines and frames are held in twips and divided here, while Drawing
// is already in pixels and goes in unscaled at the page's corner.
void ReportSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (const Line& l : Lines) {
        p.setPen(QPen(l.Colour, l.Width));
        p.drawLine(QLineF(l.Twips.p1() / TwipsPerPixel, l.Twips.p2() / TwipsPerPixel));
    }
    p.setPen(QPen(Qt::black, 2));
    for (const Frame& f : Frames) {
        const QRectF r(f.Twips.topLeft() / TwipsPerPixel, f.Twips.size() / TwipsPerPixel);
        // Moves the frame in by a pixel on each side so that the 2-pixel pen stays within the
        // rectangle.
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 6, 6);
    }
    if (!Drawing.isNull()) p.drawPixmap(0, 0, Drawing);
}

namespace {

// A cell's text; a cell keeps at least its design width and grows to show its whole text.
void SetText(QLabel* l, const QString& text) {
    l->setText(text);
    // The width is worked out anew for each text, so a cell also shrinks back. A 600-twip cell is
    // 40 pixels wide: a text needing 52 makes it 52, and a following one needing 30 brings it back
    // to 40. A label made with width 0 simply fits its text.
    const int design = Px(l->property("twipWidth").toInt());
    l->resize(std::max(design, l->sizeHint().width()), l->height());
}

// A label of the side view keeps its box: its face gets smaller until the text fits (the
// design's faces are narrower than the DejaVu ones).
void FitText(QLabel* l, const QString& text) {
    l->setText(text);
    QFont f = l->font();
    // Starts from the design size, not from the size now in the font, so a short text after a long
    // one gets its full size back.
    double points = l->property("designPoints").toDouble();
    auto fits = [&] {
        const QFontMetrics m(f);
        if (!l->wordWrap()) return m.horizontalAdvance(text) <= l->width();
        // Word wrap breaks lines between words only, so each word must fit the width by itself
        // before the height of the wrapped text means anything.
        for (const QString& word : text.split(' ', Qt::SkipEmptyParts))
            if (m.horizontalAdvance(word) > l->width()) return false;
        return m.boundingRect(QRect(0, 0, l->width(), 10000), Qt::TextWordWrap, text).height() <= l->height();
    };
    // Sets a size, tests it and goes down by a quarter point until the text fits or 4 points is
    // reached. From 8.25 that is at most 17 steps; at 4 the loop ends even if the text is still
    // too large. The lambda holds f by reference and so measures the size just set.
    for (f.setPointSizeF(points); !fits() && points > 4; f.setPointSizeF(points)) points -= 0.25;
    l->setFont(f);
}

}  // namespace

// ---- ReportWindow ----

ReportWindow::ReportWindow(Station& st, const QString& name, const QString& caption, int widthTwips,
                           int heightTwips)
    : st_(st) {
    // The object name is also handed to the print service by PrintPage, together with the window
    // title.
    setObjectName(name);
    setWindowTitle(caption);
    // The page becomes the central widget and is owned by the window. The window keeps only a
    // reference to the station, which therefore has to outlive it.
    Page = new ReportSheet(this, widthTwips, heightTwips);
    setCentralWidget(Page);
}

// The action goes straight into the menu bar without a drop-down menu, so one click triggers it.
QAction* ReportWindow::AddMenu(const QString& name, const QString& caption) {
    QAction* a = menuBar()->addAction(caption);
    a->setObjectName(name);
    return a;
}

void ReportWindow::PrintPage() {
    // A failed print is told by the print service; the window stays open.
    PrintWindowPage(st_, Page, windowTitle(), objectName());
}

// ---- solan1 ----

solan1::solan1(Station& st)
    : ReportWindow(st, QStringLiteral("solan1"), QStringLiteral("Standard  Report for Finished Diamond"),
                   5490, 5535) {
    Dig = AddMenu(QStringLiteral("Dig"), QStringLiteral("&Digit"));
    prt = AddMenu(QStringLiteral("prt"), QStringLiteral("&Print"));
    exit = AddMenu(QStringLiteral("exit"), QStringLiteral("E&xit"));
    connect(Dig, &QAction::triggered, this, &solan1::Dig_Click);
    connect(prt, &QAction::triggered, this, &ReportWindow::PrintPage);
    connect(exit, &QAction::triggered, this, &QWidget::close);

    ReportSheet* s = Page;
    const QFont titleFont = SansSerif(8, true);
    // The titles are numbered 0 to 39, and the lambda below writes by index without a check, so
    // the vector must have its full size first.
    Label1.resize(40, nullptr);
    auto title = [&](int i, const QString& text, int x, int y, const QColor& colour) {
        Label1[i] = s->Cell(QStringLiteral("Label1_%1").arg(i), x, y, 0, 255, text);
        Label1[i]->setFont(titleFont);
        // Cell has already sized the label, but in the page's plain face; the bold one is wider
        // and needs a second measurement.
        Label1[i]->adjustSize();
        Colour(Label1[i], colour);
    };
    const int cols[] = {240, 1440, 2160, 2760, 3360, 4320, 4920};
    const char* colTitles[] = {"Parameter", "Cut", "Avg", "Min", "Max", "Dev", "Sym"};
    for (int i = 0; i < 7; ++i) title(i, colTitles[i], cols[i], 720, Red);

    // All 73 cells start at y 5760, below the 5535-twip page, and are moved to their places
    // further down. A cell that gets no place, such as 55, stays out of sight, yet Fill can still
    // write to every index.
    for (int i = 0; i < 73; ++i) {
        field[i] = s->Cell(QStringLiteral("field_%1").arg(i), 0, 5760, i >= 5 && i <= 47 ? 500 : 600);
        Colour(field[i], Qt::black);
    }
    struct Row {
        int title;
        const char* text;
        int y;
        int sym, dev, min, max, avg, cut;
        const char* unit;
    };
    // Each row gives its title index, text and y, then the cell indexes in the order sym, dev,
    // min, max, avg, cut; -1 leaves a column without a cell. Rows 16, 17 and 25 have no text yet
    // because Load puts in titles that depend on the settings.
    const Row rows[] = {
        {7, "Diameter", 1080, 0, 1, 2, 3, 4, 5, " mm"},    {8, "Crn-Ang", 1320, 6, 7, 8, 9, 10, 11, "*"},
        {9, "Crn-Hgt", 1560, 12, 13, 14, 15, 16, 17, "%"}, {10, "Pav-Ang", 1800, 18, 19, 20, 21, 22, 23, "*"},
        {16, "", 2040, 24, 25, 26, 27, 28, 29, "%"},       {17, "", 2280, 30, 31, 32, 33, 34, 35, "%"},
        {25, "", 2520, 42, 43, 46, -1, 45, 47, "%"},       {11, "Grd-Bzl", 2760, 67, 66, 64, 65, 63, 68, "%"},
        {12, "Girdle", 3000, 36, 37, 38, 39, 40, 41, "%"},
    };
    // The unit labels take title indexes 30 to 38, one for each of the nine rows, which leaves 39
    // for the colon at the end. A tenth row would run into it.
    int unitTitle = 30;
    for (const Row& r : rows) {
        title(r.title, r.text, 240, r.y, Blue);
        title(unitTitle++, r.unit, 3840, r.y, Blue);
        const std::pair<int, int> at[] = {{r.sym, 4920}, {r.dev, 4320}, {r.min, 2760},
                                          {r.max, 3360}, {r.avg, 2160}, {r.cut, 1440}};
        for (auto [cell, x] : at)
            if (cell >= 0) field[cell]->move(Px(x), Px(r.y));
    }
    // This cell stands in the min column of the one row that has no max cell, so its 700 twips may
    // reach from 2760 to 3460, past the start of the max column at 3360.
    field[46]->setProperty("twipWidth", 700);
    title(13, "Grd-AVG", 240, 3240, Blue);
    for (auto [cell, x] : {std::pair{58, 1440}, {59, 2640}, {60, 3840}}) {
        field[cell]->move(Px(x), Px(3240));
        field[cell]->setProperty("twipWidth", 972);
    }
    title(14, "Over-All", 240, 3720, Red);
    Label1[14]->setFont(SansSerif(12, true));
    // Has to come before the title's right edge is read below, since the larger font moves that
    // edge.
    Label1[14]->adjustSize();
    // The overall grade stands after its title, which is wider in the DejaVu face.
    field[49]->move(std::max(Px(1125), Label1[14]->geometry().right() + 4), Px(3720));
    // Only the property changes here; the cell gets this width when Fill calls SetText.
    field[49]->setProperty("twipWidth", 1200);
    field[48]->move(Px(4440), Px(3720));
    for (int c : {48, 49}) field[c]->setFont(SansSerif(12, true));
    Label3 = s->Cell(QStringLiteral("Label3"), 2280, 3720, 1500, 300);
    Label3->setFont(SansSerif(12, true));
    Colour(Label3, Red, LightYellow);

    // Below the grid.
    title(15, "Cul-Off", 360, 4080, Blue);
    field[56]->move(Px(1320), Px(4080));
    title(18, "Tbl-Off", 3240, 4080, Blue);
    field[57]->move(Px(4200), Px(4080));
    // The bold titles are wider in this font than where the cells stand: a cell begins after its
    // title, never under it.
    title(19, "Girdle Brk", 120, 4440, Blue);
    field[70]->move(std::max(Px(960), Label1[19]->geometry().right() + 4), Px(4440));
    title(20, "L/D-Ratio", 1920, 4440, Blue);
    field[71]->move(std::max(Px(2880), Label1[20]->geometry().right() + 4), Px(4440));
    field[71]->setProperty("twipWidth", 2295);
    const char* mmTitles[] = {"Dia", "T-Dep", "C-Hgt", "P-Hgt", "G-hgt", "Tbl"};
    const int mmCells[] = {50, 51, 52, 53, 54, 72};
    const int mmIndex[] = {22, 23, 24, 26, 27, 28};
    for (int i = 0; i < 6; ++i) {
        title(mmIndex[i], mmTitles[i], 800 * (i + 1), 4800, DarkRed);
        field[mmCells[i]]->move(Px(800 * (i + 1)), Px(5160));
    }
    title(21, "In MM", 120, 5160, Blue);
    // Below the page: the culet opening and the star and upper-half shares.
    title(29, "Cul-Open", 120, 5760, Blue);
    field[61]->move(Px(960), Px(5760));
    field[62]->move(Px(2400), Px(5760));
    title(39, ":", 2900, 5760, Blue);
    field[69]->move(Px(3000), Px(5760));
    field[44]->move(Px(3600), Px(5760));

    Label2[0] = s->Cell(QStringLiteral("Label2_0"), 180, 120, 1500);
    Label2[1] = s->Cell(QStringLiteral("Label2_1"), 1800, 120, 1200);
    Label2[2] = s->Cell(QStringLiteral("Label2_2"), 3120, 120, 1100);
    Label2[3] = s->Cell(QStringLiteral("Label2_3"), 4320, 120, 1000);
    for (QLabel* l : Label2) Colour(l, Blue);

    auto line = [&](double x1, double y1, double x2, double y2, const QColor& c) {
        s->Lines.push_back({QLineF(x1, y1, x2, y2), c, 1});
    };
    for (double y : {90.0, 390.0}) line(120, y, 5400, y, Blue);
    for (double x : {120.0, 5400.0}) line(x, 90, x, 390, Blue);
    for (double y : {600.0, 3600.0, 960.0}) line(120, y, 5400, y, Green);
    for (double x : {120.0, 5400.0, 1320.0}) line(x, 600, x, 3600, Green);
}

// To be called after construction and before the window is of use. Grading comes first because the
// cells show its results; the three titles are read here because the grading settings choose them.
void solan1::Load() {
    FineDigits = false;
    GradeForStandardReport(st_);
    const auto titles = StandardReportTitles(st_);
    // The title indexes in the order that StandardReportTitles returns: pavilion depth, table,
    // total depth.
    const int at[] = {16, 17, 25};
    for (int i = 0; i < 3; ++i) {
        Label1[at[i]]->setText(titles[i]);
        Label1[at[i]]->adjustSize();
    }
    Fill(false);
}

void solan1::Fill(bool fine) {
    const StandardReportTexts t = FillStandardReport(st_, fine);
    for (int i = 0; i < 73; ++i) SetText(field[i], t.Field[i]);
    for (int i = 0; i < 4; ++i) SetText(Label2[i], t.Header[i]);
    SetText(Label3, t.ShapeName);
}

// Switches between coarse and fine formats and refills the cells. The station is not graded again,
// so the grades stay those of the last Load.
void solan1::Dig_Click() {
    FineDigits = !FineDigits;
    Fill(FineDigits);
}

void solan1::closeEvent(QCloseEvent* e) { ReleaseOnClose(st_, this, e); }

// ---- Facet reports ----

FacetReportWindow::FacetReportWindow(Station& st, bool sixteen)
    : ReportWindow(st, sixteen ? QStringLiteral("EIGHT2") : QStringLiteral("EIGHT1"),
                   sixteen ? QStringLiteral("16-Facets Report") : QStringLiteral("8-Facets Report"),
                   sixteen ? 6555 : 6285, sixteen ? 4275 : 5340),
      sixteen_(sixteen) {
    dig = AddMenu(QStringLiteral("dig"), QStringLiteral("&Digit"));
    prt = AddMenu(QStringLiteral("prt"), QStringLiteral("&Print"));
    exit = AddMenu(QStringLiteral("exit"), QStringLiteral("E&xit"));
    connect(dig, &QAction::triggered, this, &FacetReportWindow::dig_Click);
    connect(prt, &QAction::triggered, this, &ReportWindow::PrintPage);
    connect(exit, &QAction::triggered, this, [this] {
        // Arms the next grading before close(), so that st_ is used ahead of closeEvent, which
        // gives the window up.
        ArmGirdleMinimumGrading(st_);
        close();
    });
    // Set before any label is made, because the titles are measured in the font they inherit from
    // the page.
    Page->setFont(SansSerif(8, true));
    ArmGirdleMinimumGrading(st_);

    const int titleX = sixteen ? 120 : 0;
    const int cellX = sixteen ? 1200 : 840;
    const int statX[3] = {sixteen ? 5160 : 4800, sixteen ? 5640 : 5280, sixteen ? 6120 : 5760};
    // Every cell is made hidden and far below the page; only those that place() moves are shown.
    // Hidden cells still take their text in Fill, so neither report needs a list of its own cells.
    for (int i = 0; i < 136; ++i) {
        field[i] = Page->Cell(QStringLiteral("field_%1").arg(i), 0, 9000);
        Colour(field[i], Qt::black);
        field[i]->hide();
    }
    for (int i = 0; i < 55; ++i) {
        field1[i] = Page->Cell(QStringLiteral("field1_%1").arg(i), 0, 9000);
        Colour(field1[i], Qt::black);
        field1[i]->hide();
    }
    Label1.resize(60, nullptr);
    // Column titles.
    Title(QStringLiteral("Label1_0"), "Para", titleX, 720, Red);
    for (int d = 0; d < 8; ++d)
        Title(QStringLiteral("Label1_%1").arg(1 + d), QString::number(d + 1),
              (sixteen ? 1320 : 960) + 480 * d, 720, Red);
    const char* statTitles[] = {"Avrg", "Min", "Max"};
    for (int c = 0; c < 3; ++c)
        Title(QStringLiteral("Label1_%1").arg(9 + c), statTitles[c], statX[c], 720, DarkGreen);

    struct Row {
        // This is the number in the Label1 name as well as the index in Label1, and EIGHT1 and
        // EIGHT2 use it later to rename or hide rows.
        int title;
        const char* text;
        int y;
        int base;      // first direction cell; -1 none
        bool reverse;  // cells base - d
        int stat;      // first statistics cell; -1 none
    };
    // EIGHT1's rows, then EIGHT2's.
    static const Row eight[] = {
        {12, "Dia-mm", 1080, 0, false, 0},  {13, "Tot-Hgt", 1320, -1, false, 3},
        {14, "Tbl-%", 1560, 16, false, 6},  {15, "Crn-H", 1800, 24, false, 9},
        {16, "Crn-*", 2040, 32, false, 12}, {17, "G-Bzl", 2280, 40, false, 15},
        {18, "G-Hlv", 2520, 48, false, 18}, {19, "G-Min", 2760, 56, false, -1},
        {29, "G-Min", 3000, 64, false, 21}, {20, "Pav-%", 3240, 72, false, 24},
        {21, "Pav-*", 3480, 80, false, 27}, {22, "Twist", 3720, 88, false, 30},
    };
    static const Row sixteenRows[] = {
        {12, "Dia-bzl", 1080, 0, false, 0},     {23, "Dia-hlf", 1320, 103, true, 40},
        {15, "Crn-bzl", 1560, 24, false, 9},    {24, "Crn-hlf", 1800, 111, true, 43},
        {17, "Grd-Bzl", 2040, 40, false, 15},   {18, "Grd-Hlv", 2280, 48, false, 18},
        {16, "Crn-* Bzl", 2520, 32, false, 12}, {25, "Crn-* Hlf", 2760, 119, true, 46},
        {21, "Pav-* Bzl", 3000, 80, false, 27}, {26, "Pav-*-Hlf", 3240, 135, true, 52},
        {20, "Pav-%-bzl", 3480, 72, false, 24}, {14, "Tbl-%", 3720, 16, false, 6},
        {13, "Tot-Hgt", 3960, -1, false, 3},    {22, "Twist", 5760, 88, false, 30},
        {19, "G-Min", 7200, 56, false, -1},     {29, "G-Min", 7440, 64, false, -1},
    };
    const auto place = [&](QLabel* l, int x, int y) {
        l->move(Px(x), Px(y));
        l->show();
    };
    auto rowsBegin = sixteen ? std::begin(sixteenRows) : std::begin(eight);
    auto rowsEnd = sixteen ? std::end(sixteenRows) : std::end(eight);
    for (auto r = rowsBegin; r != rowsEnd; ++r) {
        Title(QStringLiteral("Label1_%1").arg(r->title), r->text, titleX, r->y, Blue);
        // Rows from y 5760 on lie below the 4275-twip page of the 16-facet report and have their
        // own column positions.
        const bool below = sixteen && r->y >= 5760;
        const int x0 = below ? 960 : cellX;
        // A reversed row counts down from its base: base 103 puts cell 103 under direction 1 and
        // cell 96 under direction 8. A plain row with base 24 runs from 24 to 31.
        if (r->base >= 0)
            for (int d = 0; d < 8; ++d)
                place(field[r->reverse ? r->base - d : r->base + d], x0 + 480 * d, r->y);
        if (r->stat >= 0) {
            const int sx[3] = {below ? 4920 : statX[0], below ? 5400 : statX[1], below ? 5880 : statX[2]};
            // The twist row holds its maximum in cell 31 and its minimum in cell 32.
            const bool twist = r->stat == 30;
            place(field1[r->stat], sx[0], r->y);
            place(field1[r->stat + (twist ? 2 : 1)], sx[1], r->y);
            place(field1[r->stat + (twist ? 1 : 2)], sx[2], r->y);
        }
        if (r->base < 0) {
            // The total height: per cent in the first cell, millimetres in the middle.
            place(field[8], cellX, r->y);
            field[8]->setProperty("twipWidth", 612);
            place(field[12], cellX + 480 * 4, r->y);
            field[12]->setProperty("twipWidth", 732);
        }
    }
    if (sixteen) {
        // The two G-Min rows at 7200 and 7440 share these three cells, set halfway between them at
        // 7320; that is why both rows have -1 for their statistics in the table.
        for (int c = 0; c < 3; ++c) place(field1[21 + c], 4920 + 480 * c, 7320);
        Title(QStringLiteral("Label1_27"), "G-B-2nd", titleX, 7800, Blue);
        place(field1[51], 5880, 7800);
    }
    // The lines below the grid.
    const int y1 = sixteen ? 6240 : 4200, y2 = sixteen ? 6720 : 4680;
    Title(QStringLiteral("Label1_30"), "Girdle-Break", titleX, y1, Blue);
    place(field1[38], titleX + 1200, y1);
    Title(QStringLiteral("Label1_31"), "L/D-Ratio", titleX + 2160, y1, Blue);
    place(field1[39], titleX + 3120, y1);
    const std::pair<const char*, int> lower[] = {
        {"Cul-Opn", 33}, {"Cul-Off", 34}, {"Tbl-Off", 35}, {"Star/Upper", 36}};
    for (int i = 0; i < 4; ++i) {
        Title(QStringLiteral("Label1_%1").arg(32 + i), lower[i].first, titleX + 1320 * i, y2, Blue);
        // The last title is longer, so its cell starts 1140 twips after it instead of 720. The
        // cell that follows the colon below, 37, completes this pair.
        place(field1[lower[i].second], titleX + 1320 * i + (i == 3 ? 1140 : 720), y2);
    }
    Title(QStringLiteral("Label1_36"), " :", titleX + 5580, y2, Blue);
    place(field1[37], titleX + 5760, y2);

    // Green lines under the column titles and after the row titles; the header framed.
    const int right = sixteen ? 6555 : 6285;
    Page->Lines.push_back({QLineF(0, 990, right, 990), Green, 1});
    Page->Lines.push_back({QLineF(cellX - 40, 700, cellX - 40, sixteen ? 4275 : 3960), Green, 1});
    Page->Lines.push_back({QLineF(60, 210, right - 60, 210), Blue, 1});
    Page->Lines.push_back({QLineF(60, 540, right - 60, 540), Blue, 1});
    for (int i = 0; i < 5; ++i) {
        const double x = i == 0 ? 60 : i == 4 ? right - 60 : 60 + (right - 120) * i / 4.0;
        Page->Lines.push_back({QLineF(x, 210, x, 540), Blue, 1});
    }
    for (int i = 0; i < 4; ++i) {
        // Each header text starts about 60 twips inside its box: with a right edge of 6285 the
        // second box begins at 1601 and its text at 1661.
        Label2[i] = Page->Cell(QStringLiteral("Label2_%1").arg(i), 120 + (right - 120) * i / 4, 240, 0);
        Label2[i]->setFont(SansSerif(8));
        Colour(Label2[i], Blue);
    }
}

QLabel* FacetReportWindow::Title(const QString& name, const QString& text, int x, int y, QColor colour) {
    QLabel* l = Page->Cell(name, x, y, 0, 255, text);
    Colour(l, colour);
    // Takes the index from the name: "Label1_" has 7 characters, so "Label1_12" gives 12. A name
    // of another form could give 0 and replace the first title. Label1 must already have its size,
    // or the label is made but not stored.
    const int i = name.mid(7).toInt();
    if (i >= 0 && i < static_cast<int>(Label1.size())) Label1[i] = l;
    return l;
}

// Texts is answered by EIGHT1 or EIGHT2, so their constructors call Fill and the shared one does
// not: while a base class is being constructed, a virtual call does not reach the derived version.
void FacetReportWindow::Fill(bool fine) {
    const FacetReportTexts t = Texts(fine);
    for (int i = 0; i < 136; ++i) SetText(field[i], t.Field[i]);
    for (int i = 0; i < 55; ++i) SetText(field1[i], t.Stat[i]);
    for (int i = 0; i < 4; ++i) SetText(Label2[i], t.Header[i]);
}

void FacetReportWindow::dig_Click() {
    FineDigits = !FineDigits;
    Fill(FineDigits);
}

void FacetReportWindow::closeEvent(QCloseEvent* e) {
    // The registry tells windows apart by type, so the pointer must be cast back to its exact
    // class. sixteen_ decides this, which holds as long as EIGHT1 passes false and EIGHT2 passes
    // true.
    if (sixteen_)
        ReleaseOnClose(st_, static_cast<EIGHT2*>(this), e);
    else
        ReleaseOnClose(st_, static_cast<EIGHT1*>(this), e);
}

EIGHT1::EIGHT1(Station& st) : FacetReportWindow(st, false) {
    if (PrincessFacetReport(st)) SetText(Label1[29], QStringLiteral("Grdbrk"));
    // Writes the mean into the station, so it has to run before Fill reads the station for the
    // cells.
    SetTotalHeightMeanFromPlan(st);
    Fill(false);
}

FacetReportTexts EIGHT1::Texts(bool fine) const { return FillEightFacetReport(st_, fine); }

EIGHT2::EIGHT2(Station& st) : FacetReportWindow(st, true) {
    // With any setting but 1, rows 17 and 18 are titled G-min, the table row disappears (title 14,
    // cells 16 to 23, statistics 6 to 8) and the titles of the two lower G-Min rows are hidden.
    // This undoes what the shared constructor has just shown, so it cannot run earlier.
    if (Setting(st, GeneralSlot::SixteenFacets) != 1) {
        SetText(Label1[17], QStringLiteral("G-min"));
        SetText(Label1[18], QStringLiteral("G-min"));
        Label1[14]->hide();
        for (int d = 0; d < 8; ++d) field[16 + d]->hide();
        for (int c = 6; c <= 8; ++c) field1[c]->hide();
        Label1[19]->hide();
        Label1[29]->hide();
        for (int i = 0; i < 96; ++i)
            if (i <= 32 || i >= 40) field[i]->setProperty("twipWidth", 550);
    }
    // Worked out once and kept, as Texts passes it along at each fill, also when the digits are
    // switched. It must be set before the first Fill.
    totalHeight_ = SixteenFacetTotalHeight(st);
    Fill(false);
}

FacetReportTexts EIGHT2::Texts(bool fine) const { return FillSixteenFacetReport(st_, fine, totalHeight_); }

// ---- sid ----

sid::sid(Station& st) : ReportWindow(st, QStringLiteral("sid"), QStringLiteral("Side-View"), 5310, 2010) {
    avrg = AddMenu(QStringLiteral("avrg"), QStringLiteral("Fi&rst"));
    prt = AddMenu(QStringLiteral("prnt"), QStringLiteral("&Print"));
    exit = AddMenu(QStringLiteral("exit"), QStringLiteral("E&xit"));
    connect(avrg, &QAction::triggered, this, &sid::avrg_Click);
    connect(prt, &QAction::triggered, this, &ReportWindow::PrintPage);
    connect(exit, &QAction::triggered, this, &QWidget::close);
    Page->setFont(SansSerif(6.75));
    struct Spec {
        int x, y, w, h;
        QFont font;
        bool red;
    };
    const QFont arial = SansSerif(8.25), serifItalic = Serif(6.75, true);
    // The order is that of the eighteen texts from the side view functions: entry i gives the box
    // and face for text i.
    const Spec specs[18] = {
        {4080, 120, 975, 615, SansSerif(8.25, true), false},
        {3960, 1680, 1095, 255, serifItalic, false},
        {1320, 120, 735, 375, arial, false},
        {3000, 0, 855, 375, arial, false},
        {1560, 1200, 1455, 255, arial, false},
        {1560, 1440, 975, 255, arial, false},
        {1920, 360, 735, 255, arial, false},
        {1920, 720, 735, 255, arial, false},
        {3000, 480, 855, 375, arial, false},
        {3000, 840, 855, 375, arial, false},
        {3000, 1560, 975, 255, serifItalic, true},
        {3960, 960, 1095, 255, serifItalic, false},
        {3960, 1200, 1095, 255, serifItalic, false},
        {3960, 1440, 1095, 255, serifItalic, false},
        {3000, 1320, 975, 255, serifItalic, true},
        {3960, 720, 1095, 135, SansSerif(6.75, false, true), false},
        {1200, 1680, 1575, 135, SansSerif(6, false, true), false},
        {2040, 120, 855, 255, arial, false},
    };
    for (int i = 0; i < 18; ++i) {
        const Spec& s = specs[i];
        Label1[i] = Page->Cell(QStringLiteral("Label1_%1").arg(i), s.x, s.y, s.w, s.h);
        Label1[i]->setFont(s.font);
        // A label of two lines or more wraps its words.
        Label1[i]->setWordWrap(s.h >= 375);
        // FitText starts from this size each time, because the label's own font may have been made
        // smaller by an earlier text.
        Label1[i]->setProperty("designPoints", s.font.pointSizeF());
        Colour(Label1[i], s.red ? Red : Qt::black);
    }
    // The profile: point up top, girdle band, flat below; dimension lines with arrow ticks.
    auto line = [&](double x1, double y1, double x2, double y2) {
        Page->Lines.push_back({QLineF(x1, y1, x2, y2), Qt::black, 1});
    };
    // The outline is a fixed sketch that does not follow the measured proportions; only the labels
    // around it change. Its girdle lines leave a gap from 1920 to 2160.
    line(2040, 0, 1440, 600);
    line(2040, 0, 2640, 600);
    line(1440, 600, 1440, 720);
    line(2640, 600, 2640, 720);
    for (double y : {600.0, 720.0}) {
        line(1440, y, 1920, y);
        line(2160, y, 2640, y);
    }
    line(1440, 720, 1680, 960);
    line(2640, 720, 2400, 960);
    line(1680, 960, 2400, 960);
    // Draws a dimension line with two 60-twip (4-pixel) ticks at each end, both pointing outwards.
    // It expects y1 above y2; swapped ends would turn the ticks the wrong way.
    auto vertical = [&](double x, double y1, double y2) {
        line(x, y1, x, y2);
        line(x - 60, y1 + 60, x, y1);
        line(x + 60, y1 + 60, x, y1);
        line(x - 60, y2 - 60, x, y2);
        line(x + 60, y2 - 60, x, y2);
    };
    auto horizontal = [&](double y, double x1, double x2) {
        line(x1, y, x2, y);
        line(x1 + 60, y - 60, x1, y);
        line(x1 + 60, y + 60, x1, y);
        line(x2 - 60, y - 60, x2, y);
        line(x2 - 60, y + 60, x2, y);
    };
    vertical(1320, 0, 1080);
    vertical(2760, 0, 600);
    vertical(2760, 720, 960);
    line(1680, 1020, 1680, 1140);
    line(2400, 1020, 2400, 1140);
    horizontal(1080, 1680, 2400);
    horizontal(1560, 1440, 2640);
    Page->Frames.push_back({QRectF(2880, 1200, 1095, 615), 2});
    Page->Frames.push_back({QRectF(3960, 0, 1215, 1935), 2});
    Page->Lines.push_back({QLineF(3960, 720, 5175, 720), Qt::black, 2});
    Page->Lines.push_back({QLineF(3960, 960, 5175, 960), Qt::black, 2});
    Show(ShowFirstSideView(st));
}

void sid::Show(const std::array<QString, 18>& texts) {
    // Null and empty differ here: a null text leaves the label as it is, while an empty one clears
    // it. The average set relies on this for label 17.
    for (int i = 0; i < 18; ++i)
        if (!texts[i].isNull()) FitText(Label1[i], texts[i]);
}

void sid::avrg_Click() {
    // The menu caption is the only record of which set is on show, and it names the set now
    // displayed. A changed caption must be changed in the comparison as well, or the second click
    // would not lead back to the first set.
    if (avrg->text() != QLatin1String("Ave&rage")) {
        avrg->setText(QStringLiteral("Ave&rage"));
        Show(ShowAverageSideView(st_));
    } else {
        avrg->setText(QStringLiteral("Fi&rst"));
        Show(ShowFirstSideView(st_));
    }
}

void sid::closeEvent(QCloseEvent* e) { ReleaseOnClose(st_, this, e); }

// ---- gplot ----

gplot::gplot(Station& st) : ReportWindow(st, QStringLiteral("gplot"), QStringLiteral("gplot"), 8550, 3000) {
    prt = AddMenu(QStringLiteral("prnt"), QStringLiteral("&Print"));
    exit = AddMenu(QStringLiteral("exit"), QStringLiteral("E&xit"));
    connect(prt, &QAction::triggered, this, &ReportWindow::PrintPage);
    connect(exit, &QAction::triggered, this, &QWidget::close);
    for (int k = 0; k < 8; ++k) {
        Label1[k] = Page->Cell(QStringLiteral("Label1_%1").arg(k), 2160 + 480 * k, 120, 372, 252,
                               QString::number(k + 1));
        Colour(Label1[k], Qt::black);
    }
    // The drawing stays on the page.
    QPixmap drawing(Page->size());
    // The drawing is laid over the page, so whatever the traces leave free must stay transparent
    // to let the white page through.
    drawing.fill(Qt::transparent);
    QPainter p(&drawing);
    p.setPen(QPen(Qt::black, 1));
    // These lines are already in pixels, unlike the twip lines of the page, and so need no
    // scaling. They are drawn once, and later changes in the station show only in a new window.
    for (const QLineF& l : GirdlePlotLines(st)) p.drawLine(l);
    // Painting has to end before the pixmap is copied into the page.
    p.end();
    Page->Drawing = drawing;
}

void gplot::closeEvent(QCloseEvent* e) { ReleaseOnClose(st_, this, e); }

// ---- fourpln ----

fourpln::fourpln(Station& st, QWidget* holder)
    : ReportWindow(st, QStringLiteral("fourpln"), QStringLiteral("Four-Plans"), 5595, 1545) {
    // The Window flag keeps this a separate window although it has a parent; the holder then owns
    // it and deletes it if it is still open.
    setParent(holder, Qt::Window);
    // Closing deletes the object, so no pointer to it may be used after that. This window
    // therefore has no closeEvent that goes to the registry.
    setAttribute(Qt::WA_DeleteOnClose);
    prt = AddMenu(QStringLiteral("prnt"), QStringLiteral("&Print"));
    exit = AddMenu(QStringLiteral("exit"), QStringLiteral("E&xit"));
    connect(prt, &QAction::triggered, this, &ReportWindow::PrintPage);
    connect(exit, &QAction::triggered, this, &QWidget::close);

    auto title = [&](int i, const QString& text, int x, int y) {
        Label1[i] = Page->Cell(QStringLiteral("Label1_%1").arg(i), x, y, 0, 255, text);
        Colour(Label1[i], Qt::black, LightYellow);
    };
    title(0, "Param", 120, 120);
    title(1, "Plan-1", 120, 480);
    title(2, "Plan-2", 120, 840);
    title(5, "Overall", 120, 1320);
    const char* colTitles[] = {"Shape", "Cut", "Dia", "Tot-Hgt", "Wt-Crt", "Price"};
    const int colX[] = {960, 1920, 2640, 3360, 4080, 4800};
    for (int c = 0; c < 6; ++c) {
        QLabel* l = Page->Cell(QStringLiteral("Title_%1").arg(c), colX[c], 120, 0, 255, colTitles[c]);
        Colour(l, Qt::black, LightYellow);
    }
    for (int i = 0; i < 26; ++i) {
        // Below 24 the cells come in groups of four for each column, of which the first two are
        // the plans: cell 9 is column 2 (Dia), row 1, at x 2640 and y 840. Rows 2 and 3 are made
        // but hidden; cells 24 and 25 stand on the Overall line.
        const int col = i / 4, row = i % 4;
        const bool used = (i < 24 && row < 2) || i >= 24;
        Label2[i] = Page->Cell(QStringLiteral("Label2_%1").arg(i),
                               used ? (i >= 24 ? (i == 24 ? 3960 : 4680) : colX[col]) : 0,
                               i >= 24 ? 1320 : 480 + 360 * row, col == 0 && i < 24 ? 852 : 612, 252,
                               col == 0 && i < 24 ? QStringLiteral("Round") : QString());
        Colour(Label2[i], Blue);
        Label2[i]->setVisible(used);
    }
    Page->Lines.push_back({QLineF(60, 360, 5535, 360), Qt::black, 1});
    Page->Lines.push_back({QLineF(60, 1200, 5535, 1200), Qt::black, 1});
    Page->Lines.push_back({QLineF(840, 60, 840, 1500), Qt::black, 1});

    const FourPlansTexts t = FillFourPlans(st);
    for (int i = 0; i < 26; ++i)
        if (Label2[i]->isVisibleTo(Page)) SetText(Label2[i], t.Cell[i]);
    SetText(Label1[1], t.RowTitle[0]);
    SetText(Label1[2], t.RowTitle[1]);
    const int best = t.BestPlan;
    Colour(Label1[1 + best], Red, QColor(0, 255, 255));
    // Picks the best plan's cell in each group of four: for plan 1 these are cells 1, 5, 9, 13, 17
    // and 21, beside title 2. BestPlan must be 0 or 1, since higher rows are hidden.
    for (int c = 0; c < 6; ++c) Colour(Label2[4 * c + best], Red, QColor(0, 255, 255));
}
