/*
 * Builds the main window's menu bar, keeps its ticks and enabled states in line with the station's
 * state, and carries out the end of the program. A click runs a small handler that passes the
 * station on to a service or sends the same key code the keyboard would. Items are found again by
 * object name through MainMenuItem, so those names tie the building code to the code that later
 * updates them. Tick state lives in core: ShowMenuTicks compares it with the copy kept in the
 * window and moves what differs. Exit goes through ExitStation, which may first have to wait on a
 * timer for the marking table and is then called a second time.
 */
#include "core/window/main_menus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>
#include <functional>

#include "bruting/bruting_services.h"
#include "core/commands/commands_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "core/window/main1.h"
#include "core/window/menu_actions.h"
#include "core/window/passw.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "mapping3d/fitting_services.h"
#include "mapping3d/mapping3d_services.h"
#include "marking/marking_services.h"
#include "measurement/measurement_services.h"
#include "platform/platform_services.h"
#include "records/records_services.h"
#include "reports/reports_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

// Bits to be joined with |. Checked makes an item checkable by itself, so Checkable is needed just
// for items that start without a tick.
enum ItemFlag : unsigned { Hidden = 1, Disabled = 2, Checked = 4, Checkable = 8 };

// Builds one menu after another; every item carries an object name so that code finds it.
class MenuBuilder {
public:
    // The builder lives on the stack of BuildMainMenus and is gone when that returns, so handlers
    // must capture the station or the window and not the builder.
    MenuBuilder(Station& st, main1& w) : st_(st), w_(w) {}

    QMenu* Menu(QMenuBar* bar, const char* name, const QString& caption, unsigned flags = 0) {
        QMenu* m = bar->addMenu(caption);
        return Setup(m, name, flags);
    }
    QMenu* Menu(QMenu* parent, const char* name, const QString& caption, unsigned flags = 0) {
        QMenu* m = parent->addMenu(caption);
        return Setup(m, name, flags);
    }
    // An item; a checkable item's tick changes only through its handler (Qt's own flip of the
    // tick is taken back first, so the handler sees the tick as it was when clicked).
    template <class Parent>
    QAction* Item(Parent* parent, const QString& name, const QString& caption,
                  std::function<void()> click = {}, unsigned flags = 0) {
        QAction* a = parent->addAction(caption);
        a->setObjectName(name);
        // Set before the tick below, because an action that is not checkable shows none.
        a->setCheckable(flags & (Checked | Checkable));
        a->setChecked(flags & Checked);
        a->setEnabled(!(flags & Disabled));
        a->setVisible(!(flags & Hidden));
        // The window is the connection's context, so Qt drops the handler when the window is
        // destroyed.
        QObject::connect(a, &QAction::triggered, &w_, [a, click = std::move(click)] {
            if (a->isCheckable()) a->setChecked(!a->isChecked());
            if (click) click();
        });
        return a;
    }
    Station& st() { return st_; }

private:
    QMenu* Setup(QMenu* m, const char* name, unsigned flags) {
        m->setObjectName(name);
        // The menu and its entry in the parent get different names, as both can be looked up.
        // Hiding and disabling go to the entry, which is what the operator sees in the bar or the
        // parent menu.
        m->menuAction()->setObjectName(QString(name) + "_item");
        m->menuAction()->setVisible(!(flags & Hidden));
        m->menuAction()->setEnabled(!(flags & Disabled));
        return m;
    }
    Station& st_;
    main1& w_;
};

QAction* Find(Station& st, const QString& name) { return MainMenuItem(st, name); }

// Read from disk at each call, so a file added or removed later shows in the menu at the next
// UpdateSettingsMenus.
bool CycleMarkerExists(Station& st) { return QFileInfo::exists(st.FilePath("Cyc.cyc")); }

// A settings window of the definitions, with the settings item's side effects.
void ShowSettingsWindow(Station& st, DefinitionWindow which, bool reshow, bool applyShape) {
    // The two flags differ from item to item: Calibration-1 asks for both side effects,
    // Calibration-2 for the shape one alone.
    if (reshow) st.reports.MainWindowReshow = 2;
    ShowDefinitionWindow(st, which);
    if (applyShape) st.core.PendingShapeApply = 1;
}

// "&Original" and "Spli&t" of the 3D&Mapping menu, as their handlers run them (the split item
// stays disabled for the operator), then the mark-point ordering.
bool SplitAndOrderMarkPoints(Station& st) {
    // The signal is emitted directly because QAction::trigger does nothing on a disabled action.
    // The handlers run within the emit, so the split points are exported before the ordering
    // starts.
    for (const char* item : {"mnuMapOriginal", "mnuMapSplit_0"})
        if (QAction* a = Find(st, item)) emit a->triggered(false);
    // The result tells the caller whether there is a new order to mark; the item that also marks
    // goes on just when it is true.
    return OrderMarkPoints(st);
}

void DiaCalibrationClick(Station& st) {
    // UpdateSettingsMenus enables the item by this same flag; the test here also covers a call
    // that comes when access is gone.
    if (!st.core.SettingsAccess) return;
    if (QWidget* w = ShowDefinitionWindow(st, DefinitionWindow::txtnm))
        if (QWidget* box = w->findChild<QWidget*>("Text2")) box->setFocus();
    // Set even when the window or its Text2 field was not found; those tests guard the focus
    // alone.
    st.core.PendingShapeApply = 1;
}

// The image-set capture with the "Real" setting given for this capture only.
void CaptureWithRealPhotos(Station& st, int real) {
    // A reference into the settings themselves, so CaptureImageSet sees the changed value without
    // being passed it. The old value goes back right after that call, so the capture must be done
    // with the setting when it returns.
    double& slot = st.definitions.GeneralSettings[SlotIndex(GeneralSlot::RealPhotos)];
    const double kept = slot;
    slot = real;
    CaptureImageSet(st);
    slot = kept;
}

// The print step comes in as a function, so the real-image and outline items share the request
// flag and the caption change, both made before printing starts.
void PrintScreenItem(Station& st, void (*print)(Station&)) {
    st.reports.PrintScreenRequest = 1;
    if (QAction* freeze = Find(st, "freez")) freeze->setText("Un&Freeze");
    print(st);
}

