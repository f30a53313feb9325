#pragma once
// The cover window laid over the main window during runs, and the never-shown toolbar window
// that holds the fitting window's result list.
#include <QCheckBox>
#include <QImage>
#include <QListWidget>
#include <QMainWindow>
#include <QToolButton>
#include <QWidget>

class Station;

class mains1 : public QMainWindow {
    Q_OBJECT
public:
    explicit mains1(Station& st);
    // The frame or the process-over picture the cover shows.
    QImage Picture;
    void SetPicture(const QImage& picture);

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void Clicked();
    Station& st_;
    bool pressed_ = false;
};

class main14 : public QWidget {
    Q_OBJECT
public:
    explicit main14(Station& st);
    QListWidget* lstResults = nullptr;  // the fitting window's result list
    QCheckBox* Check1 = nullptr;        // "S": straight fits only
    QToolButton* Image13 = nullptr;     // the fit button: the L/W sweep of the fitting window
};
