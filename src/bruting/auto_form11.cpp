/*
 * Edits a bruting cycle in a grid, with a single line edit placed over the cell being typed, and
 * reads and writes it as a cycle file. Five columns are typed; the others hold the row number or
 * values derived while typing and again on loading. Text in the editor reaches its cell when the
 * editor moves on, while EscapeEditor drops it. A derived value that cannot be computed leaves an
 * empty, marked cell, and a cycle holding one is not saved. Saving checks and sorts the rows,
 * writes the file, and only then names it in the station's register and loads it.
 */
#include "bruting/auto_form11.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <algorithm>
#include <array>
#include <cmath>

#include "base/numeric.h"
#include "base/text_files.h"
#include "bruting/bruting_services.h"
#include "bruting/cycle_creator_file.h"
#include "core/core_services.h"
#include "core/register/register_services.h"

namespace {

// Table rows 0 and 1 hold the headings and units, so the first cycle row is table row 2 and the
// number shown to the operator is the table row less 1.
constexpr int FixedRows = 2;
constexpr int Columns = 10;
// The columns the operator types, in the order Enter moves through them.
constexpr std::array<int, 5> TypedColumns{1, 3, 5, 7, 8};
// A cell left empty because its value cannot be computed.
constexpr int UncomputableRole = Qt::UserRole + 1;

// Fifteen twips make a pixel: 3675 gives 245, and 1000 gives 66.67, rounded to 67.
int Px(int twips) { return num::NearestInt(twips / 15.0); }

bool IsTyped(int col) {
    return std::find(TypedColumns.begin(), TypedColumns.end(), col) != TypedColumns.end();
}

// Reads with the C locale, so the decimal sign is a point whatever the computer's region. Empty
// text is no number, so a caller that allows it must test for it first.
bool IsNumberText(const QString& text) {
    bool ok = false;
    QLocale::c().toDouble(text.trimmed(), &ok);
    return ok;
}

// Read from the registers at each use, so a changed setting counts from the next derivation on;
// cells already filled are not recomputed. The values are given by position and must keep this
// order.
cyclecreator::MachineSettings Settings(Station& st) {
    return {HeldRegisterNumber(st, RegisterLine::M2Multi), HeldRegisterNumber(st, RegisterLine::M2SpeedMax),
            HeldRegisterNumber(st, RegisterLine::M3MoveSteps), HeldMicronsPerFeedStep(st)};
}

QTableWidgetItem* FixedItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    // Without flags the cell can be neither selected nor edited, which keeps the editor out of the
    // headings.
    item->setFlags(Qt::NoItemFlags);
    item->setTextAlignment(Qt::AlignCenter);
    item->setForeground(Qt::black);
    item->setBackground(QColor(212, 208, 200));
    return item;
}

}  // namespace

