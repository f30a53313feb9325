#pragma once
// Services of the application core that other subsystems call.
#include <QByteArray>
#include <QString>

#include "base/numeric.h"
#include "base/record_file.h"
#include "core/station.h"
#include "base/text_files.h"

class main1;
class QWidget;

// ---- Operator state and start-up defaults ----
void InitDefaults(Station& st);
// The second pass of defaults that the main window's load makes (text tables, plan defaults).
void InitSecondPassDefaults(Station& st);
void InitTextTables(Station& st);
void ReleaseCommandLock(Station& st);
// The main window, created on first use.
main1& GetMain1(Station& st);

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

// ---- Information box, about box and small services ----
// Help batch files, calculator and editor of the main window's menus.
void RunHelpBatch(Station& st, const QString& name);
void RunCalculator(Station& st);
void RunTextEditor(Station& st);
// The title of the station's information messages.
extern const char* const InformationTitle;
void ShowInformation(Station& st, const QString& text);
void ShowAboutBox(Station& st);
// Copies the whole screen, with the main window shown, to the clipboard.
void GrabScreen(Station& st);
// Starts "your.bat" of the program folder; a missing one is reported once.
void RunUserBatch(Station& st);
// Commands for an overlay video device: there is none, the answer is always empty.
QString MciCommand(const QString& command);

// ---- Services of the main window that other Parts complete ----
// Clears the highlight of the result boxes and redraws.
void ClearFieldHighlight(Station& st);
// Ticks (or unticks) item `item` of the Plan menu ("Plan-&1", "Plan-&2").
void SetPlanMenuItemChecked(Station& st, int item, bool checked);
// Ticks (or unticks) item `item` (0 "Wireframe", 1 "Solid", 2 "Shaded") of the draw-style menu.
void SetDrawStyleMenuItemChecked(Station& st, int item, bool checked);
