#include "core/window/measuring_view_mouse.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>
#include <cmath>
#include <functional>
#include <limits>

#include "bruting/bruting_services.h"
#include "core/commands/commands_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "core/window/main1.h"
#include "display/display_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

constexpr double d2r = num::DegreeFactor;

// The scale of millimetres: side view or top view.
double MmScale(const Station& st) {
    return st.core.ViewFlag == 1 ? st.definitions.PixelsPerMm : st.definitions.SecondViewPixelsPerMm;
}

// The view's key-up: the window over it has gone.
void piicture1_KeyUp(Station& st) { st.reports.MainWindowReshow = 0; }

// The window another menu item opened has gone: the main window shows again.
void Reshow(Station& st) {
    auto& r = st.reports;
    if (r.MainWindowReshowAlt == 2) {
        st.View().Show();
        r.MainWindowReshowAlt = 1;
    }
    if (r.MainWindowReshow == 2) {
        r.MainWindowReshow = 0;
        st.View().Show();
    }
}

// First pass of a drag, on plan slot 0.
void DragFirstPass(Station& st, double x, double y, double u, double v) {
    auto& c = st.core;
    auto& p = st.stonemodel.Plans;
    const QPointF at(x - 25, y - 25);
    switch (c.EditState) {
    case EditStates::XLine:
        c.XLinePosition = static_cast<float>(c.XLinePosition - u);
        SetHoverLabel(st, "X-Lin", &at);
        break;
    case EditStates::PavilionAngle: {
        p.BottomAngle[0] += 0.1 * u;
        const QPointF near(x - 10, y - 10);
        SetHoverLabel(st, "Bot", &near);
        break;
    }
    case EditStates::CrownAngle:
        p.TopAngle[0] = static_cast<float>(p.TopAngle[0] - 0.1 * v);
        SetHoverLabel(st, "Top", &at);
        break;
    case EditStates::CrownHeight:
        p.CrownHeight[0] -= 0.2 * v;
        SetHoverLabel(st, "Hgt", &at);
        break;
    case EditStates::Position:
        p.Obj_Pos_y[0] -= 0.1 * u;
        SetHoverLabel(st, "Pos", &at);
        break;
    case EditStates::Girdle:
        p.Girdle[0] -= 0.1 * u;
        SetHoverLabel(st, "Grd", &at);
        break;
    case EditStates::Diameter:
        p.Diameter[0] -= 0.1 * v;
        SetHoverLabel(st, "Dia", &at);
        break;
    case EditStates::TwoClickDistance: {
        c.DragPoint = QPointF(x, y);
        const auto texts = TwoClickReadout(st, c.PressPoint, QPointF(x, y));
        ShowTwoClickReadout(st, texts.data());
        break;
    }
    default: break;
    }
}

