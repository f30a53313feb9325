// The measuring view paints when there is something new to show: a frame of the camera, a turn
// of the simulated stone, a change of the overlay or of the transparency; a still stone with
// nothing changing paints nothing.
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "display/display_services.h"
#include "measurement/measurement_services.h"
#include "platform/sim/sim_camera.h"
#include "test_support.h"

namespace {

class PaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

// A camera that delivers frames by itself, as a USB camera does.
class DeliveringCamera : public Camera {
public:
    QImage Frame{64, 48, QImage::Format_RGB32};
    quint64 Number = 0;
    void Deliver() {
        Frame.fill(QColor(int(Number % 256), 0, 0));
        ++Number;
        if (FrameArrived) FrameArrived();
    }
    bool IsAvailable() const override { return true; }
    QImage LiveFrame() override { return Frame; }
    quint64 FrameNumber() override { return Number; }
    bool CaptureStill(StillCapture&) override { return false; }
    void SetVideoValues(const VideoValues&) override {}
    VideoValues GetVideoValues() const override { return {}; }
};

class LiveView : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadMainWindow(st));
        view = GetMain1(st).piicture1;
        view->installEventFilter(&counter);
        ASSERT_TRUE(Still());  // the first paints after start-up
    }
    void TearDown() override { UnloadMainWindow(st); }
    // Paints while the event loop runs for a few of the view's polls.
    int PaintsWithin(int ms = 300) {
        counter.Paints = 0;
        ProcessEventsFor(ms);
        return counter.Paints;
    }
    // Whether the view paints after a change, however late a loaded machine runs the loop.
    bool Paints() {
        counter.Paints = 0;
        return WaitUntil([&] { return counter.Paints > 0; });
    }
    // Whether the view comes to paint nothing for a while (what it had to paint is painted, however
    // late a loaded machine gets to it).
    bool Still() {
        return WaitUntil([&] { return PaintsWithin() == 0; });
    }

    TestStation ts;
    Station& st = *ts;
    MeasuringView* view = nullptr;
    PaintCounter counter;
};

}  // namespace

TEST_F(LiveView, AStillStationPaintsNothingAndEachChangePaints) {
    EXPECT_EQ(PaintsWithin(), 0);
    // The simulated stone turns.
    st.platform.SimCamera->SetAngle(12.5);
    EXPECT_TRUE(Paints());
    EXPECT_EQ(PaintsWithin(), 0);
    // The overlay is drawn on.
    st.display.Overlay.Image.setPixel(5, 5, qRgb(0, 255, 0));
    EXPECT_TRUE(Paints());
    EXPECT_EQ(PaintsWithin(), 0);
    // The view turns translucent.
    st.measurement.MainTransparency.Flags = 2;
    EXPECT_TRUE(Paints());
    EXPECT_EQ(PaintsWithin(), 0);
}

TEST_F(LiveView, EveryFrameACameraDeliversIsPainted) {
    auto cam = std::make_unique<DeliveringCamera>();
    DeliveringCamera* camera = cam.get();
    st.platform.Cam = std::move(cam);
    PaintsWithin(200);  // the new camera's first frame
    counter.Paints = 0;
    for (int i = 0; i < 5; ++i) {
        camera->Deliver();
        ProcessEventsFor(20);
    }
    // Each frame is painted as it comes, not at the view's next poll.
    EXPECT_EQ(counter.Paints, 5);
    EXPECT_EQ(PaintsWithin(), 0);
}

namespace {

// Counts the timer events of the objects under one widget (itself and its children).
class TimerCounter : public QObject {
public:
    explicit TimerCounter(QObject* root) : root_(root) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TimerCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int Timers = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Timer)
            for (QObject* p = o; p; p = p->parent())
                if (p == root_) ++Timers;
        return false;
    }

private:
    QObject* root_;
};

QWidget* WidgetNamed(const QString& name) {
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == name) return w;
    return nullptr;
}

}  // namespace

TEST_F(LiveView, AStillStationWakesNoTimerOfTheViewOrTheZoomPictureUntilTheZoomIsOn) {
    QWidget* zoom = WidgetNamed("Picture2");
    ASSERT_TRUE(zoom);
    // The zoom button of the panel that holds the zoom picture.
    auto* zoomButton = zoom->window()->findChild<QAbstractButton*>("Command2");
    ASSERT_TRUE(zoomButton);
    TimerCounter viewTimers(view), zoomTimers(zoom);
    ProcessEventsFor(600);
    EXPECT_EQ(viewTimers.Timers, 0);
    EXPECT_EQ(zoomTimers.Timers, 0);
    // "ZOOM": the zoom picture follows every 500 ms; "NORMAL" again stops it.
    PaintCounter zoomPaints;
    zoom->installEventFilter(&zoomPaints);
    zoomButton->click();
    ASSERT_TRUE(st.measurement.ZoomActive);
    // Each tick draws the enlarged picture (4000 x 2000), which a loaded machine may take seconds
    // over.
    EXPECT_TRUE(WaitUntil([&] { return zoomPaints.Paints >= 2; }));
    zoomButton->click();
    ASSERT_FALSE(st.measurement.ZoomActive);
    // The timer's next tick stops it.
    auto* zoomTimer = zoom->findChild<QTimer*>();
    ASSERT_TRUE(zoomTimer);
    EXPECT_TRUE(WaitUntil([&] { return !zoomTimer->isActive(); }));
    zoomTimers.Timers = 0;
    ProcessEventsFor(600);
    EXPECT_EQ(zoomTimers.Timers, 0);
}
