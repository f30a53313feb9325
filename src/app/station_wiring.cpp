// The station as the program wires it: the rooms' events, the main window's view.
#include "app/app_services.h"

#include <QApplication>

#include "core/commands/commands_services.h"
#include "core/core_services.h"
#include "core/window/main1.h"
#include "core/window/main_window_services.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "display/display_services.h"
#include "marking/marking_services.h"
#include "measurement/measurement_services.h"
#include "records/records_services.h"
#include "reports/reports_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

// What the lower rooms tell reaches the rooms above them.
void WireRoomEvents(Station& st) {
    // h refers to st.events itself, so the handlers land in the station and not in a copy. Each
    // handler set here keeps a reference to the station and must not be called once the station is
    // gone.
    StationEvents& h = st.events;
    h.EncoderFrameRead = [&st](const QString& angle, const QString& stoneAngle) {
        ShowEncoderAngle(st, angle, stoneAngle);
    };
    h.ReceiveBufferChanged = [&st] { ShowReceiveBuffer(st); };
    h.ControllerLineLost = [&st] { PauseBrutingRunForLostLine(st); };
    h.JobFedCounted = [&st] { ShowJobFed(st); };
    h.JobFedMayReach = [&st](double fed) { NoteJobFedMayReach(st, fed); };
    h.FeedCountUnsureToTell = [&st](FeedCountUnsureTelling when) { TellFeedCountUnsure(st, when); };
    h.FeedSizeShown = [&st](const QString& text) {
        // The window is looked up at each call, because the event may come while no main window
        // exists; the text is then dropped, not kept for later.
        if (main1* w = st.windows.Find<main1>()) w->label10[1]->setText(text);
    };
    h.PlanInputsChanged = [&st] { RefreshProportions(st); };
    h.RegisterValuesShown = [&st] {
        OffTime_Change(st);
        // The bruting panel's speed scrolls run their change handling (nothing during start-up).
        if (Auto_Form5* b = st.windows.Find<Auto_Form5>()) {
            b->MOne_Change();
            b->MTwo_Change();
        }
    };
    h.GeneralSettingsApplied = [&st] { OpenResultDataFile(st); };
    h.ReportPicturesWanted = [&st] { MakeReportPictures(st); };
    h.ValuesRecordShown = [&st] { ApplyMainParameters(st); };
    h.ReportWanted = [&st](int n) { PrintReport(st, n); };
    h.StoneTooSmall = [&st] { ReportStoneTooSmall(st); };
    h.ResultPanelChanged = [&st] {
        ShowResultPanel(st);
        ShowMainWeightLabel(st);
    };
    h.PlanChanged = [&st] { RedrawOverlay(st); };
    h.PlanVisibilityChanged = [&st](int mesh, bool visible) { SetSceneMeshVisible(st, mesh, visible); };
    h.NewCycleWanted = [&st] { ShowCycleCreatorModal(st); };
    // The window is also the context object of these connections, so Qt drops them when it is
    // destroyed.
    h.MainWindowMade = [&st](main1& w) {
        QObject::connect(&w, &main1::closing, &w, [&st] {
            // The unload comes before the quit, so its work is done before the event loop is told
            // to end.
            UnloadMainWindow(st);
            QApplication::quit();
        });
        QObject::connect(&w, &main1::layoutWanted, &w, [&st] { setwindowsize(st); });
        QObject::connect(&w, &main1::minimised, &w, [&st] { MinimizeToolWindows(st); });
    };
    h.CriticalAlarmWanted = [&st](bool on) {
        // Without a main window the request is lost: a later window does not learn that the alarm
        // was on.
        if (main1* w = st.windows.Find<main1>()) on ? w->Timer3->start() : w->Timer3->stop();
    };
    h.RegisterHolder = [&st](char holder, bool make) -> QWidget* {
        // Every letter other than 'V' goes to the bruting side, which also gets the letter itself
        // to tell its holders apart.
        return holder == 'V' ? VideoRegisterHolder(st, make) : BrutingRegisterHolder(st, holder, make);
    };
    WireFitting(st);
}

}  // namespace

// This has to run before MainWindowMade is raised for a window: that handler connects the window's
// closing signal, and without it closing would neither unload the window nor quit.
void WireStation(Station& st) {
    // The panels and the runs hand their commands and the operator's keys to the two dispatchers.
    CommandEvents& c = st.events.Commands;
    c.CommandWanted = [&st](KeyCommand command) { RunKeyCommand(st, command); };
    c.ShapeWanted = [&st](int shapeType) { RunShapeKey(st, shapeType); };
    c.KeyPressed = [&st](int16_t character) { HandleCommandKey(st, character); };
    c.ShortcutPressed = [&st](int16_t code, int16_t shift) { HandleShortcutKey(st, code, shift); };
    st.events.MeasuringViewPress = [&st](int button, int shift, double x, double y) {
        MeasuringViewPress(st, button, shift, x, y);
    };
    st.events.ManualMarkingPlace = [&st] { return ManualMarkingWindowPlace(st); };
    st.events.WaitLook = [&st] { return LookDuringWait(st); };
    st.events.LaserOutBeforeMove = [&st] { ShowLaserOff(st); };
    // This installs an event filter on the application object, so the QApplication must exist by
    // now. Windows shown before StartupDoneFlag is set pass through it unplaced.
    PlaceShownWindows(st);
    // On the simulated machine the stone turns with the stage's axis 1 and the encoder.
    ConnectSimulatedStoneAngle(st.platform, [&st] {
        // Read at each call, so a changed definition counts from the next request on.
        const double stepsPer45 = st.definitions.StepsPer45Degrees;
        // With 1000 steps per 45 degrees, a counter of 500 gives 500 * 45 / 1000 = 22.5 degrees.
        // The angle is not wrapped: 9000 steps give 405. A step count of zero or less gives 0
        // instead of a division by zero.
        return stepsPer45 > 0 ? st.core.StepCounter[0] * 45.0 / stepsPer45 : 0.0;
    });
    WireRoomEvents(st);
    st.SetView(MakeMainWindowView(st));
}
