#pragma once
// Services of the overlay and the 3D viewer.
#include "core/station.h"

// Clears the measuring view and draws every shown plan, the guide lines and the dial.
void RedrawPlanOutlines(Station& st);

class QPainter;
class QSize;
// Paints the overlay (plans, guide lines) over the measuring view.
void PaintOverlay(Station& st, QPainter& p, const QSize& size);

// ---- Scene meshes and the fancy outline ----
// The visible flag of scene mesh `mesh` (mesh k + 1 shows plan slot k).
void SetSceneMeshVisible(Station& st, int mesh, bool visible);
bool SceneMeshVisible(const Station& st, int mesh);
// Moves the current fancy plan's outline so that its widest circle sits on the view centre.
void CenterFancyPlan(Station& st);
