#pragma once
// The information box: one window, shown without waiting; the next message replaces its text.
#include <QDialog>

class Station;
class QLabel;
class QPushButton;

class FrmMSG : public QDialog {
    Q_OBJECT
public:
    explicit FrmMSG(Station& st);
    QLabel* lblinfo = nullptr;   // the message
    QPushButton* BtnOK = nullptr;
    QLabel* lblHeading = nullptr;  // "nformation", beside the picture of the letter I
    QLabel* imgInfo = nullptr;

protected:
    // Esc and Enter close the box whichever of its controls has the focus.
    void keyPressEvent(QKeyEvent* e) override;
    // Closed, it goes at once; the next message makes it afresh.
    void closeEvent(QCloseEvent* e) override;

private:
    Station& st_;
};
