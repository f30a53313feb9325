/*
 * Builds the windows that edit the settings, shape tables, calibrations and file definition, with
 * one text box for each record slot. ShowDefinitionWindow creates a window or finds the open one;
 * a new editor then loads its record and fills its boxes. Typing goes straight into the record,
 * while the running program keeps its values until the window closes. Closing checks the values,
 * lets the window's Apply put them in force and write the file, and is refused when a check or
 * Apply fails. The gauge dialog has no record and does its calibration on closing.
 */
#include "definitions/definition_windows.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <type_traits>

#include "core/core_services.h"
#include "definitions/definitions_services.h"
#include "definitions/print_services.h"

namespace {
QLabel* Note(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}
}  // namespace

// ---- The pattern ----

RecordEditorWindow::RecordEditorWindow(Station& st, const RecordSpec& spec, const QString& objectName)
    : st_(st), rec_(spec) {
    setObjectName(objectName);
    setWindowTitle(spec.Caption);
    // Deletion after a close is deferred, so a closed window exists for a short while. The
    // "unloaded" property set in closeEvent marks it during that time.
    setAttribute(Qt::WA_DeleteOnClose);
    // A box number is also the record slot and the index here. Slots for which no box is added
    // stay null, which is why the loops over the boxes test for it.
    FieldBoxes.assign(spec.Boxes, nullptr);
    prt = menuBar()->addAction(QStringLiteral("&Print"));
    prt->setObjectName(QStringLiteral("prt"));
    // The title is read when Print is chosen, so a title set after loading, as mxmn1 does, is the
    // one passed on.
    connect(prt, &QAction::triggered, this,
            [this, objectName] { PrintWindowPage(st_, centralWidget(), windowTitle(), objectName); });
    exit = menuBar()->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("exit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
}

// A null caption puts the box alone into the given cell; any other caption takes that cell and
// moves the box one column to the right. With no grid the box is created and connected but not
// placed, which keeps a slot available without showing it.
void RecordEditorWindow::AddBox(QWidget* parent, int box, const QString& caption, QGridLayout* grid, int row,
                                int column) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("FieldBoxes_%1").arg(box));
    edit->setMinimumWidth(48);
    edit->installEventFilter(this);
    FieldBoxes[box] = edit;
    // textEdited is raised by the user's typing and not by setText, so filling the boxes from the
    // record does not mark them as edited. The record takes the text before AfterEdit runs,
    // because derived values are computed from the record.
    connect(edit, &QLineEdit::textEdited, this, [this, box](const QString& text) {
        rec_.EditText(box, text);
        AfterEdit(box);
    });
    if (grid) {
        if (!caption.isNull()) {
            auto* label = new QLabel(caption, parent);
            grid->addWidget(label, row, column);
            grid->addWidget(edit, row, column + 1);
        } else {
            grid->addWidget(edit, row, column);
        }
    }
}

bool RecordEditorWindow::BoxEnabled(int) const { return st_.core.SettingsAccess; }

// Must run after construction, since FileName and AfterShow are virtual and would not reach the
// derived class from this constructor. It is also where the file name is settled, so a table
// window takes the shape in force at loading time.
void RecordEditorWindow::LoadRecord() {
    // Changing a window flag hides a visible window in Qt; ShowLoaded calls show afterwards.
    if (st_.core.StartupDoneFlag) setWindowFlag(Qt::WindowStaysOnTopHint, false);
    QString why;
    const RecordLoad r = rec_.Load(st_, FileName(), EditorRecord::Mode::Interactive, &why);
    load_ = r;
    if (r == RecordLoad::Unreadable)
        st_.Ask().Message(
            QStringLiteral("The file ") + rec_.FileName + QStringLiteral(" could not be read: ") + why,
            windowTitle(), PromptIcon::Warning);
    RefreshBoxes();
    // Comes after the boxes are filled, as the overrides write derived texts over some of them or
    // set labels and the title.
    AfterShow();
}

void RecordEditorWindow::RefreshBoxes() {
    for (int n = 0; n < static_cast<int>(FieldBoxes.size()); ++n) {
        if (!FieldBoxes[n]) continue;
        // A text field shows its value without the blanks that pad it to 8 characters; the file
        // keeps them.
        const bool text8 = rec_.Spec().Kind == RecordKind::Text8;
        FieldBoxes[n]->setText(text8 ? rec_.Text(n).trimmed() : rec_.Text(n));
        FieldBoxes[n]->setEnabled(BoxEnabled(n));
    }
}

