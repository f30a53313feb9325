/*
 * Two windows for editing the limits that define cut and symmetry classes, kept per laboratory in
 * one of the listed shape databases. Both share one base class and differ by kind_ in their texts,
 * box layout and the data they ask for. OpenCon is the hub: it opens the chosen shape's database,
 * rebuilds the grid from the parameters found there and shows the first laboratory; Create and
 * Delete come back to it. Values travel between boxes and database as a ClassLabValues, and
 * changes need SettingsAccess and an open db_. A small read-only information box stands apart from
 * these at the end.
 */
#include "definitions/class_definer_windows.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "core/core_services.h"
#include "core/station.h"
#include "definitions/definitions_services.h"
#include "definitions/window_show.h"

namespace {
// The wording that differs between the two kinds. FirstLabel and SecondLabel head the two boxes of
// each class, in the order of FirstBox and SecondBox.
struct TwinTexts {
    const char* Caption;
    const char* FirstLabel;
    const char* SecondLabel;
    const char* Refusal;
};
const TwinTexts& TextsOf(ClassKind kind) {
    static const TwinTexts cut{"Cut Class Definer", "Min", "Max", "Please check parameters for Cut Class."};
    static const TwinTexts sym{"Symmetry Class Definer", "Dev", "Limit",
                               "Please check a parameters for symmetry class."};
    return kind == ClassKind::Cut ? cut : sym;
}
}  // namespace

// Builds only the fixed frame. The value boxes depend on the database, so fields_ starts as an
// empty widget that SetFields replaces, and the derived constructors start the load.
ClassDefinerWindow::ClassDefinerWindow(Station& st, ClassKind kind) : st_(st), kind_(kind) {
    setWindowTitle(TextsOf(kind).Caption);
    setAttribute(Qt::WA_DeleteOnClose);
    if (st.core.StartupDoneFlag) setWindowFlag(Qt::WindowStaysOnTopHint, false);
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    auto* top = new QGridLayout;
    column->addLayout(top);
    top->addWidget(new QLabel(QStringLiteral("SHAPE"), central), 0, 0);
    top->addWidget(new QLabel(QStringLiteral("INSTITUTE"), central), 0, 1);
    top->addWidget(new QLabel(QStringLiteral("NEW"), central), 0, 2);
    CmbShapes = new QComboBox(central);
    CmbShapes->setObjectName(QStringLiteral("CmbShapes"));
    LabList = new QComboBox(central);
    LabList->setObjectName(QStringLiteral("LabList"));
    NName = new QLineEdit(central);
    NName->setObjectName(QStringLiteral("NName"));
    top->addWidget(CmbShapes, 1, 0);
    top->addWidget(LabList, 1, 1);
    top->addWidget(NName, 1, 2);
    auto button = [&](QPushButton*& b, const char* name, const char* text, int col) {
        b = new QPushButton(text, central);
        b->setObjectName(name);
        top->addWidget(b, 1, col);
    };
    button(CmdShow, "CmdShow", "SHOW", 3);
    button(CmdCreate, "CmdCreate", "CREATE", 4);
    button(CmdDelete, "CmdDelete", "DELETE", 5);
    button(CmdPrint, "CmdPrint", "PRINT", 6);
    button(CmdUpdate, "CmdUpdate", "UPDATE", 7);
    fields_ = new QWidget(central);
    column->addWidget(fields_);
    setCentralWidget(central);

    // NName gets the filter for the Enter key only; eventFilter leaves its colour alone.
    NName->installEventFilter(this);
    connect(CmdShow, &QPushButton::clicked, this, &ClassDefinerWindow::OpenCon);
    connect(CmdCreate, &QPushButton::clicked, this, &ClassDefinerWindow::Create);
    connect(CmdDelete, &QPushButton::clicked, this, &ClassDefinerWindow::Delete);
    connect(CmdUpdate, &QPushButton::clicked, this, &ClassDefinerWindow::Update);
    // "PRINT" has no action; a shape chosen takes effect with "SHOW".
    connect(LabList, &QComboBox::activated, this, &ClassDefinerWindow::ChooseLab);
}

ClassDefinerWindow::~ClassDefinerWindow() = default;

Auto_Form15::Auto_Form15(Station& st) : ClassDefinerWindow(st, ClassKind::Cut) {
    setObjectName(QStringLiteral("Auto_Form15"));
    LoadClassList();
    ApplyAccess();
}

Auto_Form14::Auto_Form14(Station& st) : ClassDefinerWindow(st, ClassKind::Sym) {
    setObjectName(QStringLiteral("Auto_Form14"));
    LoadClassList();
    ApplyAccess();
}