// "Show-&Labels": flips its tick and caption, and shows the value labels while ticked (the
// weight label always).
void ShowLabelsClick(Station& st) {
    QAction* item = Find(st, "mnuShowLabels");
    if (!item) return;
    // MenuBuilder::Item has already taken back Qt's own flip, so the tick still shows the state
    // before the click and its opposite is wanted. HideAllClick relies on this too.
    const bool show = !item->isChecked();
    item->setChecked(show);
    item->setText(show ? "Hide-&Labels" : "Show-&Labels");
    main1& w = GetMain1(st);
    // Index 7 is the weight label, which stays visible whatever the tick says.
    for (int i = 0; i < 9; ++i)
        if (w.Label1[i]) w.Label1[i]->setVisible(show || i == 7);
    HandleCommandKey(st, 1);
}

void HideAllClick(Station& st) {
    QAction* item = Find(st, "mnuHideAll");
    QAction* labels = Find(st, "mnuShowLabels");
    if (!item || !labels) return;
    // The labels tick is set to the opposite of what is wanted, because ShowLabelsClick below
    // flips it. From a ticked item: labels are ticked here, then flipped to unticked and hidden,
    // and the marking windows get false. The next click reverses both.
    if (item->isChecked()) {
        labels->setChecked(true);
        item->setChecked(false);
        item->setText("Show-&All");
    } else {
        item->setChecked(true);
        item->setText("Hide-&All");
        labels->setChecked(false);
    }
    // Must come after the branches, which prepare the tick that this call flips.
    ShowLabelsClick(st);
    ShowMarkingWindows(st, item->isChecked());
}

// The Window menu's "&Laser Mark": the marking window beside the main window (its left at the
// main window's width + 150 twips, its top at 1600 twips + half the main window's height).
void LaserMarkClick(Station& st) {
    QAction* item = Find(st, "mnuLaserMark");
    if (!item) return;
    const QRect main = st.View().Geometry();
    // Twips become pixels at 15 to one, in whole numbers: 150 gives 10 and 1600 gives 106. For a
    // main window of 1200 by 800 the marking window goes to 1210, 506.
    const int left = main.width() + 150 / 15, top = 1600 / 15 + main.height() / 2;
    // The tick follows the value ToggleLaserMarkWindow returns, not the click itself.
    item->setChecked(ToggleLaserMarkWindow(st, item->isChecked(), left, top));
}

// "Plan-&1" (k = 0) and "Plan-&2" (k = 1): hide or show plan k's mesh.
void PlanItemClick(Station& st, int k) {
    // Read before the tick changes, since the later steps need to know what was shown before the
    // click.
    const bool shown = st.core.PlanMenuChecked[k];
    TickPlanMenuItem(st, k, !shown);
    // Scene meshes are numbered one above the plans: plan 0 is mesh 1 and plan 1 is mesh 2.
    SetSceneMeshVisible(st, k + 1, !shown);
    // When the plan just hidden is the one in use, '.' is sent, the key the Adjustments menu
    // captions as the previous plan. Hiding the other plan, or showing one, sends nothing.
    if (shown && k == st.stonemodel.PlanSlot) HandleCommandKey(st, '.');
    st.View().Repaint();
}

void UnclearScreen(Station& st) {
    // The live brightness and contrast are read once and both set from that copy, ahead of the
    // model reset. The proportions are refreshed last, from the model after its reset.
    const VideoValueSet live = LiveVideoSettings(st);
    SetVideoBrightness(st, live.Brightness);
    SetVideoContrast(st, live.Contrast);
    ResetStoneModel(st);
    st.View().Repaint();
    RefreshProportions(st);
}

void BuildFileMenu(MenuBuilder& b, QMenuBar* bar, main1& w) {
    // A local reference, but capturing it by reference binds the handlers to the station itself,
    // so they stay valid after this function returns. The station has to outlive the menus.
    Station& st = b.st();
    QMenu* m = b.Menu(bar, "mnuFile", "&File");
    b.Item(m, "mnuNew", "&New", [&st] { ResetStoneModel(st); });
    QMenu* capture = b.Menu(m, "mnuCapture", "&Capture");
    b.Item(capture, "mnuCaptureBW", "&Black && White Only", [&st] { CaptureWithRealPhotos(st, 0); });
    b.Item(capture, "mnuCaptureReal", "&Real Photos Only");
    b.Item(capture, "mnuCaptureAll", "&All 161 Images", [&st] { CaptureWithRealPhotos(st, 1); });
    QMenu* rough = b.Menu(m, "mnuRough", "&Rough");
    const char* roughCaptions[7] = {"&Save Images and All Data",
                                    "&Save Images ",
                                    "&Save All Data",
                                    "&Load Images and All Data",
                                    "&Load Images",
                                    "&Load All Data",
                                    "&Delete"};
    // The position in the caption list is the command number handed to RoughDirectoryCommand, so
    // reordering the captions changes what the items do.
    for (int i = 0; i < 7; ++i)
        b.Item(rough, QString("mnuRoughItem_%1").arg(i), roughCaptions[i],
               [&st, i] { RoughDirectoryCommand(st, i); });
    rough->addSeparator();
    // Sends command 5, the same one as "&Load All Data" above.
    b.Item(rough, "mnuLoad3D", "&Load 3D File", [&st] { RoughDirectoryCommand(st, 5); });
    b.Item(rough, "mnuSave3D", "&Save 3D File", [&st] { ShapeFitterSaveAs(st, QString()); });
    QMenu* data = b.Menu(m, "mnuData", "&Data");
    b.Item(data, "mnuDataSave", "&Save", [&st] { SaveRecordFromMenu(st); });
    b.Item(data, "mnuDataLoad", "&Load", [&st] { LoadRecordFromMenu(st); });
    b.Item(data, "mnuDataNext", "&Next", [&st] { NextRecordFromMenu(st); });
    b.Item(data, "mnuDataGoto", "&Goto", [&st] { GotoRecordFromMenu(st); });
    // The action is also kept in the window, as are a few others in these menus, so that code
    // holding the window needs no search by name.
    w.freez = b.Item(m, "freez", FreezeCaption(st), [&st] { FreezeClick(st); });
    b.Item(m, "mnuLoadImage", "&Load Image", [&st] { LoadMeasuringViewImage(st); });
    // The two save items do nothing: they are offered disabled.
    b.Item(m, "mnuSaveJpg", "&Save Image (JPG)", {}, Disabled);
    b.Item(m, "mnuSaveBmp", "&Save Image (BMP)", {}, Disabled);
    w.autopr1 = b.Item(m, "autopr1", "&Real Image", [&st] { RealImageClick(st); });
    b.Item(m, "mnuRealImagePrint", "&Real Image Print", [&st] { PrintRealImage(st); });
    b.Item(m, "mnuRealImagePrintScreen", "&Real Image PrintScrenn",
           [&st] { PrintScreenItem(st, PrintScreenRealImage); });
    b.Item(m, "mnuOutlineImage", "&Outline Image", [&st] {
        st.reports.OutlinePictureRequest = 1;
        MakeOutlinePictures(st);
    });
    b.Item(m, "mnuOutlineImagePrint", "&OutLine Image Print", [&st] { PrintOutlineImage(st); });
    b.Item(m, "mnuOutlineImagePrintScreen", "&OutLine Image PrintScreen",
           [&st] { PrintScreenItem(st, PrintScreenOutlineImage); });
    b.Item(m, "mnuPrint", "&Print", [&st] { ShowImageForm(st); });
    b.Item(m, "mnuPrintScreen", "&Print-Screen", [&st] { ShowSingleImagePrint(st); });
    m->addSeparator();
    // A job running or paused is asked about first.
    b.Item(m, "mnuExit", "E&xit", [&st] {
        // When the answer is no, nothing has been stopped or changed yet; ExitStation starts the
        // shutdown.
        if (ExitAgreedWithJobUnderWay(st)) ExitStation(st);
    });
}

