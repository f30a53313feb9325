// The bruting panel's motor routines: the stroke motor and its ramp, the main motor's direction
// change, the feed moves and the feed scroll, lift, jog, the speed scrolls and the motor icons.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"

namespace {

int16_t Held16(Station& st, int line) {
    bool ok = false;
    const int16_t v = num::ToInt16(HeldRegisterNumber(st, line), &ok);
    return ok ? v : 0;
}

// The feed pulses of one feed move.
int32_t FeedMovePulses(Station& st) {
    return num::NearestInt(HeldRegisterNumber(st, RegisterLine::FeedMSteps) *
                           HeldRegisterNumber(st, RegisterLine::M3MoveSteps));
}

QProgressBar* FeedPBar(Station& st) {
    Auto_Form3* s = st.windows.Find<Auto_Form3>();
    return s ? s->FeedPBar : nullptr;
}

// The motor position counters MotoCnt1..MotoCnt3 are held register lines.
int Counter(Station& st, int line) { return num::NearestInt(HeldRegisterNumber(st, line)); }
void SetCounter(Station& st, int line, int value) { SetHeldValue(st, line, QString::number(value)); }

// A step count of 0 or a text that is no number refuses the move, told once per press.
bool StepCountUsable(Station& st, int line, const QString& what) {
    const QString text = HeldRegisterText(st, line).trimmed();
    bool ok = false;
    const double v = num::ReadNumber(text, &ok);
    if (ok && v != 0 && std::isfinite(v)) return true;
    if (!st.bruting.JogRefusalTold) {
        st.bruting.JogRefusalTold = true;
        st.Ask().Message(QString("The %1 step count is \"%2\": it must be a number other than 0.\nThe feed "
                                 "was not moved.")
                             .arg(what, Excerpt(text)),
                         "Feed", PromptIcon::Warning);
    }
    return false;
}

// The range of a speed scroll, as the scroll bar keeps it: a maximum below the minimum is the minimum.
struct SpeedRange {
    int Min = 0, Max = 0;
};

SpeedRange SpeedRangeOf(const Station& st, int line) {
    const auto& h = st.held;
    const bool m1 = line == RegisterLine::M1Speed;
    const int lo = m1 ? h.M1SpeedMin : h.M2SpeedMin, hi = m1 ? h.M1SpeedMax : h.M2SpeedMax;
    return {lo, std::max(lo, hi)};
}

int HeldSpeed(Station& st, int line) { return num::NearestInt(HeldRegisterNumber(st, line)); }

}  // namespace

int32_t FeedPulseDelay(Station& st) {
    const double v = HeldRegisterNumber(st, RegisterLine::M4Speed);
    if (!std::isfinite(v)) return 0;
    return static_cast<int32_t>(std::clamp<double>(num::Nearest(v), 0, program::MaxFeedDelay));
}

int MotorIconInterval(int factor, int value) {
    if (value == 0) return 1;
    return num::NearestInt(static_cast<double>(factor) / value * 100);
}

void RotateM2(Station& st, int16_t onOff) {
    if (!st.core.StartupDoneFlag) return;
    Auto_Form5& b = GetAuto_Form5(st);
    if (onOff != 0) {
        b.Tmoto2->start();
    } else {
        b.Tmoto2->stop();
        st.bruting.MTwoTag = "0";
    }
    Delay(st, 40);
    SendM2OnOff(st, 0, 0, onOff);
    Delay(st, 40);
}

void RotateM1(Station& st, int16_t onOff) { RotateM2(st, onOff); }

void M2SpeedIncrement(Station& st) {
    auto& r = st.bruting;
    const double t = num::ReadNumber(r.MTwoTag);
    const int v = HeldSpeed(st, RegisterLine::M2Speed);
    const int16_t steps = Held16(st, RegisterLine::M2MoveSteps);
    if (v >= t + 50) {
        double step = t;
        while (v - 50 >= step) {
            step += 50;
            r.M2Speed = step;
            RotateM2(st, steps);
        }
    }
    r.MTwoTag = QString::number(v);
    r.M2Speed = v;
    RotateM2(st, steps);
}

