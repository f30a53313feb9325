// The bruting panel's working values: the state holds them, the panel shows them.
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "bruting/auto_form5.h"
#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"

namespace {

void ShowText(QLabel* label, const QString& text) {
    if (label) label->setText(text);
}

// A box shows a number of the state only when it reads another: the operator's own spelling of
// the same number stays.
void ShowNumber(QLineEdit* box, double value) {
    if (box && num::ReadNumber(box->text()) != value) box->setText(num::GeneralText(value));
}

void Show(Station& st) { st.BrutingPanel().ShowWorkingValues(); }

}  // namespace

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

void Auto_Form5::ShowWorkingValues() {
    const auto& r = st_.bruting;
    ShowText(ScAlt1, r.RunModeCaption);
    ShowText(ScAlt2, r.RunDirectionCaption);
    ShowText(ScAlt3, r.BrutingRunState);
    ShowNumber(FeedMotorVal_text, r.PanelFeed);
    ShowNumber(TxtMyPix, r.MyPixLimit);
    ShowText(ZtimeVal, num::Format(r.ZTimeShown, u"0"));
    FeedCont->setRange(r.FeedScrollMin, r.FeedScrollMax);
    FeedCont->setValue(r.FeedScroll);
}

void Auto_Form5::ShowProcessTimer() {
    if (st_.bruting.ProcessTimerOn)
        TProcess->start();
    else
        TProcess->stop();
}

void Auto_Form5::ShowRunTimes() {
    const auto& r = st_.bruting;
    ShowText(ScEndTime, r.ScEndTime);
    ShowText(Label7, r.XXT1);
    ShowText(Label5, r.XXT2);
    ShowText(Txttime_left, r.TimeLeft);
    ShowText(Label1, r.TimeLeft);
}
