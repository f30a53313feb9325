#pragma once
// The main window as the rooms below it see it: the one way they reach it. The station owns the
// view; app/ puts the main window's own in place when it makes the station. This base does
// nothing (and answers empty), as the main window's view does while there is no main window:
// none is made for a caller.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <Qt>
#include <functional>

class QAction;
class QMenu;
class QObject;
class QWidget;

// The parts of the state that the main window mirrors.
enum class MainViewPart {
    // The Plan menu's and the draw-style menu's ticks: core's PlanMenuChecked and
    // DrawStyleMenuChecked.
    MenuTicks,
    // The Video menu's Freeze item: measurement's ViewFrozen, "Un&Freeze" while frozen, "&Freeze"
    // while live.
    Freeze,
    // The progress bar: measurement's Progress.
    Progress,
    // The settings items, enabled and ticked by the settings access and "Allow"; those a bruting
    // run locks follow BrutingRunActive().
    SettingsMenus,
};

class MainView {
public:
    MainView() = default;
    MainView(const MainView&) = delete;
    MainView& operator=(const MainView&) = delete;
    virtual ~MainView() = default;

    // Whether the main window has been made; whether `w` is it.
    virtual bool Exists() const { return false; }
    virtual bool Is(const QWidget*) const { return false; }

    // ---- Showing ----
    // Redraws the overlay (plans, guide lines, dial) and shows it.
    virtual void Repaint() {}
    // Shows the window and its measuring view again as they are drawn, without a redraw.
    virtual void Update() {}
    virtual void Show() {}
    // Makes the main window the active window; gives it the keyboard focus.
    virtual void Activate() {}
    virtual void Focus() {}
    virtual bool Minimised() const { return false; }
    virtual QRect Geometry() const { return {}; }
    // The title caption and the pointer shape over the window.
    virtual void SetTitle(const QString&) {}
    virtual void SetCursor(Qt::CursorShape) {}
    // A long step under way: the busy pointer and `status` on a line at the foot of the window,
    // shown at once; an empty status ends both.
    virtual void ShowBusy(const QString& /*status*/) {}

    // ---- The measuring view ----
    // Its size, and a picture of what it shows (video, still and overlay).
    virtual QSize ViewSize() const { return {}; }
    virtual QImage GrabView() { return {}; }
    // The still shown instead of the live video (frozen view, preview); null while live. Setting
    // it shows the view again.
    virtual QImage Still() const { return {}; }
    virtual void SetStill(const QImage&) {}
    // Drops the still and the "FROZEN" marker: the view shows the live video again.
    virtual void ClearStill() {}
    // The "FROZEN" marker over the view.
    virtual void ShowFrozenMarker(bool) {}
    // The progress bar (made on first use) placed at `top`, `width` wide, at its own height.
    virtual void PlaceProgress(int /*top*/, int /*width*/) {}
    // The magnifier: flips it and answers whether it was shown (with no magnifier nothing changes
    // and the answer is `otherwise`); whether it is shown; shows or hides it with its readouts,
    // shown at the top left corner of the view.
    virtual bool ToggleMagnifier(bool otherwise) { return otherwise; }
    virtual bool MagnifierShown() const { return false; }
    virtual void ShowMagnifier(bool) {}
    // Clears the highlight of the result boxes and redraws.
    virtual void ClearFieldHighlight() {}
    // Copies the whole screen, with the main window shown, to the clipboard; false when the
    // desktop gave no picture of it.
    virtual bool GrabScreen() { return false; }

    // ---- The state it mirrors ----
    // A part of the station's state that the main window only shows changed; the window shows
    // that part again as the state holds it.
    virtual void StateChanged(MainViewPart) {}

    // ---- Menus ----
    // Pops up the "Laborator&y" or the "&Operations" menu at `globalPos` (screen coordinates).
    virtual void PopupLaboratoryMenu(const QPoint&) {}
    virtual void PopupOperationsMenu(const QPoint&) {}
    // The "&File" menu and its "E&xit" item, which ends the station (a marking activity stops
    // first); null while there is no main window.
    virtual QMenu* FileMenu() const { return nullptr; }
    virtual QAction* ExitItem() const { return nullptr; }

    // ---- Clocks ----
    // Stops or starts the 500 ms clock (Timer4); answers whether it was running.
    virtual bool SetClockRunning(bool) { return false; }
    // Runs `tick` on the 500 ms blink timer while `receiver` lives.
    virtual void OnBlinkTick(QObject* /*receiver*/, std::function<void()> /*tick*/) {}
};
