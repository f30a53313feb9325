/*
 * Edits the hot-key libraries, each a table of six values for the keys F1 to F12, kept in an
 * SQLite database. The constructor builds the boxes, then LoadWindow opens the database, lists the
 * libraries and shows one. Choosing, saving and creating share the connection in db_, which may be
 * null or not open, so they test it first. Changes need SettingsAccess, while looking at libraries
 * does not. Closing the window stores the chosen name in the register, where the next LoadWindow
 * finds it.
 */
#include "definitions/auto_form9.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include "core/core_services.h"
#include "core/register/register_services.h"
#include "core/station.h"
#include "definitions/definitions_services.h"
#include "definitions/window_show.h"

namespace {
const QString Title = QStringLiteral("ALT+FUNCTION KEY");
// The order is that of the headings and of the column tables in the constructor and in BoxAt; all
// four must change together.
const char* const BoxNames[6] = {"txtBot", "TxtCrnA", "txtCrnH", "txtGrd", "txtTotH", "txtTbl"};
}  // namespace

Auto_Form9::Auto_Form9(Station& st) : st_(st) {
    setObjectName(QStringLiteral("Auto_Form9"));
    setWindowTitle(Title);
    setAttribute(Qt::WA_DeleteOnClose);
    if (st.core.StartupDoneFlag) setWindowFlag(Qt::WindowStaysOnTopHint, false);
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    grid->addWidget(new QLabel(QStringLiteral("LIBRARY"), central), 0, 0);
    KLibrary = new QComboBox(central);
    KLibrary->setObjectName(QStringLiteral("KLibrary"));
    KLibrary->setEditable(true);
    // A name typed into the box is not added to the list, which holds just what the database gave.
    KLibrary->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(KLibrary, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("NEW"), central), 0, 4);
    NKLibrary = new QLineEdit(central);
    NKLibrary->setObjectName(QStringLiteral("NKLibrary"));
    grid->addWidget(NKLibrary, 0, 5, 1, 2);

    const char* headings[6] = {"Bottom\nDeg", "Crown\nDeg",      "Crown\n%",
                               "Girdle\n%",   "Total Height\n%", "Table\n%"};
    for (int c = 0; c < 6; ++c) grid->addWidget(new QLabel(headings[c], central), 1, c + 1);
    std::array<std::array<QLineEdit*, 12>*, 6> columns = {&txtBot, &TxtCrnA, &txtCrnH,
                                                          &txtGrd, &txtTotH, &txtTbl};
    // Row r belongs to key F(r+1) and sits in grid row r + 2, below the library line and the
    // headings: F12 is r = 11 in grid row 13, just above the buttons in row 14.
    for (int r = 0; r < 12; ++r) {
        grid->addWidget(new QLabel(QStringLiteral(" F%1").arg(r + 1), central), r + 2, 0);
        for (int c = 0; c < 6; ++c) {
            auto* box = new QLineEdit(central);
            box->setObjectName(QStringLiteral("%1_%2").arg(BoxNames[c]).arg(r));
            box->setFixedWidth(64);
            box->installEventFilter(this);
            (*columns[c])[r] = box;
            grid->addWidget(box, r + 2, c + 1);
        }
    }
    auto button = [&](QPushButton*& b, const char* name, const QString& text, int column) {
        b = new QPushButton(text, central);
        b->setObjectName(name);
        grid->addWidget(b, 14, column);
    };
    button(CmdClose, "CmdClose", QStringLiteral("CL&OSE"), 1);
    button(CmdCreate, "CmdCreate", QStringLiteral("CREATE"), 2);
    button(CmdDelete, "CmdDelete", QStringLiteral("DELETE"), 3);
    button(CmdSave, "CmdSave", QStringLiteral("SAVE"), 4);
    setCentralWidget(central);
    NKLibrary->installEventFilter(this);

    // activated comes only from the user's choice, not from setCurrentIndex, so code that selects
    // an entry must call ChooseLibrary itself.
    connect(KLibrary, &QComboBox::activated, this, [this](int i) { ChooseLibrary(KLibrary->itemText(i)); });
    connect(CmdClose, &QPushButton::clicked, this, &Auto_Form9::CloseClick);
    connect(CmdCreate, &QPushButton::clicked, this, &Auto_Form9::Create);
    connect(CmdSave, &QPushButton::clicked, this, &Auto_Form9::Save);
    // "DELETE" has no action.

    LoadWindow();
    ApplyAccess();
}

