#pragma once
// A station for the marking tests: marking on, waits of no length, a rotation axis of 720 steps a
// turn (2 steps a degree) and the records of what the table did read back.
#include <QString>
#include <array>
#include <initializer_list>
#include <vector>

#include "core/machine/machine_services.h"
#include "marking/marking_services.h"
#include "platform/sim/sim_port_latch.h"
#include "test_support.h"

struct MarkingStation {
    // A status caption as it was shown, with how far the step and port-write records had come.
    struct Caption {
        QString Text;
        size_t Steps;
        size_t PortWrites;
    };

    TestStation ts;
    Station& st = *ts;
    std::vector<Caption> captions;

    MarkingStation() {
        st.definitions.StepsPer45Degrees = 90;
        st.core.StepDelay[0] = 5;
        st.core.MarkingOption = 1;
        SetDefaultMarkingParameters(st);
        st.seams.MarkingRefresh = [this] {
            if (captions.empty() || captions.back().Text != st.marking.StatusText)
                captions.push_back(
                    {st.marking.StatusText, st.core.Steps.Entries.size(), st.core.PortWrites.Entries.size()});
        };
    }

    ScriptedPrompts& Prompts() { return ts.Prompts(); }
    std::vector<QString> Messages() {
        std::vector<QString> texts;
        for (const auto& a : Prompts().History) texts.push_back(a.Text);
        return texts;
    }

    // "\abc.txt" with (radius, height, angle) a line.
    void WriteMarkFile(std::initializer_list<std::array<double, 3>> points) {
        QByteArray bytes;
        for (const auto& p : points)
            bytes += QByteArray::number(p[0]) + ' ' + QByteArray::number(p[1]) + ' ' +
                     QByteArray::number(p[2]) + "\r\n";
        ts.WriteFile("abc.txt", bytes);
    }

    void Homed(double angle = 0, double height = 0, double focus = 0) {
        st.marking.HomingState = HomingStates::Homed;
        st.marking.Position = {angle, height, focus};
    }

    const std::vector<StepEntry>& Steps() const { return st.core.Steps.Entries; }
    std::vector<StepEntry> StepsOf(int axis) const {
        std::vector<StepEntry> out;
        for (const auto& s : Steps())
            if (s.Axis == axis) out.push_back(s);
        return out;
    }
    std::vector<StepEntry> LaserOnSteps() const {
        std::vector<StepEntry> out;
        for (const auto& s : Steps())
            if (s.LaserOn) out.push_back(s);
        return out;
    }
    // Rotation steps made, counted up for direction 0 and down for 1.
    int NetRotation() const {
        int n = 0;
        for (const auto& s : StepsOf(1)) n += s.Direction == 0 ? 1 : -1;
        return n;
    }
    // The index of the first caption with this text, or -1.
    int CaptionIndex(const QString& text) const {
        for (size_t i = 0; i < captions.size(); ++i)
            if (captions[i].Text == text) return static_cast<int>(i);
        return -1;
    }
    bool LastPortWriteLaserOn() const {
        const auto& w = st.core.PortWrites.Entries;
        return !w.empty() && PortByteLaserOn(st, w.back().Value);
    }
};

// Steps as compact text for comparisons: "1+" a step of axis 1 in direction 0, "2-" axis 2 in
// direction 1.
inline QString StepText(const std::vector<StepEntry>& steps) {
    QString t;
    for (const auto& s : steps) t += QString::number(s.Axis) + (s.Direction == 0 ? "+" : "-") + ' ';
    return t.trimmed();
}