// Returns true when there is nothing to check: an unknown box number, a slot without a box, or a
// text record. For a double table 40000 gets the 16-bit message, while -40000 goes on to the
// window's own check.
bool RecordEditorWindow::CheckBoxRange(int box) {
    if (box < 0 || box >= static_cast<int>(FieldBoxes.size()) || !FieldBoxes[box]) return true;
    if (rec_.Spec().Kind == RecordKind::Text8) return true;
    const double v = BoxNumber(FieldBoxes[box]->text());
    // 16-bit slots are checked at both ends; the double tables keep the upper check.
    QString message;
    if (rec_.Spec().Kind == RecordKind::Int16 || v > 32767) message = Int16RangeMessage(v);
    if (message.isEmpty()) message = BoxValueProblem(box, v);
    if (message.isEmpty()) return true;
    st_.Ask().Message(message, windowTitle());
    QLineEdit* edit = FieldBoxes[box];
    // This can run while the focus is still moving to another widget, so taking it back waits
    // until that event is finished. Passing the box as context drops the call if the box is
    // deleted first.
    QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
    return false;
}

// True also means that nothing had to be written. The Apply methods here do not use the result: a
// failed write is reported, but the values are already in force and the window still closes.
bool RecordEditorWindow::WriteIfEdited() {
    if (!rec_.AnyEdited() || !rec_.FileOpen) return true;
    QString why;
    if (rec_.Write(st_, &why)) return true;
    st_.Ask().Message(
        QStringLiteral("The file ") + rec_.FileName + QStringLiteral(" could not be written: ") + why,
        windowTitle(), PromptIcon::Warning);
    return false;
}

void RecordEditorWindow::closeEvent(QCloseEvent* e) {
    if (!rec_.HasRecord()) {
        // The record could not be read: there is nothing to apply, and the program keeps the
        // values it has.
        setProperty("unloaded", true);
        e->accept();
        return;
    }
    // This covers the whole record, not just the edited slots, and a slot found here may have no
    // box to take the focus.
    const int bad = rec_.FirstOutOfRange();
    if (bad >= 0) {
        st_.Ask().Message(Int16RangeMessage(BoxNumber(rec_.Text(bad))), windowTitle());
        if (FieldBoxes[bad]) FieldBoxes[bad]->setFocus();
        e->ignore();
        return;
    }
    for (int n = 0; n < static_cast<int>(FieldBoxes.size()); ++n) {
        // Unedited values are passed over, so a number that was already in the file does not keep
        // the window from closing.
        if (!rec_.Edited(n)) continue;
        const QString problem = BoxValueProblem(n, BoxNumber(rec_.Text(n)));
        if (problem.isEmpty()) continue;
        st_.Ask().Message(problem, windowTitle());
        if (FieldBoxes[n]) FieldBoxes[n]->setFocus();
        e->ignore();
        return;
    }
    // Runs once all checks have passed, so a refused close leaves the program's values untouched
    // up to this point.
    if (!Apply()) {
        e->ignore();
        return;
    }
    setProperty("unloaded", true);
    e->accept();
}

bool RecordEditorWindow::eventFilter(QObject* o, QEvent* e) {
    auto* edit = qobject_cast<QLineEdit*>(o);
    if (!edit) return QMainWindow::eventFilter(o, e);
    int box = -1;
    for (int n = 0; n < static_cast<int>(FieldBoxes.size()); ++n)
        if (FieldBoxes[n] == edit) box = n;
    if (box < 0) return QMainWindow::eventFilter(o, e);
    switch (e->type()) {
    // The selection is delayed until the focus event is over; otherwise the mouse click that gave
    // the focus would place the cursor and clear it.
    case QEvent::FocusIn: QTimer::singleShot(0, edit, [edit] { edit->selectAll(); }); break;
    case QEvent::FocusOut: CheckBoxRange(box); break;
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        // The filter sees the key before the box does, so the text tested here does not yet
        // contain the key being pressed.
        if (KeyCheck() && !IsNumberText(edit->text()))
            st_.Ask().Message(QStringLiteral("Please insert a numeric number "), windowTitle());
        // Enter moves on to the next box. Returning true consumes the key, so the box does not
        // handle it as well.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
        break;
    }
    default: break;
    }
    return QMainWindow::eventFilter(o, e);
}