Auto_Form11::Auto_Form11(Station& st) : st_(st) {
    setObjectName("Auto_Form11");
    setWindowTitle("Cycle Creator");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    QMenu* file = menuBar()->addMenu("File");
    auto action = [&](QAction*& member, const QString& caption, const char* name, const QKeySequence& keys) {
        member = file->addAction(caption);
        member->setObjectName(name);
        if (!keys.isEmpty()) member->setShortcut(keys);
    };
    action(MnuNew, "&New", "MnuNew", QKeySequence(Qt::CTRL | Qt::Key_N));
    action(MnuOpen, "&Open", "MnuOpen", QKeySequence(Qt::CTRL | Qt::Key_O));
    action(MnuSave, "&Save", "MnuSave", QKeySequence(Qt::CTRL | Qt::Key_S));
    action(MnuSaveAs, "Save &As", "MnuSaveAs", QKeySequence());
    file->addSeparator();
    action(MnuExit, "E&xit", "MnuExit", QKeySequence());

    auto* central = new QWidget(this);
    setCentralWidget(central);
    msf = new QTableWidget(central);
    msf->setObjectName("msf");
    msf->setGeometry(0, 0, Px(GridWidthTwips), Px(3675));
    Txt = new QLineEdit(central);
    Txt->setObjectName("Txt");
    Txt->setFrame(false);
    Txt->setMaxLength(7);
    QFont font("Tahoma");
    font.setPointSizeF(8.25);
    font.setBold(true);
    Txt->setFont(font);
    QPalette p = Txt->palette();
    p.setColor(QPalette::Base, QColor(0xB5, 0xE9, 0xFF));
    p.setColor(QPalette::Text, QColor(0, 0, 0x80));
    Txt->setPalette(p);
    Txt->hide();
    auto button = [&](QPushButton*& member, const QString& caption, const char* name, const QString& tip,
                      int x) {
        member = new QPushButton(caption, central);
        member->setObjectName(name);
        member->setToolTip(tip);
        member->setGeometry(x, Px(3675) + 4, 32, 24);
        // Lets Escape put the cell editor away also while a button has the focus.
        member->installEventFilter(this);
    };
    button(BtnPlus, "+", "BtnPlus", "Add", 4);
    button(BtnMinus, "-", "BtnMinus", "Minus", 40);
    button(BtnSort, "S", "BtnSort", "Sort", 76);
    // The menu handlers take an empty name, or no function set here, as a cancelled choice. The
    // dialog starts in the folder of the current file, or in the program folder when there is
    // none.
    ChooseFile = [this](bool save) {
        const QString title = "Select a bruting cycle file";
        const QString filter = "Cycle Files (*.CYS)";
        const QString folder =
            CurrentFile.isEmpty() ? st_.ProgramFolder() : QFileInfo(CurrentFile).absolutePath();
        return save ? QFileDialog::getSaveFileName(this, title, folder, filter)
                    : QFileDialog::getOpenFileName(this, title, folder, filter);
    };

    BuildGrid();
    connect(msf, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
        if (row < FixedRows || !IsTyped(col)) return;
        // PlaceCellEditor works on the current cell, so that is set first. If this changes the
        // current cell, LeaveCell stores what was typed in the old one.
        msf->setCurrentCell(row, col);
        PlaceCellEditor(msf, Txt);
    });
    connect(msf, &QTableWidget::currentCellChanged, this,
            [this](int, int, int prevRow, int prevCol) { LeaveCell(prevRow, prevCol); });
    // The editor is a child of the central widget and does not scroll with the grid, so it would
    // be left standing over a different cell.
    connect(msf->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { EscapeEditor(); });
    connect(msf->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { EscapeEditor(); });
    connect(Txt, &QLineEdit::textChanged, this, &Auto_Form11::Txt_Change);
    Txt->installEventFilter(this);
    msf->installEventFilter(this);
    connect(BtnPlus, &QPushButton::clicked, this, &Auto_Form11::BtnPlus_Click);
    connect(BtnMinus, &QPushButton::clicked, this, &Auto_Form11::BtnMinus_Click);
    connect(BtnSort, &QPushButton::clicked, this, &Auto_Form11::BtnSort_Click);
    connect(MnuNew, &QAction::triggered, this, &Auto_Form11::MnuNew_Click);
    connect(MnuOpen, &QAction::triggered, this, &Auto_Form11::MnuOpen_Click);
    connect(MnuSave, &QAction::triggered, this, &Auto_Form11::MnuSave_Click);
    connect(MnuSaveAs, &QAction::triggered, this, &Auto_Form11::MnuSaveAs_Click);
    connect(MnuExit, &QAction::triggered, this, [this] { close(); });

    // The current cycle of the machine is the file shown.
    CurrentFile = HeldRegisterText(st_, RegisterLine::BrutingCycleFile);
    // With no cycle in the register the grid stays empty, but mDecorate still has to give the
    // window its size.
    if (!CurrentFile.isEmpty()) {
        setWindowTitle(CurrentFile);
        OpenCycleFile(CurrentFile);
    } else {
        mDecorate();
    }
}