// Second pass of a drag, on the current plan slot (also with u = v = 0 while hovering).
void DragSecondPass(Station& st, double u, double v) {
    auto& c = st.core;
    auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    const bool fancyOutline = st.measurement.FancyOutlineMode != 0;
    const double r = p.Obj_Rot_y[0] * d2r;
    const double tp = st.stonemodel.TablePercent;
    switch (c.EditState) {
    case EditStates::Position:
        if (c.ViewFlag == 1) {
            p.Obj_Pos_y[k] -= v;
            if (!fancyOutline) {
                p.Obj_Pos_x[k] -= std::cos(r) * u;
                p.Obj_Pos_z[k] += std::sin(r) * u;
            }
        } else if (!fancyOutline) {
            if (st.definitions.GeneralSettings[SlotIndex(GeneralSlot::Fancy)] == 1) {
                p.Obj_Pos_x_Top[k] -= u;
                p.Obj_Pos_z[k] -= v;
            } else {
                p.Obj_Pos_x_Top[k] -= std::cos(r) * u - std::sin(r) * v;
                p.Obj_Pos_z[k] += std::sin(r) * u - std::cos(r) * v;
            }
        }
        break;
    case EditStates::PavilionAngle:
        p.BottomAngle[k] -= 0.1 * u;
        p.BottomAngle[k] += 0.1 * v;
        break;
    case EditStates::CrownAngle:
        p.TopAngle[k] = static_cast<float>(p.TopAngle[k] - 0.1 * u);
        p.TopAngle[k] = static_cast<float>(p.TopAngle[k] - 0.1 * v);
        if (c.TableLock == 1) p.CrownHeight[k] = std::tan(p.TopAngle[k] * d2r) * (100 - tp) / 2;
        break;
    case EditStates::CrownHeight:
        p.CrownHeight[k] -= 0.1 * u;
        p.CrownHeight[k] -= 0.1 * v;
        if (c.TableLock == 1 && tp != 100)
            p.TopAngle[k] = static_cast<float>(std::atan(p.CrownHeight[k] / ((100 - tp) / 2)) / d2r);
        break;
    case EditStates::Diameter: {
        if (c.DiameterKeepsLength == 1) {
            const double d = p.Diameter[k];
            const double kk = st.definitions.PixelsPerMm;
            // A step whose divisor is 0 is skipped, as a failing statement is.
            if (d - 0.01 * kk * u != 0) p.AspectRatio[k] = p.AspectRatio[k] * d / (d - 0.01 * kk * u);
            if (d + 0.01 * kk * v != 0) p.AspectRatio[k] = p.AspectRatio[k] * d / (d + 0.01 * kk * v);
        }
        p.Diameter[k] -= 0.5 * u;
        p.Diameter[k] += 0.01 * v;
        break;
    }
    case EditStates::Girdle:
        p.Girdle[k] -= 0.1 * u;
        p.Girdle[k] -= 0.1 * v;
        break;
    case EditStates::XLine:
        if (st.definitions.GeneralSettings[SlotIndex(GeneralSlot::XLineLock)] == 0)
            c.XLinePosition = static_cast<float>(c.XLinePosition - v);
        break;
    case EditStates::AdjustLine: c.AdjustLineColumn = num::ToInt16(c.AdjustLineColumn - v); break;
    case EditStates::ZoetTime: {
        auto& e = st.definitions.Calibration1[23];
        e = num::ToInt16(e - u + v);
        break;
    }
    default: break;
    }
}

}  // namespace

namespace {
// `then` once the station has told a lost line (its notice and log line, from the event loop), or
// after a few turns of the loop where the line is open again meanwhile.
void AfterTheLossIsTold(Station& st, std::function<void()> then, int turns = 0) {
    if (st.core.LinkLost || turns >= 20) return then();
    QObject* context = st.windows.Find<main1>();
    QTimer::singleShot(0, context ? context : QCoreApplication::instance(),
                       [&st, then = std::move(then), turns] { AfterTheLossIsTold(st, then, turns + 1); });
}
}  // namespace

