#pragma once
// The class definer windows: "Cut Class Definer" (Auto_Form15) and "Symmetry Class Definer"
// (Auto_Form14), and the information box FrmMSG2. Writing needs the settings password.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <array>
#include <memory>
#include <vector>

#include "definitions/class_definers.h"
#include "platform/sqlite_services.h"

class Station;

class ClassDefinerWindow : public QMainWindow {
    Q_OBJECT
public:
    ClassDefinerWindow(Station& st, ClassKind kind);
    ~ClassDefinerWindow() override;

    QComboBox* CmbShapes = nullptr;  // "SHAPE"
    QComboBox* LabList = nullptr;    // "INSTITUTE"
    QLineEdit* NName = nullptr;      // "NEW"
    QPushButton* CmdShow = nullptr;
    QPushButton* CmdCreate = nullptr;
    QPushButton* CmdDelete = nullptr;
    QPushButton* CmdPrint = nullptr;
    QPushButton* CmdUpdate = nullptr;
    QLabel* CapCutName = nullptr;               // "CLASS NAMES"
    std::vector<QCheckBox*> Check1;             // per parameter, objectName "Check1_<p>"
    std::vector<QLineEdit*> TB0, TA0;           // objectNames "TB0_<n>", "TA0_<n>"
    std::array<QLineEdit*, ClassCount> TCut{};  // class names, "TCut_<c-1>"

    // The boxes of parameter p and class c (1..9): minimum and maximum, or deviation and limit.
    QLineEdit* FirstBox(int p, int c) const;
    QLineEdit* SecondBox(int p, int c) const;
    const std::vector<ClassParameter>& Parameters() const { return params_; }

    void LoadClassList();
    // Opens the database of the selected shape; false (the window unloads) when it cannot.
    bool OpenCon();
    void ChooseLab(int index);
    void Update();
    void Create();
    void Delete();
    void ApplyAccess();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void SetFields();
    void ResetAll();
    ClassLabValues TakeValues() const;
    void ShowValues(const ClassLabValues& v);
    void Unload(const QString& why);

    Station& st_;
    ClassKind kind_;
    std::unique_ptr<SqliteFile> db_;
    std::vector<ClassDatabaseEntry> entries_;
    std::vector<ClassParameter> params_;
    QWidget* fields_ = nullptr;  // the grid built by SetFields
};

class Auto_Form15 : public ClassDefinerWindow {
    Q_OBJECT
public:
    explicit Auto_Form15(Station& st);
};

class Auto_Form14 : public ClassDefinerWindow {
    Q_OBJECT
public:
    explicit Auto_Form14(Station& st);
};

class FrmMSG2 : public QDialog {
    Q_OBJECT
public:
    explicit FrmMSG2(Station& st);
    QPlainTextEdit* lblinfo = nullptr;
    QPushButton* OK = nullptr;
};