void Auto_Form11::BuildGrid() {
    msf->setColumnCount(Columns);
    msf->setRowCount(FixedRows);
    msf->horizontalHeader()->hide();
    msf->verticalHeader()->hide();
    // Qt's own cell editor stays closed; Txt is the one place to type, so the derivations in
    // Txt_Change are not bypassed.
    msf->setEditTriggers(QAbstractItemView::NoEditTriggers);
    msf->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid scrolls only by the operator's hand or the editor's moves.
    msf->setAutoScroll(false);
    static const char* const Headings[Columns] = {"Serial",     "Diameter",  "Diameter",   "  N/A   ",
                                                  "   N/A  ",   "   N/A  ",  "Total Time", "Feed Time",
                                                  "Feed Steps", "Feed Steps"};
    const QString micro = QString(QChar(0xB5));
    const QString units[Columns] = {"", "Micron", micro, "-", "-", "Sec", "Sec", "sec", "Steps", micro};
    for (int c = 0; c < Columns; ++c) {
        msf->setItem(0, c, FixedItem(Headings[c]));
        msf->setItem(1, c, FixedItem(units[c]));
        msf->setColumnWidth(c, Px(1000));
    }
    // Equal neighbouring headings merge into one cell.
    for (int c = 0; c < Columns;) {
        int end = c + 1;
        while (end < Columns && QString(Headings[end]) == Headings[c]) ++end;
        // The blanks inside the headings count in the comparison: columns 1 and 2, 4 and 5, and 8
        // and 9 merge, while column 3 has its blanks placed differently and stays alone.
        if (end - c > 1) msf->setSpan(0, c, 1, end - c);
        c = end;
    }
    msf->setRowHeight(0, Px(700));
}

int Auto_Form11::DataRows() const { return msf->rowCount() - FixedRows; }

QString Auto_Form11::Cell(int row, int col) const {
    const QTableWidgetItem* item = msf->item(row, col);
    return item ? item->text() : QString();
}

// Creates the item when the cell has none and clears the uncomputable mark. A caller that wants
// the mark must set it afterwards.
void Auto_Form11::SetCell(int row, int col, const QString& text) {
    QTableWidgetItem* item = msf->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        msf->setItem(row, col, item);
    }
    item->setText(text);
    item->setData(UncomputableRole, false);
}

// An infinite or NaN result counts as no value, so a division by zero ends as an empty, marked
// cell and not as text in the grid. The mark is set last because SetCell clears it.
void Auto_Form11::SetDerived(int row, int col, std::optional<double> value, const QString& pattern) {
    if (value && !std::isfinite(*value)) value.reset();
    SetCell(row, col,
            !value              ? QString()
            : pattern.isEmpty() ? num::GeneralText(*value)
                                : num::Format(*value, pattern));
    if (!value) msf->item(row, col)->setData(UncomputableRole, true);
}

// A cell without an item yet counts as computable.
bool Auto_Form11::Uncomputable(int row, int col) const {
    const QTableWidgetItem* item = msf->item(row, col);
    return item && item->data(UncomputableRole).toBool();
}

// Column 9 is the feed in microns for the steps of column 8. It has no value when FeedMicrons
// returns none or a number that is not finite.
void Auto_Form11::DeriveFeed(int row, double steps) {
    SetDerived(row, 9, cyclecreator::FeedMicrons(steps, Settings(st_)), QString());
}

// Column 5 gets the formatted text of column 6, so the two agree and a save stores exactly what is
// shown. The mark is copied separately, since SetCell has just cleared it in column 5.
void Auto_Form11::SetStretchTime(int row, std::optional<double> time) {
    SetDerived(row, 6, time, ".0");
    SetCell(row, 5, Cell(row, 6));
    if (Uncomputable(row, 6)) msf->item(row, 5)->setData(UncomputableRole, true);
}

// The editor is emptied first; otherwise, removing the rows could change the current cell and make
// LeaveCell store its text.
void Auto_Form11::ClearRows() {
    EscapeEditor();
    msf->setRowCount(FixedRows);
}

