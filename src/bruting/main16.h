#pragma once
// The floating task panel "Girvomat PANEL": start and stop of the machine task, its times and
// the off and zoet time labels. Nothing in the station opens it.
#include <QWidget>
#include <array>

class Station;
class MouseLabel;

class main16 : public QWidget {
    Q_OBJECT
public:
    explicit main16(Station& st);

    std::array<MouseLabel*, 2> Label8{};   // label 1 "Click to Start"
    std::array<MouseLabel*, 3> Label13{};  // "Feed = 0", "Time : ", "GirvoMat_Tasks"
    std::array<MouseLabel*, 2> Label9{};   // "F=0" off time, "Z=0" zoet time
    std::array<MouseLabel*, 14> Label18{};

    void Label8_MouseDown(int index, Qt::MouseButton button);
    void Label13_MouseDown(int index, Qt::MouseButton button);
    void Label9_MouseDown(int index, Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FocusMain();

    Station& st_;
};
