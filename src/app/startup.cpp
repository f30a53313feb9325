#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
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

void ReadDebugMarkerFile(Station& st) {
    // "\deb": 0 as the first item ticks "Show-&Debgg", the second does the same for "Show-&Labels".
    QStringList items;
    if (!textfile::ReadItems(st.FilePath("deb"), items)) return;
    if (items.size() >= 1) st.core.ShowDebugTicked = num::ReadNumber(items[0]) == 0;
    if (items.size() >= 2) st.core.ShowLabelsTicked = num::ReadNumber(items[1]) == 0;
}

bool LoadMainWindow(Station& st) {
    auto& c = st.core;
    c.StartupDoneFlag = false;
    // Every file start-up cannot use as it stands is told in one message once the window is up.
    c.CollectingStartupProblems = true;
    c.StartupProblems.clear();
    for (const QString& p : st.platform.ConfigProblems) ReportFileProblem(st, p, QString());
    InitDefaults(st);
    c.StartupDoneFlag = false;
    // The settings register: merged with its template, read and pushed into its holders.
    UpgradeRegister(st);
    LoadRegister(st);
    main1& w = GetMain1(st);
    InitSecondPassDefaults(st);
    ClearFitterDrawTable(st);
    OpenResultDataFile(st);
    ApplyPlanShape(st);
    ReadDebugMarkerFile(st);
    ResumeLiveVideo(st);
    PrepareScene(st);
    c.AxisOneStepped = 0;
    setwindowsize(st);
    w.show();
    StartCamera(st);
    GetAuto_Form3(st).show();
    if (c.MachineModel > 0) GetAuto_Form5(st).show();
    // The measuring view is see-through wherever it is magenta.
    SetWindowTransparency(st, &w, 0xFF00FF, 150, 1);
    w.setFocus();
    for (char key : {'E', 'E', ' '}) HandleCommandKey(st, key);
    st.stonemodel.Plans.Diameter[st.stonemodel.PlanSlot] = 5 * st.definitions.PixelsPerMm;
    ReleaseCommandLock(st);
    if (c.MachineModel > 0) LoadCycleFile(st, QString());
    // The saved overlay style: one step before it, then Ctrl+H steps onto it.
    c.OverlayStyle = static_cast<int16_t>(SavedOverlayStyle(st) - 1);
    HandleShortcutKey(st, 'H', ShortcutFlags::Ctrl);
    // The current plan a Brilliant with its default proportions, turned and centred.
    HandleShortcutKey(st, 112, 0);
    HandleShortcutKey(st, 'R', ShortcutFlags::Ctrl);
    HandleShortcutKey(st, 'C', ShortcutFlags::Ctrl);
    c.StartupDoneFlag = true;
    setwindowsize(st);
    RefreshProportions(st);
    if (c.MachineModel > 0) BtnReset_Click(st);
    ImportRecutExport(st);
    OpenControllerLink(st);
    RestoreLastResult(st);
    HandleCommandKey(st, 1);
    c.CollectingStartupProblems = false;
    TellStartupProblems(st);
    return true;
}

void UnloadMainWindow(Station& st) {
    BtnReset_Click(st);
    if (ControllerLinkOpen(st)) SendMachineCommand(st, '9');
    HandOffResultRecord(st);
    SetPortBits(st, PortBit::MeasuringLight, true);
    for (int i = 0; i < 3; ++i) WritePort(st, 888, st.core.OutputPortByte);
    WriteLastPositionFile(st);
    CloseControllerLink(st);
}
