// The bruting panel's working values: the state holds them, the panel shows them.
#include <algorithm>
#include <cmath>

#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

void Show(Station& st) { st.BrutingPanel().ShowWorkingValues(); }

}  // namespace

void ShowRunLook(Station& st) { st.BrutingPanel().ShowRunLook(); }

void SetJobAmount(Station& st, JobAmount& amount, double value, AmountShown shown) {
    // The amount is stored first, as both displays are filled from the station's state.
    StoreJobAmount(amount, value, shown);
    st.SidePanel().ShowJobAmounts();
    ShowFeedFigures(st);
}

void ShowJobFed(Station& st) {
    st.SidePanel().ShowJobAmounts();
    ShowFeedFigures(st);
}

bool TypeGuardedJobAmount(Station& st, JobAmount& amount, const QString& text, GuardedCommand change) {
    // The refusal is asked for only when the number really changes, so typing the same amount
    // again passes even where a change would be refused. On false the amount and the brut line are
    // untouched.
    if (num::ReadNumber(text) != amount.Value && RefuseMachineCommand(st, change)) return false;
    TypeJobAmount(amount, text);
    // The line goes where the typed target puts it, so that the next refresh measures this target
    // and not the line's old one (the refresh then tells a target the view cannot hold).
    if (change == GuardedCommand::TargetChange)
        if (const auto line = BrutLineForTarget(st, amount.Value)) st.core.BrutLine = *line;
    return true;
}

void ShowFeedFigures(Station& st) {
    panel::FillFeedFigures(st);
    for (const char* name : {"TxtPix", "TMICL", "ScMainActH", "ScMainActHDash", "Mic12"}) ShowSidePanelText(st, name);
}

void SetJobText(Station& st, const QString& name, const QString& text) {
    // The text is kept in the state before it is shown, since the display call gets only the name.
    st.stonemodel.Panel.Text[name] = text;
    ShowSidePanelText(st, name);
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

void FeedBarFollowsScroll(Station& st) {
    auto& r = st.bruting;
    FeedBarValues& bar = r.FeedBar;
    const double sideFeed = std::fabs(st.core.Job.Fed.Value);
    const int own = num::NearestInt(std::fabs(r.PanelFeed));
    // The bar drops to 0 once it stands within 3 of its maximum, or when either feed has outgrown
    // it. With maximum 100, a value of 96 still follows the feed, while 97 resets. The 64-bit sum
    // cannot overflow near the top of the int range.
    if (int64_t(bar.Value) + 3 < bar.Maximum && sideFeed < bar.Maximum && own <= bar.Maximum)
        bar.SetValue(own);
    else
        bar.SetValue(0);
    ShowSidePanelRunLook(st);
}

void ShowFeedScroll(Station& st, int32_t value) {
    auto& r = st.bruting;
    const int32_t v = std::clamp(value, r.FeedScrollMin, r.FeedScrollMax);
    if (v != r.FeedScroll) {
        // Stored before the bar is updated and without FeedScrollMoved; SetFeedScroll is the way
        // that reports a move.
        r.FeedScroll = v;
        FeedBarFollowsScroll(st);
    }
    Show(st);
}

void SetFeedScroll(Station& st, int32_t value) {
    auto& r = st.bruting;
    const int32_t v = std::clamp(value, r.FeedScrollMin, r.FeedScrollMax);
    // The clamped value is compared, so a request beyond the end, made while the scroll already
    // stands there, only refreshes the display. A real change is left to FeedScrollMoved, with
    // nothing stored here.
    if (v == r.FeedScroll) return Show(st);
    FeedScrollMoved(st, v);
}

void SetMyPixLimit(Station& st, double limit) {
    st.bruting.MyPixLimit = limit;
    Show(st);
}

void SetZTimeShown(Station& st, double value) {
    st.bruting.ZTimeShown = value;
    Show(st);
}
