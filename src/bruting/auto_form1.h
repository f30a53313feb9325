#pragma once
// The camera and light panel.
#include <QWidget>

class Station;
class QScrollBar;

class Auto_Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Auto_Form1(Station& st);

    // Video brightness and contrast, 0..255.
    QScrollBar* ScrBright = nullptr;
    QScrollBar* ScrContrast = nullptr;

private:
    Station& st_;
};