// Several items are made disabled and stay so until UpdateSettingsMenus finds access granted. That
// function looks them up by the names given here.
void BuildSettingsMenu(MenuBuilder& b, QMenuBar* bar, main1& w) {
    Station& st = b.st();
    using DW = DefinitionWindow;
    QMenu* m = b.Menu(bar, "mnuSettings", "&Settings");
    b.Item(m, "mnuPassword", "&Password", [&st] { ShowPasswordWindow(st); });
    m->addSeparator();
    // The tick on this item does not record a click: UpdateSettingsMenus sets it to whether
    // settings access is granted.
    b.Item(
        m, "mnuCalibration1", "Calibration-&1", [&st] { ShowSettingsWindow(st, DW::form1, true, true); },
        Checkable);
    b.Item(
        m, "mnuCalibration2", "Calibration-&2", [&st] { ShowSettingsWindow(st, DW::rec2, false, true); },
        Checkable);
    b.Item(
        m, "mnuDiaCalibration", "&Dia-Calibration", [&st] { DiaCalibrationClick(st); }, Disabled);
    b.Item(
        m, "mnuColorsDef", "Col&ors-def", [&st] { ShowSettingsWindow(st, DW::CLRS, true, true); }, Checkable);
    b.Item(
        m, "mnuFileDef", "New &File-def", [&st] { ShowSettingsWindow(st, DW::filldef, false, true); },
        Disabled | Checkable);
    w.imgset = b.Item(
        m, "imgset", "&Img-Set(Don't Disturb)", [&st] { ShowVideoBrightnessWindow(st); }, Disabled);
    b.Item(m, "mnuVideoSize", "&Video Size", {}, Hidden | Disabled);
    m->addSeparator();
    b.Item(
        m, "mnuCriticalSet", "C&ritical-Set", [&st] { ShowCriticalPointersWindow(st); },
        Disabled | Checkable);
    b.Item(
        m, "mnuFunctionKeys", "&Function Keys ", [&st] { ShowSettingsWindow(st, DW::set0, false, true); },
        Disabled | Checkable);
    b.Item(
        m, "mnuPlanningLibrary", "&Planning Library ",
        [&st] { ShowSettingsWindow(st, DW::pet0, false, true); }, Disabled | Checkable);
    b.Item(
        m, "mnuClassDefn", "C&lass-defn", [&st] { ShowSettingsWindow(st, DW::clas, true, true); }, Disabled);
    b.Item(
        m, "mnuMxMnDefn", "&Mx-Mn-defn", [&st] { ShowSettingsWindow(st, DW::mxmn1, true, true); }, Disabled);
}

