/*
 * Builds the entry window and shows the entry state kept in st.records.Entry. Typing goes straight
 * into that state; buttons call a records service and then ShowBoxes, which brings the result back
 * into the boxes. The row-number box TxtRec is also mirrored with the side panel, in both
 * directions. The free functions at the end let the rest of the program show, refresh and operate
 * the window; GetAuto_Form7 creates and loads it on first use. EXIT merely hides it, while Esc
 * releases it, so that the next use loads it anew.
 */
#include "records/auto_form7.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include "definitions/definitions_services.h"
#include "base/numeric.h"
#include "records/records_services.h"
#include "records/station_boxes.h"

namespace {

// Places are in twips, 15 to the pixel.
int Px(double twips) { return static_cast<int>(twips / 15 + 0.5); }

const char* const EntryTip = "When You Double Click here -  next time Focus will be oin this field";

// Rows of the entry boxes above the buttons (which start at 3960 twips).
constexpr double EntryRow = 264, CaptionWidth = 1650, BoxLeft = 1680, BoxWidth = 1455;

// The caller's pointer type is kept, so the result can go straight into a typed member; the parent
// given at construction owns the widget.
template <typename W>
W* Placed(W* w, const QString& name, double x, double y, double width, double height) {
    w->setObjectName(name);
    w->setGeometry(Px(x), Px(y), Px(width), Px(height));
    return w;
}

// Buttons are 330 twips high, which is 22 pixels. The default width of 1080 is one of the two
// columns the buttons are laid out in.
QPushButton* Button(QWidget* parent, const QString& caption, const QString& name, double x, double y,
                    double width = 1080) {
    auto* b = Placed(new QPushButton(caption, parent), name, x, y, width, 330);
    b->setAutoDefault(true);  // Enter on the focused button presses it
    return b;
}

}  // namespace

Auto_Form7::Auto_Form7(Station& st) : QWidget(nullptr, Qt::Window), st_(st) {
    setObjectName("Auto_Form7");
    setWindowTitle("Entry Window");
    // SetTabOrder and ConnectHandlers use the pointers set here, so building comes first.
    BuildControls();
    SetTabOrder();
    ConnectHandlers();
    setMinimumSize(Px(3200), Px(7500));
    resize(Px(3200), Px(7500));
}

