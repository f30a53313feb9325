#pragma once
// The station's hooks: typed seams through which a lower room tells a higher one what happened
// (set by app/ when it wires the station), and through which tests stand in for services.
// Every hook may be empty; its caller then does without it.
#include <QString>
#include <functional>
#include <utility>

struct StationHooks {
    // ---- What happened in a lower room, for the rooms above it (wired in app/station.cpp) ----
    // The controller link read an encoder frame: the angle as counted and the stone's angle.
    std::function<void(const QString& angleText, const QString& stoneAngleText)> EncoderFrameRead;
    // The controller link's receive buffer changed.
    std::function<void()> ReceiveBufferChanged;
    // The stone turned or moved, or the calibration was checked: the current plan is computed
    // and shown again.
    std::function<void()> PlanInputsChanged;
    // The register's values are in their holder windows.
    std::function<void()> RegisterValuesShown;
    // The general settings window put its values in force.
    std::function<void()> GeneralSettingsApplied;
    // A row of the values database is in the side panel's boxes.
    std::function<void()> ValuesRecordShown;
    // The proportion refresh begins: it reads the job texts of the result panel state.
    std::function<void()> ProportionRefreshStarting;
    // The refresh found a diameter below the machine's minimum.
    std::function<void()> StoneTooSmall;
    // The result panel state (texts and colours) changed.
    std::function<void()> ResultPanelChanged;
    // The current plan was computed again.
    std::function<void()> PlanChanged;
    // A new stone drops the still picture: the view is live again.
    std::function<void()> StillPictureDropped;
    // A plan's mesh (1 plan 0, 2 plan 1, ...) was shown or hidden.
    std::function<void(int mesh, bool visible)> PlanVisibilityChanged;
};

// Calls a hook when it is set.
template <typename Hook, typename... Args>
void Tell(const Hook& hook, Args&&... args) {
    if (hook) hook(std::forward<Args>(args)...);
}