void Auto_Form11::OpenCycleFile(const QString& path) {
    cyclecreator::FileContent content;
    QString error;
    if (!cyclecreator::ReadCycleFile(path, content, &error)) {
        st_.Ask().Message(
            "The cycle file could not be read:\r\n" + QDir::toNativeSeparators(path) + "\r\n" + error,
            QString(), PromptIcon::Information);
        return;
    }
    // Reached only after a successful read, so a file that cannot be read leaves the rows on
    // screen as they were.
    ClearRows();
    const cyclecreator::MachineSettings m = Settings(st_);
    // The feed of a row: none while its cell is empty.
    auto feedOf = [this](int row) -> std::optional<double> {
        // Passes "no feed" on to StretchTime instead of a 0 read from an empty cell.
        if (Cell(row, 9).isEmpty()) return std::nullopt;
        return num::ReadNumber(Cell(row, 9));
    };
    // A row's stretch time depends on the row below it, so it is set while that next row is being
    // loaded. With thresholds 5000 and 4200 the upper row covers a stretch of 800, computed with
    // the feed time and feed of the lower row.
    for (const cyclecreator::FileRow& fr : content.Rows) {
        const int r = msf->rowCount();
        msf->insertRow(r);
        const auto& v = fr.Values;
        auto value = [&](size_t i) { return num::ReadNumber(v[i]); };
        // A row in the file may hold fewer than five values. Those present go to columns 1, 3, 5,
        // 7 and 8 in that order, and mDecorate later gives the missing cells empty items.
        if (v.size() > 0) {
            SetCell(r, 1, num::GeneralText(value(0)));
            SetCell(r, 2, num::Format(value(0), u"0"));
        }
        if (v.size() > 1) {
            SetCell(r, 3, num::GeneralText(value(1)));
            SetCell(r, 4, num::Format(value(1), u"0"));
        }
        if (v.size() > 2) {
            SetCell(r, 5, num::GeneralText(value(2)));
            // Stands only until SetStretchTime replaces columns 5 and 6, which needs five values
            // in the row below, or in this row when it is the last.
            SetDerived(r, 6, value(2) * m.M2Multiplier * m.M2MaxSpeed, "0");
        }
        if (v.size() > 3) SetCell(r, 7, num::GeneralText(value(3)));
        if (v.size() > 4) {
            SetCell(r, 8, num::GeneralText(value(4)));
            DeriveFeed(r, value(4));
        }
        // The row above takes the time of its stretch down to this row's threshold.
        if (r > FixedRows && v.size() == 5)
            SetStretchTime(r - 1,
                           cyclecreator::StretchTime(
                               num::ReadNumber(Cell(r, 7)),
                               num::ReadNumber(Cell(r - 1, 1)) - num::ReadNumber(Cell(r, 1)), feedOf(r)));
    }
    const int last = msf->rowCount() - 1;
    // The last row has no lower neighbour, so its stretch is its whole threshold, down to 0, with
    // its own feed time and feed. The first test also keeps back() from being called on an empty
    // list.
    if (last >= FixedRows && content.Rows.back().Values.size() == 5)
        SetStretchTime(last, cyclecreator::StretchTime(num::ReadNumber(Cell(last, 7)),
                                                       num::ReadNumber(Cell(last, 1)), feedOf(last)));
    mDecorate();
    // Told after the grid is filled, so the rows read up to that point stay visible behind the
    // message.
    if (content.EndedEarly) ShowInformation(st_, "File Not Proper");
}

bool Auto_Form11::DerivedValuesComputable() {
    for (int g = FixedRows; g < msf->rowCount(); ++g)
        for (int c = 1; c < Columns; ++c)
            if (Uncomputable(g, c)) {
                st_.Ask().Message(
                    QString("The cycle is not saved: row %1 has a feed of 0 microns (the M3 motor's Move "
                            "Steps or the row's feed steps are 0), so its derived values cannot be "
                            "computed.")
                        .arg(g - 1),
                    QString(), PromptIcon::Information);
                return false;
            }
    return true;
}

