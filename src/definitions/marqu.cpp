/*
 * Builds and prints a one-page window of text lines about the facets of a fancy shape. The
 * constructor lays out empty labels once, and each showing fills them with freshly computed lines,
 * so the labels hold nothing of their own. The button and the menu print the same page, the button
 * hiding itself first. One font routine styles all the labels, both at the start and after the
 * font dialog.
 */
#include "definitions/marqu.h"

#include <QFontDialog>
#include <QGridLayout>
#include <QMenuBar>
#include <QVBoxLayout>

#include "definitions/print_services.h"

Marqu::Marqu(Station& st) : st_(st) {
    setObjectName(QStringLiteral("Marqu"));
    setWindowTitle(QStringLiteral("Fancy Shape Facet Angle / Location"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("Page"));
    // Makes the page paint its own background, so the white and black set below hold under any
    // desktop theme.
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    page->setPalette(pal);
    setCentralWidget(page);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    for (int i = 0; i < 33; ++i) {
        Items[i] = new QLabel(page);
        Items[i]->setObjectName(QStringLiteral("Item_%1").arg(i));
        // Four labels to a row: item 13 goes to row 3, column 1. Item 32 is left out here and
        // placed in row 8 beside the shape name and the ratio.
        if (i < 32) grid->addWidget(Items[i], i / 4, i % 4);
    }
    ShapeName = new QLabel(page);
    ShapeName->setObjectName(QStringLiteral("ShapeName"));
    RatioLine = new QLabel(page);
    RatioLine->setObjectName(QStringLiteral("RatioLine"));
    grid->addWidget(ShapeName, 8, 0);
    grid->addWidget(RatioLine, 8, 1, 1, 2);
    grid->addWidget(Items[32], 8, 3);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    for (int i = 0; i < 9; ++i) {
        Facets[i] = new QLabel(QStringLiteral("Top Curve Facet"), page);
        Facets[i]->setObjectName(QStringLiteral("Facet_%1").arg(i + 1));
        layout->addWidget(Facets[i]);
    }
    CmdPrint = new QPushButton(QStringLiteral("&PRINT"), page);
    CmdPrint->setObjectName(QStringLiteral("CmdPrint"));
    layout->addWidget(CmdPrint, 0, Qt::AlignLeft);
    layout->addStretch();
    // Must follow the creation of all labels, since ApplyFont reaches every one of them.
    ApplyFont(QFont(QStringLiteral("DejaVu Sans"), 9));

    MnuPrint = menuBar()->addAction(QStringLiteral("&Print"));
    MnuPrint->setObjectName(QStringLiteral("MnuPrint"));
    MnuFont = menuBar()->addAction(QStringLiteral("&Font"));
    MnuFont->setObjectName(QStringLiteral("MnuFont"));
    MnuExit = menuBar()->addAction(QStringLiteral("E&xit"));
    MnuExit->setObjectName(QStringLiteral("MnuExit"));
    connect(CmdPrint, &QPushButton::clicked, this, &Marqu::PrintWithoutButton);
    connect(MnuPrint, &QAction::triggered, this, &Marqu::PrintPage);
    connect(MnuExit, &QAction::triggered, this, &QWidget::close);
    connect(MnuFont, &QAction::triggered, this, [this] {
        bool ok = false;
        // The dialog starts from item 0 because that label carries the base font, neither bold,
        // italic nor scaled.
        const QFont chosen = QFontDialog::getFont(&ok, Items[0]->font(), this, QStringLiteral("Font"));
        if (ok) ApplyFont(chosen);
    });
}

void Marqu::Fill(const FacetGuideLines& lines) {
    for (int i = 0; i < 33; ++i) Items[i]->setText(lines.Items[i]);
    ShapeName->setText(lines.ShapeName);
    RatioLine->setText(lines.Ratio);
    // The shape name and the ratio appear or vanish together.
    ShapeName->setVisible(lines.ShapeShown);
    RatioLine->setVisible(lines.ShapeShown);
    for (int i = 0; i < 9; ++i) {
        Facets[i]->setText(lines.Facets[i]);
        // Labels from FacetCount on are hidden rather than removed, so a later filling with more
        // facets can show them again.
        Facets[i]->setVisible(i < lines.FacetCount);
    }
}

void Marqu::ApplyFont(const QFont& font) {
    auto set = [&](QLabel* l, bool bold, bool italic, double scale) {
        // Starts from the family alone, so bold or italic picked in the dialog is dropped and each
        // line keeps its own style.
        QFont f(font.family());
        f.setPointSizeF(font.pointSizeF() * scale);
        f.setBold(bold);
        f.setItalic(italic);
        l->setFont(f);
    };
    // Items 9, 10, 11 and 31 are bold, and item 10 is italic as well. The shape name is half as
    // large again: 13.5 points for a 9-point font.
    for (int i = 0; i < 33; ++i) set(Items[i], i == 9 || i == 10 || i == 11 || i == 31, i == 10, 1);
    set(ShapeName, true, false, 1.5);
    set(RatioLine, false, false, 1);
    for (QLabel* l : Facets) set(l, false, false, 1);
}

void Marqu::PrintWithoutButton() {
    // The button lies on the page that is printed, so it is hidden for the print and shown again
    // afterwards.
    CmdPrint->hide();
    PrintWindowPage(st_, centralWidget(), windowTitle(), QStringLiteral("FancyReport"));
    CmdPrint->show();
}

void Marqu::PrintPage() {
    PrintWindowPage(st_, centralWidget(), windowTitle(), QStringLiteral("FancyReport"));
}

void ShowFacetGuide(Station& st) {
    Marqu& w = st.windows.Get<Marqu>(st);
    // Filled at every showing: a second report shows its own stone.
    w.Fill(FacetGuide(st));
    w.show();
    w.raise();
    w.activateWindow();
}
