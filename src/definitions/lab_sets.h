#pragma once
// Lab sets: copies of the per-shape definition files in a folder named after a grading lab
// inside the program folder, loaded into the program folder or saved from it by group.
#include <QRadioButton>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTreeView>
#include <array>

class Station;

// 0 " All", 1 " Hot-Keys", 2 " Clas-Files", 3 " Criticals", 4 " parameter".
enum class LabGroup { All = 0, HotKeys = 1, ClasFiles = 2, Criticals = 3, Parameter = 4 };
// The files of a group in copy order (" All": the four groups in turn).
QStringList LabGroupFiles(LabGroup group);

struct LabCopyOutcome {
    QString Refusal;  // nothing was copied: why
    QStringList Copied, Skipped, Failed;
};
// Load: lab folder -> program folder; Save: program folder -> lab folder (made when missing).
// The lab name must be one plain file-name component.
LabCopyOutcome LoadLabSet(Station& st, const QString& lab, LabGroup group);
LabCopyOutcome SaveLabSet(Station& st, const QString& lab, LabGroup group);
// The success message with the files copied, skipped (missing from the source) and failed.
QString LabCopyReport(const QString& headline, const LabCopyOutcome& out);

class labo : public QMainWindow {
    Q_OBJECT
public:
    explicit labo(Station& st);

    QTreeView* Dir1 = nullptr;
    QLineEdit* Text1 = nullptr;
    std::array<QRadioButton*, 5> Option1{};  // objectName "Option1_<n>"
    std::array<QPushButton*, 3> Command1{};  // "&Load", "&Save", "E&xit"

    void ChooseFolder(const QString& path);
    void Click(int index);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    LabGroup Group() const;
    Station& st_;
    QFileSystemModel* model_ = nullptr;
};
