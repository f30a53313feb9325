#pragma once
// The program-wide state of the station: one object made by main() (and afresh by each test),
// grouped by subsystem. Code reaches it through a Station&.
#include <QString>
#include <memory>

#include "bruting/bruting_state.h"
#include "core/core_state.h"
#include "core/main_view.h"
#include "core/station_hooks.h"
#include "core/window_registry.h"
#include "definitions/definitions_state.h"
#include "display/display_state.h"
#include "mapping3d/mapping3d_state.h"
#include "marking/marking_state.h"
#include "measurement/measurement_state.h"
#include "platform/platform_services.h"
#include "records/records_state.h"
#include "reports/reports_state.h"
#include "stonemodel/stonemodel_state.h"

class Station {
public:
    Station(QString programFolder, Platform platform);
    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // The program folder, where every file of the station lives.
    const QString& ProgramFolder() const { return programFolder_; }
    // "\name" or "name" of the program folder as a path; backslashes become folder separators.
    QString FilePath(const QString& name) const;

    CoreState core;
    // The held register values (the controls that hold them show them).
    RegisterState held;
    MeasurementState measurement;
    StoneModelState stonemodel;
    BrutingState bruting;
    DisplayState display;
    DefinitionsState definitions;
    RecordsState records;
    ReportsState reports;
    Mapping3dState mapping3d;
    MarkingState marking;

    Platform platform;
    // The single-instance windows; all of them go before the station does.
    WindowRegistry windows;
    StationHooks hooks;

    Prompts& Ask() { return *platform.Ask; }

    // The main window as the rooms below it reach it (a view that does nothing until app/ puts
    // the main window's own in place).
    MainView& View() { return *view_; }
    const MainView& View() const { return *view_; }
    void SetView(std::unique_ptr<MainView> view) {
        view_ = view ? std::move(view) : std::make_unique<MainView>();
    }

    // The bruting panel as the run reaches it (a view that shows nothing while no panel is made).
    BrutingPanelView& BrutingPanel() { return *brutingPanel_; }
    void SetBrutingPanel(BrutingPanelView* panel) { brutingPanel_ = panel ? panel : &noBrutingPanel_; }

    // The side panel as the bruting room reaches it (a view that shows nothing while no side panel
    // is made).
    SidePanelView& SidePanel() { return *sidePanel_; }
    void SetSidePanel(SidePanelView* panel) { sidePanel_ = panel ? panel : &noSidePanel_; }

private:
    BrutingPanelView noBrutingPanel_;
    SidePanelView noSidePanel_;
    SidePanelView* sidePanel_ = &noSidePanel_;
    BrutingPanelView* brutingPanel_ = &noBrutingPanel_;
    std::unique_ptr<MainView> view_ = std::make_unique<MainView>();
    QString programFolder_;
};