// Column 0 is left out because mDecorate numbers it. A grid without rows counts as complete, which
// is what lets "+" add the first one.
bool Auto_Form11::RowsComplete() {
    for (int g = FixedRows; g < msf->rowCount(); ++g)
        for (int c = 1; c < Columns; ++c)
            if (Cell(g, c).isEmpty()) {
                st_.Ask().Message("Please fill all the data before add new one.", QString(),
                                  PromptIcon::Information);
                MoveEditorTo(msf->rowCount() - 1, 2);
                return false;
            }
    return true;
}

bool Auto_Form11::SaveCycleFile(const QString& path) {
    // The saved cycle becomes the one in force: not while a job runs or pauses on its START's
    // cycle (the rows stay in the window, to be saved once the job has ended).
    if (RefuseMachineCommand(st_, GuardedCommand::CycleSave)) return false;
    // The order matters: an uncomputable cell is also empty, and RowsComplete would ask the
    // operator to fill a cell that is not typed.
    if (!DerivedValuesComputable() || !RowsComplete()) return false;
    SortCycleRows();
    // From here on the same target is checked, written and put in the register, with the extension
    // and folder already settled.
    QString target = cyclecreator::WithCycleExtension(path);
    if (QFileInfo(target).isRelative()) target = st_.FilePath(target);
    // The saved cycle becomes the one in force: a path the register cannot hold is refused first.
    if (RefuseCycleFilePath(st_, target)) return false;
    std::vector<std::array<double, 5>> rows;
    for (int g = FixedRows; g < msf->rowCount(); ++g) {
        std::array<double, 5> row{};
        // Only the typed columns are stored, in the order in which OpenCycleFile reads values 0 to
        // 4 back; the derived ones are computed again on loading.
        for (size_t i = 0; i < TypedColumns.size(); ++i) row[i] = num::ReadNumber(Cell(g, TypedColumns[i]));
        rows.push_back(row);
    }
    QString error;
    if (!textfile::WriteLines(target, cyclecreator::CycleFileLines(rows), &error)) {
        st_.Ask().Message(
            "The cycle file could not be written:\r\n" + QDir::toNativeSeparators(target) + "\r\n" + error,
            QString(), PromptIcon::Warning);
        return false;
    }
    // Set only once the file is written, so a failed write leaves the previous cycle named in the
    // register.
    SetHeldValue(st_, RegisterLine::BrutingCycleFile, target);
    LoadCycleFile(st_, QString());
    return true;
}

// Orders the rows by the whole-number diameter in column 2, largest first, and renumbers them.
// Derived cells move with their row and are not computed again.
void Auto_Form11::SortCycleRows() {
    struct Entry {
        int Key;
        int Row;
    };
    std::vector<Entry> entries;
    for (int g = FixedRows; g < msf->rowCount(); ++g)
        entries.push_back({num::NearestInt(num::ReadNumber(Cell(g, 2))), g});
    const size_t n = entries.size();
    // Both loops run over all entries, and the strict comparison yields descending order: keys 1,
    // 2, 3 become 2, 1, 3 after the second pass and 3, 2, 1 after the third. Rows with equal keys
    // may change places.
    for (size_t j = 0; j < n; ++j)
        for (size_t k = 0; k < n; ++k)
            if (entries[k].Key < entries[j].Key) std::swap(entries[k], entries[j]);
    struct Copy {
        QString Text[Columns];
        bool Uncomputable[Columns];
    };
    // All rows are copied before the first is written back, because writing in place would
    // overwrite rows still to be moved. The marks are copied too, since SetCell clears them.
    std::vector<Copy> copies;
    for (const Entry& e : entries) {
        Copy c;
        for (int col = 0; col < Columns; ++col) {
            c.Text[col] = Cell(e.Row, col);
            c.Uncomputable[col] = Uncomputable(e.Row, col);
        }
        copies.push_back(c);
    }
    for (size_t i = 0; i < n; ++i) {
        const int g = FixedRows + static_cast<int>(i);
        for (int col = 0; col < Columns; ++col) {
            SetCell(g, col, col == 0 ? QString::number(i + 1) : copies[i].Text[col]);
            if (copies[i].Uncomputable[col]) msf->item(g, col)->setData(UncomputableRole, true);
        }
    }
    mDecorate();
}

