#pragma once
// The records browser: the report files of "Reports" in a tree, the rows found by kapan, lot and
// serial, the stone's entry boxes and a page of the chosen report for one row.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>
#include <QWidget>
#include <array>

class Station;

// The report viewer: the page of the report on show, zoomed, with a button that prints it.
class ReportViewer : public QWidget {
    Q_OBJECT
public:
    ReportViewer(Station& st, QWidget* parent);
    QPushButton* BtnPrint = nullptr;
    QLabel* Page = nullptr;
    // Draws the page on show again at the zoom of REPORT_ZOOM.
    void ShowPage();

private:
    Station& st_;
    QScrollArea* area_ = nullptr;
};

class Auto_Form6 : public QWidget {
    Q_OBJECT
public:
    explicit Auto_Form6(Station& st);

    QLabel* Caps = nullptr;  // "PARAMETERS"
    std::array<QLineEdit*, 15> TxtEntries{};
    std::array<QLabel*, 15> EntryCaptions{};
    QPushButton* BtnClose = nullptr;
    QPushButton* BtnFind = nullptr;
    QPushButton* BtnSave = nullptr;
    QWidget* Picture1 = nullptr;
    QLineEdit* TxtRec = nullptr;
    QLabel* TotalRecMin = nullptr;
    QLabel* TotalRec = nullptr;
    std::array<QPushButton*, 5> RecDirect{};  // "I<", "<", ">", ">I", "GO"
    QLabel* Label3 = nullptr;                 // "Reports List"
    QTreeWidget* RTree = nullptr;
    QListWidget* LView = nullptr;
    ReportViewer* CRViewer1 = nullptr;
    QPushButton* BtnUnload = nullptr;

    void Form_Load();
    void BtnFind_Click();
    void BtnSave_Click();
    void RecDirect_Click(int index);
    void RTree_Click(QTreeWidgetItem* item);
    void LView_DblClick(QListWidgetItem* item);
    // The browser state into the controls.
    void ShowState();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void BuildControls();
    void ConnectHandlers();
    void FillTree();
    void Unload();

    Station& st_;
};
