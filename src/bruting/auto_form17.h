#pragma once
// The "Dia Calibration" window: the caliber (Rat11 "." Rat12) corrected by an actual diameter
// over the measured one.
#include <QString>
#include <QWidget>

class Station;
class QLineEdit;
class QPushButton;

class Auto_Form17 : public QWidget {
    Q_OBJECT
public:
    explicit Auto_Form17(Station& st);

    QLineEdit* ScDiaMeasure = nullptr;
    QLineEdit* ScDiaActual = nullptr;
    QLineEdit* Rat11 = nullptr;
    QLineEdit* Rat12 = nullptr;
    QPushButton* OK = nullptr;

    // Enter in ScDiaActual: the caliber times actual over measured into Rat11 and Rat12; a
    // measured diameter of 0 or less or no number is refused with a message.
    void ScDiaActual_Enter();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    Station& st_;
};

// The corrected caliber's two parts (the digits before and after its decimal point); false when
// the measured diameter is no number or not above 0.
bool CorrectCaliber(const QString& rat11, const QString& rat12, const QString& actual,
                    const QString& measured, QString& newRat11, QString& newRat12);
