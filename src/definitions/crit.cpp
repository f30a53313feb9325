/*
 * Edits the pointer ranges and the color and clarity combinations of a shape and saves them to
 * files. The vectors rows_ and combinations_ hold the data and the two grids are redrawn from them
 * after a change; the text boxes below supply new rows, and edits stay in memory until a save.
 * Choosing a source loads data, while choosing a destination just sets where the "Save As"
 * commands write. A file that was not read to its end is remembered by path, and the save methods
 * refuse that path. Adding, deleting and saving depend on the settings access flag.
 */
#include "definitions/crit.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/core_services.h"
#include "core/station.h"
#include "definitions/definitions_services.h"
#include "definitions/window_show.h"

namespace {
const QString Title = QStringLiteral("Critical Pointers");

// Twips of the original layout as pixels.
int Px(int twips) { return twips / 15; }

// The grid is read-only and selects whole rows, because changes come in through the text boxes and
// the Delete key. A width of 900 twips gives columns of 60 pixels.
QTableWidget* Grid(QWidget* parent, const char* name, const QStringList& headers, int columnTwips) {
    auto* g = new QTableWidget(1, headers.size(), parent);
    g->setObjectName(name);
    g->setHorizontalHeaderLabels(headers);
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int c = 0; c < headers.size(); ++c) g->setColumnWidth(c, Px(columnTwips));
    return g;
}

// N is the number of texts in a row and must not exceed the grid's columns. Row r of the grid is
// element r of the vector, and the click and Delete handlers rely on that.
template <size_t N>
void Fill(QTableWidget* g, const std::vector<std::array<QString, N>>& rows) {
    // Clearing deletes the old items; the table takes ownership of the new ones through setItem.
    g->clearContents();
    g->setRowCount(static_cast<int>(rows.size()) + 1);  // the blank last row
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < static_cast<int>(N); ++c) g->setItem(r, c, new QTableWidgetItem(rows[r][c]));
}
}  // namespace

