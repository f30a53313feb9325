/*
 * Builds the price calculator window and keeps its controls in step with the calculator state,
 * which is the only place the data lives. The constructor wires each control to a pricing command,
 * and most handlers then call Refresh, which rewrites the boxes and rebuilds the tree from that
 * state. Clicks in the tree come through the event filter to TreeReleased, which records the
 * current node and root before a menu opens. ShowPriceCalculator is the entry point and loads the
 * state before the window is first filled.
 */
#include "definitions/frm_price.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>

#include "base/numeric.h"

namespace {

QLabel* Caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// A locked box refuses typing but still takes setText, so Refresh can fill it. The default length
// of 32767 is Qt's own limit for a line edit, which means no special limit.
QLineEdit* Box(QWidget* parent, const QString& name, bool locked, int maxLength = 32767) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(locked);
    e->setMaxLength(maxLength);
    return e;
}

QComboBox* List(QWidget* parent, const QString& name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setMinimumWidth(90);
    return c;
}

QAction* MenuItem(QMenu* menu, const QString& name, const QString& text) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    return a;
}

}  // namespace

// The icons are drawn in code on a transparent 16 x 16 pixmap, so no image files are needed. A
// name that matches no branch gets the plain sheet, as "plan" does; "plans" adds a second, shifted
// sheet.
QIcon FrmPrice::ImgList(const QString& image) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    if (image == "rough") {
        p.setBrush(QColor(160, 120, 80));
        p.drawPolygon(QPolygonF({{2, 10}, {5, 3}, {11, 2}, {14, 8}, {10, 14}, {4, 14}}));
    } else if (image == "diam" || image == "seldiam") {
        p.setBrush(image == "diam" ? QColor(150, 200, 255) : QColor(255, 220, 120));
        p.drawPolygon(QPolygonF({{2, 6}, {5, 2}, {11, 2}, {14, 6}, {8, 14}}));
    } else if (image == "good" || image == "bad") {
        p.setBrush(image == "good" ? QColor(40, 170, 60) : QColor(210, 40, 40));
        p.drawEllipse(QRectF(2, 2, 12, 12));
    } else {
        p.setBrush(QColor(230, 230, 200));
        p.drawRect(QRectF(3, 2, 10, 12));
        if (image == "plans") p.drawRect(QRectF(1, 4, 10, 12));
    }
    return QIcon(pm);
}