// Without access the values can still be viewed, as the two lists and SHOW stay enabled. It must
// run again after SetFields, since new boxes start enabled. The class name boxes are tested for
// null because they do not exist before the first SetFields.
void ClassDefinerWindow::ApplyAccess() {
    const bool open = st_.core.SettingsAccess;
    for (QWidget* w : std::initializer_list<QWidget*>{NName, CmdCreate, CmdDelete, CmdUpdate})
        w->setEnabled(open);
    for (QCheckBox* c : Check1) c->setEnabled(open);
    for (QLineEdit* b : TB0) b->setEnabled(open);
    for (QLineEdit* b : TA0) b->setEnabled(open);
    for (QLineEdit* b : TCut)
        if (b) b->setEnabled(open);
}

void ClassDefinerWindow::LoadClassList() {
    const ClassListRead list = ReadClassDatabaseList(st_);
    // CmbShapes gets one item per entry in the same order, so its index is also the index into
    // entries_ that OpenCon uses.
    entries_ = list.Entries;
    CmbShapes->clear();
    for (const ClassDatabaseEntry& e : entries_) CmbShapes->addItem(e.Shape);
    if (!list.Problem.isEmpty()) {
        st_.Ask().Message(QStringLiteral("\\DBases\\Classes.txt could not be read: ") + list.Problem,
                          QStringLiteral("Corrupted Error"), PromptIcon::Information);
        CmbShapes->setCurrentIndex(-1);
        return;
    }
    // BadLine counts from 0, so the message adds 1; a negative value means no bad line. The
    // entries stay listed with none chosen and nothing is opened, but the user can still pick one
    // and press SHOW.
    if (list.BadLine >= 0) {
        CmbShapes->setCurrentIndex(-1);
        st_.Ask().Message(
            QStringLiteral("Your Class Defination file not present.\nDefault Registry going to load.") +
                QStringLiteral("\n(\\DBases\\Classes.txt, line %1: no \"~\")").arg(list.BadLine + 1),
            QStringLiteral("Corrupted Error"), PromptIcon::Information);
        return;
    }
    // An empty list leaves the window open without a database; pressing SHOW then ends in Unload.
    if (entries_.empty()) return;
    CmbShapes->setCurrentIndex(0);
    OpenCon();
}

// Tells the reason and closes the window, which WA_DeleteOnClose then destroys. After OpenCon has
// returned false, nothing further should be built on this window.
void ClassDefinerWindow::Unload(const QString& why) {
    st_.Ask().Message(QStringLiteral("Error Number :0\nError Description :") + why, QString(),
                      PromptIcon::Information);
    close();
}

// Opens the chosen shape's database and builds the window anew from it. SHOW, Create, Delete and
// the first load all come here, and a run discards unsaved edits. It returns false, with the
// window closed, when no shape is chosen or the database cannot be used.
bool ClassDefinerWindow::OpenCon() {
    // The old connection is released before the new one is made, so reopening the same file does
    // not leave two open.
    db_.reset();
    const int shape = CmbShapes->currentIndex();
    if (shape < 0 || shape >= static_cast<int>(entries_.size())) {
        Unload(QStringLiteral("no class database is chosen (\\DBases\\Classes.txt lists none)"));
        return false;
    }
    const QString path = entries_[shape].Path;
    db_ = std::make_unique<SqliteFile>(path, SqliteFile::Access::ReadWrite);
    // Starts with the open error, because a file that did not open ends the condition below before
    // either read could fill in a reason.
    QString why = db_->Problem();
    QStringList labs;
    if (!db_->IsOpen() || !ReadClassParameters(*db_, kind_, params_, &why) ||
        !ReadLabNames(*db_, kind_, labs, &why)) {
        db_.reset();
        Unload(QStringLiteral("the class database ") + FileLabel(st_, path) +
               QStringLiteral(" could not be used: ") + why);
        return false;
    }
    // SetFields needs the params_ just read, and the boxes must exist before ChooseLab fills them.
    SetFields();
    ResetAll();
    LabList->clear();
    LabList->addItems(labs);
    if (!labs.isEmpty()) {
        // Setting the index in code does not raise the activated signal that ChooseLab is
        // connected to, so it is called directly.
        LabList->setCurrentIndex(0);
        ChooseLab(0);
    }
    ApplyAccess();
    return true;
}