// Builds one of two menus for the bar, chosen by mapping. They share a function but not a call,
// because BuildMainMenus puts the Grab item between them. Both start hidden.
void Build3DMenus(MenuBuilder& b, QMenuBar* bar, bool mapping) {
    if (!mapping) {
        Station& st = b.st();
        QMenu* m = b.Menu(bar, "mnu3DSettings", "3D-Settin&gs", Hidden);
        QMenu* edit = b.Menu(m, "mnu3DEdit", "Edit");
        const char* colours[3] = {"Color White", "Color Random", "Color Gradient"};
        for (int i = 0; i < 3; ++i)
            b.Item(edit, QString("mnuColorOption_%1").arg(i), colours[i],
                   [&st, i] { mnuColorOption_Click(st, i); });
        QMenu* view = b.Menu(m, "mnu3DView", "View");
        b.Item(
            view, "mnuLight", "Light", [&st] { mnuLight_Click(st); }, Checked);
        view->addSeparator();
        const char* styles[3] = {"Wireframe", "Solid", "Shaded"};
        // The number in the name is the index into DrawStyleMenuChecked. ShowMenuTicks puts the
        // name together from the same prefix and index.
        for (int i = 0; i < 3; ++i)
            b.Item(
                view, QString("mnuDrawStyleOption_%1").arg(i), styles[i],
                [&st, i] { mnuDrawStyleOption_Click(st, i); },
                st.core.DrawStyleMenuChecked[i] ? Checked : Checkable);
        view->addSeparator();
        const char* modes[4] = {"Double-Sided", "Metallic", "Atmosphere", "Color-Correct"};
        for (int i = 0; i < 4; ++i)
            b.Item(
                view, QString("mnuDrawModeOption_%1").arg(i), modes[i],
                [&st, i] { mnuDrawModeOption_Click(st, i); }, Checkable);
        return;
    }
    Station& st = b.st();
    QMenu* m = b.Menu(bar, "mnu3DMapping", "3D&Mapping", Hidden);
    b.Item(m, "mnuMapLoad", "L&oad", [&st] { MnuOpen_Click(st); });
    b.Item(m, "mnuMapSave", "&Save", [&st] { MnuSaveAs_Click(st, QString()); });
    m->addSeparator();
    b.Item(m, "mnuMapSplitExportMark", "Split , E&xport and Mark", [&st] {
        // A failed ordering leaves the last "\abc.txt": it is not marked again.
        if (SplitAndOrderMarkPoints(st)) RunMarking(st);
    });
    const char* disabled[8] = {"Spli&t",  "Split&1", "Split&2", "Split&3",
                               "Split&4", "Split&5", "Split&6", "&Undo"};
    // The first entry alone has a handler. Being disabled it cannot be clicked, but
    // SplitAndOrderMarkPoints emits its signal by the name mnuMapSplit_0.
    for (int i = 0; i < 8; ++i) {
        std::function<void()> click;
        if (i == 0) click = [&st] { ExportSplitPoints(st); };
        b.Item(m, QString("mnuMapSplit_%1").arg(i), disabled[i], click, Disabled);
    }
    b.Item(m, "mnuMapOriginal", "&Original");
    b.Item(m, "mnuMapExport", "&Export", [&st] { OrderMarkPoints(st); });
    b.Item(m, "mnuMapSplitExport", "Split and Ex&port", [&st] { SplitAndOrderMarkPoints(st); });
    b.Item(m, "mnuMapLaserMark", "&Laser Mark", [&st] { RunMarking(st); });
}

void BuildReportsMenu(MenuBuilder& b, QMenuBar* bar) {
    Station& st = b.st();
    QMenu* m = b.Menu(bar, "mnuReports", "&Reports");
    // The position is the report number passed to PrintReport. The two "-" entries hold places 2
    // and 9, so "&10. Fancy Report" really is entry 10; taking one out would shift the reports
    // after it.
    const char* captions[24] = {"&0.  Polish Report",
                                "&1.  Large Label",
                                "-",
                                "&3.  Select Reports",
                                "&4.  Photo-Print",
                                "&5.  Print-Screen",
                                "&6.  Mfg  Report",
                                "&7.  Girdle-plot",
                                "&8.  Top-Pav",
                                "-",
                                "&10. Fancy Report",
                                "&11. Your own",
                                "&12. Price List",
                                "&13. Four-Plans",
                                "&14.Dos_1_Pics",
                                "&15.Dos_2_Pics",
                                "&16.Dos_3_Pics",
                                "&17.Dos_4_Pics",
                                "&18.Dos_5_Pics",
                                "&19.dos1.bat",
                                "&20.dos2.bat",
                                "&21.dos3.bat",
                                "&22.dos4.bat",
                                "&23.dos5.bat"};
    for (int n = 0; n < 24; ++n) {
        // Turned into a QString so that the text is compared; == between two char pointers would
        // compare addresses.
        if (QString(captions[n]) == "-") {
            m->addSeparator()->setObjectName(QString("mnuReport_%1").arg(n));
            continue;
        }
        b.Item(m, QString("mnuReport_%1").arg(n), captions[n], [&st, n] {
            st.reports.MainWindowReshow = 2;
            PrintReport(st, n);
        });
    }
}

void BuildLaboratoryMenu(MenuBuilder& b, QMenuBar* bar) {
    // PopupLaboratoryMenu finds this menu by its name and opens it at the pointer, so the name
    // must stay the same in both places.
    QMenu* m = b.Menu(bar, "mnuLaboratory", "Laborator&y");
    QMenu* rir = b.Menu(m, "mnuRIR", "RIR 2005");
    // The upper bound is included, which gives eleven items, RIR-0 to RIR-10.
    for (int i = 0; i <= 10; ++i) b.Item(rir, QString("mnuRIR_%1").arg(i), QString("RIR-%1").arg(i));
    rir->addSeparator();
    b.Item(rir, "mnuRIRAll", "ALL RIR");
    QMenu* iga = b.Menu(m, "mnuIGA", "IGA 2005");
    const char* grades[5] = {"Excellent", "Very Good", "Good", "Fair", "Poor"};
    for (int i = 0; i < 5; ++i) b.Item(iga, QString("mnuIGA_%1").arg(i), grades[i]);
    iga->addSeparator();
    b.Item(iga, "mnuIGAAll", "ALL IGA");
}

