#pragma once
// The Entry Window: the stone's entry texts, its save and quick reports, the data-file and the
// results-database number groups, and the scan box.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <array>

#include "records/entry_window.h"

class Station;

class Auto_Form7 : public QWidget {
    Q_OBJECT
public:
    explicit Auto_Form7(Station& st);

    std::array<QLineEdit*, 15> TxtEntries{};
    std::array<QLabel*, 15> EntryCaptions{};
    QPushButton* Command1 = nullptr;  // "Print&1"
    QPushButton* Command2 = nullptr;  // "Print&2"
    QPushButton* BtnSave = nullptr;   // "&SAVE"
    QPushButton* Command3 = nullptr;  // "E&XIT"
    // Data-file group.
    QLineEdit* TxtRec1 = nullptr;
    QPushButton* Command5 = nullptr;  // "&GO"
    QLabel* TotalRecMin1 = nullptr;
    QLabel* TotalRec1 = nullptr;
    // Results-database group.
    QLineEdit* TxtRec = nullptr;
    QPushButton* Command4 = nullptr;  // "&Go"
    QLabel* TotalRecMin = nullptr;
    QLabel* TotalRec = nullptr;
    // Step buttons by index: row A is Fst 1, Prv 0, Nxt 0, Lst 0; row B Fst 0, Prv 1, Nxt 2,
    // Lst 3. Null where an index has no button.
    std::array<QPushButton*, 4> RecDirectFst{}, RecDirectPrv{}, RecDirectNxt{}, RecDirectLst{};
    // Never shown.
    std::array<QPushButton*, 4> RecDirect{};
    // The scan box and its picture.
    QLineEdit* Text1 = nullptr;
    QLabel* Image1 = nullptr;

    // Algorithms of the window.
    void Form_Load();
    void BtnSave_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void RecDirectFst_Click(int index);
    void RecDirectPrv_Click(int index);
    void RecDirectNxt_Click(int index);
    void RecDirectLst_Click(int index);
    void Text1_Click();
    // After the save wrote the row: the focus goes into the entry box last double-clicked.
    void BtnSave1_Click();
    // The entry state into the boxes.
    void ShowBoxes();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void BuildControls();
    void SetTabOrder();
    void ConnectHandlers();
    void Step(EntryStep step, int index);

    Station& st_;
};