// Replaces fields_ and the boxes in it. Deleting the old widget destroys its children, so the
// lists are cleared at once and TCut is filled again below; no pointer to an earlier box may be
// kept. Grid column 0 has the parameter captions, class c takes columns 2c - 1 and 2c, and
// parameters start at row 2.
void ClassDefinerWindow::SetFields() {
    delete fields_;
    fields_ = new QWidget(centralWidget());
    static_cast<QVBoxLayout*>(centralWidget()->layout())->addWidget(fields_);
    Check1.clear();
    TB0.clear();
    TA0.clear();
    auto* g = new QGridLayout(fields_);
    g->setSpacing(1);
    g->addWidget(new QLabel(QStringLiteral("PARAMETERS"), fields_), 0, 0);
    const TwinTexts& t = TextsOf(kind_);
    for (int c = 1; c <= ClassCount; ++c) {
        g->addWidget(new QLabel(QString::number(c), fields_), 0, 2 * c - 1, 1, 2, Qt::AlignCenter);
        g->addWidget(new QLabel(t.FirstLabel, fields_), 1, 2 * c - 1);
        g->addWidget(new QLabel(t.SecondLabel, fields_), 1, 2 * c);
    }
    const int n = static_cast<int>(params_.size());
    // Cut keeps both boxes of a class side by side in TB0, 18 per parameter; Sym keeps the first
    // in TB0 and the second in TA0, 9 each. Parameter 1 (the second row) and class 3 are TB0 22
    // and 23 for Cut, and entry 11 of both lists for Sym. The sizes allow nine classes; a larger
    // ClassCount would run into the next parameter's boxes.
    TB0.assign(kind_ == ClassKind::Cut ? 18 * n : 9 * n, nullptr);
    if (kind_ == ClassKind::Sym) TA0.assign(9 * n, nullptr);
    auto box = [this](const QString& name) {
        auto* b = new QLineEdit(fields_);
        b->setObjectName(name);
        b->setFixedWidth(44);
        b->installEventFilter(this);
        return b;
    };
    for (int p = 0; p < n; ++p) {
        auto* check = new QCheckBox(params_[p].Caption, fields_);
        check->setObjectName(QStringLiteral("Check1_%1").arg(p));
        check->installEventFilter(this);
        Check1.push_back(check);
        g->addWidget(check, p + 2, 0);
        for (int c = 1; c <= ClassCount; ++c) {
            if (kind_ == ClassKind::Cut) {
                const int i = 18 * p + 2 * (c - 1);
                TB0[i] = box(QStringLiteral("TB0_%1").arg(i));
                TB0[i + 1] = box(QStringLiteral("TB0_%1").arg(i + 1));
                g->addWidget(TB0[i], p + 2, 2 * c - 1);
                g->addWidget(TB0[i + 1], p + 2, 2 * c);
            } else {
                const int i = 9 * p + c - 1;
                TB0[i] = box(QStringLiteral("TB0_%1").arg(i));
                TA0[i] = box(QStringLiteral("TA0_%1").arg(i));
                g->addWidget(TB0[i], p + 2, 2 * c - 1);
                g->addWidget(TA0[i], p + 2, 2 * c);
            }
        }
    }
    CapCutName = new QLabel(QStringLiteral("CLASS NAMES"), fields_);
    CapCutName->setObjectName(QStringLiteral("CapCutName"));
    g->addWidget(CapCutName, n + 2, 0);
    for (int c = 0; c < ClassCount; ++c) {
        TCut[c] = box(QStringLiteral("TCut_%1").arg(c));
        TCut[c]->setFixedWidth(88);
        g->addWidget(TCut[c], n + 2, 2 * c + 1, 1, 2);
    }
    // Chains the last value box to the class names, and for Sym on to UPDATE and PRINT. With no
    // parameters the chain starts at the first class name. Enter follows this order too, through
    // focusNextChild.
    QWidget* previous =
        kind_ == ClassKind::Cut ? (TB0.empty() ? nullptr : TB0.back()) : (TA0.empty() ? nullptr : TA0.back());
    for (QLineEdit* b : TCut) {
        if (previous) setTabOrder(previous, b);
        previous = b;
    }
    if (kind_ == ClassKind::Sym) {
        setTabOrder(previous, CmdUpdate);
        setTabOrder(CmdUpdate, CmdPrint);
    }
    fields_->show();
    adjustSize();
}

// Here p counts from 0 and c from 1. The index must match the numbering in SetFields and is not
// checked.
QLineEdit* ClassDefinerWindow::FirstBox(int p, int c) const {
    return kind_ == ClassKind::Cut ? TB0[18 * p + 2 * (c - 1)] : TB0[9 * p + c - 1];
}

QLineEdit* ClassDefinerWindow::SecondBox(int p, int c) const {
    return kind_ == ClassKind::Cut ? TB0[18 * p + 2 * (c - 1) + 1] : TA0[9 * p + c - 1];
}

