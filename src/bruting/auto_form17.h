#pragma once
// The "Dia Calibration" window.
#include <QWidget>

class Station;
class QLineEdit;

class Auto_Form17 : public QWidget {
    Q_OBJECT
public:
    explicit Auto_Form17(Station& st);

    QLineEdit* ScDiaMeasure = nullptr;
    QLineEdit* ScDiaActual = nullptr;
    QLineEdit* Rat11 = nullptr;
    QLineEdit* Rat12 = nullptr;

private:
    Station& st_;
};
