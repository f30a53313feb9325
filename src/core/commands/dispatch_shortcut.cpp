// The shortcut dispatcher: key codes with Shift, Ctrl and Alt. The main body (not while the
// command lock is set), then the tail, then the change check.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <optional>
#include <vector>

#include "bruting/bruting_services.h"
#include "core/commands/dispatch_internal.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "mapping3d/mapping3d_services.h"
#include "measurement/measurement_services.h"
#include "reports/reports_services.h"
#include "stonemodel/stonemodel_services.h"
#include "core/commands/commands_services.h"

namespace {

using namespace dispatch;

// One key press as the tables test it. `Flags` holds the modifier bits as a sum, so the three
// helpers each pick out one bit and several can be true at once.
struct Key {
    int16_t Code;
    int16_t Flags;
    bool FunctionOrKeypadKey;
    bool Shift() const { return Flags & ShortcutFlags::Shift; }
    bool Ctrl() const { return Flags & ShortcutFlags::Ctrl; }
    bool Alt() const { return Flags & ShortcutFlags::Alt; }
};

// What an entry needs of the modifier bits; bits it does not name are ignored.
enum class Needs { Ctrl, Alt, CtrlOrAlt, NoModifiers, AnyModifiers };

// One row of a shortcut table: the codes that select it, the modifiers it needs and what it does.
// `Act` is a plain function pointer, so a row can hold a free function, a `Run` instance or a
// lambda without captures.
struct Entry {
    std::vector<int16_t> Codes;
    Needs Modifiers;
    void (*Act)(Station&, const Key&);