FrmPrice::FrmPrice(Station& st) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), st_(st) {
    setObjectName(QStringLiteral("FrmPrice"));
    setWindowTitle(QStringLiteral("Price List"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(200, 215, 235));
    setPalette(pal);

    auto* grid = new QGridLayout;
    CmdShape = List(this, "CmdShape");
    TxtWgt = Box(this, "TxtWgt", false, 7);
    UpDown = new QWidget(this);
    UpDown->setObjectName("UpDown");
    UpDown->setToolTip("increase/decrease weight");
    auto* arrows = new QVBoxLayout(UpDown);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    UpDownUp = new QToolButton(UpDown);
    UpDownUp->setObjectName("UpDown_up");
    UpDownUp->setArrowType(Qt::UpArrow);
    UpDownUp->setFixedSize(18, 12);
    UpDownDown = new QToolButton(UpDown);
    UpDownDown->setObjectName("UpDown_down");
    UpDownDown->setArrowType(Qt::DownArrow);
    UpDownDown->setFixedSize(18, 12);
    arrows->addWidget(UpDownUp);
    arrows->addWidget(UpDownDown);
    CmbSteps = List(this, "CmbSteps");
    CmbSteps->setMinimumWidth(60);
    CmbSteps->setToolTip("increase/decrease weight steps");
    Color = List(this, "Color");
    Clarity = List(this, "Clarity");
    CutClass = List(this, "CutClass");
    TxtPPC = Box(this, "TxtPPC", true);
    TxtPPC->setToolTip("double click to enter price/ct. manually");
    TxtDISC = Box(this, "TxtDISC", true, 6);
    TxtDISC->setToolTip("double click to enter discount manually");
    TxtWithDisc = Box(this, "TxtWithDisc", true);

    grid->addWidget(Caption("SHAPE", this), 0, 0);
    grid->addWidget(CmdShape, 1, 0);
    grid->addWidget(Caption("WEIGHT", this), 0, 1);
    auto* weightRow = new QHBoxLayout;
    weightRow->addWidget(TxtWgt);
    weightRow->addWidget(UpDown);
    weightRow->addWidget(CmbSteps);
    grid->addLayout(weightRow, 1, 1);
    grid->addWidget(Caption("COLOR", this), 2, 0);
    grid->addWidget(Color, 3, 0);
    grid->addWidget(Caption("CLARITY", this), 2, 1);
    grid->addWidget(Clarity, 3, 1);
    grid->addWidget(Caption("CLASS", this), 4, 0);
    grid->addWidget(CutClass, 5, 0);
    grid->addWidget(Caption("DISCOUNT", this), 4, 1);
    grid->addWidget(TxtDISC, 5, 1);
    grid->addWidget(Caption("PRICE", this), 6, 0);
    auto* ppcRow = new QHBoxLayout;
    ppcRow->addWidget(TxtPPC);
    ppcRow->addWidget(Caption("/ Ct.", this));
    grid->addLayout(ppcRow, 7, 0);
    grid->addWidget(Caption("PRICE", this), 6, 1);
    grid->addWidget(TxtWithDisc, 7, 1);

    BtnADD = new QPushButton(ImgList("plan"), QString(), this);
    BtnADD->setObjectName("BtnADD");
    BtnADD->setToolTip("Make a new plan.");
    BtnSubPlans = new QPushButton(ImgList("diam"), QString(), this);
    BtnSubPlans->setObjectName("BtnSubPlans");
    BtnSubPlans->setToolTip("Add a new sub plan");
    Command1 = new QPushButton("X", this);
    Command1->setObjectName("Command1");
    Command1->setFixedWidth(28);
    Command2 = new QPushButton("--", this);
    Command2->setObjectName("Command2");
    Command2->setFixedWidth(28);
    // The box is never shown, but TreeReleased still reads it: while it is unchecked, a left click
    // on a root makes that root the current one.
    CHKFix = new QCheckBox("FI X", this);
    CHKFix->setObjectName("CHKFix");
    CHKFix->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnADD);
    buttons->addWidget(BtnSubPlans);
    buttons->addStretch();
    buttons->addWidget(Command2);
    buttons->addWidget(Command1);

    Tree = new QTreeWidget(this);
    Tree->setObjectName("Tree");
    Tree->setHeaderHidden(true);
    Tree->setMinimumSize(260, 150);
    // Qt delivers mouse events over the rows to the viewport and not to the tree widget itself, so
    // the filter has to sit on the viewport.
    Tree->viewport()->installEventFilter(this);

    auto* top = new QVBoxLayout(this);
    top->addLayout(buttons);
    top->addLayout(grid);
    top->addWidget(Tree, 1);

    MnuPlans = new QMenu("Plans", this);
    MnuPlans->setObjectName("MnuPlans");
    MnuAdd = MenuItem(MnuPlans, "MnuAdd", "Add");
    MnuPlans->addSeparator();
    MnuCopy = MenuItem(MnuPlans, "MnuCopy", "Copy");
    MnuCut = MenuItem(MnuPlans, "MnuCut", "Cut");
    MnuPaste = MenuItem(MnuPlans, "MnuPaste", "Paste");
    MnuPlans->addSeparator();
    MnuUpdate = MenuItem(MnuPlans, "MnuUpdate", "Update");
    MnuPlans->addSeparator();
    MnuDelete = MenuItem(MnuPlans, "MnuDelete", "Delete");
    // This is only the starting state. TreeReleased sets these items again for the kind of node
    // clicked, each time before it opens the menu.
    for (QAction* a : {MnuAdd, MnuCopy, MnuCut, MnuPaste, MnuDelete}) a->setEnabled(false);
    MnuOption = new QMenu("Option", this);
    MnuOption->setObjectName("MnuOption");
    MnuNewRoot = MenuItem(MnuOption, "MnuNewRoot", "New Root");
    MnuOpnSort = MenuItem(MnuOption, "MnuOpnSort", "Make Soft");
    MnuOpnDelete = MenuItem(MnuOption, "MnuOpnDelete", "Delete");

    // The operator's changes.
    connect(CmdShape, &QComboBox::activated, this, [this](int i) {
        // The activated signal comes only from the operator's choice, not from setCurrentIndex, so
        // the Refresh below cannot set this handler off again. The other lists rely on the same
        // rule.
        PriceShapeChosen(st_, i);
        Refresh();
    });
    // textEdited is sent for typing but not for setText, so writing the weight back in Refresh
    // does not come round to this handler.
    connect(TxtWgt, &QLineEdit::textEdited, this, [this](const QString& t) {
        PriceWeightEdited(st_, t);
        Refresh();
    });
    TxtWgt->installEventFilter(this);
    connect(UpDownUp, &QToolButton::clicked, this, [this] {
        PriceWeightStep(st_, true);
        Refresh();
    });
    connect(UpDownDown, &QToolButton::clicked, this, [this] {
        PriceWeightStep(st_, false);
        Refresh();
    });
    // No Refresh follows here; the list already shows the chosen step, and the other controls keep
    // their contents until the next command.
    connect(CmbSteps, &QComboBox::activated, this, [this](int i) { PriceStepChosen(st_, i); });
    connect(Color, &QComboBox::activated, this, [this](int i) {
        PriceColourChosen(st_, i);
        Refresh();
    });
    connect(Clarity, &QComboBox::activated, this, [this](int i) {
        PriceClarityChosen(st_, i);
        Refresh();
    });
    connect(CutClass, &QComboBox::activated, this, [this](int i) {
        PriceCutClassChosen(st_, i);
        Refresh();
    });
    // Whichever of the two boxes is edited, both texts are handed over together. Only the total is
    // written back, so the text being typed is not replaced under the cursor.
    for (QLineEdit* manual : {TxtPPC, TxtDISC}) {
        manual->installEventFilter(this);
        connect(manual, &QLineEdit::textEdited, this, [this] {
            PriceManualEdited(st_, TxtPPC->text(), TxtDISC->text());
            TxtWithDisc->setText(st_.definitions.Price.Total);
        });
    }
    connect(BtnADD, &QPushButton::clicked, this, [this] { Run(PriceNewPlan); });
    connect(BtnSubPlans, &QPushButton::clicked, this, [this] { Run(PriceAddSubPlan); });
    connect(MnuAdd, &QAction::triggered, this, [this] { Run(PriceAddSubPlan); });
    connect(MnuCopy, &QAction::triggered, this, [this] { Run(PriceCopy); });
    connect(MnuCut, &QAction::triggered, this, [this] { Run(PriceCut); });
    connect(MnuPaste, &QAction::triggered, this, [this] { Run(PricePaste); });
    connect(MnuUpdate, &QAction::triggered, this, [this] { Run(PriceUpdate); });
    connect(MnuDelete, &QAction::triggered, this, [this] { Run(PriceDeleteNode); });
    connect(MnuNewRoot, &QAction::triggered, this, [this] { Run(PriceNewRoot); });
    connect(MnuOpnSort, &QAction::triggered, this, [this] { Run(RankRootPlans); });
    connect(MnuOpnDelete, &QAction::triggered, this, [this] { Run(PriceDeleteRoot); });
    // Hiding keeps the window and its state for the next call, while "X" goes through Unload and
    // discards what was entered.
    connect(Command2, &QPushButton::clicked, this, &QWidget::hide);
    connect(Command1, &QPushButton::clicked, this, [this] { Unload(); });
}

