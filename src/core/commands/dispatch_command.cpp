// The character-key dispatcher: entry steps, the rows in their fixed order (every matching row
// runs), the value and stage keys, and the change check.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QSaveFile>

#include "bruting/bruting_services.h"
#include "core/commands/dispatch_internal.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "mapping3d/mapping3d_services.h"
#include "marking/marking_services.h"
#include "measurement/measurement_services.h"
#include "records/records_services.h"
#include "stonemodel/stonemodel_services.h"
#include "core/machine/machine_services.h"
#include "core/commands/commands_services.h"

namespace {

using namespace dispatch;

// Turns one character code into operator actions. HandleCommandKey first does the stop steps of
// Esc and Space and leaves if the command lock is set; otherwise it applies a pending plan shape,
// walks CommandRows, hands the same code to HandleValueKey and ends with the change check. Many
// rows only put an EditState in force, and the value keys that follow work by that state. KeyOf
// and RunKeyCommand send a command asked for by name through the same dispatchers, so it meets the
// same entry steps as its key.
void SetEditState(Station& st, int16_t state, int cursorCode) {
    // A negative code, as the two bracket rows pass, leaves the pointer alone; SetMainCursor would
    // turn it into the arrow.
    if (cursorCode >= 0) SetMainCursor(st, cursorCode);
    st.core.EditState = state;
    st.View().ClearFieldHighlight();
}

// "Y": the bruting panel's picture box as "<counter>_<stone angle>.bmp" in the data folder.
void SavePanelPicture(Station& st) {
    auto& c = st.core;
    const QString name = QString::number(c.PictureCounter) + "_" + num::GeneralText(c.StoneAngle) + ".bmp";
    const QString path =
        c.DataFolder.isEmpty() ? st.FilePath("\\" + name) : QDir(c.DataFolder).filePath(name);
    const QImage& picture = st.measurement.ZoomPicture;
    QSaveFile file(path);
    // The chain stops at the first failure, so a null picture never opens the file. QSaveFile puts
    // the data under the final name only on commit, so a failed write leaves an earlier picture of
    // that name as it was.
    const bool saved =
        !picture.isNull() && file.open(QIODevice::WriteOnly) && picture.save(&file, "BMP") && file.commit();
    if (!saved)
        st.Ask().Message("The picture could not be saved as " + QDir::toNativeSeparators(path) + ".",
                         "Save Picture", PromptIcon::Warning);
    // Counts on after a failed save too, so each press uses up one number.
    ++c.PictureCounter;
}

void SpaceKey(Station& st) {
    // Read before the cover is hidden, so that hiding it cannot change the choice between reset
    // and pause.
    const bool processOver = ProcessOverShown(st);
    HideBusyCover(st);
    if (processOver)
        BtnReset_Click(st);
    else
        BtnPause_Click(st);
    st.core.AxisOneStepped = 0;
    WritePortByte(st);
    RefreshProportions(st);
}

// "C": a CUT job, forward.
void StartCutJob(Station& st) {
    // While CuttingModeOff is not 0, or a dispatcher or measuring run is active, the key is
    // dropped without a message.
    if (st.core.CuttingModeOff != 0 || RunStartRefused(st)) return;
    StartBrutingJob(st, BrutingMode::Cut, 1);
}

// "E": side view and top view.
void ToggleView(Station& st) {
    auto& c = st.core;
    auto& p = st.stonemodel.Plans;
    // Must be taken before ViewFlag is switched below. The two turns cancel out: an angle of 0
    // goes to 90 on one press and back to 0 on the next.
    const double turn = c.ViewFlag == 0 ? 90 : -90;
    if (c.ViewFlag == 0) {
        c.ViewFlag = 1;
        SetPortBits(st, PortBit::TopView, false);
    } else {
        c.ViewFlag = 0;
        SetPortBits(st, PortBit::TopView, true);
    }
    for (int k = 0; k <= 3; ++k) {
        p.Obj_Rot_z[k] += turn;
        p.Obj_Rot_x[k] += turn;
    }
    Delay(st, c.StepDelay[0]);
    WritePortByte(st);
    HideBusyCover(st);
    // Photo mode's top view shows the stored photograph turned by the view angle.
    if (c.ViewFlag == 0 && st.measurement.PhotoMode == 1 && LoadTopViewPhoto(st)) {
        // While the lock is set HandleCommandKey runs no rows, so a key arriving during the
        // rotation cannot change the view under it; Esc and Space still do their stop steps.
        c.CommandLock = true;
        RotateImage(st);
        c.CommandLock = false;
        st.View().SetStill(st.display.RotationTarget);
    }
}

// Rows 11 and 12 end here: the new plan shown and ticked, its tables and shape in force.
void PlanTail(Station& st) {
    // The caller has already stepped PlanSlot. Meshes count from one above the slots: slot 0 is
    // mesh 1, but menu item 0.
    const int k = st.stonemodel.PlanSlot;
    SetSceneMeshVisible(st, k + 1, true);
    TickPlanMenuItem(st, k, true);
    ReloadClassTables(st);
    ApplyPlanShape(st);
}

// Steps the stored slot itself through the reference, between 0 and 1: from 1 it reaches 2 and
// wraps to 0.
void NextPlan(Station& st) {
    int& k = st.stonemodel.PlanSlot;
    if (++k > 1) k = 0;
    PlanTail(st);
}

// The same two slots downwards: from 0 it reaches -1 and wraps to 1.
void PreviousPlan(Station& st) {
    int& k = st.stonemodel.PlanSlot;
    if (--k < 0) k = 1;
    PlanTail(st);
}

// Leaves a flag behind: the next command key that gets past the lock applies the plan shape before
// its own rows run.
void ParameterPopup(Station& st) {
    ShowParameterPopup(st);
    st.core.PendingShapeApply = 1;
}

// "," and "<": detailed trace on or off, then the live video values back.
void ToggleTraceDetail(Station& st) {
    auto& c = st.core;
    if (c.TraceDetailFlag == 0) {
        c.TraceDetailFlag = 1;
        TraceCurrentView(st);
    } else {
        c.TraceDetailFlag = 0;
    }
    ApplyLiveVideoValues(st);
    RefreshProportions(st);
}

// "I": the next 3D display style (0, 2, 3, 4, 0, ...; never 1, the 2D overlay).
void NextDisplayStyle3d(Station& st) {
    auto& d = st.display;
    // Style 0 gives 1, which is moved on to 2; style 4 gives 5, which wraps to 0. From the 2D
    // overlay (1) the key goes to 2.
    int16_t style = st.core.OverlayStyle + 1;
    if (style == 1) style = 2;
    if (style > 4) style = 0;
    ApplyOverlayStyle(st, style);
    // Has to follow ApplyOverlayStyle, which shows all plans from slot 0. With just one of the two
    // plans on, the display is narrowed to that plan's slot; with both or neither, all plans stay
    // shown.
    const bool plan = st.bruting.PlanOn, rear = st.bruting.RearPlanOn;
    if (plan && !rear) {
        d.AllPlansShown = 0;
        st.stonemodel.PlanSlot = 0;
    } else if (!plan && rear) {
        d.AllPlansShown = 0;
        st.stonemodel.PlanSlot = 1;
    }
    st.View().Repaint();
}

// One key and its step. The two codes are joined by "or" in the dispatcher's loop, so a row with
// the same code twice still runs once.
struct CommandRow {
    int16_t Upper, Lower;  // the two codes tested (the same code twice for a single key)
    // A plain function pointer: a lambda used as a row must not capture anything and reaches all
    // state through the station.
    void (*Act)(Station&);
};

// The rows in their test order. A key that matches several rows runs them all.
const CommandRow CommandRows[] = {
    /* 1 */ {'Y', 'y', SavePanelPicture},
    /* 2 */ {'Z', 'z', ToggleZoomButton},
    /* 3 */ {' ', ' ', SpaceKey},
    /* 4 */ {'A', 'a', BtnReset_Click},
    /* 5 */ {'C', 'c', StartCutJob},
    /* 6 */ {'E', 'e', ToggleView},
    /* 7 */ {'F', 'f', StepSidePanelSpeed},
    /* 8 */ {'Y', 'y', [](Station& st) { st.core.EditState = EditStates::Auxiliary; }},
    /* 9 */ {'Z', 'z', [](Station& st) { st.core.EditState = EditStates::ZoetTime; }},
    /* 10 */ {'W', 'w', [](Station& st) { SetEditState(st, EditStates::TopCameraRotation, 12); }},
    /* 11 */ {'0', '0', NextPlan},
    /* 12 */ {'.', '.', PreviousPlan},
    /* 13 */ {'K', 'k', ToggleRotation},
    /* 14 */ {'N', 'n', ParameterPopup},
    /* 15 */ {',', '<', ToggleTraceDetail},
    /* 16 */ {'/', '/', TogglePlanButton},
    /* 17 */ {'*', '*', ToggleRearPlanButton},
    /* 18 */ {'P', 'p', [](Station& st) { SetEditState(st, EditStates::Position, 1); }},
    /* 19 */ {'B', 'b', [](Station& st) { SetEditState(st, EditStates::PavilionAngle, 6); }},
    /* 20 */ {'T', 't', [](Station& st) { SetEditState(st, EditStates::CrownAngle, 8); }},
    /* 21 */ {'H', 'h', [](Station& st) { SetEditState(st, EditStates::CrownHeight, 7); }},
    /* 22 */ {'G', 'g', [](Station& st) { SetEditState(st, EditStates::Girdle, 7); }},
    /* 23 */ {'L', 'l', LoadZuzClick},
    /* 24 */ {'R', 'r', FeedCounterResetClick},
    /* 25 */ {'[', '{', [](Station& st) { SetEditState(st, EditStates::BrutingLine, -1); }},
    /* 26 */ {']', '}', [](Station& st) { SetEditState(st, EditStates::AdjustLine, -1); }},
    /* 27 */ {'Q', 'q', FocusResultLineBox},
    /* 28 */
    {'X', 'x',
     [](Station& st) {
         // With any other setting X leaves both the edit state and the pointer as they were.
         if (Setting(st, GeneralSlot::XLineLock) == 0) SetEditState(st, EditStates::XLine, 10);
     }},
    /* 29 */ {'v', 'v', [](Station& st) { ShowEntryWindow(st, false); }},
    /* 30 */ {'V', 'V', [](Station& st) { ShowEntryWindow(st, false); }},
    /* 31 */ {'O', 'o', ToggleOpaqueButton},
    /* 32 */
    {27, 27,
     [](Station& st) {
         // A value other than 0 also keeps AutomaticReport from printing.
         st.core.CancelFlag = -1;
         LaserOffOnEscape(st);
     }},
    /* 33 */ {'I', 'i', NextDisplayStyle3d},
    /* 34 */ {'M', 'm', [](Station& st) { st.core.EditState = EditStates::TwoClickDistance; }},
};

}  // namespace