    // The code is tested first, then the modifiers. Since unnamed bits are ignored, a press of J
    // with both Ctrl and Alt matches the Ctrl+J row as well as the Alt+J row, and both act.
    bool Matches(const Key& k) const {
        bool codeMatches = false;
        for (int16_t c : Codes) codeMatches = codeMatches || c == k.Code;
        if (!codeMatches) return false;
        switch (Modifiers) {
        case Needs::Ctrl: return k.Ctrl();
        case Needs::Alt: return k.Alt();
        case Needs::CtrlOrAlt: return k.Ctrl() || k.Alt();
        // Compares the whole of `Flags`, so any bit at all, Shift included, keeps such a row from
        // matching.
        case Needs::NoModifiers: return k.Flags == 0;
        case Needs::AnyModifiers: return true;
        }
        return false;
    }
};

// Both ends are included: `CodeRange(113, 119)` gives seven codes. `to` must stay below the
// largest int16_t, or the counter could not pass it to end the loop.
std::vector<int16_t> CodeRange(int16_t from, int16_t to) {
    std::vector<int16_t> codes;
    for (int16_t c = from; c <= to; ++c) codes.push_back(c);
    return codes;
}

// Settings are read as floating-point numbers, so the report number is rounded to the nearest
// whole before it is used.
void PrintReportOfSetting(Station& st, GeneralSlot slot) {
    PrintReport(st, num::NearestInt(Setting(st, slot)));
}

// ---- Plan slots ----

void PreviousPlanSlot(Station& st, const Key&) {
    // A reference, so the decrement below changes the current plan slot itself.
    int& k = st.stonemodel.PlanSlot;
    // Stops at slot 0 without wrapping, unlike `NextPlanSlot`, which goes from 3 round to 0.
    if (k <= 0) return;
    // Takes the tick off the slot being left, so it has to come before the decrement.
    TickPlanMenuItem(st, k, false);
    --k;
    // The reload and the shape update are given only the station, so the slot must already have
    // its new value here.
    ReloadClassTables(st);
    HandleCommandKey(st, 96);
    ApplyPlanShape(st);
}

void NextPlanSlot(Station& st, const Key&) {
    int& k = st.stonemodel.PlanSlot;
    // Slots run 0, 1, 2, 3 and then 0 again. The increment is made on the shared slot through the
    // reference, so the calls after it see the new slot.
    if (++k > 3) k = 0;
    // Scene meshes are numbered from 1 and plan slots from 0: slot 2 is mesh 3.
    SetSceneMeshVisible(st, k + 1, true);
    TickPlanMenuItem(st, k, true);
    ReloadClassTables(st);
    HandleCommandKey(st, 96);
    ApplyPlanShape(st);
}

// ---- Display keys ----

void ToggleAllPlansShown(Station& st, const Key&) {
    auto& d = st.display;
    if (d.AllPlansShown == 0) {
        d.AllPlansShown = 1;
        for (int mesh = 1; mesh <= 4; ++mesh) SetSceneMeshVisible(st, mesh, true);
    } else {
        d.AllPlansShown = 0;
        for (int mesh = 1; mesh <= 4; ++mesh) SetSceneMeshVisible(st, mesh, false);
        // The loop above hides the current plan too, so its mesh is shown again afterwards. With
        // slot 1 current, only mesh 2 of the four is left visible.
        SetSceneMeshVisible(st, st.stonemodel.PlanSlot + 1, true);
    }
    RefreshProportions(st);
}

// Ctrl+H: 0 3D wireframe, 1 2D lines, 2 3D shaded, 3 3D shaded merged, 4 3D inverted outline.
void NextOverlayStyle(Station& st, const Key&) {
    // The new style is worked out in a local and handed to `ApplyOverlayStyle`; after style 4 the
    // sum is 5, which goes back to 0.
    int16_t style = st.core.OverlayStyle + 1;
    if (style > 4) style = 0;
    ApplyOverlayStyle(st, style);
    st.View().Repaint();
}

void NextOverlayPenMode(Station& st, const Key&) {
    int16_t& mode = st.core.OverlayPenMode;
    // The cycle is 13, 10, 7 and back to 13. Any other value also leads to 13, so an unset mode
    // enters the cycle on the first press.
    mode = mode == 10 ? 7 : mode == 13 ? 10 : 13;
    st.View().Repaint();
}

void ToggleFancyOutline(Station& st, const Key&) {
    int16_t& mode = st.measurement.FancyOutlineMode;
    // Switching off clears only the mode and returns at once: the draw style and the plan's
    // rotation stay as switching on left them.
    if (mode != 0) {
        mode = 0;
        return;
    }
    mode = 1;
    TickDrawStyleMenuItem(st, 2, true);
    st.display.DrawStyle = 0;
    st.View().Repaint();
    CenterFancyPlan(st);
    const int k = st.stonemodel.PlanSlot;
    const int shape = st.stonemodel.Plans.ShapeType[k];
    // A range test, so it depends on the numeric order of the `Shapes` constants: a shape numbered
    // between Marquise and Oval is turned as well.
    if (shape >= Shapes::Marquise && shape <= Shapes::Oval) st.stonemodel.Plans.Obj_Rot_y[k] = 90;
}

// ---- Shape keys ----

struct ShapeDefaults {
    // A row is found by its key code and copied into the current plan. `Taper` and `Corner` are
    // optional: where a row leaves one empty, the plan keeps the value it had.
    int16_t Code;
    int16_t Shape;
    double PavilionAngle;
    float CrownAngle;
    double CrownHeight, Girdle, Ratio;
    std::optional<double> Taper, Corner;
    void (*Vertices)(Station&);
    void (*Facets)(Station&);
};

// Each code from 112 to 123 has one row. A code added to the shape entries of `MainBody` without a
// row here would do nothing.
const ShapeDefaults ShapeKeys[] = {
    {112, Shapes::Brilliant, 41.2, 35, 14.4, 4.2, 1, {}, {}, RoundVertices, RoundFacets},
    {113, Shapes::Marquise, 41, 34.5, 14.4, 5, 2, {}, {}, MarquiseVertices, MarquiseFacets},
    {114, Shapes::Pear, 41, 34.5, 14.4, 5, 1.5, {}, {}, PearVertices, PearFacets},
    {115, Shapes::Oval, 41, 34.5, 14.4, 5, 1.35, {}, {}, OvalVertices, OvalFacets},
    {116, Shapes::Heart, 41, 34.5, 14.4, 5, 1, {}, {}, HeartVertices, HeartFacets},
    {117, Shapes::Princess, 41, 18, 8, 2.5, 1, 58, {}, PrincessVertices, PrincessFacets},
    {118, Shapes::Baguette, 45.3, 40, 13, 2, 1.8, 100, {}, BaguetteVertices, BaguetteFacets},
    {119, Shapes::Emerald, 49.5, 40, 14.3, 2, 1.5, 22.5, {}, EmeraldVertices, EmeraldFacets},
    {120, Shapes::Triangle, 41, 34, 12, 4, 1.155, 15, {}, ModelBVertices, ModelBFacets},
    {121, Shapes::Radiant, 40, 31, 10.9, 2.5, 1.3, 55, 15, RadiantVertices, RadiantFacets},
    {122, Shapes::Trilliant, 41.2, 35, 14.4, 4.2, 1, {}, {}, ModelAVertices, ModelAFacets},
    {123, Shapes::SquareRadiant, 40, 34, 12.9, 3.6, 1, 60, 15, ModelCVertices, ModelCFacets},
};

void ShapeKey(Station& st, const Key& key) {
    const ShapeDefaults* shape = nullptr;
    for (const ShapeDefaults& s : ShapeKeys)
        if (s.Code == key.Code) shape = &s;
    // Leaves before anything is written, so a code without a row changes no part of the plan.
    if (!shape) return;
    auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    p.ShapeType[k] = shape->Shape;
    p.BottomAngle[k] = shape->PavilionAngle;
    p.TopAngle[k] = shape->CrownAngle;
    p.CrownHeight[k] = shape->CrownHeight;
    p.Girdle[k] = shape->Girdle;
    p.AspectRatio[k] = shape->Ratio;
    if (shape->Taper) p.TaperAngle[k] = *shape->Taper;
    if (shape->Corner) p.Corner[k] = *shape->Corner;
    // The symmetry, cut-class and standards tables (and the emerald parameters) of the shape.
    DefinitionProblems problems;
    // The loads come after `ShapeType` is set, because they get no shape as an argument. They
    // share one `problems` list, which is told once after the last of them.
    LoadSymmetryTable(st, problems);
    LoadCutClassTable(st, problems);
    if (shape->Shape == Shapes::Emerald) ReloadEmeraldParameters(st);
    LoadStandardsTable(st, problems);
    problems.Tell(st);
    // Needs the standards table just loaded. Record 0 is also the one that Ctrl+F1 or Alt+F1
    // applies, as 112 - 112.
    ApplyStandardRecord(st, 0);
    // The row's own pair of builders runs once the dimensions and the standard record are in
    // place, vertices before facets, and the proportions are refreshed from the result.
    shape->Vertices(st);
    shape->Facets(st);
    RefreshProportions(st);
}

// These keys do nothing unless the Fancy setting is 1. F1 and F9 to F12 go straight to `ShapeKey`
// and are not held back by it.
void FancyShapeKey(Station& st, const Key& key) {
    if (Setting(st, GeneralSlot::Fancy) == 1) ShapeKey(st, key);
}

// ---- Other entries of the main body ----

void DiameterEdit(Station& st, const Key&) {
    dispatch::SetMainCursor(st, 9);
    st.core.EditState = EditStates::Diameter;
    st.View().ClearFieldHighlight();
}

void ToggleAxisOneStepped(Station& st, const Key&) {
    st.core.AxisOneStepped = st.core.AxisOneStepped == 0 ? 1 : 0;
    RefreshProportions(st);
}

void PlansToViewCentres(Station& st, const Key&) {
    auto& p = st.stonemodel.Plans;
    const auto& d = st.definitions;
    // Only plans 0 and 1 are moved; plans 2 and 3 keep their places.
    for (int k = 0; k <= 1; ++k) {
        p.Obj_Pos_x[k] = d.SideViewCentre.x();
        p.Obj_Pos_y[k] = d.SideViewCentre.y();
        p.Obj_Pos_x_Top[k] = d.TopViewCentre.x();
        // The vertical direction of the top view is the plan's z, so the centre's y goes there.
        p.Obj_Pos_z[k] = d.TopViewCentre.y();
    }
    st.stonemodel.PlanSlot = 0;
}

// A function key or keypad key shares its code with a lower-case letter; it never starts
// machine motion.
void ImageSetCaptureKey(Station& st, const Key& key) {
    if (!key.FunctionOrKeypadKey) ImageSetCapture(st);
}

// ---- Tail ----

void ToggleTableEdit(Station& st, const Key&) {
    auto& c = st.core;
    if (c.TableLock == 0) {
        c.TableLock = 1;
        SetTableEditBorder(st, true);
        c.EditState = EditStates::Table;
    } else {
        // Leaving takes away the border and the lock but does not bring back the edit state that
        // was in force before.
        SetTableEditBorder(st, false);
        c.TableLock = 0;
    }
}

void ToggleImageSeries(Station& st, const Key&) {
    auto& c = st.core;
    c.ImageSeriesIndex = c.ImageSeriesIndex == 0 ? 1 : 0;
    c.LastImageAngle = -1;
}

void RotationReset(Station& st, const Key&) {
    auto& c = st.core;
    auto& p = st.stonemodel.Plans;
    for (int k = 0; k <= 1; ++k) p.Obj_Rot_x[k] = p.Obj_Rot_y[k] = 0;
    // `ViewFlag` 0 is the top view, where the plans are turned to 270; in the side view they are
    // turned to 90.
    for (int k = 0; k <= 2; ++k) p.Obj_Rot_z[k] = c.ViewFlag == 0 ? 270 : 90;
    c.ViewTurnAngle = 90;
    c.EncoderAngle = c.AngleOffset = c.ViewAngle = c.StoneAngle = 0;
    // Code 0 is in neither table, so this nested call runs no entry and cannot recurse further. It
    // applies a pending shape, when the command lock is off, and makes the change check.
    HandleShortcutKey(st, 0, 0);
}

// Code 117 is both a lower-case "u" and F6, so Alt+F6 matches this entry too; the function-key
// test stops it there. `RunStartRefused` is asked last, so it is not reached for a press that the
// other tests already drop.
void StartZoetRun(Station& st, const Key& key) {
    if (st.core.CuttingModeOff != 0 || key.FunctionOrKeypadKey || RunStartRefused(st)) return;
    StartBrutingJob(st, BrutingMode::Zoet, 1);
}

// Works as `StartZoetRun` does. Here the shared code is 99, a lower-case "c" and also the keypad's
// 3.
void StartCutRun(Station& st, const Key& key) {
    if (st.core.CuttingModeOff != 0 || key.FunctionOrKeypadKey || RunStartRefused(st)) return;
    StartBrutingJob(st, BrutingMode::Cut, 2);
}

// Fits a function that takes only the station to the signature of `Act`. The function is a
// template argument, so nothing has to be stored in the row.
template <void (*F)(Station&)>
void Run(Station& st, const Key&) {
    F(st);
}

// The table is built at the first call and kept. The order of its rows is the order in which they
// act, since `HandleShortcutKey` goes on after a match.
const std::vector<Entry>& MainBody() {
    static const std::vector<Entry> entries = {
        /* 1 Ctrl+D */ {{68, 100}, Needs::Ctrl, DiameterEdit},
        /* 2 Ctrl+1 */
        {{49}, Needs::Ctrl, [](Station& st, const Key&) { PrintReportOfSetting(st, GeneralSlot::Report1); }},
        /* 3 Ctrl+2 */
        {{50}, Needs::Ctrl, [](Station& st, const Key&) { PrintReportOfSetting(st, GeneralSlot::Report2); }},
        /* 4 Ctrl+3 */ {{51}, Needs::Ctrl, [](Station& st, const Key&) { PrintReport(st, 0); }},
        /* 5 Ctrl+4 */ {{52}, Needs::Ctrl, [](Station& st, const Key&) { PrintReport(st, 1); }},
        /* 6 Ctrl+5 */ {{53}, Needs::Ctrl, [](Station& st, const Key&) { PrintReport(st, 23); }},
        /* 7 Ctrl+G */ {{71}, Needs::Ctrl, Run<GMinimaRun>},
        /* 8 Ctrl+E */ {{69}, Needs::Ctrl, Run<RingImageCapture>},
        /* 9 Ctrl+; */ {{186}, Needs::Ctrl, Run<DiaDeviationRun>},
        /* 10 Delete */ {{46}, Needs::AnyModifiers, PreviousPlanSlot},
        /* 11 Insert */ {{45}, Needs::AnyModifiers, NextPlanSlot},
        /* 12 Up */ {{38}, Needs::NoModifiers, [](Station& st, const Key&) { HandleCommandKey(st, '8'); }},
        /* 13 Right */ {{39}, Needs::NoModifiers, [](Station& st, const Key&) { HandleCommandKey(st, '6'); }},
        /* 14 Down */ {{40}, Needs::NoModifiers, [](Station& st, const Key&) { HandleCommandKey(st, '2'); }},
        /* 15 Left */ {{37}, Needs::NoModifiers, [](Station& st, const Key&) { HandleCommandKey(st, '4'); }},
        /* 16 Ctrl+O */ {{79, 111}, Needs::Ctrl, Run<CircleThroughPresses>},
        /* 17 Ctrl+[ */ {{219}, Needs::Ctrl, Run<AngleLine>},
        /* 18 Ctrl+F */ {{70, 102}, Needs::Ctrl, ToggleAllPlansShown},
        /* 19 Ctrl+H */ {{72, 104}, Needs::Ctrl, NextOverlayStyle},
        /* 20 Ctrl+I */ {{73, 105}, Needs::Ctrl, NextOverlayPenMode},
        /* 21 Ctrl+P */ {{80}, Needs::Ctrl, ToggleFancyOutline},
        /* 22 F2..F8 */ {CodeRange(113, 119), Needs::NoModifiers, FancyShapeKey},
        /* 23 F9..F12, F1 */ {{120, 121, 122, 123, 112}, Needs::NoModifiers, ShapeKey},
        /* 24 Ctrl/Alt+F1..F12 */
        {CodeRange(112, 123), Needs::CtrlOrAlt,
         [](Station& st, const Key& k) { ApplyStandardRecord(st, k.Code - 112); }},
        /* 25 Ctrl+J */ {{74, 106}, Needs::Ctrl, Run<TiltedAutoPlan>},
        /* 26 Alt+J */ {{74, 106}, Needs::Alt, Run<StraightAutoPlan>},
        /* 27 Ctrl+L */ {{76, 108}, Needs::Ctrl, ToggleAxisOneStepped},
        /* 28 Ctrl+Q */ {{81}, Needs::Ctrl, Run<EightViewStillCrownFromPlan>},
        /* 29 Ctrl+Z */ {{90}, Needs::Ctrl, Run<EightViewStill>},
        /* 30 Ctrl+K */ {{75, 107}, Needs::Ctrl, ImageSetCaptureKey},
        /* 31 Ctrl+A */ {{65}, Needs::Ctrl, Run<EightViewCrownFromPlan>},
        /* 32 Ctrl+D */
        {{68, 100},
         Needs::Ctrl,
         [](Station& st, const Key&) {
             // Ctrl+D matches entry 1 as well, which has already run `DiameterEdit`. This row adds
             // the flag that makes the diameter keys correct the aspect ratio to keep the length.
             st.core.DiameterKeepsLength = 1;
             st.core.EditState = EditStates::Diameter;
         }},
        /* 33 Ctrl+S */ {{83}, Needs::Ctrl, Run<SingleSideMeasurement>},
        /* 34 Ctrl+C */ {{67, 99}, Needs::Ctrl, PlansToViewCentres},
    };
    return entries;
}

// Tested also while the command lock is set.
const std::vector<Entry>& Tail() {
    static const std::vector<Entry> entries = {
        /* 35 Ctrl+T, Alt+T */ {{84}, Needs::CtrlOrAlt, ToggleTableEdit},
        /* 36 Alt+Y */ {{89}, Needs::Alt, [](Station& st, const Key&) { ReadPlanDataFile(st); }},
        /* 37 Ctrl+M, Alt+M */ {{77}, Needs::CtrlOrAlt, ToggleImageSeries},
        /* 38 Ctrl+R, Alt+R */ {{82}, Needs::CtrlOrAlt, RotationReset},
        /* 39 Alt+U */ {{85, 117}, Needs::Alt, StartZoetRun},
        /* 40 Alt+C */ {{67, 99}, Needs::Alt, StartCutRun},
    };
    return entries;
}

}  // namespace