// ---- General settings ----

CLRS::CLRS(Station& st) : RecordEditorWindow(st, recspec::Settings(), QStringLiteral("CLRS")) {
    auto* central = new QWidget(this);
    auto* outer = new QGridLayout(central);
    struct FrameDef {
        const char* Name;
        const char* Caption;
        std::vector<int> Slots;
    };
    // The numbers are slots of the settings record in display order. Together with the colour
    // groups and the last frame they place each of slots 0 to 92 once. A slot listed twice would
    // get two boxes, and FieldBoxes would keep just the second.
    const std::vector<FrameDef> frames = {
        {"Frame1", "Locks", {15, 20}},
        {"Frame2", "Show   Lines Settings(0-5)", {18, 21, 22, 27}},
        {"Frame3", "SPECIAL SETTINGS ", {16, 25, 29, 30, 34, 36, 38}},
        {"Frame4", "MACHINES", {14, 17, 31, 33, 39, 70}},
        {"Frame5", "SAVING & LAN-OPTIONS", {11, 23, 24, 26, 35, 37, 42, 44, 45, 46, 60, 68, 69, 91}},
        {"Frame7", "GIRVOMAT OPTIONS", {28, 32, 40, 41, 43, 53}},
        {"Frame8", "OTHER MISCELLANEOUS", {47, 49, 50, 51, 52, 71}},
        {"Frame9", "Polish Parameters Adjustments", {54, 55, 56, 57, 58, 59, 48}},
    };
    // Colours: group captions over one or two boxes.
    auto* colours = new QGroupBox(
        QStringLiteral(" Colors settings ( values can be  from 0  ( Black) to 15 (white))"), central);
    colours->setObjectName(QStringLiteral("Frame6"));
    auto* cg = new QGridLayout(colours);
    const std::vector<std::pair<const char*, std::vector<int>>> groups = {
        {"Graph-Color", {0, 1}},   {"Line-Colors", {2, 8}},
        {"Centr", {19}},           {"Main-Menus", {3, 4}},
        {"Right-Corner", {9, 10}}, {"Left-Corner", {12, 13}},
        {"Weight-Label", {5, 6}},  {"Selec", {7}}};
    for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
        // Each group takes two grid columns, one for captions and one for boxes, so its heading
        // spans both. Group 3 starts at column 6.
        cg->addWidget(new QLabel(QString::fromLatin1(groups[g].first), colours), 0, 2 * g, 1, 2);
        int row = 1;
        for (int slot : groups[g].second) {
            const QString caption = slot == 19 ? QStringLiteral("Cross") : SettingsSlotCaption(slot);
            AddBox(colours, slot, caption, cg, row++, 2 * g);
        }
    }
    outer->addWidget(colours, 0, 0, 1, 4);
    int frameIndex = 0;
    for (const auto& f : frames) {
        auto* box = new QGroupBox(QString::fromLatin1(f.Caption), central);
        box->setObjectName(QString::fromLatin1(f.Name));
        auto* grid = new QGridLayout(box);
        int i = 0;
        for (int slot : f.Slots) {
            // Two caption and box pairs go in a row: the fourth slot, i = 3, lands in row 1 with
            // its caption in column 2.
            AddBox(box, slot, SettingsSlotCaption(slot), grid, i / 2, 2 * (i % 2));
            ++i;
        }
        // Row 0 holds the colours, so the eight frames fill rows 1 and 2, four to a row. Frame
        // index 5 goes to row 2, column 1.
        outer->addWidget(box, 1 + frameIndex / 4, frameIndex % 4);
        ++frameIndex;
    }
    auto* last = new QGroupBox(central);
    last->setObjectName(QStringLiteral("Frame10"));
    auto* lg = new QGridLayout(last);
    const std::vector<int> shapes = {61, 62, 63, 64, 65, 66, 67, 72, 73, 75, 82, 84};
    const std::vector<int> switches = {74, 76, 77, 78, 79, 80, 81, 83, 85, 86, 87, 88, 89, 90, 92};
    for (int i = 0; i < static_cast<int>(shapes.size()); ++i)
        AddBox(last, shapes[i], SettingsSlotCaption(shapes[i]), lg, 0, 2 * i);
    // Twelve pairs fit in a row, and row 0 is taken by the shapes. Switch 13 goes to row 2, column
    // 2.
    for (int i = 0; i < static_cast<int>(switches.size()); ++i)
        AddBox(last, switches[i], SettingsSlotCaption(switches[i]), lg, 1 + i / 12, 2 * (i % 12));
    lg->addWidget(new QLabel(QStringLiteral("Reserved for future use"), last), 3, 0, 1, 8);
    outer->addWidget(last, 3, 0, 1, 4);
    setCentralWidget(central);
}

