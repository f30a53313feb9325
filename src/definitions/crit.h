#pragma once
// The critical pointers window: the pointer rows and combinations of a source shape, saved to
// the source or a destination shape. Editing and saving need the settings password.
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QTableWidget>
#include <array>

#include "definitions/critical_pointers.h"

class Station;

class crit : public QMainWindow {
    Q_OBJECT
public:
    explicit crit(Station& st);

    QComboBox* CmbShape = nullptr;    // "Source"
    QComboBox* CmbList = nullptr;     // source combination
    QComboBox* CmbShape1 = nullptr;   // "Destination"
    QComboBox* CmbList1 = nullptr;    // destination combination
    QTableWidget* List = nullptr;     // "Pointers"
    QTableWidget* List1 = nullptr;    // "Combinations"
    std::array<QLineEdit*, 6> Txt{};  // Txt(0)..Txt(5), objectName "Txt_<n>"
    std::array<QLineEdit*, 2> Txt1{};
    QAction* mnuSaveData = nullptr;
    QAction* mnuSaveDataAs = nullptr;
    QAction* mnuSaveCombination = nullptr;
    QAction* mnuSaveCombinationAs = nullptr;
    QAction* mnuExit = nullptr;

    // The rows the grids show (the blank last row of each grid aside).
    const PointerRows& Rows() const { return rows_; }
    const std::vector<CombinationRow>& Combinations() const { return combinations_; }

    void LoadSourceShape(int shape);
    void ChooseSourceCombination(int entry);
    void ChooseDestinationShape(int shape);
    void GetPntData(const QString& name);
    void DataAdd();
    void AddCombinationFromBoxes();
    void SaveData();
    void SaveDataAs();
    void SaveCombination();
    void SaveCombinationAs();
    // Selects the source combination that fits a stone's colour and clarity.
    void SelectCombinationFor(const QString& colour, const QString& clarity);
    // Boxes and saves follow the settings password.
    void ApplyAccess();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void ShowRows();
    void ShowCombinations();
    void ListResize();
    void ListResize1();
    void FillDestinationList();
    QString SourcePointerPath() const;
    bool SavePointers(const QString& path);
    bool SaveCombinations(const QString& path);
    void Tell(const QString& text);

    Station& st_;
    PointerRows rows_;
    std::vector<CombinationRow> combinations_;
    // The files shown that could not be read to their end: they are not saved over.
    QString damagedPointerFile_;
    QString damagedCombinationFile_;
};