crit::crit(Station& st) : st_(st) {
    setObjectName(QStringLiteral("crit"));
    setWindowTitle(Title);
    // Closing destroys the window, so a pointer kept to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    if (st.core.StartupDoneFlag) setWindowFlag(Qt::WindowStaysOnTopHint, false);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // The lambda fills the member passed by reference and connects it, so the action pointers are
    // set before ApplyAccess uses them.
    auto item = [&](QAction*& a, const char* name, const QString& text, void (crit::*slot)()) {
        a = file->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
    };
    item(mnuSaveData, "mnuSaveData", QStringLiteral("&Save Data"), &crit::SaveData);
    item(mnuSaveDataAs, "mnuSaveDataAs", QStringLiteral("Save Data &As"), &crit::SaveDataAs);
    item(mnuSaveCombination, "mnuSaveCombination", QStringLiteral("Save &Combination"),
         &crit::SaveCombination);
    item(mnuSaveCombinationAs, "mnuSaveCombinationAs", QStringLiteral("Save C&ombination As"),
         &crit::SaveCombinationAs);
    file->addSeparator();
    mnuExit = file->addAction(QStringLiteral("E&xit"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);

    auto* central = new QWidget(this);
    central->setStyleSheet(QStringLiteral("background: white;"));
    auto* grid = new QGridLayout(central);
    auto combo = [&](QComboBox*& c, const char* name) {
        c = new QComboBox(central);
        c->setObjectName(name);
        return c;
    };
    grid->addWidget(new QLabel(QStringLiteral("Source"), central), 0, 0);
    grid->addWidget(combo(CmbShape, "CmbShape"), 0, 1);
    grid->addWidget(combo(CmbList, "CmbList"), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Destination"), central), 1, 0);
    grid->addWidget(combo(CmbShape1, "CmbShape1"), 1, 1);
    grid->addWidget(combo(CmbList1, "CmbList1"), 1, 2);
    CmbShape->addItems(PointerShapeNames());
    CmbShape1->addItems(PointerShapeNames());
    // Adding items to an empty box selects the first one. Resetting to -1 makes the user pick a
    // destination, and the "Save As" commands refuse until then.
    CmbShape1->setCurrentIndex(-1);

    grid->addWidget(new QLabel(QStringLiteral("Pointers"), central), 2, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Combinations"), central), 2, 2);
    List =
        Grid(central, "List", {"Wgt. Min", "Wgt. Max", "Dia. Min", "Dia. Max", "Cut. Min", "Cut. Max"}, 900);
    List1 = Grid(central, "List1", {"Color", "Clarity"}, 1000);
    grid->addWidget(List, 3, 0, 1, 2);
    grid->addWidget(List1, 3, 2);

    auto* boxes = new QHBoxLayout;
    for (int i = 0; i < 6; ++i) {
        Txt[i] = new QLineEdit(central);
        Txt[i]->setObjectName(QStringLiteral("Txt_%1").arg(i));
        // Two pixels less than the column, 60 - 2 = 58, so that the boxes line up roughly under
        // the columns of the grid.
        Txt[i]->setFixedWidth(Px(900) - 2);
        Txt[i]->installEventFilter(this);
        boxes->addWidget(Txt[i]);
    }
    grid->addLayout(boxes, 4, 0, 1, 2);
    auto* boxes1 = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        Txt1[i] = new QLineEdit(central);
        Txt1[i]->setObjectName(QStringLiteral("Txt1_%1").arg(i));
        Txt1[i]->setFixedWidth(Px(1000) - 2);
        Txt1[i]->installEventFilter(this);
        boxes1->addWidget(Txt1[i]);
    }
    grid->addLayout(boxes1, 4, 2);
    auto* hint = new QLabel(
        QStringLiteral(
            "Select the Shapes and Combinations , Use # as separator between any two Color/Clarity."),
        central);
    hint->setStyleSheet(QStringLiteral("color: blue;"));
    grid->addWidget(hint, 5, 0, 1, 3);
    setCentralWidget(central);

    // The grids are filtered for the Delete key, the text boxes for Enter and for gaining focus.
    List->installEventFilter(this);
    List1->installEventFilter(this);
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so code
    // that changes a selection has to call the handler itself.
    connect(CmbShape, &QComboBox::activated, this, &crit::LoadSourceShape);
    connect(CmbList, &QComboBox::activated, this, &crit::ChooseSourceCombination);
    connect(CmbShape1, &QComboBox::activated, this, &crit::ChooseDestinationShape);
    // A click copies the row into the boxes for editing. The blank last row lies past the end of
    // rows_ and is ignored.
    connect(List, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (row < 0 || row >= static_cast<int>(rows_.size())) return;
        for (int k = 0; k < 6; ++k) Txt[k]->setText(rows_[row][k]);
        Txt[0]->setFocus();
        Txt[0]->selectAll();
    });
    connect(List1, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (row < 0 || row >= static_cast<int>(combinations_.size())) return;
        for (int k = 0; k < 2; ++k) Txt1[k]->setText(combinations_[row][k]);
        Txt1[0]->setFocus();
        Txt1[0]->selectAll();
    });

    // The load: the suffix table, then "Round" as the source shape.
    FillShapeSuffixes(st_);
    // The suffixes must be filled by now, since LoadSourceShape builds the list and the pointer
    // file name from them.
    CmbShape->setCurrentIndex(0);
    LoadSourceShape(0);
    ApplyAccess();
}

// Viewing stays possible without access: the lists and grids remain enabled. The Delete key on a
// grid is therefore checked separately in eventFilter.
void crit::ApplyAccess() {
    const bool open = st_.core.SettingsAccess;
    for (QLineEdit* b : Txt) b->setEnabled(open);
    for (QLineEdit* b : Txt1) b->setEnabled(open);
    for (QAction* a : {mnuSaveData, mnuSaveDataAs, mnuSaveCombination, mnuSaveCombinationAs})
        a->setEnabled(open);
}

void crit::Tell(const QString& text) { st_.Ask().Message(text, Title, PromptIcon::Warning); }

// To be called after each change of rows_, since the grid holds copies of the texts.
void crit::ShowRows() {
    Fill(List, rows_);
    ListResize();
}

void crit::ShowCombinations() {
    Fill(List1, combinations_);
    ListResize1();
}

