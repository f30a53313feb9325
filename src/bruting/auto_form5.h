#pragma once
// The bruting panel.
#include <QLabel>
#include <QPushButton>
#include <QWidget>

class Station;

class Auto_Form5 : public QWidget {
    Q_OBJECT
public:
    explicit Auto_Form5(Station& st);

    // Speed level: "SLOW" / "MED" / "FAST".
    QPushButton* Command31 = nullptr;
    // The run state: "START", "RUNNING", "PAUSE" or "RESET".
    QLabel* ScAlt3 = nullptr;
    QPushButton* BtnReset = nullptr;

    void Command31_Click();

private:
    Station& st_;
};