// Searches the whole window, so NName is emptied too: a name typed for a new laboratory is lost
// when ChooseLab or a successful OpenCon runs.
void ClassDefinerWindow::ResetAll() {
    for (QLineEdit* b : findChildren<QLineEdit*>()) b->clear();
    for (QCheckBox* c : Check1) c->setChecked(false);
}

// Copies the texts as typed, with no number check. Classes count from 1 in the box functions but
// from 0 in the arrays, hence c - 1.
ClassLabValues ClassDefinerWindow::TakeValues() const {
    ClassLabValues v(params_.size());
    for (size_t p = 0; p < params_.size(); ++p) {
        for (int c = 1; c <= ClassCount; ++c) {
            v.First[p][c - 1] = FirstBox(static_cast<int>(p), c)->text();
            v.Second[p][c - 1] = SecondBox(static_cast<int>(p), c)->text();
        }
        v.Included[p] = Check1[p]->isChecked();
    }
    for (int c = 0; c < ClassCount; ++c) v.Names[c] = TCut[c]->text();
    return v;
}

void ClassDefinerWindow::ShowValues(const ClassLabValues& v) {
    // Stops at the shorter of the two parameter counts, so neither the boxes nor the values are
    // read past their end.
    for (size_t p = 0; p < params_.size() && p < v.First.size(); ++p) {
        for (int c = 1; c <= ClassCount; ++c) {
            FirstBox(static_cast<int>(p), c)->setText(v.First[p][c - 1]);
            SecondBox(static_cast<int>(p), c)->setText(v.Second[p][c - 1]);
        }
        Check1[p]->setChecked(v.Included[p]);
    }
    for (int c = 0; c < ClassCount; ++c) TCut[c]->setText(v.Names[c]);
}

// Empties the boxes first, so a laboratory that cannot be read leaves them blank instead of
// showing the previous one's values. A blank laboratory name is skipped for Cut only; Sym goes on
// to read it.
void ClassDefinerWindow::ChooseLab(int index) {
    ResetAll();
    if (!db_ || index < 0) return;
    const QString lab = LabList->itemText(index);
    if (kind_ == ClassKind::Cut && lab.isEmpty()) return;
    ClassLabValues v(params_.size());
    QString why;
    if (!ReadLabValues(*db_, kind_, params_, lab, v, &why)) {
        st_.Ask().Message(QStringLiteral("The laboratory ") + lab + QStringLiteral(" could not be shown: ") +
                              why + QStringLiteral("."),
                          windowTitle(), PromptIcon::Information);
        return;
    }
    ShowValues(v);
}

// Writes the boxes to the laboratory chosen in LabList, not to the name typed under NEW. At least
// one parameter must be ticked. A failed save leaves the boxes alone, so the entries can be
// corrected and saved again.
void ClassDefinerWindow::Update() {
    if (!st_.core.SettingsAccess || !db_) return;
    bool any = false;
    for (QCheckBox* c : Check1) any = any || c->isChecked();
    if (!any) {
        st_.Ask().Message(QStringLiteral("Incomplete Data\n") + TextsOf(kind_).Refusal,
                          QStringLiteral("SELECTION REQUIRED"), PromptIcon::Information);
        return;
    }
    QString why;
    if (!SaveLabValues(*db_, kind_, params_, LabList->currentText(), TakeValues(), &why)) {
        st_.Ask().Message(QStringLiteral("Nothing was saved: ") + why + QStringLiteral("."), windowTitle(),
                          PromptIcon::Information);
        return;
    }
    st_.Ask().Message(QStringLiteral("Data Updated Successfully."), QString(), PromptIcon::Information);
}