// The row count includes the blank row, so up to 11 pointers give 367 pixels and 12 or more give
// 385.
void crit::ListResize() { List->setFixedWidth(Px(List->rowCount() + 1 < 14 ? 5515 : 5785)); }
// The same threshold as for the pointer grid: 138 pixels up to 11 combinations, 156 from 12 on.
void crit::ListResize1() { List1->setFixedWidth(Px(List1->rowCount() + 1 < 14 ? 2070 : 2340)); }

// Replaces rows_ with the table of the named pointer file and keeps damagedPointerFile_ in step
// with it, so the mark describes the last load and not an earlier one.
void crit::GetPntData(const QString& name) {
    if (!IsPlainPointerName(name)) {
        // A combination from a file that would name a pointer file elsewhere: nothing is read.
        rows_.clear();
        // No path is marked as damaged here; a save under such a name is refused by the name check
        // in SavePointers.
        damagedPointerFile_.clear();
        ShowRows();
        Tell(QStringLiteral("The combination \"") + name +
             QStringLiteral("\" cannot name a pointer file; its table is not read and cannot be saved."));
        return;
    }
    const QString path = PointerFilePath(st_, name);
    const FileReadOutcome read = ReadPointerFile(path, rows_);
    damagedPointerFile_.clear();
    // After an incomplete read the rows stay in file order. Marking the path keeps a later save
    // from replacing the full file with the part that was read.
    if (!read.Problem.isEmpty()) {
        damagedPointerFile_ = path;
        Tell(QStringLiteral("The pointer file ") + QDir::toNativeSeparators(path) +
             QStringLiteral(" could not be read to its end: ") + read.Problem +
             QStringLiteral(". The rows read before it are shown; the file is not saved over."));
    } else {
        SortPointerRows(rows_);
    }
    ShowRows();
}

void crit::LoadSourceShape(int shape) {
    // The bound protects the lookup in the suffix table and also catches the -1 of an empty
    // selection.
    if (shape < 0 || shape >= 12) return;
    const QString suffix = st_.core.ShapeSuffixes[shape];
    const QString path = CombinationFilePath(st_, shape);
    QStringList entries;
    std::vector<CombinationRow> rows;
    const FileReadOutcome read = ReadCombinationFile(path, entries, rows);
    CmbList->clear();
    // Entry 0 is the shape's own suffix and stands for its general pointer file; the combinations
    // from the file follow from entry 1.
    CmbList->addItem(suffix);
    CmbList->addItems(entries);
    CmbList->setCurrentIndex(0);
    GetPntData(suffix);
    // The rows read before a problem are taken over as well, so the grid shows what could be read
    // while the marked path blocks saving over the file.
    combinations_ = rows;
    damagedCombinationFile_.clear();
    if (!read.Problem.isEmpty()) {
        damagedCombinationFile_ = path;
        Tell(QStringLiteral("The combination file ") + QDir::toNativeSeparators(path) +
             QStringLiteral(" could not be read to its end: ") + read.Problem +
             QStringLiteral(". The combinations before it are shown; the file is not saved over."));
    }
    ShowCombinations();
}

// Loads the pointer table of the chosen entry. A negative entry, meaning no selection, leaves the
// present table in place.
void crit::ChooseSourceCombination(int entry) {
    const int shape = CmbShape->currentIndex();
    if (shape < 0 || entry < 0) return;
    GetPntData(PointerFileName(st_.core.ShapeSuffixes[shape], CmbList->itemText(entry), entry));
}

// The result of SepPntList is used directly as an index of the list, so the entries passed to it
// include the suffix at position 0.
void crit::SelectCombinationFor(const QString& colour, const QString& clarity) {
    QStringList entries;
    for (int i = 0; i < CmbList->count(); ++i) entries << CmbList->itemText(i);
    const int entry = SepPntList(entries, colour, clarity);
    CmbList->setCurrentIndex(entry);
    ChooseSourceCombination(entry);
}