// Has to follow each change in the number of rows: it renumbers them, gives every cell an item,
// colours the cells that are not typed and fits the window to the grid.
void Auto_Form11::mDecorate() {
    for (int g = FixedRows; g < msf->rowCount(); ++g) {
        SetCell(g, 0, QString::number(g - 1));
        for (int c = 0; c < Columns; ++c) {
            if (!msf->item(g, c)) SetCell(g, c, QString());
            if (c == 0 || c == 2 || c == 4 || c == 6 || c == 9)
                msf->item(g, c)->setBackground(QColor(0, 255, 255));
        }
    }
    // Room for the vertical scroll bar once the rows no longer fit.
    const bool scrolls = msf->rowCount() >= 12;
    // Twelve table rows are ten cycle rows. From there on the grid and the window are both 250
    // twips wider, about 17 pixels.
    GridWidthTwips = scrolls ? 10315 : 10065;
    WindowWidthTwips = scrolls ? 10465 : 10215;
    msf->resize(Px(GridWidthTwips), msf->height());
    setFixedSize(Px(WindowWidthTwips), Px(4545) + menuBar()->sizeHint().height());
}

void Auto_Form11::PlaceCellEditor(QTableWidget* grid, QLineEdit* editor) {
    const int row = grid->currentRow(), col = grid->currentColumn();
    if (row < 0 || col < 0) return;
    // The rectangle is in the viewport's coordinates and must be mapped to the editor's parent
    // before it can place the editor.
    const QRect cell = grid->visualRect(grid->model()->index(row, col));
    const QPoint at = grid->viewport()->mapTo(editor->parentWidget(), cell.topLeft());
    // Remembered before setText, which fires Txt_Change at once; that handler uses these two to
    // find the row and column it derives for.
    editRow_ = row;
    editCol_ = col;
    editor->setGeometry(QRect(at, cell.size()));
    editor->setText(Cell(row, col));
    editor->show();
    editor->raise();
    editor->setFocus();
}

// Clearing the text is what discards it: LeaveCell stores nothing from an empty editor, and
// Txt_Change ignores empty text.
void Auto_Form11::EscapeEditor() {
    Txt->clear();
    Txt->hide();
}

// Stores the typed text in the cell the editor was placed on, falling back to the grid's previous
// cell when there is none. An empty editor leaves the cell's old text in place.
void Auto_Form11::LeaveCell(int prevRow, int prevCol) {
    if (Txt->text().isEmpty()) return;
    const int row = editRow_ >= 0 ? editRow_ : prevRow;
    const int col = editRow_ >= 0 ? editCol_ : prevCol;
    // The row is checked against the present count because rows may have been removed since the
    // editor was placed.
    if (row >= FixedRows && row < msf->rowCount() && col >= 0) SetCell(row, col, Txt->text());
    EscapeEditor();
}

void Auto_Form11::MoveEditorTo(int row, int col) {
    // The text typed goes into its cell, also when the move stays on the same cell.
    LeaveCell(editRow_, editCol_);
    {
        const QSignalBlocker vertical(msf->verticalScrollBar());
        const QSignalBlocker horizontal(msf->horizontalScrollBar());
        msf->setCurrentCell(row, col);
        msf->scrollToItem(msf->item(row, col));
    }
    // Comes after the scrolling, because the editor takes its position from where the cell then
    // lies.
    PlaceCellEditor(msf, Txt);
}

