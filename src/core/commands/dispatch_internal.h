#pragma once
// Steps shared by the two key-command dispatchers (core only).
#include <QString>
#include <functional>

#include "core/core_services.h"
#include "definitions/definitions_services.h"

namespace dispatch {

// Puts overlay style 0..4 in force and keeps it in the register: 1 the 2D line overlay, the
// others the plans as meshes drawn in that camera style, all plans shown from plan slot 0.
void ApplyOverlayStyle(Station& st, int16_t style);

// ---- Small steps of both dispatchers ----
// The main window's pointer by its standard cursor number (1 arrow, 6 and 8 diagonal sizing,
// 7 vertical sizing, 9 horizontal sizing, 10 up arrow, 12 no-drop).
void SetMainCursor(Station& st, int cursorCode);
// Re-reads the symmetry and cut-class tables of the current shape.
void ReloadClassTables(Station& st);
// The camera's draw style, with the draw-style menu ticks following it.
void SetCameraDrawStyle(Station& st, int style);
// The plan meshes: item 0 of the Plan menu ticked and mesh 1 (plan 0) shown.
void ShowFirstPlanMesh(Station& st);

// ---- Runs ----
// While a run started by a dispatcher (or any measuring run) is active, keys that start
// another run or turn the stage are ignored.
bool RunStartRefused(const Station& st);
// Marks a run started by a dispatcher for its lifetime.
class RunScope {
public:
    explicit RunScope(Station& st) : st_(st) { ++st_.core.CommandRunDepth; }
    ~RunScope() { --st_.core.CommandRunDepth; }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    Station& st_;
};
// Calls a measuring, capture or auto-plan service, or its stand-in when one is set.
void CallService(Station& st, const QString& name, const std::function<void()>& service);

// ---- The value and stage keys (digits, "+", "-", "!") by EditState ----
void HandleValueKey(Station& st, int16_t code);

// ---- The measuring and planning entries of the shortcut dispatcher ----
void GMinimaRun(Station& st);
void RingImageCapture(Station& st);
void DiaDeviationRun(Station& st);
void EightViewStillCrownFromPlan(Station& st);  // Ctrl+Q
void EightViewStill(Station& st);               // Ctrl+Z
void EightViewCrownFromPlan(Station& st);       // Ctrl+A
void ImageSetCapture(Station& st);              // Ctrl+K
void SingleSideMeasurement(Station& st);        // Ctrl+S
void TiltedAutoPlan(Station& st);               // Ctrl+J
void StraightAutoPlan(Station& st);             // Alt+J
void CircleThroughPresses(Station& st);         // Ctrl+O
void AngleLine(Station& st);                    // Ctrl+[
void AutomaticReport(Station& st);

}  // namespace dispatch
