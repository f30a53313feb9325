/*
 * Converts the eight emerald step values between dialog array and stored struct, steps them, and
 * checks that each middle step's angle lies between its neighbours'. Saving puts the values into
 * the station first, then checks them against the current plan; only an accepted set is written,
 * and only a successful write refreshes the plan. Both outcomes end by reading the parameters
 * back, so the caller shows what the station then holds.
 */
#include "stonemodel/emerald_parameters.h"

#include <cmath>

#include "base/numeric.h"
#include "core/station.h"
#include "stonemodel/stonemodel_services.h"

EmeraldValues EmeraldValuesOf(const EmeraldStepValues& v) {
    return {v.B1, v.P1, v.B3, v.P3, v.T1, v.C1, v.T3, static_cast<double>(v.C3)};
}

EmeraldStepValues EmeraldStepValuesOf(const EmeraldValues& v) {
    EmeraldStepValues e;
    e.B1 = v[0];
    e.P1 = v[1];
    e.B3 = v[2];
    e.P3 = v[3];
    e.T1 = v[4];
    e.C1 = v[5];
    e.T3 = v[6];
    // C3 is held as a float, so a value may come back from the struct slightly rounded.
    e.C3 = static_cast<float>(v[7]);
    return e;
}

QString EmeraldValueText(double x) { return num::Format(x, u"00.0"); }

void ApplyAdjustStepIndex(Station& st) {
    static const double Steps[10] = {0, 1, 2, 2.5, 5, 10, 12.5, 25, 50, 100};
    static const double FineSteps[10] = {0, 0.1, 0.2, 0.25, 0.5, 1, 1.25, 2.5, 5, 10};
    const int i = st.core.AdjustStepIndex;
    // Entry 0 of both tables is never used: index 0 returns here with the step sizes unchanged.
    if (i < 1 || i > 9) return;
    st.core.MoveStepSize = static_cast<float>(Steps[i]);
    st.core.FineStep = FineSteps[i];
}

void StepAdjustStepIndex(Station& st, int direction) {
    int i = st.core.AdjustStepIndex + (direction > 0 ? 1 : -1);
    if (i > 9) i = 0;
    if (i < 0) i = 9;
    st.core.AdjustStepIndex = static_cast<int16_t>(i);
    ApplyAdjustStepIndex(st);
}

double EmeraldStep(const Station& st) { return st.core.MoveStepSize * 0.1; }

namespace {
double Rad(double deg) { return deg * M_PI / 180; }
double Deg(double rad) { return rad * 180 / M_PI; }
}  // namespace

EmeraldCheck CheckEmeraldValues(const Station& st, const EmeraldValues& v) {
    const auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    const double PD = p.BottomAngle[k], CH = p.CrownHeight[k], TB = st.stonemodel.TablePercent;
    const double B1 = v[0], P1 = v[1], B3 = v[2], P3 = v[3], T1 = v[4], C1 = v[5], T3 = v[6], C3 = v[7];
    EmeraldCheck c;
    const double bw1 = P1 * 0.01 * PD / std::tan(Rad(B1));
    const double bw3 = P3 * 0.01 * PD / std::tan(Rad(B3));
    // The centre step gets the height and half-width the outer two leave. With PD 40, P1 and P3
    // 25, B1 30 and B3 60, height 20 over run 50 - 17.3 - 5.8 gives about 36.6 degrees.
    c.CentreBottom = Deg(std::atan(((100 - P1 - P3) * 0.01 * PD) / (50 - bw1 - bw3)));
    const double tw1 = C1 * 0.01 * CH / std::tan(Rad(T1));
    const double tw3 = C3 * 0.01 * CH / std::tan(Rad(T3));
    // The crown's run ends at the table edge, hence half of TB comes off the 50.
    c.CentreTop = Deg(std::atan(((100 - C1 - C3) * 0.01 * CH) / ((50 - 0.5 * TB) - tw1 - tw3)));
    c.Accepted = B1 < c.CentreBottom && c.CentreBottom < B3 && T1 < c.CentreTop && c.CentreTop < T3 &&
                 C1 + C3 < 90 && P1 + P3 < 90;
    return c;
}

QString CentreAngleMessage(const EmeraldCheck& c) {
    return QStringLiteral("The center value for Bottom Angle is  ") + num::Format(c.CentreBottom, u"0.0") +
           QStringLiteral("  and for Top Angle is ") + num::Format(c.CentreTop, u"0.0");
}

EmeraldValues SaveEmeraldValues(Station& st, const EmeraldValues& v) {
    // The write takes only the station, so the values must be stored before it.
    st.stonemodel.EmeraldParameters = EmeraldStepValuesOf(v);
    const EmeraldCheck c = CheckEmeraldValues(st, v);
    if (c.Accepted) {
        if (WriteEmeraldParameters(st)) RefreshWhenPlanChanged(st, ChangeCheckOrder::ShortcutKeys);
    } else {
        st.Ask().Message(CentreAngleMessage(c));
    }
    ReadEmeraldParameters(st);
    return EmeraldValuesOf(st.stonemodel.EmeraldParameters);
}

void ReloadEmeraldParameters(Station& st) {
    // The dialog loaded and unloaded unseen: it reads the values, and with nothing edited its
    // unload writes nothing.
    ReadEmeraldParameters(st);
}
