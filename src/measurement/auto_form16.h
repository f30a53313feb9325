#pragma once
// The "Video Settings" window: zero pixel, ratios, video size and position, grabbing values.
#include <QWidget>
#include <array>

class Station;
class QLineEdit;

class Auto_Form16 : public QWidget {
    Q_OBJECT
public:
    explicit Auto_Form16(Station& st);

    QLineEdit* TxtZeroPixel = nullptr;
    QLineEdit* TxtAspRat = nullptr;
    QLineEdit* TxtBWRat = nullptr;
    std::array<QLineEdit*, 4> TxtVideoS{};
    std::array<QLineEdit*, 4> TxtVideoP{};
    std::array<QLineEdit*, 4> TxtGrab{};

private:
    Station& st_;
};
