#pragma once
// Which control holds which register line, and moving a value between a line and its control.
#include <QString>
#include <cstdint>
#include <vector>

#include "core/register/program_check.h"

class Station;
class QWidget;

namespace reg {

enum class HolderKind {
    Scroll,     // scroll bar value, 16-bit
    Check,      // check box 0 unticked, 1 ticked, 2 greyed
    ListIndex,  // position in a list
    Text,       // text box or list text
    Caption,    // label
    Progress,   // progress bar, single precision
    Colour,     // guide-line sample colour, 32-bit
    Property,   // a 16-bit property of the window itself
};

struct Holder {
    int Line;
    char Window;
    const char* Name;
    HolderKind Kind;
};

// Every held line, in line order.
const std::vector<Holder>& Holders();
const Holder* HolderOfLine(int line);

QWidget* HolderControl(Station& st, const Holder& h);
QWidget* FindControl(Station& st, char window, const QString& name);

// Sets the control from register text. False when the control cannot take the text: it then
// keeps its value (or, out of range, the nearest value it can take) and problem says why.
bool SetHolder(Station& st, const Holder& h, const QString& text, QString* problem = nullptr);
// The control's value in the text form the register stores.
QString HolderText(Station& st, const Holder& h);

// A single-precision number as its shortest text.
QString SingleText(float x);

// Sets the speed ranges of the bruting panel's MOne and MTwo from four texts; false when one is
// not a number (the ranges then stay).
bool SetSpeedRanges(Station& st, const QString& m1Min, const QString& m1Max, const QString& m2Min,
                    const QString& m2Max);

// MoveStepSize and FineStep from the side panel's move-step list.
void TakeMoveStep(Station& st);

}  // namespace reg