void BuildWindowMenu(MenuBuilder& b, QMenuBar* bar, main1& w) {
    Station& st = b.st();
    QMenu* m = b.Menu(bar, "mnuWindow", "&Window");
    b.Item(
        m, "mnuOpenRegistry", "Open&Registry", [&st] { ShowTopmost(st, RegisterHolderWindow(st, 'E')); },
        Disabled);
    b.Item(
        m, "mnuCycleCreater", "C&ycle Creater", [&st] { ShowCycleCreator(st); }, Disabled);
    b.Item(m, "mnuColorWindow", "C&olor window", {}, Hidden | Disabled);
    w.videt = b.Item(m, "videt", "&Video_Settings", [&st] { VideoSettingsItem(st); });
    m->addSeparator();
    b.Item(m, "mnuColorSettings", "Color_settings", {}, Hidden | Disabled);
    m->addSeparator();
    b.Item(m, "mnuEntryReport", "&Entry Report", [&st] { ShowRecordsBrowserAt(st, 1300, 20); });
    // All five stay hidden; the class definers and the hot-key libraries open their windows.
    const char* hidden[5] = {"&Cut Class", "&Sym Class", "&Graph", "&Library", "&Video"};
    // Matched to the captions above by position. An empty function is allowed: Item tests for one
    // before calling it.
    const std::function<void()> shows[5] = {[&st] { ShowCutClassDefiner(st); },
                                            [&st] { ShowSymClassDefiner(st); },
                                            {},
                                            [&st] { ShowHotKeyLibraries(st); },
                                            {}};
    for (int i = 0; i < 5; ++i) b.Item(m, QString("mnuHiddenWindow_%1").arg(i), hidden[i], shows[i], Hidden);
    m->addSeparator();
    w.colorsel = b.Item(m, "colorsel", "&Color_Selection", [&st] { ShowColorSelection(st); });
    // Both ticked from "\deb" (read before the window is made); the labels item's caption says
    // what a click does.
    b.Item(m, "mnuShowDebug", "Show-&Debgg", {}, st.core.ShowDebugTicked ? Checked : Checkable);
    b.Item(
        m, "mnuShowLabels", st.core.ShowLabelsTicked ? "Hide-&Labels" : "Show-&Labels",
        [&st] { ShowLabelsClick(st); }, st.core.ShowLabelsTicked ? Checked : Checkable);
    // Starts ticked, with the caption HideAllClick gives to the ticked state, so the first click
    // hides.
    b.Item(
        m, "mnuHideAll", "Hide-&All", [&st] { HideAllClick(st); }, Checked);
    m->addSeparator();
    b.Item(
        m, "mnuMouseTilt", "&Simultaneous Mouse Tilt",
        [&st] {
            // Item undoes Qt's flip before the handler runs, so without this line a click would
            // leave the tick as it was. The action is looked up by name because it does not exist
            // yet while its handler is being written.
            if (QAction* a = Find(st, "mnuMouseTilt")) a->setChecked(!a->isChecked());
        },
        Checked);
    // Names count from 0 and captions from 1: "Plan-&1" is mnuPlan_0 and stands for slot 0 of
    // PlanMenuChecked.
    for (int k = 0; k < 2; ++k)
        b.Item(
            m, QString("mnuPlan_%1").arg(k), QString("Plan-&%1").arg(k + 1),
            [&st, k] { PlanItemClick(st, k); }, st.core.PlanMenuChecked[k] ? Checked : Checkable);
    // Only announces the wish; the new layout is made by whatever is connected to the window's
    // signal.
    w.setwin = b.Item(m, "setwin", "&Set-Window", [&w] { emit w.layoutWanted(); });
    b.Item(m, "mnuManualMark", "&Manual Mark", {}, Disabled);
    b.Item(
        m, "mnuLaserMark", "&Laser Mark", [&st] { LaserMarkClick(st); }, Disabled | Checkable);
}