// Answers from the tables alone: a key counts as bound even while the command lock would skip its
// entry, or where its action would decline to act.
bool ShortcutKeyIsBound(const WindowsKey& windowsKey) {
    const Key key{windowsKey.Code, windowsKey.Flags, windowsKey.FunctionOrKeypadKey};
    for (const auto* table : {&MainBody(), &Tail()})
        for (const Entry& e : *table)
            if (e.Matches(key)) return true;
    return false;
}

void HandleShortcutKey(Station& st, int16_t code, int16_t flags, bool functionOrKeypadKey) {
    const Key key{code, flags, functionOrKeypadKey};
    auto& c = st.core;
    if (!c.CommandLock) {
        // A shape still waiting is applied before any entry runs, so the entries work on the
        // updated plan. Under the command lock it stays pending.
        if (c.PendingShapeApply == 1) {
            ApplyPlanShape(st);
            c.PendingShapeApply = 0;
        }
        // Happens for any press with Alt, whether or not an entry matches it.
        if (key.Alt()) {
            st.View().Activate();
            st.View().Focus();
        }
        // There is no stop at the first match: every matching row acts, in table order. Ctrl+D
        // depends on this, with entries 1 and 32.
        for (const Entry& e : MainBody())
            if (e.Matches(key)) e.Act(st, key);
    }
    // Runs after the main body with the same key, so one press can act in both tables: Alt+F6
    // applies standard record 5 above and is then tested against Alt+U here.
    for (const Entry& e : Tail())
        if (e.Matches(key)) e.Act(st, key);
    // Reached on every call, also with the lock set or with no entry matched.
    RefreshWhenPlanChanged(st, ChangeCheckOrder::ShortcutKeys);
}
