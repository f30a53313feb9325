#include "bruting/auto_form3.h"
#include "bruting/auto_form4.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "mapping3d/mapping3d_services.h"
#include "marking/marking_services.h"
#include "measurement/measurement_services.h"
#include "records/records_services.h"
#include "stonemodel/stonemodel_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "core/commands/commands_services.h"
#include "app/app_services.h"
#include "mapping3d/fitting_services.h"
#include "core/register/auto_form10.h"
#include "core/window/passw.h"

#include <QDir>
#include <QFileInfo>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

void ReadDebugMarkerFile(Station& st) {
    // "\deb": 0 as the first item ticks "Show-&Debgg", the second does the same for "Show-&Labels".
    QStringList items;
    if (!textfile::ReadItems(st.FilePath("deb"), items)) return;
    if (items.size() >= 1) st.core.ShowDebugTicked = num::ReadNumber(items[0]) == 0;
    if (items.size() >= 2) st.core.ShowLabelsTicked = num::ReadNumber(items[1]) == 0;
}

namespace {

// The position values of a plan from the calibrated side and top view centres.
void CentrePlanPosition(Station& st, int k) {
    auto& p = st.stonemodel.Plans;
    const auto& d = st.definitions;
    p.Obj_Pos_x[k] = d.SideViewCentre.x();
    p.Obj_Pos_y[k] = d.SideViewCentre.y();
    p.Obj_Pos_x_Top[k] = d.TopViewCentre.x();
    p.Obj_Pos_z[k] = d.TopViewCentre.y();
}

// The weight label Label1(7), centred near the foot of the measuring view.
void PlaceWeightLabel(main1& w, int fromBottom) {
    if (QLabel* label = w.Label1[7])
        label->move(w.piicture1->width() / 2 - 120, w.piicture1->height() - fromBottom);
}

// The program folder must be a folder the station can read and write before anything is loaded.
bool ProgramFolderUsable(Station& st) {
    const QFileInfo folder(st.ProgramFolder());
    if (folder.isDir() && folder.isReadable() && folder.isWritable() && QDir::setCurrent(st.ProgramFolder()))
        return true;
    st.Ask().Message(QString("The station cannot start: the program folder\n%1\ncannot be read and written.")
                         .arg(QDir::toNativeSeparators(st.ProgramFolder())),
                     "Station", PromptIcon::Critical);
    return false;
}

}  // namespace