// The values are put in force first and stay so even if the write fails. Unlike the shape tables,
// this record is written without asking the Allow setting.
bool CLRS::Apply() {
    ApplySettingsRecord(st_, rec_);
    WriteIfEdited();
    FinishSettingsUnload(st_);
    return true;
}

// ---- Cut-class table ----

namespace {
// The station's class name, cut to five characters, wins over the built-in text. The fallback
// array must have an entry for r.
QString RowCaption(const Station& st, int r, const char* const fallback[]) {
    const QString n = st.core.ClassNames[r];
    return n.isEmpty() ? QString::fromLatin1(fallback[r]) : n.left(5);
}
}  // namespace

clas::clas(Station& st) : RecordEditorWindow(st, recspec::CutClass(), QStringLiteral("clas")) {
    static const char* const rows[9] = {"PR-Flat", "FR-Flat", "GD-Flat", "VG-Flat", "EXCL",
                                        "VG-Strg", "GD-Strg", "FR-Strg", "PR-Strg"};
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    const char* const headers[9] = {"Id",   "Pav*     [P-hgt]", "Top*", "T-hgt", "Table", "Girdle", "L/W", "",
                                    "Crn-H"};
    const int order[9] = {0, 1, 7, 2, 3, 4, 5, 6, 8};  // the pavilion height sits beside the angle
    PavilionHeightLabels.assign(9, nullptr);
    for (int i = 0; i < 9; ++i)
        grid->addWidget(new QLabel(QString::fromLatin1(headers[order[i]]), central), 0, 2 + i);
    for (int r = 0; r < 9; ++r) {
        grid->addWidget(new QLabel(RowCaption(st, r, rows), central), 1 + r, 0);
        // The record is stored column by column, nine rows each, while order gives the column
        // shown at each position. At i = 2 the column is 7, so row 2 of it is slot 9 * 7 + 2 = 65,
        // shown in grid column 4.
        for (int i = 0; i < 9; ++i) AddBox(central, 9 * order[i] + r, QString(), grid, 1 + r, 2 + i);
        auto* l = new QLabel(central);
        l->setObjectName(QStringLiteral("PavilionHeightLabels_%1").arg(r));
        PavilionHeightLabels[r] = l;
        grid->addWidget(l, 1 + r, 1);
    }
    setCentralWidget(central);
    Refresh = menuBar()->addAction(QStringLiteral("&Refresh"));
    Refresh->setObjectName(QStringLiteral("Refresh"));
    connect(Refresh, &QAction::triggered, this, &clas::RefreshLabels);
}

QString clas::FileName() {
    const int shape = PrepareShapeTableOpen(st_, true);
    return ShapeTableFileName(st_, ShapeTableKind::CutClass, shape);
}

// Slots 9 to 17 are the second record column, whose numbers the labels are computed from. A value
// of -99 or less leaves the label as it is, which is empty in a new window.
void clas::AfterShow() {
    for (int r = 0; r < 9; ++r) {
        const double v = rec_.StoredNumber(9 + r);
        if (v > -99) PavilionHeightLabels[r]->setText(PavilionHeightLabel(v));
    }
}

// Works from the texts in the boxes rather than the stored numbers, and clears a label whose value
// is -99 or less, so that no earlier text stays beside it.
void clas::RefreshLabels() {
    for (int r = 0; r < 9; ++r) {
        const double v = BoxNumber(FieldBoxes[9 + r]->text());
        PavilionHeightLabels[r]->setText(v > -99 ? PavilionHeightLabel(v) : QString());
    }
}