void FrmPrice::keyPressEvent(QKeyEvent* e) {
    // Esc anywhere in the window hides it (the boxes and lists pass it on).
    if (e->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(e);
}

// Takes a plain function pointer, so a command has no access to the window and works on the
// station alone. The Refresh afterwards is what makes its result visible.
void FrmPrice::Run(void (*command)(Station&)) {
    command(st_);
    Refresh();
}

// The state is reset first and the release comes last, so no member is touched once the window has
// been given up.
void FrmPrice::Unload() {
    st_.definitions.Price = PriceCalculatorState{};
    st_.windows.Release<FrmPrice>();
}

// The entries are compared first and rewritten only when they differ, but the selection is set
// every time. That matters after a rewrite, because Qt selects the first entry when items are
// added to an empty list; index -1 shows no choice instead.
void FrmPrice::FillCombo(QComboBox* box, const PriceChoice& list) {
    const QSignalBlocker block(box);
    QStringList shown;
    for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
    if (shown != list.Entries) {
        box->clear();
        box->addItems(list.Entries);
    }
    box->setCurrentIndex(list.HasSelection() ? list.Selected : -1);
}

void FrmPrice::Refresh() {
    const auto& P = st_.definitions.Price;
    FillCombo(CmdShape, P.Shapes);
    FillCombo(CmbSteps, P.Steps);
    FillCombo(Color, P.Colours);
    FillCombo(Clarity, P.Clarities);
    FillCombo(CutClass, P.CutClasses);
    auto set = [](QLineEdit* e, const QString& text) {
        // Setting even the same text would move the cursor to the end. With this test, an operator
        // typing in the middle of the weight keeps the cursor there as long as the state holds the
        // same text.
        if (e->text() != text) e->setText(text);
    };
    set(TxtWgt, P.Weight);
    set(TxtPPC, P.PricePerCarat);
    set(TxtDISC, P.Discount);
    set(TxtWithDisc, P.Total);

    // The tree is thrown away and built anew on each call, so an item pointer must not be kept
    // across a Refresh; use the node key and ItemOf. The blocker keeps the rebuild from sending
    // the tree's own signals.
    const QSignalBlocker block(Tree);
    Tree->clear();
    // The function has to call itself for the children, which a plain auto lambda cannot do by
    // name; hence std::function. A null parent puts the item at the top level.
    std::function<void(const PriceNode&, QTreeWidgetItem*)> add = [&](const PriceNode& n,
                                                                      QTreeWidgetItem* parent) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Tree);
        item->setText(0, n.Text);
        item->setIcon(0, ImgList(n.Image));
        // The key is the link back to the state: ItemOf and TreeReleased both read it from this
        // role.
        item->setData(0, Qt::UserRole, n.Key);
        item->setData(0, Qt::UserRole + 1, n.Image);
        for (const PriceNode& c : n.Children) add(c, item);
    };
    for (const PriceNode& root : P.Roots) add(root, nullptr);
    Tree->expandAll();
    // If the current key is empty or its node is no longer in the tree, ItemOf gives null and the
    // rebuilt tree is left without a current item.
    if (QTreeWidgetItem* current = ItemOf(P.CurrentNode)) Tree->setCurrentItem(current);
}

