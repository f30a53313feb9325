#pragma once
// The image print windows computed without a window: what a window takes from its layout file
// and the station when it loads, where its pictures stand, the value labels and the layout file
// written when it closes. Positions and sizes are in twips (15 to a pixel).
#include <QPoint>
#include <QRect>
#include <QString>
#include <array>

#include "core/station.h"

// imagform shows the top view "u2.bmp" and the side view "u1.bmp" under the value labels;
// imagfor1 shows "u1.bmp" alone.
enum class ImagePrintKind { Form = 0, Single = 1 };

// The state of one open image print window.
struct ImagePrintView {
    QRect Window;                     // left, top, width, height
    std::array<QPoint, 2> Picture{};  // left and top of pictures 0 and 1
    std::array<float, 2> Magnification{1, 1};
    int Selected = 0;         // the picture that magnifying, dragging and the reset move
    bool AutoMagnify = true;  // "&Auto-Magnify" checked
};

// The layout file of the window in the view (ViewFlag 0: top view): "image0", "image1",
// "imag10", "imag11".
QString ImageLayoutFileName(ImagePrintKind kind, int16_t viewFlag);
// The layout file is read only when the marker file "image" holds more than 2 bytes.
bool ImageLayoutMarkerAllows(const Station& st);

// The least width of imagform's inside: the width that holds every control of its design whole
// (the value labels and both pictures at their design places), so that its page prints whole. A
// narrower window from the layout values is widened to it. imagfor1 has none (0).
int ImagePrintLeastWidth(ImagePrintKind kind);

// The load: the layout values (from the view's layout file when the marker allows, else as the
// last closing left them), the window's place and size, the pictures' places and the
// magnifications, with auto-magnify sizing the selected picture after the current plan.
ImagePrintView LoadImagePrintView(Station& st, ImagePrintKind kind);

// Where the layout puts the window's height and the pictures, for a window whose inside is
// insideWidth wide and whose whole width is windowWidth.
struct ImagePrintArrangement {
    int WindowHeight = 0;
    std::array<QRect, 2> Picture{};
};
ImagePrintArrangement ArrangeImagePrint(const Station& st, ImagePrintKind kind, const ImagePrintView& view,
                                        int insideWidth, int windowWidth);

// The scroll bar's value for a magnification (its hundredfold when it lies strictly between 1
// and 10, else 100) and the magnification text "X=2.50".
int MagnificationScrollValue(float magnification);
QString MagnificationText(float magnification);

// The fifteen value labels of imagform; a label that shows nothing is empty.
std::array<QString, 15> ImageFormLabels(const Station& st);
// True for a shape code above 1: the "Y=" label shows.
bool ImagePrintFancyShape(const Station& st);

// The unload: the window's values become the layout values, which are written into the layout
// file of the current view, and the report-picture mode ends. False with a reason when the file
// could not be written (the values are kept for the next opening all the same).
bool SaveImagePrintLayout(Station& st, ImagePrintKind kind, const ImagePrintView& view, QString* problem);

// "&Load": the stone's own pictures, kapan, lot and serial run together and followed by "1.bmp"
// (picture 0) and "2.bmp" (picture 1), in the program folder. Empty with a reason when the
// identity does not make one file name.
QString StonePictureStem(const Station& st, QString* problem);