void HandleCommandKey(Station& st, int16_t code) {
    auto& c = st.core;
    // Esc and Space (PAUSE, or the RESET that closes a finished job) stop a feed move on the line
    // between characters at once, whatever else they do; Esc pauses a job on its way back to the
    // stone's cut place, rather than leave it to feed the rest of the way in air.
    if (code == 27) PauseJobOnItsWayBack(st);
    if (code == 27 || code == ' ') CutFeedMoves(st);
    // Tested only after the stop steps above, so that Esc and Space can stop a feed move even
    // while the lock is held.
    if (c.CommandLock) return;
    // The shape owed since the parameter popup comes before the rows, so that they work on the
    // plan with its shape in force; clearing the flag makes it happen once.
    if (c.PendingShapeApply == 1) {
        ApplyPlanShape(st);
        c.PendingShapeApply = 0;
    }
    // Both flags are raised before the fit is cancelled. Row 32 still runs afterwards for the same
    // Esc.
    if (code == 27 && Setting(st, GeneralSlot::Ghat) == 0) {
        c.FitCancelFlag = true;
        c.AbortFlag = -1;
        CancelFitClick(st);
    }
    if (Setting(st, GeneralSlot::IdentityCheck) == 1 && !StoneIdentityEntered(st) &&
        (code == 'V' || code == 'v'))
        ShowEntryWindow(st, true);

    // There is no break after a match: "Y" saves the picture in row 1 and then sets the Auxiliary
    // state in row 8, so moving a row can change what a key does.
    for (const CommandRow& row : CommandRows)
        if (code == row.Upper || code == row.Lower) row.Act(st);
    // Gets every code, matched by a row or not, and sees the EditState a row has just set.
    HandleValueKey(st, code);

    // Stays last so that one check covers the changes of both the rows and the value keys.
    RefreshWhenPlanChanged(st, ChangeCheckOrder::CommandKeys);
}

