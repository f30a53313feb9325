#pragma once
// Services of the overlay and the 3D viewer.
#include "core/station.h"

// Clears the measuring view and draws every shown plan, the guide lines and the dial.
void RedrawPlanOutlines(Station& st);

class QPainter;
class QSize;
// Paints the overlay (plans, guide lines) over the measuring view.
void PaintOverlay(Station& st, QPainter& p, const QSize& size);
