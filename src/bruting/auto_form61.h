#pragma once
// An empty window ("Form3") that nothing loads.
#include <QWidget>

class Station;

class Auto_form61 : public QWidget {
    Q_OBJECT
public:
    explicit Auto_form61(Station& st);
};
