// The bruting panel's working values: the state holds them, the panel shows them.
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include "bruting/auto_form5.h"
#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"

namespace {

Auto_Form5* Panel(Station& st) { return st.windows.Find<Auto_Form5>(); }

void ShowText(QLabel* label, const QString& text) {
    if (label) label->setText(text);
}

// A box shows a number of the state only when it reads another: the operator's own spelling of
// the same number stays.
void ShowNumber(QLineEdit* box, double value) {
    if (box && num::ReadNumber(box->text()) != value) box->setText(num::GeneralText(value));
}

void ShowFeedScroll(Auto_Form5& b, const BrutingState& r) {
    b.FeedCont->setRange(r.FeedScrollMin, r.FeedScrollMax);
    b.FeedCont->setValue(r.FeedScroll);
}

}  // namespace

void SetRunModeCaption(Station& st, const QString& caption) {
    st.bruting.RunModeCaption = caption;
    if (Auto_Form5* b = Panel(st)) ShowText(b->ScAlt1, caption);
}

void SetRunDirectionCaption(Station& st, const QString& caption) {
    st.bruting.RunDirectionCaption = caption;
    if (Auto_Form5* b = Panel(st)) ShowText(b->ScAlt2, caption);
}

void SetPanelFeed(Station& st, double feed) {
    st.bruting.PanelFeed = feed;
    if (Auto_Form5* b = Panel(st)) ShowNumber(b->FeedMotorVal_text, feed);
}

void SetFeedScroll(Station& st, int32_t value) {
    auto& r = st.bruting;
    r.FeedScroll = std::clamp(value, r.FeedScrollMin, r.FeedScrollMax);
    // The scroll's change runs its handler, as an operator's move would.
    if (Auto_Form5* b = Panel(st)) ShowFeedScroll(*b, r);
}

void SetMyPixLimit(Station& st, double limit) {
    st.bruting.MyPixLimit = limit;
    if (Auto_Form5* b = Panel(st)) ShowNumber(b->TxtMyPix, limit);
}

void SetZTimeShown(Station& st, double value) {
    st.bruting.ZTimeShown = value;
    if (Auto_Form5* b = Panel(st)) ShowText(b->ZtimeVal, num::Format(value, u"0"));
}

void ShowRunTimes(Station& st) {
    Auto_Form5* b = Panel(st);
    if (!b) return;
    const auto& r = st.bruting;
    ShowText(b->ScEndTime, r.ScEndTime);
    ShowText(b->Label7, r.XXT1);
    ShowText(b->Label5, r.XXT2);
    ShowText(b->Txttime_left, r.TimeLeft);
    ShowText(b->Label1, r.TimeLeft);
}

void ShowPanelValues(Station& st, Auto_Form5& b) {
    const auto& r = st.bruting;
    ShowText(b.ScAlt1, r.RunModeCaption);
    ShowText(b.ScAlt2, r.RunDirectionCaption);
    ShowText(b.ScAlt3, r.BrutingRunState);
    ShowNumber(b.FeedMotorVal_text, r.PanelFeed);
    ShowNumber(b.TxtMyPix, r.MyPixLimit);
    ShowText(b.ZtimeVal, num::Format(r.ZTimeShown, u"0"));
    {
        const QSignalBlocker quiet(b.FeedCont);
        ShowFeedScroll(b, r);
    }
    ShowRunTimes(st);
}
