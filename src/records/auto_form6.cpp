/*
 * Builds the records browser window with its report viewer and keeps both in step with
 * st.records.Browser. Typing is written straight into that state; buttons, tree clicks and list
 * double-clicks call a records service and then ShowState, which copies the state back into the
 * controls and redraws the page. The tree is filled once, in Form_Load, after the state has been
 * loaded. ShowRecordsBrowserAt creates the window through st.windows when there is none, and
 * CloseRecordsBrowser releases it there.
 */
#include "records/auto_form6.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "records/records_browser.h"
#include "records/records_services.h"

namespace {

// Places are in twips, 15 to the pixel.
int Px(double twips) { return static_cast<int>(twips / 15 + 0.5); }

// Names and places a new widget and returns it with its own type, so that creating, placing and
// storing fit in one expression. The position is relative to the widget's parent: 1800 twips
// become 120 pixels.
template <typename W>
W* Placed(W* w, const QString& name, double x, double y, double width, double height) {
    w->setObjectName(name);
    w->setGeometry(Px(x), Px(y), Px(width), Px(height));
    return w;
}

}  // namespace

// ---- Report viewer ----

ReportViewer::ReportViewer(Station& st, QWidget* parent) : QWidget(parent), st_(st) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    BtnPrint = new QPushButton("Print", this);
    BtnPrint->setObjectName("BtnPrint");
    BtnPrint->setFixedWidth(80);
    layout->addWidget(BtnPrint);
    area_ = new QScrollArea(this);
    area_->setBackgroundRole(QPalette::Dark);
    // Made without a parent, because setWidget below hands the label to the scroll area, which
    // then owns it.
    Page = new QLabel;
    Page->setObjectName("Page");
    area_->setWidget(Page);
    area_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(area_);
    // window() is evaluated at the click, so it is the top-level window the viewer sits in at that
    // time.
    connect(BtnPrint, &QPushButton::clicked, this, [this] { PrintRecordsReport(st_, window()); });
}

void ReportViewer::ShowPage() {
    const auto& b = st_.records.Browser;
    BtnPrint->setEnabled(!b.ReportFile.isEmpty());
    // Without a report the label is emptied and shrunk to nothing, so that no earlier page stays
    // visible.
    if (b.ReportFile.isEmpty()) {
        Page->clear();
        Page->resize(0, 0);
        return;
    }
    const PrintPage page = RecordsReportPage(st_);
    // 100 per cent shows a point of the page as a pixel of the screen.
    const double scale = ReportZoomPercent(st_) / 100.0;
    // The bitmap has the zoomed size: a page of 595 x 842 points at 150 per cent becomes 893 x
    // 1263 pixels.
    QImage image(QSize(qRound(page.Size.width() * scale), qRound(page.Size.height() * scale)),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The painter does the zooming, so Paint can draw in the page's own units.
    p.scale(scale, scale);
    page.Paint(p);
    // The painter has to let go of the image before it is converted to a pixmap.
    p.end();
    Page->setPixmap(QPixmap::fromImage(image));
    // The scroll area does not resize its widget by itself here, so the label is given the image's
    // size; the scroll bars follow from it.
    Page->resize(image.size());
}

// ---- The browser ----

Auto_Form6::Auto_Form6(Station& st)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::Tool), st_(st) {
    setObjectName("Auto_Form6");
    setWindowTitle("Entry Report");
    // Closing the window only hides it; the object goes when st.windows releases it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 200, 216));
    setPalette(pal);
    // The controls must exist before ConnectHandlers, which uses their pointers unchecked.
    BuildControls();
    ConnectHandlers();
    resize(Px(11745), Px(8850));
}