// The feed move of a two-click measurement: the readout's Y distance in feed steps, tens sent as
// ten-step moves, the rest as single steps. False when the step box refused the move.
bool TwoClickFeedMove(Station& st, const QString& yText) {
    // A manual move of the feed: refused while anyone else holds the machine; a paused job lends
    // it within its amount to cut and counts the move as fed.
    const MachineHold move(st, MachineActor::TwoClickMove);
    if (RefuseMachineOutput(st, MachineOutput::FeedBack)) return false;
    const QString stepText = HeldRegisterText(st, RegisterLine::FeedStepMulti);
    bool stepOk = false;
    const double step = num::ReadNumber(stepText, &stepOk);
    if (!stepOk || step == 0 || !std::isfinite(step)) {
        st.Ask().Message("The Feed-Step Multiplier (microns per feed step) is \"" + stepText.trimmed() +
                             "\": it must be a number other than 0.\nThe feed motor was not moved.",
                         "Feed Move", PromptIcon::Warning);
        return false;
    }
    const double distance = num::ReadNumber(yText);
    const double n = num::Nearest(1000 * distance / step);
    if (!(std::fabs(n) <= std::numeric_limits<int32_t>::max())) {
        st.Ask().Message(
            "The distance " + yText.trimmed() + " is too large to move.\nThe feed motor was not moved.",
            "Feed Move", PromptIcon::Warning);
        return false;
    }
    const auto steps = static_cast<int32_t>(n);
    const int32_t tens = steps / 10;  // toward zero
    const int32_t rest = std::abs(steps - 10 * tens);
    const int direction = steps > 0 ? 1 : 0;
    // The report counts the ten-step commands and the single steps alike, however soon the line
    // carries the first.
    const uint64_t wait = OpenFeedMovesWait(st);
    const int64_t asked = int64_t(FeedTenSteps(st, direction, std::abs(tens))) * 10 +
                          PulseMotorSteps(st, rest, direction, 0);
    // A line that was lost was tried again by the move; one still lost was told there. A line lost
    // after a part of the move went is told from the move's end.
    if (asked == 0 && !ControllerLinkOpen(st) && st.core.LinkLost && steps != 0) {
        AfterFeedMovesSince(st, wait, [](const FeedMovesEnd&) {});
        return true;
    }
    const auto report = [&st, yText, steps, step](bool linkOpen, int64_t sent, bool lost) {
        // The operator sees what the machine was told: the steps sent (those the holder of the
        // machine held back were told by its line). Of a move the line lost, the count is the one
        // the feed's place takes: at most what went toward the wheel, at least what went back.
        QString text;
        if (!linkOpen && !lost)
            text = "The controller link is not open: the feed motor was not moved.";
        else if (steps == 0)
            text = "The distance " + yText.trimmed() + " is less than half a feed step: the feed motor was not moved.";
        else if (sent == 0)
            text = "The feed motor was not moved.";
        else
            text = "The feed motor was moved " + QString(lost ? (steps > 0 ? "at most " : "at least ") : "") +
                   QString::number(sent) + " steps " + (steps > 0 ? "forward" : "back") + " (" +
                   num::Format(sent * step / 1000, u"0.000") + " mm at " + num::GeneralText(step) +
                   " microns a step)" +
                   (sent < std::abs(steps) ? " of the " + QString::number(std::abs(steps)) + " asked." : ".");
        if (lost)
            text += "\nThe line to the machine controller was lost during the move: measure the stone before "
                    "the next job.";
        st.Ask().Message(text, "Feed Move", PromptIcon::Information);
    };
    if (asked == 0) {
        AfterFeedMovesSince(st, wait, [](const FeedMovesEnd&) {});
        report(ControllerLinkOpen(st), 0, false);
        return true;
    }
    // The report comes from the move's end, with what the line carried: of a move a loss cut, the
    // count its place took, once the loss itself has been told and logged (from the event loop, after
    // the line's count): the report's box does not hold it back.
    AfterFeedMovesSince(st, wait, [&st, report](const FeedMovesEnd& end) {
        if (!end.Lost) return report(true, end.Pulses, false);
        AfterTheLossIsTold(st, [report, end] { report(true, end.Pulses, true); });
    });
    return true;
}

int MouseButtonCode(Qt::MouseButtons buttons) {
    return (buttons & Qt::LeftButton ? 1 : 0) + (buttons & Qt::RightButton ? 2 : 0) +
           (buttons & Qt::MiddleButton ? 4 : 0);
}

std::array<QString, 4> TwoClickReadout(const Station& st, QPointF from, QPointF to) {
    const double k = MmScale(st);
    const double dx = to.x() - from.x(), dy = to.y() - from.y();
    auto mm = [](double v) { return num::Format(v, u"00.000") + " mm"; };
    const QString angle = dx == 0 ? QString(" 90.0'") : num::Format(std::atan(dy / dx) / d2r, u"0.0") + "'";
    return {mm(std::sqrt(dx * dx + dy * dy) / k), angle, mm(dx / k), mm(dy / k)};
}

