#pragma once
// The optimize results list "Form1": a grid of alternative plans of the current stone and the
// picture buttons that fill, add, delete, clear, hide and close it.
#include <QTableWidget>
#include <QToolButton>
#include <QWidget>

#include "core/station.h"

class Auto_Form19 : public QWidget {
    Q_OBJECT
public:
    explicit Auto_Form19(Station& st);

    QTableWidget* Grid = nullptr;
    QToolButton* BtnOpti = nullptr;   // "Optimize your diamond "
    QToolButton* BtnAdd = nullptr;    // "ADD plan manualy"
    QToolButton* Btndel = nullptr;    // "DELETE plan/plans"
    QToolButton* BtnClear = nullptr;  // "CLEAR plan list"
    QToolButton* BtnHide = nullptr;   // "HIDE optimize window."
    QToolButton* BtnClose = nullptr;  // "CLOSE optimize window."
    QToolButton* PicStop = nullptr;   // "HIDE optimize window." (stops a fill)
    // The number the next added row gets.
    int n = 1;
    bool Filling = false;

    // findpb01 with the buttons other than PicStop disabled.
    void BtnOpti_Click();
    void BtnAdd_Click();
    void Btndel_Click();
    void BtnClear_Click();
    void BtnHide_Click();
    void BtnClose_Click();
    // A double click on the grid: the current row into plan 0.
    void Grid_DblClick();
    // The size that shows every column whole beside the buttons.
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Station& st_;
    void EnableButtons(bool on);
};