void Auto_Form6::BuildControls() {
    Caps = Placed(new QLabel("PARAMETERS", this), "Caps(44)", 180, 180, 1500, 225);
    QFont bold = Caps->font();
    bold.setBold(true);
    Caps->setFont(bold);
    for (int i = 0; i < 15; ++i) {
        // Rows are 240 twips apart; the last box starts at 420 + 14 * 240 = 3780 and ends at 4005,
        // just above the buttons at 4050.
        const double y = 420 + i * 240;
        EntryCaptions[i] =
            Placed(new QLabel(EntryCaption(i), this), QString("Label1(%1)").arg(i), 180, y, 1600, 225);
        auto* box = Placed(new QLineEdit(this), QString("TxtEntries(%1)").arg(i), 1800, y, 1185, 225);
        box->installEventFilter(this);
        TxtEntries[i] = box;
    }
    BtnClose = Placed(new QPushButton("CLOSE", this), "BtnClose", 210, 4050, 900, 270);
    BtnFind = Placed(new QPushButton("FIND", this), "BtnFind", 1140, 4050, 870, 270);
    BtnSave = Placed(new QPushButton("SAVE", this), "BtnSave", 2040, 4050, 900, 270);

    // The record controls below are children of this panel, so their places count from its corner,
    // not from the window's.
    Picture1 = Placed(new QWidget(this), "Picture1", 180, 4350, 2775, 630);
    auto inGroup = [](auto* w, const QString& name, double x, double y, double width, double height) {
        return Placed(w, name, x, y, width, height);
    };
    TxtRec = inGroup(new QLineEdit(Picture1), "TxtRec", 390, 30, 585, 270);
    TotalRecMin = inGroup(new QLabel(Picture1), "TotalRecMin", 990, 30, 585, 270);
    TotalRec = inGroup(new QLabel(Picture1), "TotalRec", 1590, 30, 585, 270);
    const char* const captions[5] = {"I<", "<", ">", ">I", "GO"};
    // The four arrows stand in the lower row of the panel and GO at the right end of the upper
    // one. The index in this list is the one RecDirect_Click receives.
    const double xs[5] = {510, 990, 1440, 1890, 2190};
    for (int i = 0; i < 5; ++i)
        RecDirect[i] = inGroup(new QPushButton(captions[i], Picture1), QString("RecDirect(%1)").arg(i), xs[i],
                               i == 4 ? 30 : 330, i == 4 ? 555 : 450, 270);

    Label3 = Placed(new QLabel("Reports List", this), "Label3", 180, 5010, 2805, 225);
    Label3->setFont(bold);
    RTree = Placed(new QTreeWidget(this), "RTree", 180, 5250, 2805, 3465);
    RTree->setHeaderHidden(true);
    // Mouse events of a tree go to its viewport, so the filter sits there and not on the tree
    // itself.
    RTree->viewport()->installEventFilter(this);
    // The list and the viewer cover nearly the same area; ShowState makes just one of them
    // visible.
    LView = Placed(new QListWidget(this), "LView", 3000, 180, 8535, 8535);
    CRViewer1 = Placed(new ReportViewer(st_, this), "CRViewer1", 3060, 240, 8535, 8535);
    BtnUnload = Placed(new QPushButton("X", this), "BtnUnload", 10980 - 420, 0, 360, 240);
    // The button overlaps the top of the list, which begins at 180 twips, and has to stay above
    // it.
    BtnUnload->raise();
}