void M1SpeedChanged(Station& st) {
    if (!st.core.StartupDoneFlag) return;
    Auto_Form5& b = GetAuto_Form5(st);
    const SpeedRange range = SpeedRangeOf(st, RegisterLine::M1Speed);
    const int v = HeldSpeed(st, RegisterLine::M1Speed);
    if (b.Tmoto1->interval() == range.Min || v == range.Max)
        b.Tmoto1->setInterval(1);
    else if (v == range.Min)
        b.Tmoto1->stop();
    else if (v < range.Max)
        b.Tmoto1->setInterval(MotorIconInterval(200, v));
    b.MOSpd->setText(num::GeneralText(v * HeldRegisterNumber(st, RegisterLine::M1Multi)));
    st.bruting.M1Speed = v;
    RotateM1(st, b.Tmoto1->isActive() ? Held16(st, RegisterLine::M1MoveSteps) : int16_t(0));
    FocusMainAfterStartup(st);
}

void M2SpeedChanged(Station& st) {
    if (!st.core.StartupDoneFlag) return;
    Auto_Form5& b = GetAuto_Form5(st);
    const SpeedRange range = SpeedRangeOf(st, RegisterLine::M2Speed);
    const int v = HeldSpeed(st, RegisterLine::M2Speed);
    if (b.Tmoto2->interval() == range.Min || v == range.Max)
        b.Tmoto2->setInterval(1);
    else if (v == range.Min)
        b.Tmoto2->stop();
    else if (v < range.Max)
        b.Tmoto2->setInterval(MotorIconInterval(50, v));
    if (b.Tmoto2->isActive())
        M2SpeedIncrement(st);
    else
        RotateM2(st, 0);
    FocusMainAfterStartup(st);
}

void SetMotorSpeed(Station& st, int line, double speed) {
    const SpeedRange range = SpeedRangeOf(st, line);
    // The speed comes inside the scroll's range, as the scroll bar takes it.
    const int v = std::max(range.Min, std::min(range.Max, static_cast<int>(num::ToInt16(speed))));
    if (HeldSpeed(st, line) == v) return;
    Auto_Form5* b = st.windows.Find<Auto_Form5>();
    const bool m1 = line == RegisterLine::M1Speed;
    {
        // The scroll only shows the speed: its change is not an operator's.
        const QSignalBlocker quiet(b ? (m1 ? b->MOne : b->MTwo) : nullptr);
        SetHeldValue(st, line, QString::number(v));
    }
    (m1 ? M1SpeedChanged : M2SpeedChanged)(st);
}

void ChangeM1Direction(Station& st, bool reverse) {
    Auto_Form5& b = GetAuto_Form5(st);
    auto& r = st.bruting;
    const int16_t direction = reverse ? 1 : 0;
    r.M1Direction = direction;
    if (b.Tmoto1->isActive()) {
        const bool running = BrutingRunRunning(st);
        const bool feeds = r.BrutMode == 1 || r.BrutMode == 2;
        const bool stopM2 = HeldRegisterNumber(st, RegisterLine::ShouldM2Stop) == 1;
        if (running) {
            if (feeds) {
                Delay(st, 10);
                RotateM3Rev(st, num::NearestInt(HeldRegisterNumber(st, RegisterLine::M2MoveBack)));
            }
            RotateM1(st, 0);
            if (stopM2) RotateM2(st, 0);
            Delay(st, num::NearestInt(HeldRegisterNumber(st, RegisterLine::M1StopDelay)));
        }
        r.M1Direction = direction;
        RotateM1(st, Held16(st, RegisterLine::M1MoveSteps));
        if (running) {
            if (stopM2) M2SpeedIncrement(st);
            if (feeds) {
                Delay(st, 10);
                RotateM3(st, Held16(st, RegisterLine::M2MoveForward));
            }
        }
    }
    FocusMainAfterStartup(st);
}

void FeedMaxMin(Station& st, int16_t s) {
    auto& r = st.bruting;
    QProgressBar* bar = FeedPBar(st);
    const int32_t v = r.FeedScroll;
    if (v - s < r.FeedScrollMin) {
        r.FeedScrollMin = v - 100;
        if (bar) bar->setMaximum(std::abs(r.FeedScrollMin));
    }
    if (v + s > r.FeedScrollMax) {
        r.FeedScrollMax = v + 100;
        if (bar) bar->setMaximum(std::abs(r.FeedScrollMax));
    }
    SetFeedScroll(st, v);
}

