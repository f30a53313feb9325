/*
 * Builds the graph settings window and the small line widget it draws its samples with. Each of
 * six line kinds has a show box, a style list and a sample line, and one or two lines in the
 * preview. The sample line holds the kind's colour and style, and the handlers copy these to the
 * preview, so a changed sample colour reaches the preview only through GrpLine. A style change
 * refreshes style, visibility and colour together, while the show box touches visibility alone.
 */
#include "core/register/auto_form12.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/core_services.h"
#include "core/register/register_services.h"

GuideLine::GuideLine(QWidget* parent) : QWidget(parent) { setMinimumSize(20, 6); }

void GuideLine::SetBorderColor(int32_t c) {
    color_ = c;
    update();
}

void GuideLine::SetBorderStyle(int s) {
    style_ = s;
    update();
}

void GuideLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Red is the low byte: 0x0000FF gives red 255, green 0, blue 0.
    const QColor c(color_ & 0xFF, (color_ >> 8) & 0xFF, (color_ >> 16) & 0xFF);
    const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::SolidLine,   Qt::DashLine,
                                   Qt::DotLine,   Qt::DashDotLine, Qt::DashDotDotLine};
    // Slot 0 only fills the table so that styles 1 to 5 index it directly; a number outside that
    // range draws solid.
    p.setPen(QPen(c, 1, styles[(style_ >= 1 && style_ <= 5) ? style_ : 1]));
    if (width() >= height())
        p.drawLine(0, height() / 2, width(), height() / 2);
    else
        p.drawLine(width() / 2, 0, width() / 2, height());
}

Auto_Form12::Auto_Form12(Station& st) : st_(st) {
    setObjectName("Auto_Form12");
    setWindowTitle("Graph Settings");
    // Made without a parent; the window's layout takes ownership of it in addLayout below.
    auto* grid = new QGridLayout;
    const char* kinds[6] = {"X Line", "Y Line", "Culet Line", "Girdle Line", "Botton Line", "Crown Line"};
    for (int i = 0; i < 6; ++i) {
        const QString n = QString("(%1)").arg(i);
        CheckB[i] = new QCheckBox(kinds[i], this);
        CheckB[i]->setObjectName("CheckB" + n);
        CmbLineStyle[i] = new QComboBox(this);
        CmbLineStyle[i]->setObjectName("CmbLineStyle" + n);
        CmbLineStyle[i]->addItems({"1", "2", "3", "4", "5"});
        Lines[i] = new GuideLine(this);
        Lines[i]->setObjectName("Lines" + n);
        BtnImage[i] = new QToolButton(this);
        BtnImage[i]->setObjectName("BtnImage" + n);
        grid->addWidget(CheckB[i], i, 0);
        grid->addWidget(CmbLineStyle[i], i, 1);
        grid->addWidget(Lines[i], i, 2);
        grid->addWidget(BtnImage[i], i, 3);
        // CheckL has two slots, so only kinds 0 and 1 may get a lock box.
        if (i < 2) {
            CheckL[i] = new QCheckBox("Lock", this);
            CheckL[i]->setObjectName("CheckL" + n);
            grid->addWidget(CheckL[i], i, 4);
        }
    }
    // The preview: nine grid lines and a line of each kind.
    auto* preview = new QWidget(this);
    preview->setObjectName("Picture1");
    preview->setMinimumSize(200, 120);
    auto* pv = new QVBoxLayout(preview);
    for (int i = 0; i < 9; ++i) {
        DG[i] = new GuideLine(preview);
        DG[i]->setObjectName(QString("DG(%1)").arg(i));
        DG[i]->SetBorderColor(0xC0C0C0);
        DG[i]->SetBorderStyle(3);
    }
    for (int i = 0; i < 6; ++i) {
        ViewLines[i] = new GuideLine(preview);
        ViewLines[i]->setObjectName(QString("ViewLines(%1)").arg(i));
        pv->addWidget(ViewLines[i]);
    }
    ViewLines44 = new GuideLine(preview);
    ViewLines44->setObjectName("ViewLines(44)");
    pv->addWidget(ViewLines44);
    ViewLines55 = new GuideLine(preview);
    ViewLines55->setObjectName("ViewLines(55)");
    pv->addWidget(ViewLines55);
    BtnGraphColor = new QToolButton(this);
    BtnGraphColor->setObjectName("BtnGraphColor");
    BtnHide = new QPushButton("CLOSE", this);
    BtnHide->setObjectName("BtnHide");
    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addWidget(preview);
    top->addWidget(BtnGraphColor);
    top->addWidget(BtnHide);

    // Connected only now because filling a style list already changes its index, and the handler
    // uses sample and preview lines that did not exist at that point.
    for (int i = 0; i < 6; ++i) {
        connect(CheckB[i], &QCheckBox::stateChanged, this, [this, i] { CheckB_Click(i); });
        connect(CmbLineStyle[i], &QComboBox::currentIndexChanged, this, [this, i] { CmbLineStyle_Click(i); });
    }
    // Hiding keeps the window and its controls, with their current values, for the next show.
    connect(BtnHide, &QPushButton::clicked, this, &QWidget::hide);
    // Comes last, once the controls exist, carry their object names and are connected to their
    // handlers.
    BindRegisterHolders(st, 'G', *this);
}

GuideLine* Auto_Form12::SecondViewLine(int i) const {
    if (i == 4) return ViewLines44;
    if (i == 5) return ViewLines55;
    return nullptr;
}

void Auto_Form12::CheckB_Click(int i) {
    const Qt::CheckState s = CheckB[i]->checkState();
    if (GuideLine* second = SecondViewLine(i)) second->setVisible(s == Qt::Checked);
    // A partly checked box matches neither branch, so the first preview line keeps its visibility.
    if (s == Qt::Checked)
        ViewLines[i]->setVisible(true);
    else if (s == Qt::Unchecked)
        ViewLines[i]->setVisible(false);
}

void Auto_Form12::CmbLineStyle_Click(int i) {
    const int style = CmbLineStyle[i]->currentText().toInt();
    // An empty selection converts to 0 and leaves the styles alone, but visibility and colour are
    // still refreshed below.
    if (style >= 1 && style <= 5) {
        Lines[i]->SetBorderStyle(style);
        ViewLines[i]->SetBorderStyle(style);
        if (GuideLine* second = SecondViewLine(i)) second->SetBorderStyle(style);
    }
    CheckB_Click(i);
    GrpLine(i);
}

void Auto_Form12::GrpLine(int i) {
    ViewLines[i]->SetBorderColor(Lines[i]->BorderColor());
    if (GuideLine* second = SecondViewLine(i)) second->SetBorderColor(Lines[i]->BorderColor());
}
