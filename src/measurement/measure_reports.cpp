/*
 * Shows the two failure messages of the measurement and brings the station back to a usable view.
 * Both count the report and raise MeasureErrorFlag before the message. The first leaves the flag
 * set and resets the stone model; the second clears it and grabs a new frame.
 */
#include "core/core_services.h"
#include "measurement/measure_inputs.h"
#include "measurement/measurement_services.h"
#include "stonemodel/stonemodel_services.h"

using namespace measure;

void ReportCannotMeasure(Station& st) {
    auto& m = st.measurement;
    ++m.MeasureReports;
    UnloadCover(st);
    m.MeasureErrorFlag = 1;
    st.Ask().Ask(
        "Can not Measure ??"
        "?!!!!",
        "Clean the Stone", PromptIcon::Critical, PromptButtons::Ok);
    if (m.PhotoMode == 0) {
        st.View().ClearStill();
        if (st.core.ClientMarkerFlag == 0) ApplyLiveVideoValues(st);
    }
    ResetStoneModel(st);
    st.View().Repaint();
    RefreshProportions(st);
}

void ReportStoneTooSmall(Station& st) {
    auto& m = st.measurement;
    ++m.MeasureReports;
    m.MeasureErrorFlag = 1;
    const double ppm = measure::PixelsPerMm(st);
    // Pixels to millimetres: 60 pixels at 20 per mm show as 3.00 mm. Without a positive scale 0 is
    // shown, which avoids a division by zero.
    const double minimumMm = ppm > 0 ? measure::MinimumStoneDiameter(st) / ppm : 0;
    st.Ask().Ask(QStringLiteral("Stone too small to Measure ??"
                                "?!!!!") +
                     QStringLiteral("Minimum allowed on this machine is ....") +
                     num::Format(minimumMm, u"0.00") + QStringLiteral(" mm"),
                 "Stone Too Small", PromptIcon::Critical, PromptButtons::Ok);
    if (st.core.ClientMarkerFlag == 0) ApplyLiveVideoValues(st);
    st.View().ClearStill();
    m.MeasureErrorFlag = 0;
    UnloadCover(st);
    GrabFrame(st);
}

// Comparisons with NaN are false, so both functions then return b.
float MinSingle(float a, float b) { return b > a ? a : b; }
float MaxSingle(float a, float b) { return a > b ? a : b; }
