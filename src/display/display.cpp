#include "core/main1.h"
#include "display/display_services.h"

void RedrawPlanOutlines(Station& st) {
    ++st.display.RedrawCount;
    if (st.windows.Main) st.windows.Main->update();
}

void PaintOverlay(Station&, QPainter&, const QSize&) {}
