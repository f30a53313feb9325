#pragma once
// Services of the overlay and the 3D viewer.
#include "core/station.h"

// Clears the measuring view and draws every shown plan, the guide lines and the dial.
void RedrawPlanOutlines(Station& st);

// The 2D overlay of the shown plans (mode 1 as the redraw and the measuring-view drag draw it)
// and the guide lines (X-line, brut line, adjust line).
void DrawModelOverlay(Station& st, int mode);
void DrawGuideLines(Station& st);

class QPainter;
class QSize;
// Paints the overlay (plans, guide lines) over the measuring view.
void PaintOverlay(Station& st, QPainter& p, const QSize& size);

// ---- The 3D scene and the overlay picture ----
// The start-up scene on the measuring view: one orthographic camera, one light and, unless
// "Old 3D" is set, mesh 1 with room for the plan meshes, shown and coloured "no-1".
void PrepareScene(Station& st);
// The overlay picture sized to the measuring view and cleared to the colour key.
void ClearOverlay(Station& st);
// What the renderer reads of the station: view, centres, zoom, raster operation, draw style,
// the current plan's shape and the overlay colours.
viewer3d::RenderView RenderViewOf(const Station& st);
// The visible flag of scene mesh record `mesh` (record k + 1 shows plan slot k, also beyond
// the live meshes).
void SetSceneMeshVisible(Station& st, int mesh, bool visible);
bool SceneMeshVisible(const Station& st, int mesh);

// ---- The fancy outline ----
// Moves the current fancy plan's outline so that its widest circle sits on the view centre.
void CenterFancyPlan(Station& st);
