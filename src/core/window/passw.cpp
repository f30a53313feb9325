/*
 * Checks a typed number against the stored settings password, or replaces that password with a new
 * one. Each opening after a close builds the window anew, and the constructor reads the password
 * file into st_.core, where both buttons find the hash to compare with. Each button first writes
 * the result of EntryMatches to SettingsAccess, then ends in Unload if all went well. Closing
 * takes the window out of the registry and applies the plan's shape, so SettingsAccess must have
 * its final value before Unload is called.
 */
#include "core/window/passw.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>

#include "base/numeric.h"
#include "core/core_services.h"
#include "core/window/settings_password.h"
#include "definitions/definitions_services.h"

namespace {

QLineEdit* PasswordBox(QWidget* parent, const char* name, const QString& tip) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setEchoMode(QLineEdit::Password);
    box->setToolTip(tip);
    return box;
}

// Selects up to 8 characters from the caret and gives the box the focus.
void SelectFromCaret(QLineEdit* box) {
    box->setSelection(box->cursorPosition(), 8);
    box->setFocus();
}

// A box's whole text as a number (blanks around it allowed).
bool IsNumericText(const QString& text, double& value) {
    // The whole text must be a number here, while EntryMatches takes a leading one: " 12 " gives
    // 12, but "12a" is refused.
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    bool ok = false;
    value = t.toDouble(&ok);
    return ok;
}

}  // namespace

passw::passw(Station& st, QWidget* parent) : QDialog(parent), st_(st) {
    setObjectName("passw");
    setWindowTitle("Password");
    setModal(false);
    auto* grid = new QGridLayout(this);
    auto* bar = new QMenuBar(this);
    mnuExit = bar->addAction("E&xit");
    mnuExit->setObjectName("mnuExit");
    grid->setMenuBar(bar);
    Text1 = PasswordBox(this, "Text1", "Please Enter the Old Password");
    Text2 = PasswordBox(this, "Text2", "Please Enter the New Password");
    Text3 = PasswordBox(this, "Text3", "Renter the New Password");
    Command1 = new QPushButton("ok", this);
    Command1->setObjectName("Command1");
    Command1->setToolTip("Click Here if you have entered your password");
    Command1->setDefault(true);
    Command1->setAutoDefault(true);
    Command2 = new QPushButton("Change Password", this);
    Command2->setObjectName("Command2");
    Command2->setToolTip("Click here to change the password");
    // With auto-default on, this button would become the default when focused, and Return would
    // change the password instead of confirming the entry.
    Command2->setAutoDefault(false);
    grid->addWidget(Text1, 0, 0);
    grid->addWidget(Command1, 0, 1);
    grid->addWidget(Text2, 1, 0);
    grid->addWidget(Text3, 2, 0);
    grid->addWidget(Command2, 2, 1);
    connect(Command1, &QPushButton::clicked, this, &passw::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &passw::Command2_Click);
    connect(mnuExit, &QAction::triggered, this, &passw::Unload);
    // The load: the stored password is read afresh.
    ReadSettingsPassword(st_);
}

passw::~passw() = default;

// Goes through close() so that closeEvent does the same clean-up for the buttons, the menu and the
// window frame.
void passw::Unload() { close(); }

bool passw::EntryMatches() const {
    // The leading number of the box; a box without one is no entry.
    bool read = false;
    const double entered = num::ReadNumber(Text1->text(), &read);
    // The number is passed on unrounded: 12.5 matches nothing, rather than passing for 12 or 13.
    return read && SettingsPasswordMatches(st_, entered);
}

void passw::closeEvent(QCloseEvent* e) {
    QDialog::closeEvent(e);
    // Unloaded: the next showing loads it afresh.
    Station& st = st_;
    // Release only schedules the deletion, so this handler can still finish, but the registry is
    // already empty for the class.
    st.windows.Release<passw>();
    ApplyPlanShape(st);
}

void passw::Command1_Click() {
    auto& c = st_.core;
    // Set before the test, so a wrong entry also withdraws access granted earlier.
    c.SettingsAccess = EntryMatches();
    if (!c.SettingsAccess) {
        st_.Ask().Message("Password Incorrect !!!");
        SelectFromCaret(Text1);
        return;
    }
    // A number kept in the clear is replaced by its hash at the first correct entry.
    if (c.SettingsPasswordLegacy) {
        QString error;
        // A failed rewrite does not undo the entry: access stays granted, and the flag stays set
        // so that a later correct entry tries again.
        if (WritePasswordFile(st_.FilePath("pas.pas"), c.SettingsPassword, &error))
            c.SettingsPasswordLegacy = false;
        else
            st_.Ask().Message("\"pas.pas\" could not be rewritten: " + error, "Password",
                              PromptIcon::Warning);
    }
    Unload();
}

void passw::Command2_Click() {
    auto& c = st_.core;
    c.SettingsAccess = EntryMatches();
    double first = 0, second = 0;
    if (!IsNumericText(Text2->text(), first) || !IsNumericText(Text3->text(), second) || !c.SettingsAccess) {
        st_.Ask().Message("Password Not correct !!!");
        SelectFromCaret(Text1);
        return;
    }
    bool firstOk = false, secondOk = false;
    // PasswordHashMatches accepts only whole numbers of 16 bits, so a password such as 40000 could
    // never be entered again and is refused here.
    const int16_t a = num::ToInt16(first, &firstOk);
    const int16_t b = num::ToInt16(second, &secondOk);
    if (!firstOk || !secondOk) {
        st_.Ask().Message("The new password must be a whole number from -32768 to 32767.");
        SelectFromCaret(Text2);
        return;
    }
    // The numbers are compared, not the texts: "007" and "7" count as the same password.
    if (a != b) {
        st_.Ask().Message("Password Not Matching !!!");
        Text2->setSelection(Text2->cursorPosition(), 8);
        Text1->setFocus();
        return;
    }
    const PasswordHash hash = HashSettingsPassword(a);
    QString error;
    // The file comes before the memory: if writing fails, the old hash stays in force and the
    // window stays open for another try.
    if (!WritePasswordFile(st_.FilePath("pas.pas"), hash, &error)) {
        st_.Ask().Message(
            "The new password was not stored: \"pas.pas\" could not be written (" + error + ").", "Password",
            PromptIcon::Warning);
        return;
    }
    c.SettingsPassword = hash;
    c.SettingsPasswordLegacy = false;
    // The new password opens the settings only once it is entered.
    c.SettingsAccess = false;
    Unload();
}

// The read comes first because a damaged file withdraws SettingsAccess, which must be settled
// before the shape is applied.
void LoadUnloadPasswordWindow(Station& st) {
    // What loading and unloading the window does, without showing it.
    ReadSettingsPassword(st);
    ApplyPlanShape(st);
}

void ShowPasswordWindow(Station& st) {
    // A window still open is reused with whatever was typed in it; otherwise a new one is made,
    // which reads the file again.
    passw& w = st.windows.Get<passw>(st);
    w.show();
    w.raise();
    w.activateWindow();
    w.Text1->setFocus();
    st.core.PendingShapeApply = 1;
}
