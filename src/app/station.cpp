#include "core/station.h"

#include "core/core_services.h"

#include <QApplication>
#include <QDir>

#include "core/commands/commands_services.h"
#include "core/window/main1.h"
#include "core/window/main_window_services.h"
#include "app/app_services.h"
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
    StationEvents& h = st.events;
    h.EncoderFrameRead = [&st](const QString& angle, const QString& stoneAngle) {
        ShowEncoderAngle(st, angle, stoneAngle);
    };
    h.ReceiveBufferChanged = [&st] { ShowReceiveBuffer(st); };
    h.ControllerLineLost = [&st] { PauseBrutingRunForLostLine(st); };
    h.FeedSizeShown = [&st](const QString& text) {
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
    h.MainWindowMade = [&st](main1& w) {
        QObject::connect(&w, &main1::closing, &w, [&st] {
            UnloadMainWindow(st);
            QApplication::quit();
        });
        QObject::connect(&w, &main1::layoutWanted, &w, [&st] { setwindowsize(st); });
        QObject::connect(&w, &main1::minimised, &w, [&st] { MinimizeToolWindows(st); });
    };
    h.CriticalAlarmWanted = [&st](bool on) {
        if (main1* w = st.windows.Find<main1>()) on ? w->Timer3->start() : w->Timer3->stop();
    };
    h.RegisterHolder = [&st](char holder, bool make) -> QWidget* {
        return holder == 'V' ? VideoRegisterHolder(st, make) : BrutingRegisterHolder(st, holder, make);
    };
    WireFitting(st);
}

}  // namespace

Station::Station(QString programFolder, Platform p)
    : platform(std::move(p)), programFolder_(std::move(programFolder)) {
    // A station made from a platform that did not read station.ini reads it here, once.
    if (!platform.Ini.WasRead()) {
        platform.Ini = StationIni::Read(programFolder_);
        platform.ConfigProblems << platform.Ini.Problems;
    }
    // The panels and the runs hand their commands and the operator's keys to the two dispatchers.
    events.Commands.CommandWanted = [this](KeyCommand command) { RunKeyCommand(*this, command); };
    events.Commands.ShapeWanted = [this](int shapeType) { RunShapeKey(*this, shapeType); };
    events.Commands.KeyPressed = [this](int16_t character) { HandleCommandKey(*this, character); };
    events.Commands.ShortcutPressed = [this](int16_t code, int16_t shift) { HandleShortcutKey(*this, code, shift); };
    events.MeasuringViewPress = [this](int button, int shift, double x, double y) {
        MeasuringViewPress(*this, button, shift, x, y);
    };
    events.ManualMarkingPlace = [this] { return ManualMarkingWindowPlace(*this); };
    events.PlaceOpenedWindow = [this](QWidget* window) { PlaceOpenedWindow(*this, window); };
    // On the simulated machine the stone turns with the stage's axis 1 and the encoder.
    ConnectSimulatedStoneAngle(platform, [this] {
        const double stepsPer45 = definitions.StepsPer45Degrees;
        return stepsPer45 > 0 ? core.StepCounter[0] * 45.0 / stepsPer45 : 0.0;
    });
    WireRoomEvents(*this);
    SetView(MakeMainWindowView(*this));
}

Station::~Station() {
    // The windows hold the station: they go first, while every part of it is still whole. The
    // main window, which the others reach, goes last of them (start-up makes the panels first).
    windows.DeleteAll<main1>();
}

QString Station::FilePath(const QString& name) const {
    QString n = name;
    n.replace('\\', '/');
    while (n.startsWith('/')) n.remove(0, 1);
    return QDir(programFolder_).filePath(n);
}