void BuildKeyboardMenu(MenuBuilder& b, QMenu* help) {
    Station& st = b.st();
    QMenu* m = b.Menu(help, "mnuKeyboard", "&Keyboard");
    // Gives back a handler that owns a copy of the code and refers to the station, so it still
    // works after this function has returned. The case of a letter matters: 'j' and 'J' are
    // different codes and serve different items below.
    auto commandKey = [&st](int16_t code) { return [&st, code] { HandleCommandKey(st, code); }; };

    QMenu* map = b.Menu(m, "mnuMap3d", "Map3d");
    const char* mapCaptions[10] = {"&0. Cancel the Operation",
                                   "&1.Capture Live Images && Best Fit",
                                   "&2.Load Images from Hard-Disk && Best Fit",
                                   "&3.Find Initial & Straight FIt \"J\"",
                                   "&4.Just Best Fit Here ",
                                   "&5.Best Tilted Fit ",
                                   "&6. Try with old ",
                                   "&7. Remap && Create 3D Object",
                                   "&8. Position for Marking",
                                   "&9. Find Best from Parameters"};
    // 48 is the code of the digit 0, so item 3 sends 51, the digit 3, with Ctrl.
    for (int i = 0; i < 10; ++i)
        b.Item(map, QString("mnuMap3d_%1").arg(i), mapCaptions[i],
               [&st, i] { HandleShortcutKey(st, static_cast<int16_t>(48 + i), ShortcutFlags::Ctrl); });
    b.Item(map, "mnuMap3dRefresh", "&refresh all views", [&st] {
        RefreshFitterViews(st);
        st.View().Show();
    });

    QMenu* shapes = b.Menu(m, "mnuShapes", "&Shapes");
    const char* shapeCaptions[12] = {"",
                                     "&Marquise--\"F2\"",
                                     "&Pear------\"F3\"",
                                     "&Oval------\"F4\"",
                                     "&Heart-----\"F5\"",
                                     "P&rincess--\"F6\"",
                                     "&Buguette--\"F7\"",
                                     "&Emarald--\"F8\"",
                                     "&Triangle--\"F9\"",
                                     "&Radiant--\"F10\"",
                                     "&Trilliant--\"F11\"",
                                     "&SqrRad-\"F12\""};
    // The function keys follow on from 111, with F1 as 112. "&Marquise" is reached at i = 2 and
    // sends 113, which is the F2 its caption names. Captions are read at i - 1, as the array
    // starts at 0.
    for (int i = 1; i <= 12; ++i)
        b.Item(shapes, QString("mnuShapes_%1").arg(i), shapeCaptions[i - 1],
               [&st, i] { HandleShortcutKey(st, static_cast<int16_t>(111 + i), 0, true); });

    QMenu* standards = b.Menu(m, "mnuStandards", "&Standards");
    const char* standardCaptions[12] = {
        "&EX-Strg---\"Ctrl+F1\"",  "&VG-Strg---\"Ctrl+F2\"", "&GD-Strg---\"Ctrl+F3\"",
        "&FR-Strg---\"Ctrl+F4\"",  "&EX-Flat---\"Ctrl+F5\"", "&VG-Flat---\"Ctrl+F6\"",
        "&GD-Flat---\"Ctrl+F7\"",  "&FR-Flat---\"Ctrl+F8\"", "&Extra-1---\"Ctrl+F9\"",
        "&Extra-2 --\"Ctrl+F10\"", "&Extra-3--\"CTrl+F11\"", "&Extra-4--\"IDEAL\""};
    // The same codes as for the shapes; the Ctrl flag is what makes them select a standard.
    for (int i = 1; i <= 12; ++i)
        b.Item(standards, QString("mnuStandards_%1").arg(i), standardCaptions[i - 1],
               [&st, i] { HandleShortcutKey(st, static_cast<int16_t>(111 + i), ShortcutFlags::Ctrl, true); });

    QMenu* adjust = b.Menu(m, "mnuAdjustments", "Adjustments");
    // Index goes into the object name and Key is the code sent on a click, whatever letter the
    // caption shows.
    struct Adjustment {
        int Index;
        const char* Caption;
        char Key;
    };
    const Adjustment adjustments[18] = {{1, "\"&P\"osition the Graph", 'P'},
                                        {2, "\"&B\"ottom Angle Adjustments", 'B'},
                                        {3, "\"&T\"op-Angle Changing", 'T'},
                                        {4, "Top-\"&H\"eight Adjustments", 'H'},
                                        {5, "\"&D\"iameter Change", 'D'},
                                        {6, "\"&G\"irdle Change", 'G'},
                                        {7, "\"&R\"otation of the Graph", 'R'},
                                        {8, "Rotation-\"&W\"ith top camera", 'W'},
                                        {9, "\"&L\"-Len/Wid for Fancy Shape", 'Y'},
                                        {10, "\"&[\"-TIk-Line Adjustments", '['},
                                        {11, "\"&]\"-Crown-Line Adjustyments", ']'},
                                        {12, "\"&U\"n-Clear everything on the screen", 'U'},
                                        {13, "&Next Plan-\"0\" for Sawing", '0'},
                                        {14, "&Prev-Plan-\".\" for Sawing", '.'},
                                        {15, "\"&M\"otor-Movement Checking", 'M'},
                                        {16, "\"&F\"our-Plans Refreshing ", 'F'},
                                        {17, "Increase Navigation Speed\"&+\"", '+'},
                                        {18, "Decrease Navigation Speed \"&-\"", '-'}};
    for (const Adjustment& a : adjustments)
        b.Item(adjust, QString("mnuAdjust_%1").arg(a.Index), a.Caption, commandKey(a.Key));
    // 82 is the code of R. With Ctrl it goes through HandleShortcutKey, while the plain 'R' in the
    // list above goes through HandleCommandKey.
    b.Item(adjust, "mnuAdjust_20", "Making \"&R\"otation=0 ",
           [&st] { HandleShortcutKey(st, 82, ShortcutFlags::Ctrl); });

    QMenu* measure = b.Menu(m, "mnuMeasure", "&Measure");
    const char* measureCaptions[13] = {"&Single-Side Measure on RIghtHand--\"S\"",
                                       "&Single-Side Only BottomFacet - \"Ctrl+S\"",
                                       "&Two Facets on the screen --\"Ctrl+Z\"",
                                       "&Only 2- Bottoms on the screen - \"CTRL+Q\"",
                                       "All the 8-&Facet  for the Diamond--\"A\"",
                                       "Only 8-&Bottom facets -no Crown Facets-\"Ctrl+A\"",
                                       "&Auto Facet Search Mode- \"CTRL+W\"",
                                       "&Auto Facet Search Bottom Only \"CTRL+B\"",
                                       "-",
                                       "&Dia-Deviation Measurements--\";\"",
                                       "&Fancy-Shape Measurements  \"Ctrl+T\"",
                                       "&Delta-Radius for Centering--\"Ctrl+;\"",
                                       "&G-Minima Measurement--\"Ctrl+G\""};
    // The separator uses up an index, so the item after it is mnuMeasure_9 and the names stay
    // equal to the places in the list.
    for (int i = 0; i < 13; ++i) {
        if (QString(measureCaptions[i]) == "-")
            measure->addSeparator();
        else
            b.Item(measure, QString("mnuMeasure_%1").arg(i), measureCaptions[i]);
    }
    // PopupOperationsMenu opens this submenu on its own, found by this name.
    QMenu* operations = b.Menu(m, "mnuOperations", "&Operations");
    const char* operationCaptions[7] = {
        "Automatic Start Mode--\"&S\" (Photos)",       "Forward Feed- Mode \"&C\" (Time Based)",
        "Reverse  Feed  Mode \"ALT+&C\" (Time Based)", "Forward No-Feed  \"ALT+&U\" (Time Based)",
        "Reverse No-Feed Mode \"U\" (Lisat Mode)",     "Pause All Motions \" \" (Temporariy stop)",
        "Stop All Motions \"A\" (Reseting the Timers)"};
    for (int i = 0; i < 7; ++i) b.Item(operations, QString("mnuOperations_%1").arg(i), operationCaptions[i]);

    b.Item(m, "mnuLotWeight", "Lot-Weight Entry--\"V\" ", commandKey('V'));
    b.Item(m, "mnuTopView", "Top-&View (2nd Camera ", commandKey('E'));
    b.Item(m, "mnuGrabOutline", "&Grab \",\"  Outline ", commandKey(','));
    b.Item(m, "mnuAutoPlanStraight", "&Auto-Plan-StraightFit \"j\"  Plan", commandKey('j'));
    // 106 is the code of a small j, sent with Ctrl; the item above sends the same letter without
    // it.
    b.Item(m, "mnuAutoPlanTilted", "&Auto-Plan-Tilted-CTRL+J",
           [&st] { HandleShortcutKey(st, 106, ShortcutFlags::Ctrl); });
    b.Item(m, "mnuAutoPlanOptions", "&Auto-Plan Options-\"Alt + J\"  Plan (use dbases\\Optimize.mdb)",
           commandKey('J'));
    b.Item(m, "mnuParaDistribute", "&Para-Distribute-\"K\" ", commandKey('K'));
    // 32 is the code of the space bar.
    b.Item(m, "mnuVacuum", "&Vacuum Switch On/Off", commandKey(32));
    b.Item(m, "mnuUnclear", "&Unclear the Screen ", [&st] { UnclearScreen(st); });
}

