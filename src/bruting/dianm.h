#pragma once
// The plan parameter popup: a small frameless window beside the side panel in which the operator
// types one parameter of the current plan.
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

class Station;

class dianm : public QWidget {
    Q_OBJECT
public:
    explicit dianm(Station& st);

    QLabel* ScxLABEL = nullptr;
    QLineEdit* Text1 = nullptr;

    // Shows the value of the current edit state, placed beside the side panel; the focus goes
    // into the box with its text selected. The main window's clock stops while it is open.
    void Form_Load(bool topmost);
    // Enter or Esc in the box: the value is stored and the popup goes; then the key dispatcher's
    // change check runs.
    void Text1_KeyDown(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // Stores the value, refreshes, copies the text into the side panel, restarts the clock.
    void Form_Unload();

    Station& st_;
};
