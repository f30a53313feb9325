/*
 * Declares a dialog that keeps a reference to the station, which must outlive it, and handles key
 * and mouse presses itself.
 */
#pragma once
// The about box.
#include <QDialog>

class Station;
class QLabel;
class QLineEdit;

class abou : public QDialog {
    Q_OBJECT
public:
    explicit abou(Station& st, QWidget* parent = nullptr);
    QLabel* VerDetails = nullptr;
    QLineEdit* Text5 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    Station& st_;
};