Auto_Form9::~Auto_Form9() = default;

// KLibrary and the close button are left alone, so libraries can be viewed while the settings are
// locked.
void Auto_Form9::ApplyAccess() {
    const bool open = st_.core.SettingsAccess;
    NKLibrary->setEnabled(open);
    CmdCreate->setEnabled(open);
    CmdSave->setEnabled(open);
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 6; ++c) BoxAt(r, c)->setEnabled(open);
}

// Unchecked: row must be 0 to 11 and column 0 to 5.
QLineEdit* Auto_Form9::BoxAt(int row, int column) const {
    const std::array<const std::array<QLineEdit*, 12>*, 6> columns = {&txtBot, &TxtCrnA, &txtCrnH,
                                                                      &txtGrd, &txtTotH, &txtTbl};
    return (*columns[column])[row];
}

HotKeyBoxes Auto_Form9::TakeBoxes() const {
    HotKeyBoxes b;
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 6; ++c) b[r][c] = BoxAt(r, c)->text();
    return b;
}

void Auto_Form9::ShowBoxes(const HotKeyBoxes& b) {
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 6; ++c) BoxAt(r, c)->setText(b[r][c]);
}

void Auto_Form9::Tell(const QString& text, const QString& title) {
    // Only a null title is replaced by Title; one that is empty but not null is shown as given.
    st_.Ask().Message(text, title.isNull() ? Title : title, PromptIcon::Information);
}

bool Auto_Form9::OpenCon() {
    // The old connection is closed before the same file is opened again. After a failure db_ is
    // set but not open, which is why callers test both.
    db_.reset();
    const QString path = HotKeyDatabasePath(st_);
    db_ = std::make_unique<SqliteFile>(path, SqliteFile::Access::ReadWrite);
    if (db_->IsOpen()) return true;
    Tell(QStringLiteral("The hot-key library database ") + FileLabel(st_, path) +
         QStringLiteral(" could not be opened: ") + db_->Problem());
    return false;
}

void Auto_Form9::GetLibrary(QComboBox* list) {
    // Cleared before opening, so a database that cannot be opened or read leaves an empty list,
    // not an outdated one.
    list->clear();
    if (!OpenCon()) return;
    QStringList names;
    QString why;
    if (!ReadLibraryNames(*db_, names, &why)) {
        Tell(QStringLiteral("The hot-key libraries could not be read: ") + why);
        return;
    }
    list->addItems(names);
    if (names.isEmpty()) return;
    list->setCurrentIndex(0);
    if (list == KLibrary) ChooseLibrary(names.front());
}

void Auto_Form9::LoadWindow() {
    GetLibrary(KLibrary);
    const QString kept = HeldRegisterText(st_, RegisterLine::KeyLibrary).trimmed();
    KLibrary->setEditText(kept);
    // Entry 0 is left out because GetLibrary has already shown it. With A, B and C listed and "b"
    // kept, the loop selects entry 1 and loads B; the comparison ignores case.
    for (int i = 0; i < KLibrary->count(); ++i)
        if (KLibrary->itemText(i).compare(kept, Qt::CaseInsensitive) == 0 && i != 0) {
            KLibrary->setCurrentIndex(i);
            ChooseLibrary(KLibrary->itemText(i));
            break;
        }
}