// The limits take effect for the running program in either case. When the Allow setting is not 1,
// the file keeps its old contents.
bool clas::Apply() {
    ApplyCutClassRecord(st_, rec_);
    if (Setting(st_, GeneralSlot::Allow) == 1) WriteIfEdited();
    return true;
}

// ---- Symmetry table ----

mxmn1::mxmn1(Station& st) : RecordEditorWindow(st, recspec::Symmetry(), QStringLiteral("mxmn1")) {
    static const char* const rows[5] = {"FR", "GD", "VG", "EX", "ID"};
    static const char* const columns[11] = {"Dia-V", "Bot-V", "Top-V", "Hgt-V", "Tht-V", "Tbl-V",
                                            "Grd-V", "Tkout", "Tkopn", "Tbl-o", "Pht-V"};
    static const char* const shapes[12] = {"Bril", "Marq", "Pear",  "Oval", "Hear", "Prin",
                                           "Bugu", "Emer", "Trian", "Radi", "Tril", "SqrR"};
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    auto* gridHost = new QWidget(central);
    auto* grid = new QGridLayout(gridHost);
    for (int c = 0; c < 11; ++c)
        grid->addWidget(new QLabel(QString::fromLatin1(columns[c]), gridHost), 0, 1 + c);
    for (int r = 0; r < 8; ++r) {
        if (r < 5) grid->addWidget(new QLabel(RowCaption(st, r, rows), gridHost), 1 + r, 0);
        // Each of the first ten columns spans nine slots, but only eight rows are placed here. The
        // ninth slot, 9 * c + 8, is left for the weight adjustments or the two hidden boxes below.
        // The eleventh column is stored apart, in slots 94 to 98.
        for (int c = 0; c < 10; ++c) AddBox(gridHost, 9 * c + r, QString(), grid, 1 + r, 1 + c);
        if (r < 5) AddBox(gridHost, 94 + r, QString(), grid, 1 + r, 11);
    }
    // Rows 5 to 7 and slots 80 and 89 lie outside the visible area.
    for (int c = 0; c < 10; ++c)
        for (int r = 5; r < 8; ++r) FieldBoxes[9 * c + r]->setVisible(false);
    AddBox(gridHost, 80, QString(), nullptr, 0, 0);
    AddBox(gridHost, 89, QString(), nullptr, 0, 0);
    FieldBoxes[80]->setVisible(false);
    FieldBoxes[89]->setVisible(false);
    grid->addWidget(new QLabel(QStringLiteral("Wt-Adjust"), gridHost), 10, 0);
    for (int s = 1; s <= 12; ++s) {
        // The first eight shapes use the last slot of each nine-slot column, and the other four
        // follow from slot 90. Shape 3 gives 9 * 3 - 1 = 26, and shape 9 gives 81 + 9 = 90.
        const int slot = s <= 8 ? 9 * s - 1 : 81 + s;
        grid->addWidget(new QLabel(QString::fromLatin1(shapes[s - 1]), gridHost), 11, s);
        AddBox(gridHost, slot, QString(), grid, 10, s);
    }
    outer->addWidget(gridHost);
    outer->addWidget(Note(
        QStringLiteral("This are the maximum allowed variations for symmetry class.say 2% for diameter... "
                       "Delta are for adjusting the weights. As you go on increasing delta value the "
                       "weight decreases && vice-versa. Use appropriate delta value for different shapes."),
        central));
    setCentralWidget(central);
}

QString mxmn1::FileName() {
    const int shape = PrepareShapeTableOpen(st_, true);
    return ShapeTableFileName(st_, ShapeTableKind::Symmetry, shape);
}

// The record's file name is known only after loading, so the title cannot be set in the
// constructor.
void mxmn1::AfterShow() { setWindowTitle(rec_.FileName); }

bool mxmn1::Apply() {
    ApplySymmetryRecord(st_, rec_);
    if (Setting(st_, GeneralSlot::Allow) == 1) WriteIfEdited();
    return true;
}

// ---- Standards and auto-plan tables ----

