#pragma once
// The station's hooks: typed seams through which a lower room tells a higher one what happened
// (set by app/ when it wires the station), and through which tests stand in for services.
// Every hook may be empty; its caller then does without it.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>

class QWidget;
class main1;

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

// The laser marking part: its windows show its state again on Refresh; EventsLetThrough is called
// where a marking run or the homing lets pending events through (tests stand in for the operator
// there).
struct MarkingHooks {
    std::function<void()> Refresh;
    std::function<void()> EventsLetThrough;
    // The manual marking window's place on the screen (reading it loads that window, hidden).
    std::function<QPoint()> ManualMarkingPlace;
};

// The fitting workspace and the rooms around it (set in app/station.cpp).
struct FittingHooks {
    // ApplyPlanShape asks for the fitting workspace's density check.
    std::function<void()> DensityCheck;
    // The fit results list or the workspace's fields changed: their windows show them again.
    std::function<void()> ResultsChanged;
    std::function<void()> FieldsChanged;
};

struct StationHooks {
    MeasuringRunHooks RunHooks;
    FittingHooks Fitting;
    MarkingHooks Marking;
    SidePanelKeyHooks SidePanelKeys;
    // Stands in for the measuring, capture and auto-plan services that the key dispatchers start
    // (tests); when set it is called with the service's name instead of the service.
    std::function<void(const QString& service)> ServiceStandIn;
    // The settings file that holds the stone data export's profiles in place of the user's own
    // (tests); used when not empty.
    QString ExportProfilesFile;
    // The settings file that stands in for the user's own settings store (the fitting
    // workspace's) (tests); used when not empty.
    QString UserSettingsFile;
    // The screen area the window layout fills instead of the real screen's (tests); used when
    // valid.
    QRect LayoutScreenArea;
    // A window that opens over the laid-out windows (the optimize list) goes, on the screen, to
    // the nearest place where it covers none of those shown, narrower where it has to be.
    std::function<void(QWidget* window)> PlaceOpenedWindow;

    // ---- What happened in a lower room, for the rooms above it (wired in app/station.cpp) ----
    // The controller link read an encoder frame: the angle as counted and the stone's angle.
    std::function<void(const QString& angleText, const QString& stoneAngleText)> EncoderFrameRead;
    // The controller link's receive buffer changed.
    std::function<void()> ReceiveBufferChanged;
    // The line to the controller was lost: a running job stops sending (before the operator is
    // told).
    std::function<void()> ControllerLineLost;
    // A feed size (tmic) was set by the running job or the feed-step list: the main window's
    // feed label shows the same text.
    std::function<void(const QString& text)> FeedSizeShown;
    // The stone turned or moved, or the calibration was checked: the current plan is computed
    // and shown again.
    std::function<void()> PlanInputsChanged;
    // The register's values are in their holder windows.
    std::function<void()> RegisterValuesShown;
    // The general settings window put its values in force.
    std::function<void()> GeneralSettingsApplied;
    // A window of a lower room asks for a report by its number (the Entry Window's "Print&1" and
    // "Print&2").
    std::function<void(int reportNumber)> ReportWanted;
    // A row of the values database is in the side panel's boxes.
    std::function<void()> ValuesRecordShown;
    // The refresh found a diameter below the machine's minimum.
    std::function<void()> StoneTooSmall;
    // The result panel state (texts and colours) changed.
    std::function<void()> ResultPanelChanged;
    // The current plan was computed again.
    std::function<void()> PlanChanged;
    // A plan's mesh (1 plan 0, 2 plan 1, ...) was shown or hidden.
    std::function<void(int mesh, bool visible)> PlanVisibilityChanged;
    // A save wants the report pictures of the current view (after a picture report).
    std::function<void()> ReportPicturesWanted;
    // A save reached one of its steps: "row noted" (the stone's database row is noted, its record
    // not yet written), "record written" (the record is in the data file, the row not yet in the
    // database) and "row written" (the row is in, its note not yet dropped). Tests stop a saving
    // station there.
    std::function<void(const QString& step)> SaveStepReached;
    // Stands in for the start of a report's batch file (tests); when set it is called with the
    // batch file's name instead of starting it.
    std::function<void(const QString& batch)> ReportBatchStandIn;
    // The window of a higher room that holds register lines under a holder letter (bruting B, S,
    // L, D, A; measurement V): made on first use when make is set, otherwise null until made.
    std::function<QWidget*(char holder, bool make)> RegisterHolder;
    // The critical check wants the main window's alarm tick (the blink of the critical boxes)
    // started (true) or stopped.
    std::function<void(bool on)> CriticalAlarmWanted;
    // The register editor's cycle button "New" asks for the Cycle Creator, modal.
    std::function<void()> NewCycleWanted;
    // The main window was made: app/ connects its closing, layout and minimising.
    std::function<void(main1& w)> MainWindowMade;
};

// Calls a hook when it is set.
template <typename Hook, typename... Args>
void Tell(const Hook& hook, Args&&... args) {
    if (hook) hook(std::forward<Args>(args)...);
}
