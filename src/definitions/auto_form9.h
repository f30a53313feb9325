#pragma once
// The hot-key library window "ALT+FUNCTION KEY": list, choose, create and save libraries of the
// twelve function keys' proportions. Creating and saving need the settings password.
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <array>
#include <memory>

#include "definitions/hotkey_libraries.h"
#include "platform/sqlite_services.h"

class Station;

class Auto_Form9 : public QMainWindow {
    Q_OBJECT
public:
    explicit Auto_Form9(Station& st);
    ~Auto_Form9() override;

    QComboBox* KLibrary = nullptr;   // "LIBRARY", editable
    QLineEdit* NKLibrary = nullptr;  // "NEW"
    // Row r (F(r+1)): objectNames "txtBot_<r>", "TxtCrnA_<r>", "txtCrnH_<r>", "txtGrd_<r>",
    // "txtTotH_<r>", "txtTbl_<r>".
    std::array<QLineEdit*, 12> txtBot{}, TxtCrnA{}, txtCrnH{}, txtGrd{}, txtTotH{}, txtTbl{};
    QPushButton* CmdClose = nullptr;   // "CL&OSE"
    QPushButton* CmdCreate = nullptr;  // "CREATE"
    QPushButton* CmdDelete = nullptr;  // "DELETE"
    QPushButton* CmdSave = nullptr;    // "SAVE"

    // The window's load: the list, the first library, then the library the register names.
    void LoadWindow();
    // Fills a list with the library names and selects the first.
    void GetLibrary(QComboBox* list);
    void ChooseLibrary(const QString& name);
    void Save();
    void Create();
    void CloseClick();
    void ApplyAccess();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QLineEdit* BoxAt(int row, int column) const;
    HotKeyBoxes TakeBoxes() const;
    void ShowBoxes(const HotKeyBoxes& b);
    bool OpenCon();
    void Tell(const QString& text, const QString& title = QString());

    Station& st_;
    std::unique_ptr<SqliteFile> db_;
};
