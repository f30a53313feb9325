/*
 * Shows alternative plans in a 15-column grid beside a block of buttons and turns clicks and keys
 * into calls to the optimize services. A fill runs inside BtnOpti_Click: FillOptimizeList gets
 * BtnAdd_Click to add rows and a callback that pumps events, so other handlers can run before it
 * returns. Those handlers stop it by setting st_.core.AbortFlag to -1. The member n numbers the
 * next row and stays one above the grid's row count, which the delete and double click guards rely
 * on.
 */
#include "mapping3d/auto_form19.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <algorithm>

#include "mapping3d/mapping3d_services.h"
#include "mapping3d/optimize_list.h"

namespace {

constexpr double TwipsPerPixel = 15;
// Rounds to the nearest whole pixel: Px(625) is 41.67 and gives 42, Px(495) gives 33.
int Px(double twips) { return qRound(twips / TwipsPerPixel); }

}  // namespace

Auto_Form19::Auto_Form19(Station& st) : st_(st) {
    setObjectName(QStringLiteral("Auto_Form19"));
    setWindowTitle(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // At the manual marking window's place when the station has one.
    move(st.events.ManualMarkingPlace ? st.events.ManualMarkingPlace()
                                             : QPoint(Px(45), Px(480)));

    // The grid at 0, 120 twips, the buttons right of it: the grid takes what the window has
    // room for and scrolls the rest.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, Px(120), 0, 0);
    row->setSpacing(Px(105));
    Grid = new QTableWidget(0, 15, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->verticalHeader()->hide();
    QStringList headers;
    for (const QString& h : OptimizeHeaders()) headers << h;
    Grid->setHorizontalHeaderLabels(headers);
    Grid->horizontalHeader()->setStyleSheet(QStringLiteral(
        "QHeaderView::section { background-color: rgb(0, 0, 255); color: white; font-weight: bold; }"));
    // Every column 625 twips wide at least, and as wide as its header and cells need.
    Grid->horizontalHeader()->setMinimumSectionSize(Px(625));
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Grid->setMinimumWidth(Px(625));
    Grid->installEventFilter(this);
    row->addWidget(Grid, 1);
    auto* buttons = new QGridLayout;
    buttons->setSpacing(Px(30));
    row->addLayout(buttons);
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this] { Grid_DblClick(); });

    struct Spec {
        QToolButton** button;
        const char* name;
        const char* glyph;
        const char* tip;
    };
    // Each entry holds the address of a member pointer, so one loop both builds the button and
    // stores it in its member. Four go to a row: i = 5 lands in row 1, column 1.
    const Spec specs[] = {
        {&BtnOpti, "BtnOpti", "Opt", "Optimize your diamond "},
        {&BtnAdd, "BtnAdd", "+", "ADD plan manualy"},
        {&Btndel, "Btndel", "-", "DELETE plan/plans"},
        {&BtnClear, "BtnClear", "Clr", "CLEAR plan list"},
        {&BtnHide, "BtnHide", "_", "HIDE optimize window."},
        {&BtnClose, "BtnClose", "X", "CLOSE optimize window."},
        {&PicStop, "PicStop", "Stop", "HIDE optimize window."},
    };
    int i = 0;
    for (const Spec& s : specs) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(s.name));
        b->setText(QString::fromLatin1(s.glyph));
        b->setToolTip(QString::fromLatin1(s.tip));
        b->setFixedSize(Px(495), Px(450));
        b->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(b, i / 4, i % 4, Qt::AlignTop | Qt::AlignLeft);
        *s.button = b;
        ++i;
    }
    connect(BtnOpti, &QToolButton::clicked, this, &Auto_Form19::BtnOpti_Click);
    connect(BtnAdd, &QToolButton::clicked, this, &Auto_Form19::BtnAdd_Click);
    connect(Btndel, &QToolButton::clicked, this, &Auto_Form19::Btndel_Click);
    connect(BtnClear, &QToolButton::clicked, this, &Auto_Form19::BtnClear_Click);
    connect(BtnHide, &QToolButton::clicked, this, &Auto_Form19::BtnHide_Click);
    connect(BtnClose, &QToolButton::clicked, this, &Auto_Form19::BtnClose_Click);
    connect(PicStop, &QToolButton::clicked, this, [this] { st_.core.AbortFlag = -1; });
}

QSize Auto_Form19::sizeHint() const {
    // The design's height (1575 twips) or what the headers, two rows and a scroll bar need; as
    // wide as every column and the buttons.
    const QHeaderView* header = Grid->horizontalHeader();
    const int frame = 2 * Grid->frameWidth();
    const int scrollBar = Grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Grid);
    const int rows = header->sizeHint().height() + 2 * Grid->verticalHeader()->defaultSectionSize();
    const int width = header->length() + frame + layout()->spacing() + 4 * Px(495) + 3 * Px(30);
    return {width, std::max(Px(1575), Px(120) + rows + scrollBar + frame)};
}

void Auto_Form19::EnableButtons(bool on) {
    // PicStop is not in the list, so it can still be clicked while a fill has the others disabled.
    for (QToolButton* b : {BtnOpti, BtnAdd, Btndel, BtnClear, BtnHide, BtnClose}) b->setEnabled(on);
}