void Auto_Form7::BuildControls() {
    for (int i = 0; i < 15; ++i) {
        // The last row starts at 14 * 264 = 3696 and its box, 249 high, ends at 3945, just above
        // the first buttons at 3960.
        const double y = i * EntryRow;
        EntryCaptions[i] = Placed(new QLabel(EntryCaption(i), this), QString("Label1(%1)").arg(i), 0, y,
                                  CaptionWidth, EntryRow - 15);
        auto* box = Placed(new QLineEdit(this), QString("TxtEntries(%1)").arg(i), BoxLeft, y, BoxWidth,
                           EntryRow - 15);
        // The limit also cuts text set by ShowBoxes, so a longer stored value shows its first ten
        // characters. The stored value stays whole until the operator types in the box.
        box->setMaxLength(10);
        box->setToolTip(EntryTip);
        box->installEventFilter(this);
        TxtEntries[i] = box;
    }
    // Company, operator and file name come from the file definition.
    for (int i : {0, 2, 3}) TxtEntries[i]->setReadOnly(true);
    // Kapan, lot and serial stand out.
    for (int i : {4, 5, 6}) {
        TxtEntries[i]->setStyleSheet("QLineEdit { background: #fff4c0; color: #000080; }");
        EntryCaptions[i]->setStyleSheet("QLabel { color: #a00000; font-weight: bold; }");
    }

    Command1 = Button(this, "Print&1", "Command1", 0, 3960);
    Command2 = Button(this, "Print&2", "Command2", 1080, 3960);
    BtnSave = Button(this, "&SAVE", "BtnSave", 0, 4290);
    Command3 = Button(this, "E&XIT", "Command3", 1080, 4290);

    TxtRec1 = Placed(new QLineEdit(this), "TxtRec1", 0, 4650, 1080, 255);
    Command5 = Button(this, "&GO", "Command5", 1080, 4620);
    TotalRecMin1 = Placed(new QLabel(this), "TotalRecMin1", 0, 4920, 1080, 225);
    TotalRec1 = Placed(new QLabel(this), "TotalRec1", 1080, 4920, 1080, 225);
    const char* const Arrows[4] = {"I<", "<", ">", ">I"};
    // column picks both the caption and the place, while array and index only form the object
    // name: arrow(2, "RecDirectNxt", 0, 5160) is the ">" button at 1080 twips, named
    // RecDirectNxt(0).
    auto arrow = [this, &Arrows](int column, const char* array, int index, double y) {
        return Button(this, Arrows[column], QString("%1(%2)").arg(array).arg(index), column * 540, y, 540);
    };
    // Row A, under the data-file group.
    RecDirectFst[1] = arrow(0, "RecDirectFst", 1, 5160);
    // The index does not follow the column. This row uses 1, 0, 0, 0 and row B uses 0, 1, 2, 3;
    // the click handlers pass the index on to EntryStepClick, so it must not be renumbered.
    RecDirectPrv[0] = arrow(1, "RecDirectPrv", 0, 5160);
    RecDirectNxt[0] = arrow(2, "RecDirectNxt", 0, 5160);
    RecDirectLst[0] = arrow(3, "RecDirectLst", 0, 5160);

    TxtRec = Placed(new QLineEdit(this), "TxtRec", 0, 5500, 1080, 255);
    Command4 = Button(this, "&Go", "Command4", 1080, 5470);
    TotalRecMin = Placed(new QLabel(this), "TotalRecMin", 0, 5760, 1080, 225);
    TotalRec = Placed(new QLabel(this), "TotalRec", 1080, 5760, 1080, 225);
    // Row B, under the results-database group.
    RecDirectFst[0] = arrow(0, "RecDirectFst", 0, 6000);
    RecDirectPrv[1] = arrow(1, "RecDirectPrv", 1, 6000);
    RecDirectNxt[2] = arrow(2, "RecDirectNxt", 2, 6000);
    RecDirectLst[3] = arrow(3, "RecDirectLst", 3, 6000);

    Text1 = Placed(new QLineEdit(this), "Text1", 840, 6360, 2295, 1005);
    Text1->setToolTip("Use QRcode or Barcode Scan here...");
    Text1->installEventFilter(this);
    Image1 = Placed(new QLabel(this), "Image1", 0, 6360, 810, 810);
    Image1->setFrameShape(QFrame::Box);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setText("|||\n|||");
    // A label has no clicked signal, so a click on the picture is caught in eventFilter.
    Image1->installEventFilter(this);

    for (int i = 0; i < 4; ++i) {
        RecDirect[i] = Button(this, Arrows[i], QString("RecDirect(%1)").arg(i), i * 540, 7440, 540);
        RecDirect[i]->hide();
    }
}