// Walks the items from the top and returns the first with this key, so keys have to be unique
// across the whole tree, not just under one parent.
QTreeWidgetItem* FrmPrice::ItemOf(const QString& key) const {
    if (key.isEmpty()) return nullptr;
    for (QTreeWidgetItemIterator it(Tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == key) return *it;
    return nullptr;
}

void FrmPrice::TreeReleased(Qt::MouseButton button, const QPoint& pos) {
    auto& P = st_.definitions.Price;
    QTreeWidgetItem* item = Tree->itemAt(pos);
    // A click on empty space clears the current node, so a command run afterwards does not find
    // the node of an earlier click there.
    P.CurrentNode = item ? item->data(0, Qt::UserRole).toString() : QString();
    const QPoint at = Tree->viewport()->mapToGlobal(pos);
    if (!item) {
        // With no roots there is nothing to click on, so a right click on the empty tree offers
        // the option menu with only the new root enabled.
        if (P.Roots.empty() && button == Qt::RightButton) {
            MnuOpnSort->setEnabled(false);
            MnuOpnDelete->setEnabled(false);
            MnuOption->popup(at);
        }
        return;
    }
    Tree->setCurrentItem(item);
    // The item only supplies the key; kind and contents are read from the state. If the key is not
    // found there, no menu opens.
    const PriceNode* node = FindPriceNode(st_, P.CurrentNode);
    if (!node) return;
    if (button == Qt::LeftButton) {
        if (node->Kind == PriceNodeKind::Root && !CHKFix->isChecked()) P.CurrentRoot = node->Key;
        return;
    }
    // Other buttons have already set the current node above, but they change no root and open no
    // menu.
    if (button != Qt::RightButton) return;
    switch (node->Kind) {
    case PriceNodeKind::Root:
        // Unlike the left click, this does not ask CHKFix: the right click makes the root current
        // in every case.
        P.CurrentRoot = node->Key;
        MnuOpnSort->setEnabled(true);
        MnuOpnDelete->setEnabled(true);
        MnuOption->popup(at);
        break;
    case PriceNodeKind::Plan:
        // A plan takes a new sub plan only when a weight is entered: an empty box or one that
        // reads as 0 leaves the item grey, and "1.25" enables it. Paste needs a held node.
        MnuAdd->setEnabled(!P.Weight.isEmpty() && num::ReadNumber(P.Weight) != 0);
        MnuPaste->setEnabled(!P.HeldNode.isEmpty());
        MnuDelete->setEnabled(true);
        MnuCopy->setEnabled(false);
        MnuUpdate->setEnabled(false);
        MnuCut->setEnabled(false);
        MnuPlans->popup(at);
        break;
    case PriceNodeKind::SubPlan:
        MnuAdd->setEnabled(false);
        MnuPaste->setEnabled(false);
        // For a sub plan the choice is reversed: the node itself can be copied, cut, updated or
        // deleted, but nothing can be added or pasted under it.
        for (QAction* a : {MnuDelete, MnuCopy, MnuUpdate, MnuCut}) a->setEnabled(true);
        MnuPlans->popup(at);
        break;
    }
}

// The release over the tree is only observed and still reaches the tree. The unlocking double
// click is the one event that is swallowed here.
bool FrmPrice::eventFilter(QObject* o, QEvent* e) {
    if (o == Tree->viewport() && e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        TreeReleased(me->button(), me->position().toPoint());
    } else if (o == TxtWgt && e->type() == QEvent::FocusIn) {
        // The selection waits for the next turn of the event loop. When a mouse click brings the
        // focus, the box handles the press after this event and would clear a selection made now.
        QTimer::singleShot(0, TxtWgt, &QLineEdit::selectAll);
    } else if ((o == TxtPPC || o == TxtDISC) && e->type() == QEvent::MouseButtonDblClick) {
        auto* box = static_cast<QLineEdit*>(o);
        // The first double click unlocks the box and selects its text; returning true keeps the
        // box from handling that click too. Once unlocked, a double click selects a word as usual,
        // until losing the focus locks the box again.
        if (box->isReadOnly()) {
            box->setReadOnly(false);
            box->selectAll();
            return true;
        }
    } else if ((o == TxtPPC || o == TxtDISC) && e->type() == QEvent::FocusOut) {
        static_cast<QLineEdit*>(o)->setReadOnly(true);
    }
    return QWidget::eventFilter(o, e);
}

void FrmPrice::mousePressEvent(QMouseEvent* e) {
    // The window has no caption: it is moved by its background.
    if (e->button() == Qt::LeftButton && windowHandle()) {
        // The window system carries out the drag from here on, so no mouse moves need to be
        // followed.
        windowHandle()->startSystemMove();
        return;
    }
    QWidget::mousePressEvent(e);
}

void ShowPriceCalculator(Station& st) {
    FrmPrice* w = st.windows.Find<FrmPrice>();
    // This must be found out before Get, which provides the window and would hide the difference.
    // A window that was only hidden comes back with its state and in its old place.
    const bool fresh = !w || !st.definitions.Price.Loaded;
    if (fresh) LoadPriceCalculator(st);
    w = &st.windows.Get<FrmPrice>(st);
    w->Refresh();
    if (fresh) {
        w->adjustSize();
        // The size is settled by adjustSize first, because the position depends on it. On a free
        // area of 1920 x 1040 at 0,0 the centre is 959,519; a window of 400 x 500 has its centre
        // at 199,249 and so goes to 760,270.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            w->move(screen->availableGeometry().center() - w->rect().center());
    }
    w->show();
    w->raise();
    w->activateWindow();
}
