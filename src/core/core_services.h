#pragma once
// Services of the application core that other subsystems call.
#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>

#include "base/numeric.h"
#include "base/record_file.h"
#include "core/station.h"
#include "base/text_files.h"

// ---- Operator state ----
void ReleaseCommandLock(Station& st);
// Fills the per-shape suffixes "_57", "_m", ... of st.core.ShapeSuffixes.
void FillShapeSuffixes(Station& st);

// ---- The bruting job's amounts (st.core.Job) ----
// Stores a value and how its box shows it (General, Whole or Hundredths); the value kept is the
// number the box's text reads (a whole or two-decimal amount is rounded as its box writes it).
void StoreJobAmount(JobAmount& amount, double value, AmountShown shown);
// Stores an operator's edit in an amount's box: the number the text reads (0 when none), and
// the text as typed.
void TypeJobAmount(JobAmount& amount, const QString& text);
// The text an amount's box shows: empty while not set, the text typed after an edit.
QString JobAmountText(const JobAmount& amount);

// Names who asks for changes of the job's amounts (st.core.JobAmountAsker) while it lives; the
// asker before it is named again after. The operator's own edits of the target or safety and the
// measurements hold one around their work, refresh included.
class AmountAsk {
public:
    AmountAsk(Station& st, AmountAsker asker);
    ~AmountAsk();
    AmountAsk(const AmountAsk&) = delete;
    AmountAsk& operator=(const AmountAsk&) = delete;

private:
    Station& st_;
    AmountAsker before_;
};

// ---- What may act while the machine works ----
// The commands and controls that could reach a running job from outside it: each is asked here
// whether it may act in the machine's present state.
enum class GuardedCommand : int8_t {
    FeedCounterReset,  // the feed counters to 0: "R", the side panel's "0" beside the fed counter
    FedCounterEdit,    // typing into the side panel's fed-counter box
    RecordLoad,        // a saved stone, a plan record, "LOAD ZUZ" or a rough folder made the working stone
    RegisterLoad,      // register values loaded from a file (the safety and the feed among them)
    OperatorInput,     // any other click, key or close: only the marking table's work holds it back
    MarkingTableStart, // a marking run, a homing or a stroke of the marking table, which holds the
                       // rest of the input while it runs (the marking room orders its own runs)
    NewStone,          // a new stone begun in place of the working one: File > New, "Unclear the Screen"
    TargetChange,      // a new value of the job's target, asked by whoever `AmountAsk` names now:
                       // only the target's own edit and a measurement may change a job's
    SafetyChange,      // a new value of the job's safety: only the safety's own edit may change a job's
};
// Why `command` may not act in the machine's present state: a bruting job RUNNING or PAUSED, a
// marking run or a homing, the manual marking sequence. One line; empty when it may act. While
// the marking table works, every command gets the one line the marking windows show.
QString MachineCommandRefusal(const Station& st, GuardedCommand command);
// Tells the operator the refusal (as START tells its own) and answers true; false, telling
// nothing, when the command may act.
bool RefuseMachineCommand(Station& st, GuardedCommand command);
// The refusal told about a bruting job, while it still stands, goes once that job has ended: it
// would no longer be true.
void EndJobRefusalNotice(Station& st);

// ---- Files that could not be used as they stand ----
// Tells the operator about a file (problem names it first): during start-up the line joins the
// one start-up message; otherwise it is shown at once under the title.
void ReportFileProblem(Station& st, const QString& problem, const QString& title);
// The one start-up message of every file problem collected; nothing when there was none.
void TellStartupProblems(Station& st);
// A quoted value cut to a short excerpt, so that a damaged file cannot fill a message.
QString Excerpt(const QString& text, int maxChars = 40);
// The file name as the operator knows it: the path inside the program folder.
QString FileLabel(const Station& st, const QString& path);
// A picture file (BMP, JPEG, PNG), read only when it is a regular file of a sane size: a named
// pipe or a folder in its place gives a null picture at once.
QImage ReadPictureFile(const QString& path);

// ---- Information box ----
// The title of the station's information messages.
extern const char* const InformationTitle;
// Shows the text in the information box `FrmMSG` and returns at once: one box, whose text the
// next call replaces; Esc, Enter and its OK button close it.
void ShowInformation(Station& st, const QString& text);

// ---- Wheel notches ----
// Modifier codes of a mouse or wheel event: Shift 1, Ctrl 2, Alt 4, added.
int ModifierCode(Qt::KeyboardModifiers modifiers);
// One notch on a value box: the box's number (0 when it holds none) moved by f x direction x step,
// f by the modifiers held (none or Shift 0.1, Ctrl 0.2, Shift+Ctrl 0.5, Alt 0.3, Shift+Alt 1,
// Ctrl+Alt 2, anything else 0.1). The new text; "0" for a result below 0.
QString TextBoxWheelValue(const QString& text, int direction, int modifier, double step);
// One notch over wheel picture `index` (0 plan 0 x, 1 plan 1 x, 2 angle offset, 3 brut line,
// 4 X-line) toward direction +1 (away from the operator) or -1; Ctrl is tested before Shift.
// The angle offset and the brut line stay while a bruting run runs. The proportions are
// refreshed after every notch.
void WheelAction(Station& st, int index, int direction, int modifier);

// ---- The measuring view ----
// Sets measurement's ViewFrozen, with or without a main window; the Video menu's Freeze item
// mirrors it.
void SetViewFrozen(Station& st, bool frozen);
// Ticks item `item` of the Plan menu (0 "Plan-&1" .. 3), or of the draw-style menu (0 "Wireframe",
// 1 "Solid", 2 "Shaded"); the main window's menu shows the tick.
void TickPlanMenuItem(Station& st, int item, bool checked);
void TickDrawStyleMenuItem(Station& st, int item, bool checked);
