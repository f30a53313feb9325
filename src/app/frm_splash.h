#pragma once
// The splash window: its bar rises by one every 10 ms; at 100 it hands over to the main window.
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <functional>

class frmSplash : public QWidget {
    Q_OBJECT
public:
    // onDone runs when the bar is full; onCancel when a key press closed the splash first.
    explicit frmSplash(std::function<void()> onDone, std::function<void()> onCancel = {});
    QLabel* lblVersion = nullptr;
    QProgressBar* PBar = nullptr;
    QTimer* Timer1 = nullptr;
    // True when a key press closed the splash before the main window was made.
    bool Cancelled = false;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::function<void()> onDone_;
    std::function<void()> onCancel_;
};

// "Version " and the three numbers of the program's version, as plain integers.
QString VersionCaption(int major, int minor, int revision);