// Runs at each keystroke and whenever the editor is loaded with a cell's text. It updates only the
// derived neighbour; the typed cell itself is written by LeaveCell.
void Auto_Form11::Txt_Change() {
    const QString text = Txt->text();
    if (text.isEmpty() || editRow_ < FixedRows || editRow_ >= msf->rowCount()) return;
    const double v = num::ReadNumber(text);
    const cyclecreator::MachineSettings m = Settings(st_);
    switch (editCol_) {
    case 1: SetCell(editRow_, 2, num::Format(v, u"0")); break;
    case 3:
        // Column 4 follows column 3 only while the first plan diameter is above 0; otherwise it
        // keeps its text.
        if (st_.stonemodel.Plans.Diameter[0] > 0) SetCell(editRow_, 4, num::Format(v, u"0"));
        break;
    // Typing 2 with a multiplier of 3 and a top speed of 100 puts 600 in column 6.
    case 5: SetDerived(editRow_, 6, v * m.M2Multiplier * m.M2MaxSpeed, "0"); break;
    case 8: DeriveFeed(editRow_, v); break;
    default: break;
    }
}

// Returns true when the key is used up here and false when the line edit should have it. Left and
// Right move between cells only with Ctrl, so alone they still move the caret.
bool Auto_Form11::Txt_KeyDown(QKeyEvent* k) {
    const int key = k->key();
    const bool ctrl = (k->modifiers() & Qt::ControlModifier) != 0;
    const bool forward = key == Qt::Key_Return || key == Qt::Key_Enter || (key == Qt::Key_Right && ctrl);
    const bool backward = key == Qt::Key_Left && ctrl;
    if (!forward && !backward && key != Qt::Key_Up && key != Qt::Key_Down) return false;
    const QString text = Txt->text();
    // Text that is no number holds the editor in its cell for every moving key; an empty text may
    // be left.
    if (!text.isEmpty() && !IsNumberText(text)) {
        st_.Ask().Message("Please correct the data...", QString(), PromptIcon::Information);
        Txt->selectAll();
        return true;
    }
    const int first = FixedRows, last = msf->rowCount() - 1;
    // Copied because MoveEditorTo changes both members.
    const int row = editRow_, col = editCol_;
    if (row < first || last < first) return true;
    if (key == Qt::Key_Down) {
        // Down and Up stay in the column and wrap around: with table rows 2 to 5, Down on row 5
        // goes to row 2.
        MoveEditorTo(row >= last ? first : row + 1, col);
    } else if (key == Qt::Key_Up) {
        MoveEditorTo(row <= first ? last : row - 1, col);
    } else if (forward) {
        // A diameter of 0 or less keeps the editor where it is, whichever button answers the
        // prompt.
        if (col == 1 && !text.isEmpty() && num::ReadNumber(text) <= 0) {
            st_.Ask().Ask("Zero not allowed", QString(), PromptIcon::Information, PromptButtons::OkCancel);
            return true;
        }
        // Takes the nearest typed column to the right: 3 leads to 5, while 8 has none and leads to
        // column 1 of the next row.
        const auto next =
            std::find_if(TypedColumns.begin(), TypedColumns.end(), [col](int c) { return c > col; });
        if (next != TypedColumns.end()) {
            MoveEditorTo(row, *next);
        } else if (row < last) {
            MoveEditorTo(row + 1, TypedColumns.front());
        } else {
            // After the last cell the move is made first because it stores the typed text;
            // EscapeEditor alone would drop it. The editor then closes with the first row current.
            MoveEditorTo(first, TypedColumns.front());
            EscapeEditor();
        }
    } else {
        // Searches from the right for the nearest typed column to the left: 5 leads to 3, while 1
        // has none and leads to column 8 of the row above, or of the last row from the first.
        const auto previous =
            std::find_if(TypedColumns.rbegin(), TypedColumns.rend(), [col](int c) { return c < col; });
        if (previous != TypedColumns.rend())
            MoveEditorTo(row, *previous);
        else
            MoveEditorTo(row <= first ? last : row - 1, TypedColumns.back());
    }
    return true;
}

