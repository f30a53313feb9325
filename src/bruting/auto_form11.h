#pragma once
// The Cycle Creator: the editor of bruting cycle files.
#include <QMainWindow>
#include <functional>
#include <optional>

class Station;
class QAction;
class QLineEdit;
class QPushButton;
class QTableWidget;

class Auto_Form11 : public QMainWindow {
    Q_OBJECT
public:
    explicit Auto_Form11(Station& st);

    // The cycle rows: row 0 headings, row 1 units, data rows from row 2; ten columns.
    QTableWidget* msf = nullptr;
    // The cell editor.
    QLineEdit* Txt = nullptr;
    QPushButton* BtnPlus = nullptr;
    QPushButton* BtnMinus = nullptr;
    QPushButton* BtnSort = nullptr;
    // Menu "File".
    QAction* MnuNew = nullptr;
    QAction* MnuOpen = nullptr;
    QAction* MnuSave = nullptr;
    QAction* MnuSaveAs = nullptr;
    QAction* MnuExit = nullptr;

    // The current file name.
    QString CurrentFile;
    // Sizes in twips (15 to a pixel) that the rows decide.
    int GridWidthTwips = 10065;
    int WindowWidthTwips = 10215;
    // Asks for a file name ("&Open" when save is false, "Save &As" when true); an empty answer
    // is a cancelled dialog. Tests replace it.
    std::function<QString(bool save)> ChooseFile;

    // Loads a cycle file into the grid.
    void OpenCycleFile(const QString& path);
    // Checks, sorts and writes the grid, then makes the file the current cycle. False when
    // nothing was written.
    bool SaveCycleFile(const QString& path);
    // Renumbers column 0, colours the derived columns, sizes grid and window.
    void mDecorate();
    // Sorts the data rows by the rounded diameter, largest first.
    void SortCycleRows();
    // Puts the editor over the grid's current cell.
    void PlaceCellEditor(QTableWidget* grid, QLineEdit* editor);

    int DataRows() const;
    void BtnPlus_Click();
    void BtnMinus_Click();
    void BtnSort_Click();
    void MnuNew_Click();
    void MnuOpen_Click();
    void MnuSave_Click();
    void MnuSaveAs_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildGrid();
    void ClearRows();
    // The text of a cell, and a cell set with its text; a derived value that cannot be computed
    // leaves the cell empty and marked.
    QString Cell(int row, int col) const;
    void SetCell(int row, int col, const QString& text);
    void SetDerived(int row, int col, std::optional<double> value, const QString& pattern);
    bool Uncomputable(int row, int col) const;
    // Column 9 of a row from its feed steps, and a row's stretch time from the row below.
    void DeriveFeed(int row, double steps);
    void SetStretchTime(int row, std::optional<double> time);
    // The editor's text follows into the derived column of its cell.
    void Txt_Change();
    bool Txt_KeyDown(QKeyEvent* k);
    void EscapeEditor();
    void MoveEditorTo(int row, int col);
    void LeaveCell(int prevRow, int prevCol);
    // The completeness check: false (and the operator told) at the first empty cell.
    bool RowsComplete();
    // Refused while a derived value cannot be computed; false (and the operator told) then.
    bool DerivedValuesComputable();

    Station& st_;
    int editRow_ = -1, editCol_ = -1;
};
