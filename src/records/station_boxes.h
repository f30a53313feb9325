#pragma once
// The boxes of other windows that the database routines and the daily log read and write: the
// side panel's result boxes, the register lines that a window holds, the register editor's
// boxes. A window that has not been made yet is not made for this: its state stands for it.
#include <QString>

class Station;

namespace boxes {

// A register line and the control that holds it.
struct HeldLine {
    char Holder;       // 'B' bruting panel, 'E' register editor
    const char* Name;  // the control
    int Line;
};
constexpr HeldLine StartTime{'B', "ScStartTime", 41};
constexpr HeldLine CycleFile{'E', "TxtCycle", 149};
constexpr HeldLine ProgramFile{'E', "TxtProgram", 150};
constexpr HeldLine RecentReport{'E', "TxtRecentRpt", 174};
constexpr HeldLine ReportZoom{'E', "TxtRptZoom", 175};
constexpr HeldLine LastRecord{'E', "TxtLastRecord", 193};

// The text the control shows, or the register value when its window has not been made.
QString HeldText(Station& st, const HeldLine& line);
// Sets the control (when its window exists) and the register value.
void SetHeldText(Station& st, const HeldLine& line, const QString& text);

// A result box of the side panel by name ("ScWeight", "ScMainP(0)"): the panel's text as shown,
// or the result panel state when there is no side panel.
QString PanelText(Station& st, const QString& name);
// Sets the result panel state and the side panel's box.
void SetPanelText(Station& st, const QString& name, const QString& text);

// The side panel's row-number box TxtRec.
void SetSidePanelRecordNumber(Station& st, const QString& text);
// A box of the register editor that holds no register line (TxtRcRec), when the editor exists.
void SetRegisterEditorBox(Station& st, const QString& name, const QString& text);
// The text of such a box; empty when the editor has not been made.
QString RegisterEditorBox(Station& st, const QString& name);

// An entry of a folder by name, whatever the case of an existing one ("DBases", "Dbases"); the
// name as given when there is none.
QString EntryAnyCase(const QString& folder, const QString& name);

}  // namespace boxes
