#pragma once
// The bruting panel.
#include <QWidget>

class Station;

class Auto_Form5 : public QWidget {
    Q_OBJECT
public:
    explicit Auto_Form5(Station& st);

private:
    Station& st_;
};