PresetTableWindow::PresetTableWindow(Station& st, const RecordSpec& spec, const QString& objectName,
                                     bool lengths)
    : RecordEditorWindow(st, spec, objectName) {
    static const char* const columns[6] = {"  Bot", " Top", "Crn-H", "Girdle", "T-Hgt", " Tbl"};
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    for (int c = 0; c < 6; ++c)
        grid->addWidget(new QLabel(QString::fromLatin1(columns[c]), central), 0, 1 + c);
    for (int j = 0; j < 12; ++j) {
        grid->addWidget(new QLabel(QStringLiteral("%1").arg(j + 1, 7), central), 1 + j, 0);
        // Slots run column by column with twelve sets each: the girdle of the second set is 12 * 3
        // + 1 = 37. The last two columns, slots 48 to 71, are the derived ones that AfterShow
        // fills.
        for (int c = 0; c < 6; ++c) AddBox(central, 12 * c + j, QString(), grid, 1 + j, 1 + c);
    }
    // Slots 72 and 73 exist just in the record with length limits, so a spec passed with lengths
    // set must provide at least 74 boxes.
    if (lengths) {
        grid->addWidget(new QLabel(QStringLiteral("Min _ Max Len"), central), 13, 0);
        AddBox(central, 72, QString(), grid, 13, 1);
        AddBox(central, 73, QString(), grid, 13, 2);
    }
    setCentralWidget(central);
}

// Recomputes the last two columns in the record and then copies just those 24 texts to the boxes.
// Leaving the other boxes alone keeps the cursor in place while the user types there, and setText
// does not raise textEdited, so this does not call itself again through AfterEdit.
void PresetTableWindow::AfterShow() {
    RecomputeDerivedColumns(rec_);
    for (int n = 48; n < 72; ++n) FieldBoxes[n]->setText(rec_.Text(n));
}

void PresetTableWindow::AfterEdit(int) { AfterShow(); }

set0::set0(Station& st) : PresetTableWindow(st, recspec::Standards(), QStringLiteral("set0"), false) {}

QString set0::FileName() {
    const int shape = PrepareShapeTableOpen(st_, false);
    return ShapeTableFileName(st_, ShapeTableKind::Standards, shape);
}

// As with the other shape tables, the sets take effect at once, and the Allow setting decides
// whether the file changes too.
bool set0::Apply() {
    ApplyHotKeyRecord(st_, rec_);
    if (Setting(st_, GeneralSlot::Allow) == 1) WriteIfEdited();
    return true;
}

pet0::pet0(Station& st) : PresetTableWindow(st, recspec::AutoPlan(), QStringLiteral("pet0"), true) {}

QString pet0::FileName() {
    const int shape = PrepareShapeTableOpen(st_, false);
    return ShapeTableFileName(st_, ShapeTableKind::AutoPlan, shape);
}

bool pet0::Apply() {
    ApplyAutoPlanRecord(st_, rec_);
    if (Setting(st_, GeneralSlot::Allow) == 1) WriteIfEdited();
    return true;
}

// ---- Calibration windows ----

form1::form1(Station& st) : RecordEditorWindow(st, recspec::Calibration1(), QStringLiteral("form1")) {
    static const char* const captions[50] = {
        "Rat11", "Rat12", "",       "stps",  "dly",   "Bottom",  "Fvx1",  "brg",    "Right",   "",
        "",      "",      "",       "Sava",  "2-lim", "tbl-par", "",      "A-Zot",  "Time",    "1-lim",
        "Rv/Fr", "Durat", "OffTim", "Zoet",  "vedx0", "vedy0",   "vedx1", "vedy1",  "vedb",    "vedc",
        "X-Fac", "Guj",   "Hpar",   "Rat21", "Rat22", "",        "",      "",       "",        "Toop",
        "Y-val", "X-->",  "<-Y",    "Left",  "Top",   "",        "",      "<-41->", "<-X42->", ""};
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    auto* host = new QWidget(central);
    auto* grid = new QGridLayout(host);
    // Counts the visible boxes apart from the slots, so hidden slots leave no gaps. Slot 3 is the
    // third one shown and has its caption in row 0, column 4, while its index still matches the
    // record.
    int shown = 0;
    for (int n = 0; n < 50; ++n) {
        const QString caption = QString::fromLatin1(captions[n]);
        if (caption.isEmpty()) {
            // Outside the visible area.
            AddBox(host, n, QString(), nullptr, 0, 0);
            FieldBoxes[n]->setVisible(false);
        } else {
            AddBox(host, n, caption, grid, shown / 6, 2 * (shown % 6));
            ++shown;
        }
    }
    outer->addWidget(host);
    outer->addWidget(
        Note(QStringLiteral("Use Rat11  && Rat12 for Diameter Calibration. Stps &&  Dly for Motor Movement"),
             central));
    outer->addWidget(Note(QStringLiteral("Special Settings for customers"), central));
    setCentralWidget(central);
}