// The route matters as much as the letter: CutJobStart is a plain "C" and ends in row 5, while
// CutRunStart is "C" with Alt and goes to the shortcut dispatcher.
CommandKeyPress KeyOf(KeyCommand command) {
    using K = KeyCommand;
    const auto character = [](int16_t code) { return CommandKeyPress{false, code, 0}; };
    const auto shortcut = [](int16_t code, int16_t flags) { return CommandKeyPress{true, code, flags}; };
    switch (command) {
    // Code 1 matches no row, so of the dispatcher's work the change check is what this command is
    // after.
    case K::ChangeCheck: return character(1);
    case K::MeasuringRefresh: return character('u');
    case K::MeasuredPlanCheck: return character(96);
    case K::DataKey: return character('D');
    case K::RecordGoneTo: return character('1');
    case K::ShortcutChangeCheck: return shortcut(1, 0);
    case K::ViewToggle: return character('E');
    case K::RunReset: return character('A');
    case K::EntryWindow: return character('V');
    case K::Space: return character(' ');
    case K::StepUp: return character('8');
    case K::StepDown: return character('2');
    case K::MarkingLaserToggle: return character('5');
    case K::LightsToggle: return character('!');
    case K::AutoStart: return character('S');
    case K::CutJobStart: return character('C');
    case K::CutRunStart: return shortcut('C', ShortcutFlags::Alt);
    case K::ZoetRunStart: return shortcut('U', ShortcutFlags::Alt);
    case K::ZoetStart: return character('U');
    case K::PavilionAngleEdit: return character('B');
    case K::CrownAngleEdit: return character('T');
    case K::GirdleEdit: return character('G');
    case K::CrownHeightEdit: return character('H');
    case K::LoadZuz: return character('L');
    case K::PositionEdit: return character('P');
    case K::XLineEdit: return character('X');
    case K::BrutingLineEdit: return character('[');
    case K::AxisOneSteppedToggle: return shortcut('l', ShortcutFlags::Ctrl);
    }
    // Reached only by a value that has no case above. The switch has no default, which lets a
    // compiler warn when a new command is not listed.
    return character(1);
}

// The shortcut route leaves functionOrKeypadKey false, so a command that starts a run is not taken
// for a keypad key, which may not start machine motion.
void RunKeyCommand(Station& st, KeyCommand command) {
    const CommandKeyPress key = KeyOf(command);
    if (key.Shortcut)
        HandleShortcutKey(st, key.Code, key.Flags);
    else
        HandleCommandKey(st, key.Code);
}

// Virtual-key codes of F1 to F12 are 112 to 123: type 1 gives 112, type 12 gives 123. The type is
// not checked here, so the caller keeps it within 1..12.
void RunShapeKey(Station& st, int shapeType) { HandleShortcutKey(st, static_cast<int16_t>(111 + shapeType), 0); }