void BuildHelpMenu(MenuBuilder& b, QMenuBar* bar) {
    Station& st = b.st();
    QMenu* m = b.Menu(bar, "mnuHelp", "&Help");
    // The handlers keep the bare pointer, which is sound because string literals last as long as
    // the program. The object name loses the dot: Help1.bat becomes mnuHelp1bat.
    for (const char* name : {"Help.bat", "Help1.bat", "Help2.bat"})
        b.Item(m, QString("mnu") + QString(name).remove('.'), name, [&st, name] { RunHelpBatch(st, name); });
    b.Item(m, "mnuHelpIndex", "&Search (Index)", {}, Hidden);
    b.Item(m, "mnuHelpOnHelp", "&Help on Help", {}, Hidden);
    m->addSeparator();
    BuildKeyboardMenu(b, m);
    m->addSeparator();
    QMenu* utility = b.Menu(m, "mnuUtility", "Utili&ty");
    b.Item(utility, "mnuCalculator", "&Calculator", [&st] { RunCalculator(st); });
    b.Item(utility, "mnuNotepad", "&notepad", [&st] { RunTextEditor(st); });
    b.Item(utility, "mnuDiamCalc", "&DiamCalc");
    b.Item(utility, "mnuExportDiamCalc", "&Export to Diamcalc");
    m->addSeparator();
    b.Item(m, "mnuAbout", "&About Orvik", [&st] { ShowAboutBox(st); });
}

}  // namespace

// The calls run in the order the entries appear in the bar, so moving one moves its menu. Core's
// tick state must be loaded before this, because the items are made from it.
void BuildMainMenus(Station& st, main1& w) {
    // The tick items are made as core's state holds them.
    w.PlanTicksShown = st.core.PlanMenuChecked;
    // The copy must equal the ticks the items are built with. ShowMenuTicks acts on differences
    // from it alone, so a wrong start would leave a tick that is not corrected until its state
    // changes.
    w.DrawStyleTicksShown = st.core.DrawStyleMenuChecked;
    QMenuBar* bar = w.menuBar();
    MenuBuilder b(st, w);
    BuildFileMenu(b, bar, w);
    b.Item(bar, "mnuActivate", "A&ctivate", [&st] { HandOffResultRecord(st); });
    // Items added straight to the bar have no menu under them and act on the click itself.
    w.prviu = b.Item(bar, "prviu", "&Live", [&st] { LivePreviewClick(st); });
    BuildSettingsMenu(b, bar, w);
    w.ae0 = b.Item(bar, "ae0", BrightnessCaption(st), [&st] { BrightnessToggleClick(st); });
    Build3DMenus(b, bar, false);
    w.grba = b.Item(bar, "grba", "&Grab", [&st] { GrabClick(st); });
    Build3DMenus(b, bar, true);
    BuildReportsMenu(b, bar);
    BuildLaboratoryMenu(b, bar);
    BuildWindowMenu(b, bar, w);
    BuildHelpMenu(b, bar);
}

// Searches the whole window, nested menus included, so item names have to be unique in it. Null
// when there is no main window or no action of that name, and callers must test for it.
QAction* MainMenuItem(Station& st, const QString& name) {
    main1* w = st.windows.Find<main1>();
    return w ? w->findChild<QAction*>(name) : nullptr;
}

// Works the states out afresh on each call and keeps none of its own. It has to be called again
// when settings access, the Allow setting, the bruting run or the cycle file changes.
void UpdateSettingsMenus(Station& st) {
    if (!st.View().Exists()) return;
    SetWeightBoxColours(st, QBColour(num::NearestInt(Setting(st, GeneralSlot::WeightForeColour))),
                        QBColour(num::NearestInt(Setting(st, GeneralSlot::WeightBackColour))));
    const bool ok = st.core.SettingsAccess;
    // Here the tick means that access is granted, so these items are ticked and unticked together.
    // Whether they can be clicked is settled separately below.
    for (const char* name : {"mnuFileDef", "mnuCalibration1", "mnuCalibration2", "mnuColorsDef",
                             "mnuCriticalSet", "mnuFunctionKeys", "mnuPlanningLibrary"})
        if (QAction* a = Find(st, name)) a->setChecked(ok);
    for (const char* name : {"mnuDiaCalibration", "imgset"})
        if (QAction* a = Find(st, name)) a->setEnabled(ok);
    // The editors need two things: access granted and the Allow setting at 1. With access but
    // another setting, the items stay ticked and are disabled.
    const bool editors = ok && Setting(st, GeneralSlot::Allow) == 1;
    for (const char* name : {"mnuCriticalSet", "mnuFunctionKeys", "mnuPlanningLibrary", "mnuClassDefn",
                             "mnuMxMnDefn", "mnuFileDef", "mnuOpenRegistry", "mnuColorSettings"})
        if (QAction* a = Find(st, name)) a->setEnabled(editors);
    // A bruting run keeps the register editor (its feed and lift values) and the records browser
    // shut until it is paused or reset.
    const bool running = st.bruting.BrutingRunActive();
    // Must follow the loop above, which enables this item by editors alone; the run then narrows
    // it.
    if (QAction* a = Find(st, "mnuOpenRegistry")) a->setEnabled(editors && !running);
    if (QAction* a = Find(st, "mnuEntryReport")) a->setEnabled(!running);
    // Takes editor rights and the cycle file together. A bruting run does not shut this one.
    if (QAction* a = Find(st, "mnuCycleCreater")) a->setEnabled(editors && CycleMarkerExists(st));
}

namespace {

// Moves the ticks of the items `name`_0, _1, ... whose state changed since they were last shown.
template <size_t N>
void ShowChangedTicks(Station& st, const char* name, const std::array<bool, N>& ticks,
                      std::array<bool, N>& shown) {
    // With shown at {true, false} and ticks at {true, true}, just item 1 is looked up and set.
    // Items whose state has not changed since the last call keep the tick they have.
    for (size_t item = 0; item < N; ++item) {
        if (ticks[item] == shown[item]) continue;
        // Noted even when the action is not found, so a missing item is looked up once for each
        // change and not on each call.
        shown[item] = ticks[item];
        if (QAction* a = Find(st, QString("%1_%2").arg(name).arg(item))) a->setChecked(ticks[item]);
    }
}

}  // namespace