// Builds the same entry layout as LoadSourceShape, suffix first. The combination rows are read
// along with the entries but not kept, so the data being edited does not change.
void crit::FillDestinationList() {
    const int shape = CmbShape1->currentIndex();
    CmbList1->clear();
    if (shape < 0) return;
    QStringList entries;
    std::vector<CombinationRow> rows;
    ReadCombinationFile(CombinationFilePath(st_, shape), entries, rows);
    CmbList1->addItem(st_.core.ShapeSuffixes[shape]);
    CmbList1->addItems(entries);
    CmbList1->setCurrentIndex(0);
}

void crit::ChooseDestinationShape(int) { FillDestinationList(); }

// Access is tested again here because the flag may have changed since the boxes were enabled.
void crit::DataAdd() {
    if (!st_.core.SettingsAccess) return;
    PointerRow boxes;
    for (int k = 0; k < 6; ++k) boxes[k] = Txt[k]->text();
    // The question is handed over as a callback, so it appears when AddPointerRow asks for it.
    // With a result other than Added the boxes keep their text for another try.
    const PointerAdd added = AddPointerRow(rows_, boxes, [this] {
        return st_.Ask().Ask(QStringLiteral("Pointer exist.\nYou want to update?"),
                             QCoreApplication::applicationName(), PromptIcon::Question,
                             PromptButtons::YesNo) == PromptAnswer::Yes;
    });
    if (added != PointerAdd::Added) return;
    ShowRows();
    for (QLineEdit* b : Txt) b->clear();
    Txt[0]->setFocus();
}

void crit::AddCombinationFromBoxes() {
    if (!st_.core.SettingsAccess) return;
    // Both boxes go in as typed. An overlap or a text unfit for a file name is reported and leaves
    // the boxes filled; a success redraws the grid and empties them.
    const CombinationAdd added = AddCombination(combinations_, Txt1[0]->text(), Txt1[1]->text());
    if (added == CombinationAdd::Overlaps)
        st_.Ask().Message(QStringLiteral("Combination already Exist"), QString(), PromptIcon::Information);
    if (added == CombinationAdd::NotPlain)
        Tell(QStringLiteral(
            "A combination names its pointer file, so it cannot hold \"/\", \"\\\", \":\", \"..\" or "
            "control characters. Nothing was added."));
    if (added != CombinationAdd::Added) return;
    ShowCombinations();
    for (QLineEdit* b : Txt1) b->clear();
    Txt1[0]->setFocus();
}

// Without a selected shape the first one is used, which avoids indexing the suffix table with -1.
// The name is built with the same call as in ChooseSourceCombination, so loading and saving meet
// at one file.
QString crit::SourcePointerPath() const {
    const int shape = std::max(0, CmbShape->currentIndex());
    const int entry = CmbList->currentIndex();
    return PointerFilePath(st_,
                           PointerFileName(st_.core.ShapeSuffixes[shape], CmbList->currentText(), entry));
}

// Writes rows_ to the given path and tells the user about a failure itself, so the menu commands
// can ignore the result. Without access it returns false and says nothing.
bool crit::SavePointers(const QString& path) {
    if (!st_.core.SettingsAccess) return false;
    // The list entries come from a file, so both the base name and the folder are checked. The "x"
    // is a placeholder that lets the Pointers folder be derived in the same absolute form for the
    // comparison.
    if (!IsPlainPointerName(QFileInfo(path).completeBaseName()) ||
        QFileInfo(path).absolutePath() !=
            QFileInfo(st_.FilePath(QStringLiteral("Pointers/x"))).absolutePath()) {
        Tell(QStringLiteral("The combination cannot name a pointer file. Nothing was written."));
        return false;
    }
    // The paths are compared as text, so they must be built by PointerFilePath as in GetPntData.
    // The test also covers "Save As" onto the damaged file.
    if (path == damagedPointerFile_) {
        Tell(QStringLiteral("The pointer file ") + QDir::toNativeSeparators(path) +
             QStringLiteral(" could not be read to its end, so it is not saved over. Nothing was written."));
        return false;
    }
    QString why;
    if (!WritePointerRows(path, rows_, &why)) {
        Tell(QStringLiteral("The pointer file ") + QDir::toNativeSeparators(path) +
             QStringLiteral(" could not be written: ") + why);
        return false;
    }
    return true;
}

