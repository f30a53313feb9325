#pragma once
// The layout file "\winpos.txt" read into window rectangles that fit the screen. No windows here:
// setwindowsize applies the result.
#include <QRect>
#include <QStringList>
#include <array>
#include <cstdint>

namespace layout {

constexpr double TwipsPerPixel = 15.0;
// The smallest window a layout can make (a usable window), capped by the screen.
constexpr int MinimumWidth = 160, MinimumHeight = 120;
// Beyond this many pixels no screen reaches: such a value is damage, not a layout.
constexpr double LargestPixels = 16384;

// The layout of a new program folder, in twips (left, top, width, height of the six blocks):
// a block that holds no usable rectangle takes its place here.
constexpr double DefaultBlocks[6][4] = {{0, 0, 11520, 8925},      {12000, 9900, 6000, 3000},
                                        {11700, 0, 6300, 9480},   {0, 9900, 5800, 5400},
                                        {6000, 9900, 5700, 5400}, {12000, 9900, 6000, 4500}};

struct Block {
    bool Present = false;  // the file holds the block's five items
    bool Usable = false;   // the window is placed (from the file or, for a damaged block, the default)
    QRect Rect;            // in pixels, inside the available screen area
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

// items: every item of the file in order (label, left, top, width, height) x 6, then the two
// video offsets. available: the screen area the windows must lie in.
WindowLayout ComputeWindowLayout(const QStringList& items, const QRect& available);

}  // namespace layout