void Auto_Form6::ConnectHandlers() {
    auto& b = st_.records.Browser;
    for (int i = 0; i < 15; ++i) {
        // textEdited reports typing only, so the setText calls in ShowState do not write back into
        // the state.
        connect(TxtEntries[i], &QLineEdit::textEdited, this,
                [&b, i](const QString& t) { b.TxtEntries[i] = t; });
        // Enter moves on as Tab does; the next box's text is selected.
        connect(TxtEntries[i], &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    }
    connect(TxtRec, &QLineEdit::textEdited, this, [&b](const QString& t) { b.TxtRec = t; });
    connect(BtnClose, &QPushButton::clicked, this, &Auto_Form6::Unload);
    connect(BtnUnload, &QPushButton::clicked, this, &Auto_Form6::Unload);
    connect(BtnFind, &QPushButton::clicked, this, &Auto_Form6::BtnFind_Click);
    connect(BtnSave, &QPushButton::clicked, this, &Auto_Form6::BtnSave_Click);
    for (int i = 0; i < 5; ++i)
        connect(RecDirect[i], &QPushButton::clicked, this, [this, i] { RecDirect_Click(i); });
    connect(LView, &QListWidget::itemDoubleClicked, this, &Auto_Form6::LView_DblClick);
}

void Auto_Form6::FillTree() {
    RTree->clear();
    // Holds folders only, so nothing can be hung below a report.
    QHash<QString, QTreeWidgetItem*> byKey;
    for (const ReportNode& n : st_.records.Browser.Tree) {
        // A parent has to come before its children in Tree: a node whose parent has not been met
        // yet is placed at the top level.
        QTreeWidgetItem* parent = byKey.value(n.Parent);
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(RTree);
        item->setText(0, n.Text);
        // The key travels with the item; RTree_Click reads it for the service and ShowState to
        // find the chosen node.
        item->setData(0, Qt::UserRole, n.Key);
        const bool report = n.NodeKind == ReportNode::Kind::Report;
        item->setIcon(0, style()->standardIcon(report ? QStyle::SP_FileIcon : QStyle::SP_DirIcon));
        if (n.NodeKind != ReportNode::Kind::Report) byKey.insert(n.Key, item);
    }
    if (RTree->topLevelItemCount() > 0) RTree->topLevelItem(0)->setExpanded(true);
}

void Auto_Form6::ShowState() {
    const auto& b = st_.records.Browser;
    auto show = [](auto* w, const QString& text) {
        // Text is set only where it differs, so the cursor and selection of an unchanged box are
        // left alone.
        if (w->text() != text) w->setText(text);
    };
    for (int i = 0; i < 15; ++i) show(TxtEntries[i], b.TxtEntries[i]);
    show(TxtRec, b.TxtRec);
    show(TotalRec, b.TotalRec);
    show(TotalRecMin, b.TotalRecMin);
    LView->clear();
    LView->addItems(b.Found);
    LView->setVisible(b.ListShown);
    CRViewer1->setVisible(!b.ListShown);
    // The chosen node selected, its folders open.
    QTreeWidgetItem* chosen = nullptr;
    // The walk goes through the whole tree, so if a key occurred twice the last item would be
    // chosen.
    for (QTreeWidgetItemIterator it(RTree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == b.Node) chosen = *it;
    if (chosen) {
        for (QTreeWidgetItem* p = chosen->parent(); p; p = p->parent()) p->setExpanded(true);
        // This starts no new report selection, because RTree_Click is driven by the mouse release
        // in eventFilter and not by a selection signal.
        RTree->setCurrentItem(chosen);
    } else {
        RTree->clearSelection();
    }
    CRViewer1->ShowPage();
}

void Auto_Form6::Form_Load() {
    // Loading comes first: FillTree reads the loaded tree, and ShowState looks for the chosen node
    // among the items FillTree made.
    LoadRecordsBrowser(st_);
    FillTree();
    ShowState();
}

void Auto_Form6::BtnFind_Click() {
    FindBrowserRows(st_);
    ShowState();
}

void Auto_Form6::BtnSave_Click() {
    SaveBrowserRow(st_);
    ShowState();
    // Back to the first box, ready for the next entry.
    TxtEntries[0]->setFocus();
}

void Auto_Form6::RecDirect_Click(int index) {
    // 4 is GO. The others are cast directly, so the order of EntryStep has to match the order of
    // the arrow buttons, first to last.
    if (index == 4)
        GoBrowserRow(st_);
    else
        StepBrowserRow(st_, static_cast<EntryStep>(index));
    ShowState();
}

void Auto_Form6::RTree_Click(QTreeWidgetItem* item) {
    // A click on the empty part of the tree gives no item and is passed on as an empty key.
    ClickReportNode(st_, item ? item->data(0, Qt::UserRole).toString() : QString());
    ShowState();
}

void Auto_Form6::LView_DblClick(QListWidgetItem* item) {
    if (!item) return;
    // The row is identified by its text, not by its position in the list.
    OpenFoundRow(st_, item->text());
    ShowState();
}

void Auto_Form6::Unload() { CloseRecordsBrowser(st_); }

bool Auto_Form6::eventFilter(QObject* watched, QEvent* event) {
    // The event's position is already in viewport coordinates, which is what itemAt expects. The
    // event is not consumed, so the tree still does its own expanding and selecting.
    if (watched == RTree->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        RTree_Click(RTree->itemAt(mouse->position().toPoint()));
    } else if (auto* box = qobject_cast<QLineEdit*>(watched); box && event->type() == QEvent::FocusIn) {
        // Put off until the current event is done, because the mouse press that gives the focus
        // would set the cursor afterwards and drop the selection. With the box as context, the
        // call lapses if the box is deleted first.
        QTimer::singleShot(0, box, [box] { box->selectAll(); });
    }
    return QWidget::eventFilter(watched, event);
}

void Auto_Form6::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        Unload();
        return;
    }
    QWidget::keyPressEvent(e);
}

// ---- Services ----

void ShowRecordsBrowserAt(Station& st, int leftTwips, int topTwips) {
    // A window that already exists is only moved and brought to the front; its state is not loaded
    // again.
    Auto_Form6* w = st.windows.Find<Auto_Form6>();
    if (!w) {
        w = &st.windows.Get<Auto_Form6>(st);
        w->Form_Load();
    }
    w->move(Px(leftTwips), Px(topTwips));
    w->show();
    w->raise();
    w->activateWindow();
}

void CloseRecordsBrowser(Station& st) {
    // Does nothing when the browser is not open.
    if (st.windows.Find<Auto_Form6>()) st.windows.Release<Auto_Form6>();
}
