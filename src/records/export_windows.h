/*
 * Declares an export window and two dialogs that serve it: one edits the stored profiles and makes
 * the export window re-read its own on closing, the other reports by its accepted result that the
 * settings menu may appear.
 */
#pragma once
// The stone data export's windows: "Dia-Data Export" (profile and stone identifier), "Setting"
// (the profiles) and the supervisor's "Password".
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <array>
#include <functional>

#include "records/stone_export.h"

// Form_Load has to run before the first Form_Activate, which ShowStoneDataExport sees to; the
// constructor calls neither.
class FrmDiaData : public QWidget {
    Q_OBJECT
public:
    explicit FrmDiaData(Station& st);
    QComboBox* CmbProfile = nullptr;
    QLineEdit* txtQuarel = nullptr;
    QPushButton* BtnDone = nullptr;  // hidden "OK"
    QAction* mnuPassword = nullptr;
    QMenu* mnuSettings = nullptr;
    QAction* mnuOptions = nullptr;
    QAction* mnuHideSettings = nullptr;
    // A copy from the last CmbProfile_Click; Export uses it without reading the stored profile
    // again.
    ExportProfile Profile;  // the profile chosen

    void Form_Load();
    void Form_Activate();
    void GetProfiles();
    void CmbProfile_Click();
    void Export();
    void ShowPassword();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Station& st_;
};

// Holds a reference to the export window and calls it from DeleteProfile and done, so that window
// must outlive the dialog.
class FrmSeting : public QDialog {
    Q_OBJECT
public:
    FrmSeting(Station& st, FrmDiaData& exportWindow);
    QComboBox* CmbProfile = nullptr;
    QLineEdit* TxtPath = nullptr;
    QPushButton* BtnExportPath = nullptr;
    // The position of the checked button is the profile's value, as in the two arrays below.
    std::array<QRadioButton*, 3> OpnProcedure{};
    std::array<QRadioButton*, 2> OpnTypes{};
    std::array<QRadioButton*, 2> OpnDataFormat{};
    QCheckBox* CHKBookmark = nullptr;
    QCheckBox* CHKSymbol = nullptr;
    QCheckBox* CHKTags = nullptr;
    QLineEdit* TxtAppend = nullptr;
    QLineEdit* TxtOverWrite = nullptr;
    QLineEdit* TxtSymbol = nullptr;
    QLineEdit* TxtTag = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuSaveAs = nullptr;
    QAction* mnuDelete = nullptr;
    QAction* mnuExit = nullptr;
    // The folder browser; empty when cancelled (tests stand in for it).
    std::function<QString()> ChooseFolder;

    void CmbProfile_Click();
    void BtnExportPath_Click();
    void Save();
    void SaveAs();
    void DeleteProfile();
    // The controls as a profile.
    ExportProfile Shown() const;

protected:
    // Overridden to refresh the export window however the dialog ends.
    void done(int r) override;

private:
    void Load();
    Station& st_;
    FrmDiaData& export_;
};

class FrmPassword : public QDialog {
    Q_OBJECT
public:
    explicit FrmPassword(Station& st);
    QLineEdit* Text1 = nullptr;
    QPushButton* BtnOK = nullptr;
    void BtnOK_Click();

private:
    Station& st_;
};
