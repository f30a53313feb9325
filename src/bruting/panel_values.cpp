// The bruting panel's working values: the state holds them, the panel shows them.
#include <algorithm>

#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"

namespace {

void Show(Station& st) { st.BrutingPanel().ShowWorkingValues(); }

}  // namespace

void ShowRunLook(Station& st) { st.BrutingPanel().ShowRunLook(); }

double JobNumber(const Station& st, const QString& name) { return num::ReadNumber(st.stonemodel.Panel.At(name)); }

void SetJobText(Station& st, const QString& name, const QString& text) {
    st.stonemodel.Panel.Text[name] = text;
    ShowSidePanelText(st, name);
}

void RunProcessTimer(Station& st, bool on) {
    st.bruting.ProcessTimerOn = on;
    st.BrutingPanel().ShowProcessTimer();
}

void SetRunModeCaption(Station& st, const QString& caption) {
    st.bruting.RunModeCaption = caption;
    Show(st);
}

void SetRunDirectionCaption(Station& st, const QString& caption) {
    st.bruting.RunDirectionCaption = caption;
    Show(st);
}

void SetPanelFeed(Station& st, double feed) {
    st.bruting.PanelFeed = feed;
    Show(st);
}

void SetFeedScroll(Station& st, int32_t value) {
    auto& r = st.bruting;
    r.FeedScroll = std::clamp(value, r.FeedScrollMin, r.FeedScrollMax);
    Show(st);
}

void SetMyPixLimit(Station& st, double limit) {
    st.bruting.MyPixLimit = limit;
    Show(st);
}

void SetZTimeShown(Station& st, double value) {
    st.bruting.ZTimeShown = value;
    Show(st);
}