void ClassDefinerWindow::Create() {
    if (!st_.core.SettingsAccess) return;
    const QString name = NName->text().trimmed();
    if (name.isEmpty()) {
        st_.Ask().Message(QStringLiteral("Enter Laboratory Name"), QStringLiteral("Invalid"),
                          PromptIcon::Information);
        NName->setFocus();
        return;
    }
    if (!db_) return;
    // The ticks now on screen are passed on for the new laboratory; the texts in the value boxes
    // are not.
    std::vector<bool> included;
    for (QCheckBox* c : Check1) included.push_back(c->isChecked());
    QString why;
    switch (CreateLab(*db_, kind_, params_, name, included, &why)) {
    case LabCreate::Created: {
        const QString line(31, QLatin1Char('~'));
        st_.Ask().Message(line + QStringLiteral("\n               BLANK LABORATORY CREATED\n") + line);
        // Rereads the names so that the list is up to date. The first laboratory is then shown,
        // which need not be the new one.
        OpenCon();
        break;
    }
    // Nothing to tell: a name that is empty after trimming was refused above.
    case LabCreate::EmptyName: break;
    case LabCreate::BadName:
        st_.Ask().Message(QStringLiteral("TABLE NAME CAN'T CONTAIN ANY SYMBOLS LIKE(!,$,#,etc.)"), QString(),
                          PromptIcon::Information);
        break;
    case LabCreate::Exists:
        st_.Ask().Message(
            QStringLiteral("Invalid Laboratory Name:\nReasons:\n1) Laboratory Already Exist.\n2) "
                           "Laboratory Name May be Contain Any Symbols Lile(!,$,#,etc.)."),
            QStringLiteral("Invalid Name"), PromptIcon::Information);
        // Reloading the shown laboratory discards unsaved edits and, through ResetAll, the refused
        // name.
        ChooseLab(LabList->currentIndex());
        break;
    case LabCreate::Failed:
        st_.Ask().Message(QStringLiteral("The laboratory was not created: ") + why, windowTitle(),
                          PromptIcon::Information);
        break;
    }
}

void ClassDefinerWindow::Delete() {
    if (!st_.core.SettingsAccess || !db_) return;
    const PromptAnswer a = st_.Ask().Ask(QStringLiteral("ARE YOU SURE?"), QStringLiteral("CONFIRMATION"),
                                         PromptIcon::Question, PromptButtons::YesNo);
    if (a == PromptAnswer::Yes) {
        QString why;
        if (!DeleteLab(*db_, kind_, LabList->currentText(), &why))
            st_.Ask().Message(QStringLiteral("Nothing was deleted: ") + why + QStringLiteral("."),
                              windowTitle(), PromptIcon::Information);
    }
    // Runs after a No or a failed delete too, so the list is reread, the first laboratory is shown
    // and unsaved edits are dropped.
    OpenCon();
}

// Releases the database here instead of waiting for the destructor, and marks the window so that
// the show functions below can tell it has been closed.
void ClassDefinerWindow::closeEvent(QCloseEvent* e) {
    db_.reset();
    MarkUnloaded(this);
    e->accept();
}

// Green marks the widget that has the focus, and white is put back when it leaves. Focus events
// are passed on, so their normal handling still happens. Enter moves on like Tab and returns true,
// which keeps the key from the widget itself.
bool ClassDefinerWindow::eventFilter(QObject* o, QEvent* e) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && w != NName && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut))
        w->setStyleSheet(e->type() == QEvent::FocusIn ? QStringLiteral("background: #00FF00;")
                                                      : QStringLiteral("background: white;"));
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return false;
}

void ShowCutClassDefiner(Station& st) {
    // The load in the constructor may already have closed the window, for instance when the
    // database could not be used; it is then left alone. Otherwise the access is set again,
    // because it may have changed since the boxes were built.
    Auto_Form15& w = ShowSingleWindow<Auto_Form15>(st);
    if (!w.property("unloaded").toBool()) w.ApplyAccess();
}

void ShowSymClassDefiner(Station& st) {
    Auto_Form14& w = ShowSingleWindow<Auto_Form14>(st);
    if (!w.property("unloaded").toBool()) w.ApplyAccess();
}

FrmMSG2::FrmMSG2(Station&) {
    setObjectName(QStringLiteral("FrmMSG2"));
    setWindowTitle(QStringLiteral("RIR CLASS Information"));
    setWindowFlag(Qt::Tool);
    setFixedSize(360, 200);
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QStringLiteral("nformation"), this));
    lblinfo = new QPlainTextEdit(this);
    lblinfo->setObjectName(QStringLiteral("lblinfo"));
    lblinfo->setReadOnly(true);
    lblinfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    column->addWidget(lblinfo);
    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setDefault(true);
    column->addWidget(OK);
    // Accepting hides the dialog without destroying it, since WA_DeleteOnClose is not set here.
    connect(OK, &QPushButton::clicked, this, &QDialog::accept);
}

// Does not wait for the user: show() returns at once, so the caller goes on while the box is open.
void ShowClassInformation(Station& st, const QString& text) {
    FrmMSG2& box = st.windows.Get<FrmMSG2>(st);
    box.lblinfo->setPlainText(text);
    // The position is that of the top left corner, so half the box is subtracted. On a 1920 by
    // 1080 screen at 0,0 the centre 959,539 less 179,99 gives 780,440.
    if (QScreen* s = box.screen()) box.move(s->geometry().center() - box.rect().center());
    box.show();
    box.raise();
}
