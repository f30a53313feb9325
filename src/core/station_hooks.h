#pragma once
// The station's hooks: typed seams through which a lower room tells a higher one what happened
// (set by app/ when it wires the station), and through which tests stand in for services.
// Every hook may be empty; its caller then does without it.
#include <QString>
#include <cstdint>
#include <functional>

// What a measuring run hands to the key dispatchers and the measuring view. While one is empty
// the run refreshes the proportions itself (keys) or does nothing (press).
struct MeasuringRunHooks {
    std::function<void(int code)> CommandKey;              // HandleCommandKey
    std::function<void(int code, int shift)> ShortcutKey;  // HandleShortcutKey
    // The measuring view's press handler: button, shift state, position in view pixels.
    std::function<void(int button, int shift, double x, double y)> MeasuringViewPress;
};

// Hand-offs of the side panel's keys, icons and arrows to the key dispatchers. Without a
// shortcut handler the panel runs the change check itself.
struct SidePanelKeyHooks {
    std::function<void(int16_t& key)> CommandKey;
    std::function<void(int16_t& key, int16_t& shift)> ShortcutKey;
};

struct StationHooks {
    MeasuringRunHooks RunHooks;
    SidePanelKeyHooks SidePanelKeys;
    // Stands in for the measuring, capture and auto-plan services that the key dispatchers start
    // (tests); when set it is called with the service's name instead of the service.
    std::function<void(const QString& service)> ServiceStandIn;
};
