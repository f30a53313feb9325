#pragma once
// The operator side panel.
#include <QWidget>

class Station;

class Auto_Form3 : public QWidget {
    Q_OBJECT
public:
    explicit Auto_Form3(Station& st);

private:
    Station& st_;
};