void Auto_Form9::ChooseLibrary(const QString& name) {
    if (!db_ || !db_->IsOpen()) return;
    // The read works on a copy of the boxes: values it does not set stay as they are, and a failed
    // read leaves the screen untouched.
    HotKeyBoxes boxes = TakeBoxes();
    QString why;
    if (!ReadLibrary(*db_, name, boxes, &why)) {
        Tell(QStringLiteral("The library could not be shown: ") + why + QStringLiteral("."));
        return;
    }
    ShowBoxes(boxes);
}

void Auto_Form9::Save() {
    // Tested again although the button may be disabled: ApplyAccess runs only when the window is
    // made or shown through ShowHotKeyLibraries, and access can change while it is open.
    if (!st_.core.SettingsAccess || !db_ || !db_->IsOpen()) return;
    QString why;
    if (!SaveLibrary(*db_, KLibrary->currentText().trimmed(), TakeBoxes(), &why))
        Tell(QStringLiteral("Nothing was saved: ") + why + QStringLiteral("."));
}

void Auto_Form9::Create() {
    if (!st_.core.SettingsAccess) return;
    const QString name = NKLibrary->text().trimmed();
    if (name.isEmpty()) {
        ShowInformation(st_, QStringLiteral("Enter Library Name"));
        NKLibrary->setFocus();
        return;
    }
    if (!db_ || !db_->IsOpen()) {
        // Gives a database that failed to open earlier another chance, without reopening the
        // window.
        if (!OpenCon()) return;
    }
    QString why;
    switch (CreateLibrary(*db_, name, &why)) {
    // Fills the list again with the new name in it, then returns to the library held in the
    // register, or to the first one if that is not listed.
    case LibraryCreate::Created: LoadWindow(); break;
    case LibraryCreate::EmptyName: break;
    case LibraryCreate::BadName:
        Tell(QStringLiteral("TABLE NAME CAN'T CONTAIN ANY SYMBOLS LIKE(!,$,#,etc.)"), QString(""));
        break;
    case LibraryCreate::Exists:
        Tell(QStringLiteral(
                 "Invalid Laboratory Name:\nReasons:\n1) Laboratory Already Exist.\n2) Laboratory Name May "
                 "be Contain Any Symbols Lile(!,$,#,etc.)."),
             QStringLiteral("Invalid Name"));
        // Reads the current library back into the boxes, which discards edits not yet saved.
        ChooseLibrary(KLibrary->currentText().trimmed());
        break;
    case LibraryCreate::Failed: Tell(QStringLiteral("The library was not created: ") + why); break;
    }
}

// Hides without closing, so closeEvent does not run and the window keeps its connection. The
// leading :: is needed because the member GetLibrary would hide the free function.
void Auto_Form9::CloseClick() {
    hide();
    ::GetLibrary(st_);
}

void Auto_Form9::closeEvent(QCloseEvent* e) {
    QString name = KLibrary->currentText();
    if (name.isEmpty()) name = QStringLiteral("Orvik");
    SetHeldRegisterText(st_, RegisterLine::KeyLibrary, name);
    // Ends the connection now instead of waiting for the window's deletion, which follows the
    // close.
    db_.reset();
    MarkUnloaded(this);
    e->accept();
}

bool Auto_Form9::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusIn) {
        // Delayed until the event loop runs again, because the mouse press that brings the focus
        // would otherwise place the caret and drop the selection. With box as context, the call
        // lapses if the box is deleted first.
        if (auto* box = qobject_cast<QLineEdit*>(o)) QTimer::singleShot(0, box, [box] { box->selectAll(); });
        return false;
    }
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return steps through the boxes in the order they were made, across a row and then on
            // to the next key; returning true keeps the key from the box.
            focusNextChild();
            return true;
        }
    }
    return false;
}

// Access is applied on each showing, since a window that already exists may still reflect an
// earlier state.
void ShowHotKeyLibraries(Station& st) { ShowSingleWindow<Auto_Form9>(st).ApplyAccess(); }