HoverHit HoverHitTest(const Station& st, double x, double y, double w, double h) {
    constexpr double T = 20;
    const auto& p = st.stonemodel.Plans;
    const auto& c = st.core;
    const double P = p.Obj_Pos_x[0], Y0 = p.Obj_Pos_y[0], D = p.Diameter[0];
    const double PA = p.BottomAngle[0], CH = p.CrownHeight[0], G = p.Girdle[0];
    auto near = [](double a, double b) { return std::fabs(a - b) < T; };
    auto eitherSide = [&](double half) { return near(x, P - half) || near(x, P + half); };
    HoverHit hit;
    auto test = [&hit](bool match, int16_t state, const char* caption) {
        if (match) hit = {state, caption};
    };
    test(near(y, Y0 - std::tan(PA * d2r) * D / 2) && near(x, P), EditStates::PavilionAngle, "Bot");
    // The X-line is a row: its grab points lie 40 pixels in from the left and right edges. The brut
    // line runs along its own axis (a row or a column), its grab points 40 pixels in from its ends.
    test(near(y, c.XLinePosition) && (near(x, 40) || near(x, w - 40)), EditStates::XLine, "X-Line");
    const bool brutRow = BrutLineIsRow(st);
    const double along = brutRow ? x : y, length = brutRow ? w : h;
    test(near(AlongBrutLine(st, x, y), c.BrutLine) && (near(along, 40) || near(along, length - 40)),
         EditStates::BrutingLine, "[-Brut");
    test(near(y, Y0) && eitherSide(D / 2), EditStates::Diameter, "Dia");
    test(near(y, Y0 + 0.007 * (G + CH) * D) && eitherSide(0.4 * D), EditStates::CrownAngle, "Top");
    test(near(y, Y0 + 0.01 * (G + CH) * D) && eitherSide(0.2 * D), EditStates::CrownHeight, "Hgt");
    test(near(y, Y0 + 0.01 * G * D) && eitherSide(0.25 * D), EditStates::Girdle, "Grd");
    test(near(y, Y0) && near(x, P), EditStates::Position, "Pos");
    return hit;
}

void Mousedown1(Station& st, double x, double y) {
    auto& c = st.core;
    c.HoverState = 0;
    SetHoverLabel(st, "");
    const HoverHit hit = HoverHitTest(st, x, y, st.measurement.ScaleWidth, st.measurement.ScaleHeight);
    if (hit.State != 0) {
        c.HoverState = hit.State;
        const QPointF at(x - 25, y - 25);
        SetHoverLabel(st, hit.Caption, &at);
    }
    if (c.EditState > 0 && c.EditState < 12) ShowCursorImage(st, c.EditState);
}

void HoverLabelDblClick(Station& st) { st.core.EditState = st.core.HoverState; }

void MeasuringViewPress(Station& st, int button, int, double x, double y) {
    auto& c = st.core;
    if (button & 1) {
        c.DragActive = 1;
        c.PressPoint = QPointF(x, y);
        c.TwoClickPressPoint = QPointF(x, y);
        c.PressHistory[2] = c.DragPoint;
        // Entry 1 keeps the press before, so that the three entries are three presses.
        c.PressHistory[1] = c.PressHistory[0];
        c.PressHistory[0] = QPointF(x, y);
    }
    if (st.View().MagnifierShown()) return;
    if (st.stonemodel.Plans.Obj_Rot_z[0] == 0) {
        if (c.XLinePosition - 10 <= y && y <= c.XLinePosition + 10) c.EditState = EditStates::XLine;
        ClearFieldHighlight(st);
        RefreshProportions(st);
    }
    ClearFieldHighlight(st);
}

void MeasuringViewMove(Station& st, int, int shift, double x, double y) {
    auto& c = st.core;
    auto& m = st.measurement;
    if (m.ZoomActive) {
        m.ZoomPoint = QPoint(num::NearestInt(x + m.VideoOffsetX), num::ToInt16(y + m.VideoOffsetY));
        return;
    }
    if (st.View().MagnifierShown()) {
        if (shift == 1) RefreshMagnifier(st, x, y);
        return;
    }
    if (c.DragActive == 1) {
        const double u = (c.PressPoint.y() - y) / 15, v = (c.PressPoint.x() - x) / 15;
        DragFirstPass(st, x, y, u, v);
        if (QPointF(x, y) != c.PressPoint && st.display.Overlay3D == 0) {
            int mode = 1;
            DrawModelOverlay(st, mode);
            DrawGuideLines(st);
            st.View().Repaint();
            return;
        }
        DragSecondPass(st, u, v);
        return;
    }
    Mousedown1(st, x, y);
    ShowCursorImage(st, c.HoverState);
    DragSecondPass(st, 0, 0);
}