// Cheap to call often, as unchanged ticks cost one comparison each. Without a main window it does
// nothing, and the window's copies are made afresh when its menus are built.
void ShowMenuTicks(Station& st) {
    main1* w = st.windows.Find<main1>();
    if (!w) return;
    ShowChangedTicks(st, "mnuPlan", st.core.PlanMenuChecked, w->PlanTicksShown);
    ShowChangedTicks(st, "mnuDrawStyleOption", st.core.DrawStyleMenuChecked, w->DrawStyleTicksShown);
}

// popup returns at once, without waiting for a choice, so the caller goes on while the menu is
// still open.
void PopupLaboratoryMenu(Station& st, const QPoint& globalPos) {
    main1* w = st.windows.Find<main1>();
    if (!w) return;
    if (QMenu* m = w->findChild<QMenu*>("mnuLaboratory")) m->popup(globalPos);
}

void PopupOperationsMenu(Station& st, const QPoint& globalPos) {
    main1* w = st.windows.Find<main1>();
    if (!w) return;
    if (QMenu* m = w->findChild<QMenu*>("mnuOperations")) m->popup(globalPos);
}

namespace {

// How long the end of the station waits for the marking table. A marking run, a homing or the
// manual marking sequence looks at its cancel request between its steps and stops within a few
// of them; one that has not stopped by then is left to end on its own.
constexpr int MarkingStopWaitMs = 5000;
// Short beside the limit above: at most about 250 looks fit in the 5000 ms, and a table that stops
// early delays the end by little more than one of them.
constexpr int MarkingStopLookMs = 20;

}  // namespace

namespace {

// A marking run, a homing or the manual marking sequence goes on, or holds the machine still at its
// end (where it reads the input it left).
bool MarkingTableHeld(const Station& st) {
    const MachineActor holder = MachineHolder(st);
    return MarkingTableBusy(st) || holder == MachineActor::MarkingRun || holder == MachineActor::Homing ||
           holder == MachineActor::ManualMarking;
}

}  // namespace

// True tells the caller to leave at once, because then will be called later from the timer or an
// earlier request is already waiting. False tells it to go on itself, and then is dropped.
// ExitStation passes itself: the first call gets true, the timer calls it again, and that second
// call gets false.
bool EndWaitsForMarkingTable(Station& st, std::function<void()> then) {
    auto& c = st.core;
    // This is how the call made by the timer passes through, as the state was set just before it.
    if (c.End == StationEnd::UnderWay) return false;
    // A second wish to end during the wait is taken up here, so there is one timer and the exit
    // steps are not started twice.
    if (c.End == StationEnd::WaitingForMarking) return true;
    if (!MarkingTableHeld(st)) {
        c.End = StationEnd::UnderWay;
        return false;
    }
    // Set before the run is cancelled, so a request to end that arrives from here on finds the
    // wait already noted.
    c.End = StationEnd::WaitingForMarking;
    // Stopped as Esc stops it: the laser off at once, the run ends at its next look.
    c.CancelFlag = -1;
    LaserOffOnEscape(st);
    qCInfo(AppLog) << "the station ends once the marking table stands";
    // The watch is no window's: the other windows' work waits for the marking table, this does not.
    // It goes with the main window, where there is one.
    auto* look = new QTimer(QCoreApplication::instance());
    if (QObject* owner = st.windows.Find<main1>())
        QObject::connect(owner, &QObject::destroyed, look, [look] {
            look->stop();
            // With the main window gone the timer is dropped and then is not called.
            look->deleteLater();
        });
    look->setInterval(MarkingStopLookMs);
    // Fixed once and copied into the handler, so the time counts from the request and not from one
    // look to the next.
    const QDeadlineTimer deadline(MarkingStopWaitMs);
    QObject::connect(look, &QTimer::timeout, look, [&st, look, deadline, then = std::move(then)] {
        // Goes on looking while the table is held and time remains; either one ending lets the
        // station end.
        if (MarkingTableHeld(st) && !deadline.hasExpired()) return;
        look->stop();
        // The handler belongs to this timer's connection, so deleting the timer directly would
        // destroy the handler while it runs. deleteLater puts that off until control is back in
        // the event loop.
        look->deleteLater();
        // Tested once more to tell the two endings apart: a table that stopped in time gives no
        // warning.
        if (MarkingTableHeld(st))
            qCWarning(AppLog) << "the marking table did not stop within" << MarkingStopWaitMs / 1000
                              << "s: the station ends without it";
        // Must come before then, because ExitStation calls this function again and would be told
        // to wait once more if the state had not moved on.
        st.core.End = StationEnd::UnderWay;
        if (then) then();
    });
    look->start();
    return true;
}

// Can be entered twice for one exit: once by the request and, if the marking table had to stop
// first, again from the timer. The steps below run in the second case just after the wait is over.
void ExitStation(Station& st) {
    // A marking run, a homing or the manual marking sequence stops first; Exit's steps follow.
    if (EndWaitsForMarkingTable(st, [&st] { ExitStation(st); })) return;
    // A laser left on goes off before anything else moves or writes the port byte; a feed move on
    // the line stops, and no lift follows: RESET's stop characters go, then the line closes.
    LaserOffAtPort(st);
    EndFeedMoves(st);
    UnloadManualMarkingWindow(st);
    BtnReset_Click(st);
    EndMachineWork(st);
    // The stone's count ends with the program (the fed counter is not kept): what a lost line left
    // unsure of it is told now, the log keeping it.
    ForgetStoneCut(st);
    st.core.OutputPortByte = 240;
    // The laser bit is settled in core before WritePortByte sends the byte, so the order of these
    // lines matters.
    SetLaserBit(st, false);
    WritePortByte(st);
    // Saved after the machine steps and the reset, so that what they change in the register is
    // kept, and before the window closes, which ends the program.
    SaveRegister(st);
    // The main window's unload ends the program.
    if (main1* w = st.windows.Find<main1>()) w->close();
}