// No name check is needed, as the path is built from a shape number and not from list text.
bool crit::SaveCombinations(const QString& path) {
    if (!st_.core.SettingsAccess) return false;
    if (path == damagedCombinationFile_) {
        Tell(QStringLiteral("The combination file ") + QDir::toNativeSeparators(path) +
             QStringLiteral(" could not be read to its end, so it is not saved over. Nothing was written."));
        return false;
    }
    QString why;
    if (!WriteCombinationRows(path, combinations_, &why)) {
        Tell(QStringLiteral("The combination file ") + QDir::toNativeSeparators(path) +
             QStringLiteral(" could not be written: ") + why);
        return false;
    }
    return true;
}

void crit::SaveData() { SavePointers(SourcePointerPath()); }

// Writes the rows of the source table to the destination's file; the source selection and the grid
// stay as they are.
void crit::SaveDataAs() {
    const int shape = CmbShape1->currentIndex();
    if (shape < 0) {
        Tell(QStringLiteral("Choose a destination shape first. Nothing was written."));
        return;
    }
    SavePointers(PointerFilePath(st_, PointerFileName(st_.core.ShapeSuffixes[shape], CmbList1->currentText(),
                                                      CmbList1->currentIndex())));
}

void crit::SaveCombination() {
    const int shape = std::max(0, CmbShape->currentIndex());
    // Reloading after a successful save rebuilds the source list, so new combinations can be
    // chosen at once. It also selects entry 0 and reads that pointer file into rows_.
    if (SaveCombinations(CombinationFilePath(st_, shape))) LoadSourceShape(shape);
}

void crit::SaveCombinationAs() {
    const int shape = CmbShape1->currentIndex();
    if (shape < 0) {
        Tell(QStringLiteral("Choose a destination shape first. Nothing was written."));
        return;
    }
    // Just the destination list is refreshed here; the source side keeps its entries and its grid.
    if (SaveCombinations(CombinationFilePath(st_, shape))) FillDestinationList();
}

bool crit::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusIn) {
        // Selecting is put off until the current event is done, because a mouse press that gives
        // the focus would otherwise clear the selection again. The box is the timer's context, so
        // the call is dropped if the box is destroyed first.
        if (auto* box = qobject_cast<QLineEdit*>(o)) QTimer::singleShot(0, box, [box] { box->selectAll(); });
        return false;
    }
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    // Delete in a text box does not match and keeps its normal effect. On a grid the key is
    // consumed even without access or without a valid row.
    if (k->key() == Qt::Key_Delete && (o == List || o == List1)) {
        if (!st_.core.SettingsAccess) return true;
        auto* g = static_cast<QTableWidget*>(o);
        const int row = g->currentRow();
        if (o == List && row >= 0 && row < static_cast<int>(rows_.size())) {
            rows_.erase(rows_.begin() + row);
            ShowRows();
        } else if (o == List1 && row >= 0 && row < static_cast<int>(combinations_.size())) {
            combinations_.erase(combinations_.begin() + row);
            ShowCombinations();
        }
        return true;
    }
    // Qt reports the main key as Return and the keypad key as Enter, so both are accepted.
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return false;
    // Enter in the last box adds the row; in an earlier box it moves on to the next.
    if (o == Txt[5]) {
        DataAdd();
        return true;
    }
    if (o == Txt1[1]) {
        AddCombinationFromBoxes();
        return true;
    }
    // The loop stops at box 4, so i + 1 reaches at most box 5, which was handled above.
    for (int i = 0; i < 5; ++i)
        if (o == Txt[i]) {
            Txt[i + 1]->setFocus();
            return true;
        }
    if (o == Txt1[0]) {
        Txt1[1]->setFocus();
        return true;
    }
    return false;
}

void crit::closeEvent(QCloseEvent* e) {
    // The window is reported as unloaded before the close is accepted, because acceptance leads to
    // its deletion. Rows not yet saved are dropped without a question.
    MarkUnloaded(this);
    e->accept();
}

// Access is applied after showing as well as in the constructor, so a window that was already open
// also follows the current flag.
void ShowCriticalPointersWindow(Station& st) { ShowSingleWindow<crit>(st).ApplyAccess(); }