// The first two ratios can be edited without settings access; the remaining boxes need it.
bool form1::BoxEnabled(int box) const { return box <= 1 || st_.core.SettingsAccess; }

// Used when a box loses the focus and again on closing for edited slots. An empty text means the
// value is accepted.
QString form1::BoxValueProblem(int box, double value) const {
    // The edge spread: with 0 or more the traced edges never cross above the stone.
    if (box == 48 && value >= 0)
        return QStringLiteral(
            "The edge spread <-X42-> must be negative: with 0 or more the trace runs "
            "past the top of the stone and no stone can be measured.");
    return QString();
}

// The plan shape is applied last, when the new calibration is already in force. The write does not
// depend on the Allow setting.
bool form1::Apply() {
    // A calibration of zeros that nobody typed is no calibration: the values in force stay.
    if (FreshUnedited()) return true;
    PutLiveCalibration1(st_, rec_);
    ApplyCalibrationRecord(st_, rec_);
    WriteIfEdited();
    ApplyPlanShape(st_);
    return true;
}

rec2::rec2(Station& st) : RecordEditorWindow(st, recspec::Calibration2(), QStringLiteral("rec2")) {
    static const char* const captions[49] = {
        "Rat11", "Rat12", "clr1",  "stps",  "dly",   "Fvy0",    "Fvx1",  "brg",   "Fvx0",  "Dia",
        "Saw",   "Ypos",  "Xpos",  "time",  "2-lim", "tbl-par", "delta", "deltm", "deltp", "delto",
        "delth", "deltr", "deltb", "deltw", "vedx0", "vedy0",   "vedx1", "vedy1", "vedb",  "vedc",
        "X-Fac", "Guj",   "Hpar",  "Rat21", "Rat22", "Rat31",   "Rat32", "Rat41", "Rat42", "Toop",
        "Fvy1",  "v11",   "v12",   "v21",   "v22",   "v31",     "v32",   "v41",   "v42"};
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    auto* host = new QWidget(central);
    auto* grid = new QGridLayout(host);
    // All 49 slots are shown here, so the position follows from the slot alone: slot 14 has its
    // caption in row 2, column 4.
    for (int n = 0; n < 49; ++n) AddBox(host, n, QString::fromLatin1(captions[n]), grid, n / 6, 2 * (n % 6));
    outer->addWidget(host);
    outer->addWidget(Note(
        QStringLiteral(
            "Use Rat11  && Rat12 for Diameter Calibration for second (TOP) camera after the first camera."),
        central));
    setCentralWidget(central);
}

bool rec2::Apply() {
    // Same rule as in form1: a record of zeros that was not edited leaves the calibration in force
    // and lets the window close.
    if (FreshUnedited()) return true;
    PutLiveCalibration2(st_, rec_);
    ApplyTopCalibrationRecord(st_, rec_);
    WriteIfEdited();
    ApplyPlanShape(st_);
    return true;
}

// ---- File definition ----

filldef::filldef(Station& st) : RecordEditorWindow(st, recspec::FileDefinition(), QStringLiteral("filldef")) {
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    auto* host = new QWidget(central);
    auto* grid = new QGridLayout(host);
    const char* const captions[3] = {"File-Name", "Company", "Operator"};
    for (int n = 0; n < 3; ++n) AddBox(host, n, QString::fromLatin1(captions[n]), grid, n, 0);
    AddBox(host, 3, QString(), nullptr, 0, 0);
    AddBox(host, 4, QString(), nullptr, 0, 0);
    for (int n = 0; n < 5; ++n) FieldBoxes[n]->setMaxLength(15);
    // Slots 3 and 4 belong to the record but are not offered for editing. Read-only is separate
    // from the enabled state, so it stays when RefreshBoxes enables the boxes.
    for (int n = 3; n < 5; ++n) {
        FieldBoxes[n]->setReadOnly(true);
        FieldBoxes[n]->setVisible(false);
    }
    outer->addWidget(host);
    outer->addWidget(
        Note(QStringLiteral("Type a new file name to start a new data file. Enter the company name in 8 "
                            "characters and the operator's name. The directory is one of the two data "
                            "folders or \".\"."),
             central));
    setCentralWidget(central);
}

