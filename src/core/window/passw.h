#pragma once
// The settings password window "Password": enter the password, or change it.
#include <QDialog>

class Station;
class QLineEdit;
class QPushButton;
class QAction;

class passw : public QDialog {
    Q_OBJECT
public:
    explicit passw(Station& st, QWidget* parent = nullptr);
    ~passw() override;
    QLineEdit* Text1 = nullptr;       // old or current password
    QLineEdit* Text2 = nullptr;       // new password
    QLineEdit* Text3 = nullptr;       // new password repeated
    QPushButton* Command1 = nullptr;  // "ok"
    QPushButton* Command2 = nullptr;  // "Change Password"
    QAction* mnuExit = nullptr;       // "E&xit"

    void Command1_Click();
    void Command2_Click();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    // Closes the window; its unload puts the plan's shape in force again.
    void Unload();
    bool EntryMatches() const;
    Station& st_;
};

// The password window loaded and unloaded once, as start-up does: "pas.pas" is read.
void LoadUnloadPasswordWindow(Station& st);
// "&Password" of the Settings menu: the window shown (not modal), the focus in Text1, and the
// next key command applies the plan's shape (and so the settings menus' states).
void ShowPasswordWindow(Station& st);
