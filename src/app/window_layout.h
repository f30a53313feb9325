#pragma once
// The layout file "\winpos.txt" read into window rectangles that fit the screen. No windows here:
// setwindowsize applies the result.
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace layout {

constexpr double TwipsPerPixel = 15.0;
// The smallest window a layout can make (a usable window), capped by the screen.
constexpr int MinimumWidth = 160, MinimumHeight = 120;
// Beyond this many pixels no screen reaches: such a value is damage, not a layout.
constexpr double LargestPixels = 16384;

// The layout of a new program folder, in twips (left, top, width, height of the six blocks):
// a block that holds no usable rectangle takes its place here. It fills a 1920 x 1080 screen:
// the main window, the side panel and the bruting panel side by side, the chart and the Entry
// Window below the bruting panel; on a 1600 x 1200 screen the bruting panel goes below the main
// window (see WindowNeeds).
constexpr double DefaultBlocks[6][4] = {{0, 0, 11520, 8925},     {24180, 8160, 2400, 4830},
                                        {11580, 0, 6300, 12930}, {17910, 8160, 3000, 7755},
                                        {17910, 0, 10560, 7620}, {20940, 8160, 3200, 7500}};

// What the windows themselves ask of their places: the smallest size their controls need, the
// frame (title bar and borders) around that size, and whether the window shows at start-up.
struct WindowNeeds {
    QSize Smallest{0, 0};
    QSize Frame{0, 0};
    bool ShownAtStart = true;
    // A window whose controls scroll where it is smaller than they need: the size they need
    // (empty for a window that does not scroll) and the width of a scroll bar, which it is given
    // besides where the screen has room.
    QSize Content{0, 0};
    int ScrollBar = 0;
};
// The title bar and borders assumed for a framed window the window manager has not framed yet,
// where it has framed none of the station's windows either.
constexpr int AssumedFrameWidth = 2, AssumedFrameHeight = 30;

// The frame (its border on each side) the window manager will draw around a window it has not
// framed yet: the largest of the frames it has drawn around the station's windows, side by side;
// with none drawn, the assumed one (its title bar above, a border each side).
QMargins FrameEstimate(const std::vector<QMargins>& drawn);

// A window's outer rectangle once its frame is drawn, moved back wholly onto the area (and made
// as small as the area where it is larger); the rectangle itself where it lies on the area.
QRect BackOnScreen(const QRect& outer, const QRect& area);

struct Block {
    bool Present = false;  // the file holds the block's five items
    bool Usable = false;   // the window is placed (from the file or, for a damaged block, the default)
    QRect Rect;            // in pixels, inside the available screen area: frame position, inner size
};

struct WindowLayout {
    std::array<Block, 6> Blocks;
    bool HasOffsetX = false, HasOffsetY = false;
    double VideoOffsetX = 0;
    int16_t VideoOffsetY = 0;
    // What had to be left out or changed for a value that no layout can have; empty when the
    // file is sound (a rectangle moved onto the screen is not a problem).
    QStringList Problems;
};

// The place of a window whose outer rectangle wants to be `wanted`, among windows whose outer
// rectangles are `taken`, inside the area: where it covers none of them, its own place; else the
// nearest free place of its size; else, for a window that can be smaller (smallest: its least
// outer size; needs: its scrolling), the free place that keeps most of its size. With no free
// place at all, its own place.
QRect FreeWindowPlace(const QRect& wanted, const QSize& smallest, const WindowNeeds& needs, const QRect& area,
                      const std::vector<QRect>& taken);

// The windows of the layout file's six blocks, in the file's order.
enum LaidOutWindow : int { MainWindow, CameraPanel, SidePanel, Chart, BrutingPanel, EntryWindow };

// How soon a running job needs a shown window's keys, from the last to the soonest: the chart has
// none; the Entry Window; the main window's menus; the camera panel's jog labels; the side
// panel's machine buttons; the bruting panel's machine keys; and soonest of all the run keys that
// pause and stop a job: the bruting panel's START, PAUSE and STOP and the main window's run keys,
// which repeat them.
enum class JobNeed : int { Chart, EntryWindow, MainWindow, CameraPanel, SidePanel, MachineKeys, RunKeys };

constexpr JobNeed JobNeedOf(LaidOutWindow window) {
    switch (window) {
    case MainWindow: return JobNeed::MainWindow;
    case CameraPanel: return JobNeed::CameraPanel;
    case SidePanel: return JobNeed::SidePanel;
    case Chart: return JobNeed::Chart;
    case BrutingPanel: return JobNeed::MachineKeys;
    case EntryWindow: return JobNeed::EntryWindow;
    }
    return JobNeed::Chart;
}

// A window shown on the screen, as a window opened later sees it: its outer rectangle and how
// soon a running job needs its keys. A window opened earlier ranks with the chart; one kept above
// the others (when the window opened is not) with the machine keys, as a window placed under it
// would be hidden.
struct ShownWindow {
    QRect Outer;
    JobNeed Need = JobNeed::Chart;
};

// The place of a window the operator opens later, whose outer rectangle wants to be `wanted`:
// on the screen, as large as it fits, and where it covers none of the shown windows as
// FreeWindowPlace finds it. Where the screen is full, the place of that size that covers least of
// the windows a running job needs soonest (least of the soonest, then of the next, ...), of equal
// places the nearest: it never covers the bruting panel while another place exists.
QRect OpenedWindowPlace(const QRect& wanted, const QSize& smallest, const WindowNeeds& needs,
                        const QRect& area, const std::vector<ShownWindow>& shown);

// items: every item of the file in order (label, left, top, width, height) x 6, then the two
// video offsets. available: the screen area the windows must lie in. A window is never smaller
// than its needs say; one that has to be moved or enlarged to fit and then covers another goes
// to the nearest free place of the screen (FreeWindowPlace), when there is one. A window whose
// controls scroll may be lower or narrower than they need, to fit the screen or a free place.
WindowLayout ComputeWindowLayout(const QStringList& items, const QRect& available,
                                 const std::array<WindowNeeds, 6>& needs = {});

}  // namespace layout
