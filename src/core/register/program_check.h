#pragma once
// Checks of a bruting program file (".STS", the register's line format) before anything of it is
// applied. No windows here: the limits that windows hold are handed in.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "core/register/register_services.h"

namespace program {

// Ranges that the holder windows decide.
struct Limits {
    int ZoetMin = 0, ZoetMax = 250;                        // the side panel's ZoetTime scroll bar
    int OffMin = 0, OffMax = 60;                           // its OffTime scroll bar
    int AutoOptions = 3, CutOptions = 3, ZoetOptions = 3;  // entries of OpnAuto, OpnCut, OpnZoet
    int MoveSteps = 4;                                     // entries of the side panel's MoveStep list
};

// The last line a program must have.
constexpr int LastAppliedLine = 199;

// Why the program cannot be applied, or empty when every applied line is good. Quoted values
// are cut to a short excerpt.
QString CheckProgramValues(const QStringList& values, const Limits& limits);

}  // namespace program

namespace reg {
// A text that is a number as a whole (blanks around it allowed).
bool WholeNumber(const QString& text, double& value);
// A number, "True" or "False" as a 16-bit integer (halves to even).
bool ToInt16Value(const QString& text, int16_t& value);
}  // namespace reg