void RotateM3(Station& st, int16_t moveStep) {
    if (!st.core.StartupDoneFlag) return;
    Auto_Form5& b = GetAuto_Form5(st);
    auto& r = st.bruting;
    int cnt = Counter(st, RegisterLine::MotorCounter3) + 1;
    if (cnt > 15) cnt = 16;
    ShowMotorFrame(st, b.M3Pic, cnt);
    if (cnt == 16) cnt = 0;
    SetCounter(st, RegisterLine::MotorCounter3, cnt);
    if (r.FeedGuard != 2) {
        r.FeedGuard = 1;
        FeedMaxMin(st, moveStep);
        SetFeedScroll(st, r.FeedScroll + moveStep);
        r.FeedGuard = 0;
    }
    PulseMotorSteps(st, FeedMovePulses(st), 1, FeedPulseDelay(st));
    if (QProgressBar* bar = FeedPBar(st)) {
        Auto_Form3* s = st.windows.Find<Auto_Form3>();
        const double mic = s ? num::ReadNumber(s->Mic11->text()) : 0;
        bar->setMinimum(0);
        if (std::fabs(mic) < 2e9) bar->setMaximum(std::max(0, num::NearestInt(mic)));
        const int value = num::NearestInt(r.PanelFeed);
        if (value >= bar->minimum() && value <= bar->maximum()) bar->setValue(value);
    }
}

void RotateM3Rev(Station& st, int32_t moveStep) {
    if (!st.core.StartupDoneFlag) return;
    Auto_Form5& b = GetAuto_Form5(st);
    auto& r = st.bruting;
    int cnt = Counter(st, RegisterLine::MotorCounter3);
    // The icon frames repeat every 16 steps.
    int64_t icons = std::llabs(static_cast<int64_t>(moveStep));
    if (icons > 32) icons = 16 + icons % 16;
    for (int64_t i = 0; i < icons; ++i) {
        cnt -= 1;
        if (cnt <= 0) cnt = 1;
        ShowMotorFrame(st, b.M3Pic, cnt);
        if (cnt == 1) cnt = 16;
    }
    SetCounter(st, RegisterLine::MotorCounter3, cnt);
    if (r.FeedGuard != 2) {
        r.FeedGuard = 1;
        bool ok = false;
        FeedMaxMin(st, num::ToInt16(moveStep, &ok));
        if (r.FeedScroll - static_cast<int64_t>(moveStep) > 0) SetFeedScroll(st, r.FeedScroll - moveStep);
        r.FeedGuard = 0;
    }
    b.M3Pic->setProperty("Tag", cnt);
    PulseMotorSteps(st, FeedMovePulses(st), 0, FeedPulseDelay(st));
}

void LiftFeed(Station& st, bool forward) {
    Auto_Form5& b = GetAuto_Form5(st);
    PanelPicture* image = forward ? b.take_for : b.take_back;
    const QString name = forward ? "Move-Forward" : "Rectract-Back";
    st.bruting.JogRefusalTold = false;
    if (!StepCountUsable(st, RegisterLine::M4Steps, "lift")) return;
    ShowPanelPicture(st, image, name + "_");
    PulseMotorSteps(st, num::NearestInt(HeldRegisterNumber(st, RegisterLine::M4Steps)), forward ? 1 : 0,
                    FeedPulseDelay(st));
    ShowPanelPicture(st, image, name);
}

void JogTick(Station& st, bool reverse, int index) {
    Auto_Form5& b = GetAuto_Form5(st);
    if (!StepCountUsable(st, RegisterLine::AutoLift, "jog")) {
        b.Timer1->stop();
        b.Timer2->stop();
        return;
    }
    const double pulses = std::pow(3.0, index) * HeldRegisterNumber(st, RegisterLine::AutoLift);
    PulseMotorSteps(st, num::NearestInt(pulses), reverse ? 1 : 0,
                    num::NearestInt(static_cast<double>(FeedPulseDelay(st)) / (index + 1)));
}

// ---- The panel's handlers ----

// The operator's move of a speed scroll: the held speed, then in force.
void Auto_Form5::MOne_Change() {
    SetHeldValue(st_, RegisterLine::M1Speed, QString::number(MOne->value()));
    M1SpeedChanged(st_);
}

void Auto_Form5::MTwo_Change() {
    SetHeldValue(st_, RegisterLine::M2Speed, QString::number(MTwo->value()));
    M2SpeedChanged(st_);
}

