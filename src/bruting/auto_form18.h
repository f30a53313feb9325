#pragma once
// The "Adjusting Para..." window: adjustments of bottom angle, crown angle, crown height, girdle
// and total height.
#include <QWidget>
#include <array>

class Station;
class QLineEdit;
class QPushButton;

class Auto_Form18 : public QWidget {
    Q_OBJECT
public:
    explicit Auto_Form18(Station& st);

    std::array<QLineEdit*, 5> ADJPara{};
    QPushButton* OK = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    Station& st_;
};