// A refused definition returns false before anything is written, and closeEvent then keeps the
// window open for correction.
bool filldef::Apply() {
    if (!ApplyFileDefinition(st_, rec_)) return false;
    WriteIfEdited();
    return true;
}

// ---- Gauge dialog ----

txtnm::txtnm(Station& st) : st_(st) {
    setObjectName(QStringLiteral("txtnm"));
    setWindowTitle(QStringLiteral("Cal"));
    setAttribute(Qt::WA_DeleteOnClose);
    exit = menuBar()->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("exit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    Text1 = new QLineEdit(central);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setStyleSheet(QStringLiteral("color: white; background: black;"));
    Text2 = new QLineEdit(central);
    Text2->setObjectName(QStringLiteral("Text2"));
    Command1 = new QPushButton(QStringLiteral("ok"), central);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    // The button and the Enter key merely close the window. The calibration sits in closeEvent, so
    // leaving through the menu or the title bar carries it out as well.
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);
    connect(Text2, &QLineEdit::returnPressed, this, &QWidget::close);
    grid->addWidget(new QLabel(QStringLiteral("Old Diameter"), central), 0, 0);
    grid->addWidget(Text1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("New Dimaeter"), central), 1, 0);
    grid->addWidget(Text2, 1, 1);
    grid->addWidget(Command1, 2, 1);
    grid->addWidget(
        Note(QStringLiteral("Select the appropriate Diameter  && Height of the caliberated gauge."), central),
        3, 0, 1, 2);
    setCentralWidget(central);
    // Both boxes start with the old diameter to three decimals, so closing without typing hands
    // that same number to the calibration.
    const QString old = num::Format(GaugeOldDiameter(st_), u"0.000");
    Text1->setText(old);
    Text2->setText(old);
    Text1->selectAll();
    Text2->selectAll();
}

void txtnm::closeEvent(QCloseEvent* e) {
    // A window can receive more than one close event; the flag keeps the calibration from being
    // applied twice.
    if (!done_) {
        done_ = true;
        Outcome = CalibrateGaugeDiameter(st_, Text2->text());
    }
    setProperty("unloaded", true);
    e->accept();
}

// ---- Showing the windows ----

namespace {
// The window of class W, loaded on first use (an editor then reads its record) and shown.
template <class W>
QWidget* ShowLoaded(Station& st) {
    // A window that has unloaded is gone, even before its deletion has run.
    if (W* old = st.windows.Find<W>(); old && old->property("unloaded").toBool()) delete old;
    // Taken after a closed window has been deleted and before Get creates a new one, so a
    // replacement counts as fresh and loads its record.
    const bool fresh = !st.windows.Find<W>();
    W& w = st.windows.Get<W>(st);
    // An editor that is already open is not loaded again, which would overwrite what the user has
    // typed. The gauge dialog has no LoadRecord, so the call must be left out at compile time for
    // it.
    if constexpr (std::is_base_of_v<RecordEditorWindow, W>)
        if (fresh) w.LoadRecord();
    w.show();
    w.raise();
    return &w;
}
}  // namespace

// Each case names its window class because ShowLoaded is chosen at compile time. A value outside
// the list gives a null pointer.
QWidget* ShowDefinitionWindow(Station& st, DefinitionWindow which) {
    switch (which) {
    case DefinitionWindow::CLRS: return ShowLoaded<CLRS>(st);
    case DefinitionWindow::clas: return ShowLoaded<clas>(st);
    case DefinitionWindow::mxmn1: return ShowLoaded<mxmn1>(st);
    case DefinitionWindow::set0: return ShowLoaded<set0>(st);
    case DefinitionWindow::pet0: return ShowLoaded<pet0>(st);
    case DefinitionWindow::filldef: return ShowLoaded<filldef>(st);
    case DefinitionWindow::form1: return ShowLoaded<form1>(st);
    case DefinitionWindow::rec2: return ShowLoaded<rec2>(st);
    case DefinitionWindow::txtnm: return ShowLoaded<txtnm>(st);
    }
    return nullptr;
}
