// The fitting workspace's load and unload with its settings, the fitter's options and the panels.
#include "mapping3d/fitting_workspace.h"

#include <QDir>
#include <QFileInfo>
#include <climits>
#include <cmath>

#include "base/numeric.h"
#include "core/core_services.h"
#include "definitions/definitions_services.h"
#include "mapping3d/fit_plan.h"
#include "mapping3d/fitter.h"
#include "mapping3d/geometry.h"
#include "mapping3d/rough_model.h"
#include "mapping3d/shape_object.h"
#include "platform/platform_services.h"

// The row index is one less than the type code, so row 0 carries code 1 and row 10 carries code
// 11.
const std::array<ShapeTypeLine, 11> ShapeTypeLines = {{{"Bril", 1},
                                                       {"Marqs", 2},
                                                       {"Pear", 3},
                                                       {"Oval", 4},
                                                       {"Heart", 5},
                                                       {"Princ", 6},
                                                       {"Bugut", 7},
                                                       {"Emrld", 8},
                                                       {"Tring", 9},
                                                       {"Radi", 10},
                                                       {"Tril", 11}}};

namespace {

// A twip is 1/1440 inch, so 15 to a pixel corresponds to 96 dots per inch. The same factor must
// serve reading and writing, or the window's place would shift from session to session.
constexpr int TwipsPerPixel = 15;
const char* const FittingWindowTitle = "Fitting - ORVIK";
const char* const DefaultSetNames[12] = {"Brill", "Marqs", "Pear",  "Oval", "Heart", "Princ",
                                         "Bugut", "Emrld", "Trian", "Radi", "Tril",  "Tril"};

bool IsNumber(const QString& text) {
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

// A stored number as text; a value that is not a number takes the default.
QString NumberText(const SettingsStore& s, const QString& section, const QString& key,
                   const QString& fallback) {
    const auto v = s.Value(section, key);
    return v && IsNumber(*v) ? v->trimmed() : fallback;
}

// Text that is no number counts as 0, so a field the operator left unreadable never stops a
// calculation.
double Number(const QString& text) { return IsNumber(text) ? text.trimmed().toDouble() : 0; }

QString Text(double v) { return num::GeneralText(v); }

QString Bit(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// Section "ShapeDft1" lands at index 0 and "ShapeDft20" at index 19. Missing or unreadable keys
// take their defaults one by one, so the list has twenty entries even with an empty store.
void ReadDefaultSets(FittingWorkspace& ws, const SettingsStore& s) {
    ws.DefaultSets.clear();
    for (int i = 1; i <= 20; ++i) {
        const QString section = "ShapeDft" + QString::number(i);
        auto f = [&](const char* key, double fallback) {
            return Number(NumberText(s, section, key, Text(fallback)));
        };
        clsFitResults r;
        r.AspectRatio = static_cast<float>(f("LWRatio", 1));
        r.BottomAngle = static_cast<float>(f("BottomAngle", 41));
        r.TopAngle = static_cast<float>(f("TopAngle", 35));
        r.Girdle = static_cast<float>(f("Girdle", 5));
        r.CrownHeight = static_cast<float>(f("Crown", 20));
        r.Corner = static_cast<float>(f("Corner", 20));
        r.Taper = static_cast<float>(f("Taper", 0));
        r.nnn1 = num::ToInt16(f("nnn1", 0));
        ws.DefaultSets.push_back(r);
    }
}

// Load steps 9 to 11: the fields into the current plan, with its size and place.
void FieldsIntoPlan(Station& st, FittingWorkspace& ws) {
    // The plan slot and its ShapeType must be set before this runs, since the diameter is worked
    // out from the type and the aspect ratio just written.
    auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    const auto& f = ws.F;
    p.AspectRatio[k] = Number(f.AspectRatio);
    p.TopAngle[k] = static_cast<float>(Number(f.TopAngle));
    p.BottomAngle[k] = Number(f.BottomAngle);
    p.Girdle[k] = Number(f.Girdle);
    p.CrownHeight[k] = Number(f.CrownHt);
    p.TaperAngle[k] = Number(f.Taper);
    p.Obj_Rot_x[k] = f.ShapeRotX;
    p.Obj_Rot_z[k] = f.ShapeRotZ;
    p.Obj_Rot_y[k] = f.ShapeRotY;
    // An empty enlargement would read as 0 in the next step, so it becomes 1 before the diameter
    // is calculated.
    if (ws.F.Enlarge.isEmpty()) ws.F.Enlarge = QStringLiteral("1");
    const double s = Number(ws.F.Enlarge);
    p.Diameter[k] = fitplan::DiameterOf(st, p.ShapeType[k], p.AspectRatio[k], s);
    const auto& d = st.definitions;
    p.Obj_Pos_x[k] = d.SideViewCentre.x() + ws.ShiftX;
    p.Obj_Pos_x_Top[k] = p.Obj_Pos_x[k];
    // This needs the diameter and girdle stored above. With a centre at 300, a shift of 20, a
    // diameter of 200 and a girdle of 5 per cent, the result is 300 - 20 - 10 = 270.
    p.Obj_Pos_y[k] = d.SideViewCentre.y() - ws.ShiftY - p.Diameter[k] * p.Girdle[k] / 100;
    // ShiftZ is converted from the first view's scale to the second's: 30 at 10 pixels per mm
    // becomes 60 at 20, before the centre is added. With no scale the division is left out and z
    // keeps its value.
    if (d.PixelsPerMm != 0)
        p.Obj_Pos_z[k] = ws.ShiftZ * d.SecondViewPixelsPerMm / d.PixelsPerMm + d.TopViewCentre.y();
}

void ReadSettings(FittingWorkspace& ws, const SettingsStore& s) {
    auto& f = ws.F;
    f.Resolution = s.Number("Settings", "Resolution", 1);
    f.PlaneHt = s.Number("Settings", "PlaneHeight", 5);
    f.Density = NumberText(s, "Settings", "Density", "10");
    // Any text other than "False", in any case of letters, leaves the size locked, and so does a
    // missing key.
    f.LockSize = s.Value("Settings", "SetBase", "True").trimmed().compare("False", Qt::CaseInsensitive) != 0;
    f.LightBGCutoff = s.Number("Settings", "LightBGCutoff", 64);
    f.DarkBGCutoff = s.Number("Settings", "DarkBGCutoff", 32);
    auto& o = f.Options;
    o.FitWhilePos = s.Number("Fitting", "FitWhilePositioning", 1) == 1;
    o.CourseRot = s.Number("Fitting", "CourseRotFit", 1) == 1;
    o.FineRot = s.Number("Fitting", "FineRotFit", 1) == 1;
    o.FindInit = s.Number("Fitting", "FindInitFit", 1) == 1;
    const int option = s.Number("Fitting", "FitOption", 0);
    // A stored number other than 0 or 1 becomes -1, neither option chosen.
    o.FitOption = option == 0 || option == 1 ? option : -1;
    const char* axes = "XYZ";
    for (int a = 0; a < 3; ++a) {
        // The axis letter completes the key, giving "LockRotX" to "LockRotZ" for indexes 0 to 2. A
        // stored 1 sets a lock; other numbers leave it open.
        o.LockRot[a] = s.Number("Fitting", QString("LockRot") + axes[a], 0) == 1;
        o.LockShift[a] = s.Number("Fitting", QString("LockShift") + axes[a], 0) == 1;
    }
    o.FinalJog = s.Number("Fitting", "FinalJog", 1) == 1;
    // The window's place, in twips there.
    const int left = s.Number("Window", "Left", INT_MIN), top = s.Number("Window", "Top", INT_MIN);
    const int width = s.Number("Window", "Width", -1), height = s.Number("Window", "Height", -1);
    // INT_MIN marks a missing key, because 0 and negative places are real ones. Both Left and Top
    // must be stored; 1500 twips become 100 pixels. A missing width or height becomes 0.
    if (left != INT_MIN && top != INT_MIN)
        f.Place = QRect(left / TwipsPerPixel, top / TwipsPerPixel, width > 0 ? width / TwipsPerPixel : 0,
                        height > 0 ? height / TwipsPerPixel : 0);
}

// Apart from the radius, the shape's measures are taken from the current plan and not from the
// text fields, so the store gets what the plan really holds.
void WriteSettings(Station& st, FittingWorkspace& ws, SettingsStore& s) {
    const auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    const auto& f = ws.F;
    s.Save("Shape", "Type", Text(p.ShapeType[k]));
    s.Save("Shape", "Radius", f.Radius);
    s.Save("Shape", "AspectRatio", Text(p.AspectRatio[k]));
    s.Save("Shape", "TopAngle", Text(p.TopAngle[k]));
    s.Save("Shape", "BottomAngle", Text(p.BottomAngle[k]));
    s.Save("Shape", "GirdleHt", Text(p.Girdle[k]));
    s.Save("Shape", "CrownHt", Text(p.CrownHeight[k]));
    s.Save("Shape", "Taper", Text(p.TaperAngle[k]));
    // Without a shape the rotation, shift and enlargement already in the store stay as they are.
    if (ws.Shape) {
        const clsPreDefObject& sh = *ws.Shape;
        s.Save("Shape", "RotX", Text(sh.RotationX()));
        s.Save("Shape", "RotY", Text(sh.RotationY()));
        s.Save("Shape", "RotZ", Text(sh.RotationZ()));
        s.Save("Shape", "ShiftX", Text(sh.ShiftX()));
        s.Save("Shape", "ShiftY", Text(sh.ShiftY()));
        s.Save("Shape", "ShiftZ", Text(sh.ShiftZ()));
        s.Save("Shape", "Enlargement", Text(sh.Enlargement()));
    }
    // QRect counts as null when width and height are both 0, whatever its position; the stored
    // place is then left alone.
    if (f.Place.isValid() || !f.Place.isNull()) {
        s.Save("Window", "Left", Text(f.Place.x() * TwipsPerPixel));
        s.Save("Window", "Top", Text(f.Place.y() * TwipsPerPixel));
        s.Save("Window", "Width", Text(f.Place.width() * TwipsPerPixel));
        s.Save("Window", "Height", Text(f.Place.height() * TwipsPerPixel));
    }
    s.Save("Settings", "Resolution", Text(f.Resolution));
    s.Save("Settings", "PlaneHeight", Text(f.PlaneHt));
    // The calibration is stored the other way up, as mm per pixel: 20 pixels per mm are saved as
    // 0.05. A scale of 0 is not saved, as it has no reciprocal.
    if (st.definitions.PixelsPerMm != 0)
        s.Save("Settings", "Calibration", Text(1 / st.definitions.PixelsPerMm));
    s.Save("Settings", "Density", f.Density);
    s.Save("Settings", "SetBase", f.LockSize ? "True" : "False");
    s.Save("Settings", "LightBGCutoff", Text(f.LightBGCutoff));
    s.Save("Settings", "DarkBGCutoff", Text(f.DarkBGCutoff));
    const auto& o = f.Options;
    s.Save("Fitting", "CourseRotFit", Bit(o.CourseRot));
    s.Save("Fitting", "FineRotFit", Bit(o.FineRot));
    s.Save("Fitting", "FindInitFit", Bit(o.FindInit));
    s.Save("Fitting", "FitOption", o.FitOption == 0 ? "0" : "1");
    const char* axes = "XYZ";
    for (int a = 0; a < 3; ++a) {
        s.Save("Fitting", QString("LockRot") + axes[a], Bit(o.LockRot[a]));
        s.Save("Fitting", QString("LockShift") + axes[a], Bit(o.LockShift[a]));
    }
    s.Save("Fitting", "FinalJog", Bit(o.FinalJog));
    // The section holds exactly the list: no key of an older, longer list stays behind.
    s.DeleteSection("Recent");
    // Keys count from 1, as the load reads them, and the list's order is kept.
    for (int i = 0; i < ws.Recent.size(); ++i) s.Save("Recent", QString::number(i + 1), ws.Recent[i]);
}

}  // namespace

FittingWorkspace::FittingWorkspace(Station& st)
    : Fitter(std::make_unique<clsFitter>(st)), View(std::make_shared<clsTransformer>()) {}

// Defined here and not in the header because the unique_ptr needs the complete clsFitter to delete
// it, and the header has a forward declaration alone.
FittingWorkspace::~FittingWorkspace() = default;

const char* const FittingSettingsTitle = "station";

// Load and unload each open their own store. Callers that write must check Problem first, since a
// refused store is returned too.
SettingsStore OpenFittingSettings(Station& st) {
    SettingsStore s(FittingSettingsTitle, st.seams.UserSettingsFile);
    // A store that is no settings file is said once; its defaults serve, and nothing is kept.
    if (!s.Problem().isEmpty()) {
        const QString problem = "\"" + QDir::toNativeSeparators(s.FileName()) + "\": " + s.Problem() +
                                "; the fitting settings start from their defaults and are not kept";
        // The text last told is kept in the station, not in the workspace, so it outlasts an
        // unload. The same problem stays quiet on the next opening, while a different one is
        // reported.
        if (st.mapping3d.UserStoreProblemTold != problem) ReportFileProblem(st, problem, FittingWindowTitle);
        st.mapping3d.UserStoreProblemTold = problem;
        return s;
    }
    // A user's first use takes the settings an older station kept in its program folder.
    if (!s.IsEmpty()) return s;
    const QString old = st.FilePath("registry.ini");
    const QFileInfo info(old);
    // exists() follows links and is false for a link whose target is gone. The link test lets that
    // case reach the import, where a failure is reported instead of passing as no old file.
    if (!info.exists() && !info.isSymLink()) return s;
    QString why;
    if (!s.TakeFromIniFile(old, &why)) {
        ReportFileProblem(st,
                          "\"" + FileLabel(st, old) + "\": " + why +
                              "; the fitting settings start from their defaults",
                          FittingWindowTitle);
        return s;
    }
    if (s.Flush())
        qCInfo(CoreLog).noquote() << "the fitting settings of" << old << "were taken into" << s.FileName();
    return s;
}

// The first call may run the whole load, with its events and drawing. The reference ends with
// UnloadFittingWorkspace, so it must not be kept across an unload.
FittingWorkspace& Fitting(Station& st) {
    LoadFittingWorkspace(st);
    return *st.mapping3d.Fitting;
}

// False while the load is still running, although Fitting already returns the workspace then.
bool FittingWorkspaceLoaded(const Station& st) {
    return st.mapping3d.Fitting && st.mapping3d.Fitting->Loaded;
}

void LoadFittingWorkspace(Station& st) {
    // A call made during the load (the shape key of step 8 runs the density check) finds the
    // workspace as far as it is loaded.
    if (st.mapping3d.Fitting) return;
    // The pointer is set before any step runs, so nested calls return at once instead of loading a
    // second time. From here the steps depend on their order: settings before fitter options, and
    // the display before anything is drawn.
    st.mapping3d.Fitting = std::make_shared<FittingWorkspace>(st);
    FittingWorkspace& ws = *st.mapping3d.Fitting;
    auto& c = st.core;
    // Loaded during start-up, the workspace puts its stored shape into the current plan. Loaded
    // by a first use while the operator works, it takes the station as it stands: the plan, the
    // plan slot, the view and the image set the operator has are not replaced by stored values.
    const bool atStartup = !c.StartupDoneFlag;
    // 1. Shared state.
    if (atStartup) {
        c.AbortFlag = 0;
        st.mapping3d.FitIdleFlag = true;
        c.ImageSeriesIndex = 0;
        c.ViewFlag = 1;
        st.stonemodel.PlanSlot = 0;
        st.mapping3d.ImageSetLoaded = false;
        c.EditState = 1;
    }
    // 2. The fitter reaches the workspace's own "Shape Ref", shape-to-plan and fit handler.
    clsFitter& fitter = *ws.Fitter;
    // The handlers hold the station by reference, so it must outlive the fitter. The straight-fits
    // handler reads the workspace field at each call, so a later change reaches the fitter without
    // setting the handler again.
    fitter.ShapeRef = [&st] { convertto_Click(st); };
    fitter.ShowShapeSize = [&st] { ShowShapeSize(st); };
    fitter.Finished = [&st] { mobjFitter_Finished(st); };
    ws.StraightFits = Setting(st, GeneralSlot::StraightFits) != 0 ? 1 : 0;
    fitter.StraightFitsSetting = [&ws] { return ws.StraightFits; };
    // 3. No shape rebuilds until the shape is made.
    ws.SuppressRebuild = true;
    SettingsStore s = OpenFittingSettings(st);
    // 5. The default set names on the first load, then the twenty default sets.
    if (!s.Value("ShapeDft1", "Shape"))
        for (int i = 0; i < 12; ++i) s.Save("ShapeDft" + QString::number(i + 1), "Shape", DefaultSetNames[i]);
    ReadDefaultSets(ws, s);
    // 6, 7. The stored shape.
    const int type = s.Number("Shape", "Type", 0);
    if (atStartup) {
        st.stonemodel.PlanSlot = 0;
        // The stored number is limited before the cast: 40000 becomes 32767 and does not wrap
        // round to a negative type.
        st.stonemodel.Plans.ShapeType[0] = static_cast<int16_t>(std::clamp(type, -32768, 32767));
    }
    auto& f = ws.F;
    f.Radius = NumberText(s, "Shape", "Radius", "0");
    f.AspectRatio = NumberText(s, "Shape", "AspectRatio", "1");
    f.TopAngle = NumberText(s, "Shape", "TopAngle", "35");
    f.BottomAngle = NumberText(s, "Shape", "BottomAngle", "41");
    f.Girdle = NumberText(s, "Shape", "GirdleHt", "5");
    f.CrownHt = NumberText(s, "Shape", "CrownHt", "15");
    f.Taper = NumberText(s, "Shape", "Taper", "20");
    f.ShapeRotX = s.Number("Shape", "RotX", 0);
    f.ShapeRotY = s.Number("Shape", "RotY", 0);
    f.ShapeRotZ = s.Number("Shape", "RotZ", 0);
    ws.ShiftX = s.Number("Shape", "ShiftX", 0);
    ws.ShiftY = s.Number("Shape", "ShiftY", 0);
    ws.ShiftZ = s.Number("Shape", "ShiftZ", 0);
    // 8. The shape key of the stored type (F1..F12); type 0 matches no key.
    if (atStartup) {
        if (type >= 1 && type <= 12) Tell(st.events.Commands.ShapeWanted, type);
        // The slot is set again after the shape key, so the fields go into slot 0 whatever the
        // key's handlers selected.
        st.stonemodel.PlanSlot = 0;
        // 9 to 11. The fields override the key's defaults.
        FieldsIntoPlan(st, ws);
    } else if (ws.F.Enlarge.isEmpty()) {
        ws.F.Enlarge = QStringLiteral("1");
    }
    // 12, 13.
    ReadSettings(ws, s);
    // Empty entries are skipped and the rest close up: paths stored under 1 and 3 become the first
    // and second of the list.
    ws.Recent.clear();
    for (int i = 1; i <= 5; ++i) {
        const QString path = s.Value("Recent", QString::number(i), QString());
        if (!path.isEmpty()) ws.Recent << path;
    }
    // 14.
    ApplyFitterOptions(st);
    // 15. The display.
    ws.Display = QImage(FittingDisplayWidth, FittingDisplayHeight, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before it can be shown or saved.
    ws.Display.fill(Qt::white);
    // 16 to 18.
    ShowPanels(st, 8);
    // Rebuilding is allowed and the workspace marked loaded before the shape is created, since
    // ShapeChange does nothing while SuppressRebuild is set.
    ws.SuppressRebuild = false;
    ws.Loaded = true;
    cmdCrtShape_Click(st);
    if (atStartup) {
        optPreset_Click(st, 6);
    } else {
        // The reset view of the workspace's own display; the main window's view angles stay.
        ws.View->SetRotationX(0);
        ws.View->SetRotationY(0);
        ws.View->SetRotationZ(0);
        ws.F.ViewRotX = ws.F.ViewRotY = ws.F.ViewRotZ = 0;
        ws.F.Preset = 6;
        Draw_Shape(st);
    }
    Tell(st.events.Fitting.FieldsChanged);
}

// A workspace whose load has not finished is left alone, so half-read settings are never written
// over the stored ones.
void UnloadFittingWorkspace(Station& st) {
    if (!FittingWorkspaceLoaded(st)) return;
    FittingWorkspace& ws = *st.mapping3d.Fitting;
    ws.Display = QImage();
    SettingsStore s = OpenFittingSettings(st);
    // A store that was refused was said as it was opened: nothing goes into it.
    if (s.Problem().isEmpty()) {
        WriteSettings(st, ws, s);
        if (!s.Flush())
            st.Ask().Message("The fitting settings could not be written to " + s.FileName() + ".",
                             FittingWindowTitle, PromptIcon::Warning);
    }
    // This comes last because ws refers into the object released here. It happens even when
    // writing failed; the next use of Fitting loads afresh from the store.
    st.mapping3d.Fitting.reset();
}

// Reads the workspace pointer directly, so the workspace must already exist; the load calls this
// before Loaded is set.
void ApplyFitterOptions(Station& st) {
    FittingWorkspace& ws = *st.mapping3d.Fitting;
    const auto& o = ws.F.Options;
    clsFitter& f = *ws.Fitter;
    f.FindInitialPosition = o.FindInit;
    int lock = 0;
    for (int a = 0; a < 3; ++a) {
        // Shift locks take bits 1, 2 and 4 for X, Y and Z, rotation locks 8, 16 and 32. Locking
        // the Y shift and the Z rotation gives 2 + 32 = 34.
        if (o.LockShift[a]) lock |= 1 << a;
        if (o.LockRot[a]) lock |= 8 << a;
    }
    f.LockOptions = lock;
    // With every step on and option 0 the sum is 15. Option 1 and the unset -1 both leave out bit
    // 4, giving 11.
    f.FitOptions =
        (o.CourseRot ? 1 : 0) | (o.FineRot ? 2 : 0) | (o.FitOption == 0 ? 4 : 0) | (o.FinalJog ? 8 : 0);
}

// The fitter holds its own bit masks, so changed options have no effect on it until they are
// applied again.
void SetFitOptions(Station& st, const FittingOptions& options) {
    Fitting(st).F.Options = options;
    ApplyFitterOptions(st);
}

// Bits 64 and 128 never switch a mode on; their absence ends the mode, and their presence leaves
// it as it was. The fitting frame follows from what remains. The load's mask of 8 has none of the
// tested bits, so both modes end and the fitting frame shows alone. The caller announces the
// change.
void ShowPanels(Station& st, int mask) {
    auto& f = st.mapping3d.Fitting->F;
    if (!(mask & 64)) f.SetBaseMode = false;
    if (!(mask & 128)) f.SplitMode = false;
    f.FittingFrame = !(f.SetBaseMode || f.SplitMode);
    f.SettingsFrame = (mask & 256) != 0;
    f.SplitFrame = (mask & 128) != 0;
    f.FitSettingsFrame = (mask & 512) != 0;
}

void HideResultsToggle(Station& st) {
    auto& f = Fitting(st).F;
    f.HideResults = !f.HideResults;
    // This sets the fitting frame straight from the toggle. A later ShowPanels works it out again
    // from the two modes, without regard to HideResults.
    f.FittingFrame = !f.HideResults;
    Tell(st.events.Fitting.FieldsChanged);
}