void Auto_Form7::SetTabOrder() {
    std::vector<QWidget*> order;
    // Box 14 is left out here and comes only after row B. Enter in box 13 therefore leads to SAVE,
    // where a further Enter presses the button.
    for (int i = 0; i <= 13; ++i) order.push_back(TxtEntries[i]);
    for (QWidget* w : std::initializer_list<QWidget*>{
             BtnSave, Command3, Command1, Command2, Command4, TxtRec, RecDirectFst[0], RecDirectPrv[1],
             RecDirectNxt[2], RecDirectLst[3], TxtEntries[14], TxtRec1, Command5, RecDirectLst[0],
             RecDirectNxt[0], RecDirectPrv[0], RecDirectFst[1], Text1})
        order.push_back(w);
    // setTabOrder links two widgets at a time, so the chain has to be built from front to back.
    for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void Auto_Form7::ConnectHandlers() {
    auto& e = st_.records.Entry;
    for (int i = 0; i < 15; ++i) {
        // Only typing raises textEdited; ShowBoxes can fill the boxes without writing into the
        // state again.
        connect(TxtEntries[i], &QLineEdit::textEdited, this,
                [&e, i](const QString& t) { e.TxtEntries[i] = t; });
        // Enter moves on as Tab does; the next box's text is selected.
        connect(TxtEntries[i], &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    }
    connect(TxtRec1, &QLineEdit::textEdited, this, [&e](const QString& t) { e.TxtRec1 = t; });
    // The side panel's row-number box mirrors this one.
    connect(TxtRec, &QLineEdit::textChanged, this, [this, &e](const QString& t) {
        // Unlike the other boxes this one listens to textChanged, so a number set by the program
        // reaches the state and the side panel as well. The comparison with the panel's text keeps
        // the two boxes from setting each other without end.
        e.TxtRec = t;
        if (boxes::PanelText(st_, "TxtRec") != t) boxes::SetSidePanelRecordNumber(st_, t);
    });
    connect(TxtRec, &QLineEdit::returnPressed, this, &Auto_Form7::Command4_Click);
    connect(BtnSave, &QPushButton::clicked, this, &Auto_Form7::BtnSave_Click);
    connect(Command1, &QPushButton::clicked, this, &Auto_Form7::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Auto_Form7::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Auto_Form7::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Auto_Form7::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &Auto_Form7::Command5_Click);
    // Row A and row B fill different slots of these arrays, so a slot is tested before it is
    // connected.
    for (int i = 0; i < 4; ++i) {
        if (RecDirectFst[i])
            connect(RecDirectFst[i], &QPushButton::clicked, this, [this, i] { RecDirectFst_Click(i); });
        if (RecDirectPrv[i])
            connect(RecDirectPrv[i], &QPushButton::clicked, this, [this, i] { RecDirectPrv_Click(i); });
        if (RecDirectNxt[i])
            connect(RecDirectNxt[i], &QPushButton::clicked, this, [this, i] { RecDirectNxt_Click(i); });
        if (RecDirectLst[i])
            connect(RecDirectLst[i], &QPushButton::clicked, this, [this, i] { RecDirectLst_Click(i); });
    }
    // Enter after the scanned text takes it at once, without a click.
    connect(Text1, &QLineEdit::returnPressed, this, &Auto_Form7::Text1_Click);
}

void Auto_Form7::ShowBoxes() {
    const auto& e = st_.records.Entry;
    auto show = [](auto* w, const QString& text) {
        // Setting equal text would move the cursor to the end and drop the selection, so it is
        // skipped.
        if (w->text() != text) w->setText(text);
    };
    for (int i = 0; i < 15; ++i) show(TxtEntries[i], e.TxtEntries[i]);
    // When this changes the box, its textChanged handler runs and carries the number to the side
    // panel too.
    show(TxtRec, e.TxtRec);
    show(TxtRec1, e.TxtRec1);
    show(TotalRec, e.TotalRec);
    show(TotalRecMin, e.TotalRecMin);
    // This count belongs to the data file and is read from the records directly, not from the
    // entry state like its neighbours.
    show(TotalRec1, QString::number(st_.records.DataFileRecordCount));
    show(TotalRecMin1, e.TotalRecMin1);
}

void Auto_Form7::Form_Load() {
    LoadEntryState(st_);
    ShowBoxes();
}

void Auto_Form7::BtnSave_Click() {
    SaveResultRecord(st_);
    ShowBoxes();
}

void Auto_Form7::BtnSave1_Click() {
    ShowBoxes();
    // The index is clamped before use, so a stored value outside the boxes still lands on one: -1
    // gives the first and 20 the last.
    TxtEntries[std::clamp<int>(st_.records.Entry.LastEntryIndex, 0, 14)]->setFocus();
}

void Auto_Form7::Command1_Click() {
    // The report number is a setting kept as text; it is converted to 16 bits and then widened to
    // the int the event carries.
    Tell(st_.events.ReportWanted, static_cast<int>(num::ToInt16(Setting(st_, GeneralSlot::Report1))));
}

void Auto_Form7::Command2_Click() {
    Tell(st_.events.ReportWanted, static_cast<int>(num::ToInt16(Setting(st_, GeneralSlot::Report2))));
}

// The window is kept, so the next GetAuto_Form7 finds it and Form_Load does not run again.
void Auto_Form7::Command3_Click() { hide(); }

void Auto_Form7::Command4_Click() {
    // The typed number is already in the entry state, put there by the textChanged handler, so
    // nothing is read from the box here.
    EntryGo(st_);
    ShowBoxes();
}

void Auto_Form7::Command5_Click() {
    GotoResultRecord(st_);
    ShowBoxes();
}

// The common path of the arrow buttons of both rows; index is the button's place in its own array
// and is handed on unchanged.
void Auto_Form7::Step(EntryStep step, int index) {
    EntryStepClick(st_, step, index);
    ShowBoxes();
}

void Auto_Form7::RecDirectFst_Click(int index) { Step(EntryStep::First, index); }
void Auto_Form7::RecDirectPrv_Click(int index) { Step(EntryStep::Previous, index); }
void Auto_Form7::RecDirectNxt_Click(int index) { Step(EntryStep::Next, index); }
void Auto_Form7::RecDirectLst_Click(int index) { Step(EntryStep::Last, index); }

void Auto_Form7::Text1_Click() {
    // What the scanner typed is taken; an empty box changes nothing.
    if (Text1->text().trimmed().isEmpty()) return;
    // The box is cleared only when the record was taken; otherwise the text stays for the operator
    // to see or correct.
    if (TakePlanRecord(st_, Text1->text(), "Entry Window")) Text1->clear();
    ShowBoxes();
}

bool Auto_Form7::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A click into the scan box or on the picture takes the text that is there; with an empty box
    // Text1_Click returns at once.
    if ((watched == Text1 || watched == Image1) && type == QEvent::MouseButtonRelease) {
        Text1_Click();
    } else if (auto* box = qobject_cast<QLineEdit*>(watched)) {
        // Text1 is a line edit with this filter as well, so the lookup separates the fifteen entry
        // boxes from it.
        const auto it = std::find(TxtEntries.begin(), TxtEntries.end(), box);
        if (it != TxtEntries.end()) {
            // A box that gets the focus shows its text selected; a double-click makes it the box
            // that takes the focus after a save.
            if (type == QEvent::FocusIn) QTimer::singleShot(0, box, [box] { box->selectAll(); });
            // The box's position in the array is stored, so a double-click on the third box stores
            // 2. ShowEntryWindow and BtnSave1_Click read it to place the focus.
            if (type == QEvent::MouseButtonDblClick)
                st_.records.Entry.LastEntryIndex = static_cast<int16_t>(it - TxtEntries.begin());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Auto_Form7::keyPressEvent(QKeyEvent* e) {
    // Esc unloads the window when the window itself, none of its controls, has the focus.
    if (e->key() == Qt::Key_Escape && (!focusWidget() || focusWidget() == this)) {
        st_.windows.Release<Auto_Form7>();
        // Returns without touching the window any more, since it has just been released.
        return;
    }
    QWidget::keyPressEvent(e);
}

void Auto_Form7::changeEvent(QEvent* e) {
    // Other windows change the entry state (the file definition, the record paste): the boxes
    // show it again whenever the window comes to the front.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) ShowBoxes();
    QWidget::changeEvent(e);
}

// ---- Services ----

Auto_Form7& GetAuto_Form7(Station& st) {
    // Loading is done only for a new window, so a hidden one comes back with the state as it
    // stands.
    if (Auto_Form7* w = st.windows.Find<Auto_Form7>()) return *w;
    Auto_Form7& w = st.windows.Get<Auto_Form7>(st);
    w.Form_Load();
    return w;
}

void ShowEntryBoxes(Station& st) {
    // Creates no window: without one there is nothing to refresh, and a later one loads its boxes
    // in Form_Load.
    if (Auto_Form7* w = st.windows.Find<Auto_Form7>()) w->ShowBoxes();
}

void ShowEntryWindow(Station& st, bool focusLastEntry) {
    Auto_Form7& w = GetAuto_Form7(st);
    // Refreshed before it is shown, as the state may have changed while the window was hidden.
    w.ShowBoxes();
    w.show();
    w.raise();
    w.activateWindow();
    if (focusLastEntry) w.TxtEntries[std::clamp<int>(st.records.Entry.LastEntryIndex, 0, 14)]->setFocus();
}

void ToggleEntryWindow(Station& st) {
    Auto_Form7* w = st.windows.Find<Auto_Form7>();
    // A hidden window and one that was never made are treated alike: ShowEntryWindow handles both,
    // leaving the focus where it is.
    if (w && w->isVisible())
        w->hide();
    else
        ShowEntryWindow(st, false);
}

void ClickEntryButton(Station& st, EntryButton button) {
    // Runs the same handlers as the window's own buttons. If the window does not exist it is
    // created and loaded but not shown.
    Auto_Form7& w = GetAuto_Form7(st);
    switch (button) {
    case EntryButton::Save: w.BtnSave_Click(); break;
    case EntryButton::Go: w.Command4_Click(); break;
    // 1 and 2 are the slots of the "<" and ">" buttons of row B, so these act exactly as a click
    // there.
    case EntryButton::Previous: w.RecDirectPrv_Click(1); break;
    case EntryButton::Next: w.RecDirectNxt_Click(2); break;
    }
}

void MirrorEntryRecordNumber(Station& st, const QString& text) {
    // The state is set first and directly, so the number is kept even when there is no window.
    // With one, setText raises textChanged, whose handler writes the same text and finds nothing
    // to send back if the panel already shows it.
    st.records.Entry.TxtRec = text;
    if (Auto_Form7* w = st.windows.Find<Auto_Form7>())
        if (w->TxtRec->text() != text) w->TxtRec->setText(text);
}
