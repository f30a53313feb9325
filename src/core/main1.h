#pragma once
// The main window: the measuring view over the live video.
#include <QMainWindow>

class Station;
class MeasuringView;

class main1 : public QMainWindow {
    Q_OBJECT
public:
    explicit main1(Station& st);
    ~main1() override;

    MeasuringView* piicture1 = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    Station& st_;
};

// One widget paints the video frame and then the overlay over it.
class MeasuringView : public QWidget {
    Q_OBJECT
public:
    explicit MeasuringView(Station& st, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {768, 576}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    Station& st_;
};