void MeasuringViewRelease(Station& st, int, int, double x, double y) {
    auto& c = st.core;
    auto& m = st.measurement;
    c.DragActive = 0;
    const double dx = c.PressHistory[0].x() - x;
    if (c.EditState == EditStates::TopCameraRotation) {
        const float saved = c.MoveStepSize;
        c.MoveStepSize = static_cast<float>(std::min(std::fabs(dx * 100 / (m.ScaleWidth * 0.5)), 100.0));
        HandleCommandKey(st, dx > 0 ? '4' : '6');
        c.MoveStepSize = saved;
    } else if (c.EditState == EditStates::TwoClickDistance) {
        const QPointF release(x + m.VideoOffsetX, y + m.VideoOffsetY);
        c.DragPoint = release;
        auto texts = TwoClickReadout(st, c.TwoClickPressPoint, release);
        ShowTwoClickReadout(st, texts.data());
        DrawGuideLines(st);
        if (TwoClickFeedMove(st, texts[3])) {
            c.TwoClickPressPoint = QPointF(0, 0);
            c.DragPoint = QPointF(0, 0);
            texts[3] = "0";
            ShowTwoClickReadout(st, texts.data());
            c.EditState = EditStates::TwoClickDone;
            RefreshProportions(st);
        }
    }
    piicture1_KeyUp(st);
}

void MeasuringViewDblClick(Station& st) {
    auto& c = st.core;
    // The brut line placed by a double click is the operator's own edit of the job's target.
    const bool lineMoves = c.EditState == EditStates::BrutingLine && !st.bruting.BrutingRunActive();
    const AmountAsk ask(st, lineMoves ? AmountAsker::TargetEdit : c.JobAmountAsker);
    auto& p = st.stonemodel.Plans;
    const double qx = st.measurement.VideoOffsetX + c.PressPoint.x();
    const int16_t qy = num::ToInt16(c.PressPoint.y() + st.measurement.VideoOffsetY);
    bool placed = false;
    switch (c.EditState) {
    case EditStates::BrutingLine:
        if (!st.bruting.BrutingRunActive()) {
            // Along the line's own axis: the pointer's row or column.
            c.BrutLine = BrutLineIsRow(st) ? qy : num::ToInt16(qx);
            placed = true;
        }
        break;
    case EditStates::XLine:
        // The X-line is a row: it goes to the pointer's row.
        c.XLinePosition = qy;
        placed = true;
        break;
    case EditStates::Position: {
        const bool planOn = st.bruting.PlanOn, rearOn = st.bruting.RearPlanOn;
        if (!planOn && rearOn) {
            p.Obj_Pos_x[1] = qx;
            placed = true;
        } else if (planOn && !rearOn) {
            p.Obj_Pos_x[0] = qx;
            placed = true;
        }
        break;
    }
    case EditStates::AdjustLine:
        c.AdjustLineColumn = num::ToInt16(qx);
        placed = true;
        break;
    default: break;
    }
    if (!placed) return;
    RefreshProportions(st);
    st.View().Focus();
}

void MeasuringViewClick(Station& st) {
    Reshow(st);
    st.View().Show();
    ReleaseCommandLock(st);
}

void MainWindowKeyUpReshow(Station& st) { Reshow(st); }

// ---- The view's own events ----

void MeasuringView::mousePressEvent(QMouseEvent* e) {
    e->accept();
    pressed_ = true;
    const QPointF at = e->position();
    MeasuringViewPress(st_, MouseButtonCode(e->button()), ModifierCode(e->modifiers()), at.x(), at.y());
}

void MeasuringView::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
    const QPointF at = e->position();
    MeasuringViewMove(st_, MouseButtonCode(e->buttons()), ModifierCode(e->modifiers()), at.x(), at.y());
}

void MeasuringView::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    const QPointF at = e->position();
    MeasuringViewRelease(st_, MouseButtonCode(e->button()), ModifierCode(e->modifiers()), at.x(), at.y());
    const bool click = pressed_ && rect().contains(at.toPoint());
    pressed_ = false;
    if (click) MeasuringViewClick(st_);
}

void MeasuringView::mouseDoubleClickEvent(QMouseEvent* e) {
    // The second press of a double-click is the double-click alone; its release is no click.
    e->accept();
    pressed_ = false;
    MeasuringViewDblClick(st_);
}
