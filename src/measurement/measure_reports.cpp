#include "measurement/measure_inputs.h"
#include "measurement/measurement_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {
void Run(const std::function<void()>& action) {
    if (action) action();
}
}  // namespace

void ReportCannotMeasure(Station& st) {
    auto& m = st.measurement;
    const auto& act = m.ReportActions;
    ++m.MeasureReports;
    Run(act.CloseBusyCover);
    m.MeasureErrorFlag = 1;
    st.Ask().Ask("Can not Measure ??" "?!!!!", "Clean the Stone", PromptIcon::Critical,
                 PromptButtons::Ok);
    if (m.PhotoMode == 0) {
        Run(act.ClearBackgroundPicture);
        if (st.core.ClientMarkerFlag == 0) Run(act.RestoreLiveVideo);
    }
    Run(act.ResetStoneModel);
    Run(act.RepaintMain);
    RefreshProportions(st);
}

void ReportStoneTooSmall(Station& st) {
    auto& m = st.measurement;
    const auto& act = m.ReportActions;
    ++m.MeasureReports;
    m.MeasureErrorFlag = 1;
    const double ppm = measure::PixelsPerMm(st);
    const double minimumMm = ppm > 0 ? measure::MinimumStoneDiameter(st) / ppm : 0;
    st.Ask().Ask(QStringLiteral("Stone too small to Measure ??" "?!!!!") +
                     QStringLiteral("Minimum allowed on this machine is ....") +
                     num::Format(minimumMm, u"0.00") + QStringLiteral(" mm"),
                 "Stone Too Small", PromptIcon::Critical, PromptButtons::Ok);
    if (st.core.ClientMarkerFlag == 0) Run(act.RestoreLiveVideo);
    Run(act.ClearBackgroundPicture);
    m.MeasureErrorFlag = 0;
    Run(act.CloseBusyCover);
    Run(act.GrabFrame);
}

float MinSingle(float a, float b) { return b > a ? a : b; }
float MaxSingle(float a, float b) { return a > b ? a : b; }