bool Auto_Form11::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_Escape) {
        EscapeEditor();
        return true;
    }
    if (watched == Txt) return Txt_KeyDown(k);
    if (watched == msf && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
        // Enter in the grid itself passes the focus on, while Enter in the editor has already gone
        // to Txt_KeyDown.
        focusNextChild();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Catches Escape from widgets that the event filter does not watch.
void Auto_Form11::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        EscapeEditor();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

void Auto_Form11::closeEvent(QCloseEvent* e) {
    e->accept();
    // Last, so that nothing here uses the form after the station has let go of it.
    st_.windows.Release<Auto_Form11>();
}

void Auto_Form11::BtnPlus_Click() {
    EscapeEditor();
    QCoreApplication::processEvents();
    if (!RowsComplete()) return;
    const int r = msf->rowCount();
    msf->insertRow(r);
    // DataRows already counts the row just inserted, so it is the new row's number.
    SetCell(r, 0, QString::number(DataRows()));
    // Must run before the editor moves there, because it creates the items of the new row that
    // MoveEditorTo scrolls to.
    mDecorate();
    MoveEditorTo(r, TypedColumns.front());
}

void Auto_Form11::BtnMinus_Click() {
    EscapeEditor();
    QCoreApplication::processEvents();
    // A single remaining row goes whichever cell is current. With more rows, the current one goes,
    // and nothing happens when no cycle row is current.
    if (DataRows() == 1)
        msf->setRowCount(FixedRows);
    else if (msf->currentRow() >= FixedRows)
        msf->removeRow(msf->currentRow());
    mDecorate();
}

void Auto_Form11::BtnSort_Click() {
    EscapeEditor();
    QCoreApplication::processEvents();
    // Empty cells are refused first, since the sort reads its key from column 2.
    if (RowsComplete()) SortCycleRows();
}

void Auto_Form11::MnuNew_Click() {
    EscapeEditor();
    QCoreApplication::processEvents();
    ClearRows();
    mDecorate();
}

// Needs no check for a running job: opening only shows the rows, and the cycle in force changes on
// saving.
void Auto_Form11::MnuOpen_Click() {
    const QString name = ChooseFile ? ChooseFile(false) : QString();
    if (name.isEmpty()) return;
    CurrentFile = name;
    OpenCycleFile(name);
}

void Auto_Form11::MnuSave_Click() {
    // Refused before a file is asked for (SaveCycleFile refuses it again).
    if (RefuseMachineCommand(st_, GuardedCommand::CycleSave)) return;
    if (CurrentFile.isEmpty()) {
        MnuSaveAs_Click();
        return;
    }
    SaveCycleFile(CurrentFile);
}

void Auto_Form11::MnuSaveAs_Click() {
    if (RefuseMachineCommand(st_, GuardedCommand::CycleSave)) return;
    EscapeEditor();
    QCoreApplication::processEvents();
    const QString name = ChooseFile ? ChooseFile(true) : QString();
    if (name.isEmpty()) return;
    // Set before the save, so a later Save goes to the chosen name even when this one is refused.
    CurrentFile = name;
    SaveCycleFile(name);
}

// ---- Services ----

namespace {
void ShowCreator(Station& st, Qt::WindowModality modality) {
    Auto_Form11& w = st.windows.Get<Auto_Form11>(st);
    // Qt applies a changed modality only when a window is shown again, so a visible window is
    // hidden first.
    if (w.isVisible() && w.windowModality() != modality) w.hide();
    w.setWindowModality(modality);
    // Once start-up is done it stays above the station's other windows, from its first showing.
    ShowTopmost(st, &w);
    w.activateWindow();
}
}  // namespace

void ShowCycleCreator(Station& st) { ShowCreator(st, Qt::NonModal); }

// Application modality keeps input from the station's other windows while the creator is open.
void ShowCycleCreatorModal(Station& st) { ShowCreator(st, Qt::ApplicationModal); }

// Fills the grid without showing the window, and leaves CurrentFile as it is.
void OpenCycleFile(Station& st, const QString& path) { st.windows.Get<Auto_Form11>(st).OpenCycleFile(path); }