bool LoadMainWindow(Station& st, const QString& commandLine) {
    auto& c = st.core;
    c.StartupDoneFlag = false;
    // A station loaded again after its unload moves the feed again: the unload's end of the feed
    // moves was for the station that ended.
    c.LineWork.Ending = false;
    if (!ProgramFolderUsable(st)) return false;
    // Every file start-up cannot use as it stands is told in one message once the window is up.
    c.CollectingStartupProblems = true;
    c.StartupProblems.clear();
    for (const QString& p : st.platform.ConfigProblems) ReportFileProblem(st, p, QString());
    InitDefaults(st);
    c.StartupDoneFlag = false;
    // The settings register: merged with its template, read and pushed into its holders.
    UpgradeRegister(st);
    LoadRegister(st);
    // The register editor's list of hot-key libraries.
    GetLibrary(st);
    QDir::setCurrent(st.ProgramFolder());

    // From here on a step that fails is skipped; its files are named in the start-up message.
    // "\deb" is read before the window is made: its menus start with the ticks it gives.
    ReadDebugMarkerFile(st);
    main1& w = GetMain1(st);
    InitSecondPassDefaults(st);
    st.stonemodel.PlanSlot = 0;
    st.stonemodel.Plans.ShapeType[0] = Shapes::Brilliant;
    ClearFitterDrawTable(st);
    c.MarkingOption = 0;
    OpenResultDataFile(st);
    ApplyPlanShape(st);
    ResumeLiveVideo(st);
    PrepareScene(st, commandLine);
    c.AxisOneStepped = 0;
    st.bruting.OffTimeMultiplier = 1;
    PlaceWeightLabel(w, 35);
    // The live chart is made before the layout, which places it.
    if (c.MachineModel > 0) GetAuto_form4(st);
    setwindowsize(st);
    w.show();
    StartCamera(st);
    GetAuto_Form3(st).show();
    if (c.MachineModel > 0) {
        GetAuto_Form5(st).show();
        GetAuto_form4(st).show();
    }
    SetWindowTransparency(st, &w, 0x000000, 150, 1);
    if (auto* editor = qobject_cast<Auto_Form10*>(RegisterHolderWindow(st, 'E')))
        if (w.Label1[7]) w.Label1[7]->setVisible(editor->chkwtlabel->isChecked());
    w.setFocus();
    for (char key : {'E', 'E', ' '}) HandleCommandKey(st, key);

    // The settings and table windows applied again, then the password read.
    DefinitionProblems problems;
    LoadGeneralSettings(st, problems);
    ShortPause(st);
    LoadCalibration1(st, problems);
    LoadCalibration2(st, problems);
    LoadCutClassTable(st, problems);
    LoadStandardsTable(st, problems);
    LoadSymmetryTable(st, problems);
    LoadUnloadPasswordWindow(st);
    st.stonemodel.Plans.Diameter[st.stonemodel.PlanSlot] = 5 * st.definitions.PixelsPerMm;
    st.records.RecordLength = resultrec::RecordLength;
    LoadFileDefinition(st, problems);
    problems.Tell(st);
    // The emerald step values weigh and shape every emerald and square radiant, whichever way the
    // plan comes (the hand-off restored below, a record loaded, a plan read), not only one made by
    // the emerald shape key.
    ReadEmeraldParameters(st);
    ReleaseCommandLock(st);
    st.records.Entry.TxtRec1 = QString::number(st.records.CurrentRecordNumber);
    if (c.MachineModel > 0) {
        LoadCycleFile(st, QString());
        GetAuto_Form3(st).update();
        ApplyMainParameters(st);
        GetAuto_Form5(st).update();
    }
    // The saved overlay style: one step before it, then Ctrl+H steps onto it.
    c.OverlayStyle = static_cast<int16_t>(SavedOverlayStyle(st) - 1);
    HandleShortcutKey(st, 'H', ShortcutFlags::Ctrl);
    if (c.MachineModel == 1) CentrePlanPosition(st, st.stonemodel.PlanSlot);
    st.View().ClearStill();
    // The measuring view is see-through wherever it is magenta.
    SetWindowTransparency(st, &w, 0xFF00FF, 150, 1);
    // The current plan a Brilliant with its default proportions, turned and centred.
    HandleShortcutKey(st, 112, 0);
    HandleShortcutKey(st, 'R', ShortcutFlags::Ctrl);
    HandleShortcutKey(st, 'C', ShortcutFlags::Ctrl);
    c.StartupDoneFlag = true;
    FittingToolbarWindow(st);
    setwindowsize(st);
    PlaceWeightLabel(w, 30);
    RefreshProportions(st);
    // A job the last run did not end is told before anything can move the feed.
    TellJobNotEnded(st);
    // The port is not open yet: RESET writes its log lines and sends nothing.
    if (c.MachineModel > 0) {
        BtnReset_Click(st);
        // The guide-line choice is offered on facet and table blocking machines, TABLE first.
        Auto_Form5& b = GetAuto_Form5(st);
        const bool guides = Setting(st, GeneralSlot::TableBlocker) == 1;
        for (QRadioButton* option : b.Option1) option->setVisible(guides);
        if (guides) b.Option1[0]->click();
    }
    c.DataFolder = st.ProgramFolder();
    ImportRecutExport(st);
    for (int k = 0; k <= 3; ++k) CentrePlanPosition(st, k);
    // A parallel port that station.ini names and that did not open is told once.
    if (st.platform.Port && !st.platform.Port->IsPresent() && !st.platform.Port->Problem().isEmpty())
        st.Ask().Message(st.platform.Port->Problem(), "Parallel port", PromptIcon::Warning);
    OpenControllerLink(st);
    RestoreLastResult(st);
    HandleCommandKey(st, 1);
    c.CollectingStartupProblems = false;
    TellStartupProblems(st);
    CatchUpSavedStoneRows(st);
    ShowMarkingWindows(st, true);
    return true;
}

void UnloadMainWindow(Station& st) {
    UnloadManualMarkingWindow(st);
    // The station ends: a feed move on the line stops and no lift follows RESET.
    EndFeedMoves(st);
    BtnReset_Click(st);
    EndMachineWork(st);
    HandOffResultRecord(st);
    SetPortBits(st, PortBit::MeasuringLight, true);
    LaserOffAtPort(st);
    SetLaserBit(st, false);
    for (int i = 0; i < 3; ++i) WritePort(st, 888, st.core.OutputPortByte);
    if (!WriteLastPositionFile(st))
        st.Ask().Message("\"last.txt\" could not be written; the marking table's last position is not kept.",
                         "Station", PromptIcon::Warning);
    SaveLiveCalibration(st);
    UnloadFittingWorkspace(st);
    CloseControllerLink(st);
}
