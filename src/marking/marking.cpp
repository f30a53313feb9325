#include <QFile>

#include "core/core_services.h"
#include "marking/marking_services.h"

void SetDefaultMarkingParameters(Station& st) {
    st.core.StepDelay[1] = 10;
    st.core.StepDelay[2] = 10;
    st.core.AxisInversion[1] = 0;
    st.core.AxisInversion[2] = 0;
}

void ShowMarkingPosition(Station& st) {
    double& a = st.marking.MarkingAngle;
    if (a < 0) a += 360;
    if (a > 359) a -= 360;
}

bool WriteLastPositionFile(Station& st) {
    // One line in print zones of 14 characters.
    QString line;
    auto zone = [&line](double v) {
        QString t = num::GeneralText(v);
        if (v >= 0) t.prepend(' ');
        line += t + ' ';
        const int pad = 14 - (line.size() % 14);
        line += QString(pad == 0 ? 14 : pad, ' ');
    };
    const auto& m = st.marking;
    zone(m.Positions[0]);
    zone(m.Positions[1]);
    zone(m.Positions[2]);
    zone(m.FocusOffset);
    zone(m.ScrollValues[0]);
    QString last = num::GeneralText(m.ScrollValues[1]);
    if (m.ScrollValues[1] >= 0) last.prepend(' ');
    line += last + ' ';
    return textfile::WriteLines(st.FilePath("last.txt"), {line});
}