void Auto_Form19::BtnOpti_Click() {
    // The fill pumps events, so a second request can arrive while the first is still on the stack;
    // it is dropped here.
    if (Filling) return;
    Filling = true;
    EnableButtons(false);
    QPointer<Auto_Form19> self(this);
    FillOptimizeList(
        st_, [this] { BtnAdd_Click(); }, [] { QCoreApplication::processEvents(); });
    // The window may have been closed from inside the fill.
    if (!self) return;
    Filling = false;
    EnableButtons(true);
}

void Auto_Form19::BtnAdd_Click() {
    // Serves both the button and the fill. The row is asked for with the current n, which goes up
    // afterwards; the loop needs at least 15 cells.
    const QStringList cells = OptimizeRowCells(st_, n);
    const int row = Grid->rowCount();
    Grid->insertRow(row);
    for (int c = 0; c < 15; ++c) Grid->setItem(row, c, new QTableWidgetItem(cells[c]));
    ++n;
}

void Auto_Form19::Btndel_Click() {
    st_.core.AbortFlag = -1;
    const int row = Grid->currentRow();
    // Without a current row the index is -1 and n must stay, since it goes down only together with
    // a removed row: three rows and n = 4 become two rows and n = 3.
    if (row < 0 || row >= Grid->rowCount()) return;
    Grid->removeRow(row);
    --n;
}

void Auto_Form19::BtnClear_Click() {
    st_.core.AbortFlag = -1;
    // Texts are blanked and the rows stay, so n still matches the row count and a later add goes
    // below the blanked rows.
    for (int r = 0; r < Grid->rowCount(); ++r)
        for (int c = 0; c < 15; ++c)
            if (QTableWidgetItem* item = Grid->item(r, c)) item->setText(QString());
    for (int c = 0; c < 15; ++c)
        if (QTableWidgetItem* item = Grid->horizontalHeaderItem(c)) item->setText(QString());
}

void Auto_Form19::BtnHide_Click() {
    st_.core.AbortFlag = -1;
    hide();
}

void Auto_Form19::BtnClose_Click() {
    st_.core.AbortFlag = -1;
    close();
}

void Auto_Form19::Grid_DblClick() {
    if (n < 2) return;
    const int row = Grid->currentRow();
    if (row < 0) return;
    QStringList cells;
    for (int c = 0; c < 15; ++c) {
        const QTableWidgetItem* item = Grid->item(row, c);
        // A missing item becomes an empty string, so ApplyOptimizeRow gets 15 entries with each
        // text at its column's index.
        cells << (item ? item->text() : QString());
    }
    ApplyOptimizeRow(st_, cells);
}

void Auto_Form19::keyPressEvent(QKeyEvent* e) {
    // Every key goes to the command keys (Esc there stops a fill).
    int code = -1;
    if (e->key() == Qt::Key_Escape)
        code = 27;
    else if (!(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !e->text().isEmpty())
        code = e->text().at(0).unicode();
    // Only codes 0 to 255 are passed on: A gives 65, Tab 9. Keys without text, such as F1, and
    // Ctrl or Alt combinations keep -1 and go to the base class.
    if (code >= 0 && code < 256) {
        Tell(st_.events.Commands.KeyPressed, static_cast<int16_t>(code));
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool Auto_Form19::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Grid) {
        // Delete acts on release; its press counts as navigation below and so is left to the grid.
        if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
            n > 1) {
            Btndel_Click();
            return true;
        }
        // Key preview: the window sees the grid's keys first (the grid keeps its arrows).
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            const bool navigation = k->key() == Qt::Key_Up || k->key() == Qt::Key_Down ||
                                    k->key() == Qt::Key_Left || k->key() == Qt::Key_Right ||
                                    k->key() == Qt::Key_Delete;
            if (!navigation) {
                keyPressEvent(k);
                // keyPressEvent accepts a key it passed to the commands, and true then keeps it
                // from the grid; a key the base class ignored, such as Ctrl+C, goes on to the
                // grid.
                return k->isAccepted();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Auto_Form19::closeEvent(QCloseEvent* e) {
    // The flag is set before the release so that a fill still on the stack is told to stop;
    // nothing here uses the window after Release.
    st_.core.AbortFlag = -1;
    e->accept();
    st_.windows.Release<Auto_Form19>();
}

void ShowOptimizeResults(Station& st, int left, int top, bool fill) {
    Auto_Form19& w = st.windows.Get<Auto_Form19>(st);
    // Asked for at the given place, as large as its columns need; as it shows it goes where it
    // covers none of the station's windows, narrower where it has to be.
    if (w.isVisible()) w.hide();
    // Lifts the fixed size left by an earlier call, which would otherwise hold the resize to the
    // old size.
    w.setMinimumSize(0, 0);
    w.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w.resize(w.sizeHint());
    w.move(left, top);
    w.show();
    // A fixed border, as the operator found it.
    w.setFixedSize(w.size());
    w.raise();
    w.activateWindow();
    // Comes last, because the fill returns only when it has ended and the window may be gone by
    // then.
    if (fill) w.BtnOpti_Click();
}