void Auto_Form5::FeedCont_Change() {
    auto& r = st_.bruting;
    r.FeedScroll = FeedCont->value();
    Auto_Form3* side = st_.windows.Find<Auto_Form3>();
    if (r.FeedGuard == 0) {
        bool ok = false;
        const int16_t step = side ? num::ToInt16(num::ReadNumber(side->MoveStep->currentText()), &ok) : 1;
        FeedCont->setSingleStep(std::max<int>(1, step));
        FeedMaxMin(st_, step);
    }
    if (QProgressBar* bar = side ? side->FeedPBar : nullptr) {
        const double sideFeed = std::fabs(num::ReadNumber(side->FeedMotorVal_text->text()));
        const int own = num::NearestInt(std::fabs(r.PanelFeed));
        if (bar->value() + 3 < bar->maximum() && sideFeed < bar->maximum() && own <= bar->maximum())
            bar->setValue(own);
        else
            bar->setValue(0);
    }
    const int v = r.FeedScroll;
    if (v > 0) {
        SetForeColour(FeedMotorVal_text, QColor(0, 255, 0));
        SetBackColour(FeedMotorVal_text, QColor(0, 128, 0));
    } else if (v < 0) {
        SetForeColour(FeedMotorVal_text, QColor(255, 255, 0));
        SetBackColour(FeedMotorVal_text, QColor(255, 0, 0));
    } else {
        SetForeColour(FeedMotorVal_text, QColor(255, 0, 0));
        SetBackColour(FeedMotorVal_text, QColor(255, 255, 255));
    }
    if (r.FeedResetFlag != 0 || r.FeedGuard != 0) return;
    r.FeedGuard = 2;
    const int16_t step = static_cast<int16_t>(num::NearestInt(st_.core.MoveStepSize));
    if (v > r.LastHandValue)
        RotateM3(st_, step);
    else if (v < r.LastHandValue)
        RotateM3Rev(st_, step);
    r.LastHandValue = v;
    r.FeedGuard = 0;
}

void Auto_Form5::lreset_Click() {
    auto& r = st_.bruting;
    ShowPanelPicture(st_, lreset, "reset_");
    Delay(st_, 20);
    r.FeedResetFlag = -1;
    SetCounter(st_, RegisterLine::MotorCounter3, 1);
    ShowMotorFrame(st_, M3Pic, 1);
    ZTime->setValue(0);
    ZTime->setProperty("SingleValue", QVariant());
    SetZTimeShown(st_, 0);
    r.ZoetPhase = 0;
    SetPanelFeed(st_, 0);
    SetFeedScroll(st_, 0);
    r.OffTimeCounter = 0;
    r.FeedResetFlag = 0;
    ShowPanelPicture(st_, lreset, "reset");
}

void Auto_Form5::Tmoto1_Timer() {
    int cnt = Counter(st_, RegisterLine::MotorCounter1);
    if (st_.bruting.M1Direction == 0) {
        cnt += 1;
        if (cnt > 16) cnt = 16;
        if (cnt == 16) cnt = 0;
    } else {
        cnt -= 1;
        if (cnt <= 0) cnt = 1;
        if (cnt == 1) cnt = 16;
    }
    SetCounter(st_, RegisterLine::MotorCounter1, cnt);
}

void Auto_Form5::Tmoto2_Timer() {
    int cnt = Counter(st_, RegisterLine::MotorCounter2) + 1;
    if (cnt > 15) cnt = 16;
    ShowMotorFrame(st_, M2Pic, cnt);
    if (cnt == 16) cnt = 0;
    SetCounter(st_, RegisterLine::MotorCounter2, cnt);
}

void Auto_Form5::M2Pic_MouseDown() {
    st_.bruting.BrutMode = 0;
    if (Tmoto2->isActive())
        RotateM2(st_, 0);
    else
        M2SpeedIncrement(st_);
    FocusMainAfterStartup(st_);
}

void Auto_Form5::ShowFeedSteps() {
    const QString current = HeldRegisterText(st_, RegisterLine::FeedMSteps).trimmed();
    const auto found = FeedSteps->findItems(current, Qt::MatchExactly);
    if (!found.isEmpty()) FeedSteps->setCurrentItem(found.first());
    FeedSteps->show();
    FeedSteps->raise();
    FeedSteps->setFocus();
}

void Auto_Form5::FeedSteps_DblClick() {
    if (QListWidgetItem* item = FeedSteps->currentItem()) {
        SetHeldRegisterText(st_, RegisterLine::FeedMSteps, item->text());
        tmic->setText(num::GeneralText(num::ReadNumber(item->text()) *
                                       HeldRegisterNumber(st_, RegisterLine::FeedStepMulti)));
        Tell(st_.hooks.FeedSizeShown, tmic->text());
    }
    FeedSteps->hide();
}

void Auto_Form5::FeedSteps_LostFocus() {
    if (!FeedSteps->isVisible()) return;
    if (QListWidgetItem* item = FeedSteps->currentItem())
        SetHeldRegisterText(st_, RegisterLine::FeedMSteps, item->text());
    FeedSteps->hide();
}
