#pragma once
// The main window: the measuring view over the live video, its layout and timers.
#include <QAction>
#include <array>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>

class Station;
class MeasuringView;

class main1 : public QMainWindow {
    Q_OBJECT
public:
    explicit main1(Station& st);
    ~main1() override;

    MeasuringView* piicture1 = nullptr;
    QTimer* Timer1 = nullptr;  // 60 s: hand the current record to the outside programs
    QTimer* Timer2 = nullptr;  // 500 ms, unused
    QTimer* Timer3 = nullptr;  // 500 ms: preview tick and alarm blink
    QTimer* Timer4 = nullptr;  // 500 ms: clock and zoom box
    QTimer* Timer5 = nullptr;  // 1 s: live preview grab

    // Menu items that the video and freeze operations set (the menus are built in main_menus.cpp).
    QAction* freez = nullptr;     // "&Freeze" / "Un&Freeze"
    QAction* grba = nullptr;      // "&Grab"
    QAction* prviu = nullptr;     // "&Live" / "&Preview"
    QAction* autopr1 = nullptr;   // "&Real Image"
    QAction* ae0 = nullptr;       // "&Brt-1" / "&Brt-2"
    QAction* setwin = nullptr;    // "&Set-Window"
    QAction* videt = nullptr;     // "&Video_Settings"
    QAction* imgset = nullptr;    // "&Img-Set(Don't Disturb)"
    QAction* colorsel = nullptr;  // "&Color_Selection"

    // The value labels of the measuring view, 0 to 8 (7 is the weight label).
    QLabel* Label1[9] = {};

    // The still shown instead of the live video (frozen view, preview); null while live.
    QImage BackgroundPicture;
    // The Plan menu's and the draw-style menu's ticks as core's state held them when they were last
    // shown: a change of the state moves only the ticks it changed.
    std::array<bool, 4> PlanTicksShown{};
    std::array<bool, 3> DrawStyleTicksShown{};

    // ---- Measuring-view controls (main_labels.cpp) ----
    QLabel* Label4 = nullptr;    // hover label: names the line under the pointer
    QLabel* Cur_img = nullptr;   // the image of the quantity edited (ImgList)
    QLabel* magnify_ = nullptr;  // magnifier, with its read-out and picks
    QLabel* Labelx = nullptr;
    QLabel* labely = nullptr;
    QLabel* cen_x1 = nullptr;
    QLabel* cen_x2 = nullptr;
    QLabel* Picture1[5] = {};   // wheel pictures: plan 0 x, plan 1 x, angle offset, brut line, X-line
    QLabel* Label3 = nullptr;   // "LASER"
    QLabel* Label_com[2] = {};  // hand "j" and ";"
    QLabel* Label9[2] = {};     // START / PAUSE, and STOP
    QLabel* label10[2] = {};    // feed mode, and the feed size

signals:
    // The operator closes the window: the station shuts down.
    void closing();
    // The windows go back to their layout: the window was resized or restored after start-up,
    // or "&Set-Window" was chosen.
    void layoutWanted();
    // The window was minimised after start-up.
    void minimised();

protected:
    // An Alt key the shortcut keys act on is theirs, not a menu's mnemonic.
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    // Character keys go to the command keys, key releases (with their Shift, Ctrl and Alt) to
    // the shortcut keys.
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    // Asks for the layout once the current events are through, unless one is running by then.
    void WantLayoutSoon();

    Station& st_;
    bool layingOut_ = false;
    friend void setwindowsize(Station& st);
};

// One widget paints the video frame (or the still) and then the overlay over it. It repaints
// when the camera delivers a frame, and when the picture it would paint (frame, still, overlay,
// transparency) has changed since it last painted: it looks each time the event loop has handled
// its events, so a still stone costs no timer.
class MeasuringView : public QWidget {
    Q_OBJECT
public:
    explicit MeasuringView(Station& st, QWidget* parent = nullptr);
    ~MeasuringView() override;
    QSize sizeHint() const override { return {768, 576}; }

protected:
    void paintEvent(QPaintEvent* e) override;
    // The measuring-view mouse (measuring_view_mouse.cpp). Presses belong to the view, not to
    // dragging the window.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    // What the view's picture is made of; a change means a repaint.
    struct Look {
        const void* camera = nullptr;
        quint64 frame = 0;
        qint64 still = 0;
        qint64 overlay = 0;
        uint32_t colorKey = 0;
        int alpha = 0;
        int flags = 0;
        bool operator==(const Look&) const = default;
    };
    Look CurrentLook() const;
    void ListenToCamera();
    // Repaints when the picture would change.
    void LookAgain();

    Station& st_;
    bool pressed_ = false;  // a press on the view waits for its release (the click)
    Look painted_;
    const void* listening_ = nullptr;
};

// ---- The Video menu's items ----
// The Freeze item's caption for measurement's ViewFrozen.
QString FreezeCaption(const Station& st);
// The brightness item's caption for measurement's MeasuringBrightnessOn.
QString BrightnessCaption(const Station& st);
void FreezeClick(Station& st);
void GrabClick(Station& st);
void LivePreviewClick(Station& st);
void LivePreviewTick(Station& st);
void PreviewTick(Station& st);
void RealImageClick(Station& st);
void BrightnessToggleClick(Station& st);
