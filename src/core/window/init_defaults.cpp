/*
 * Fills the station's shared state with start values, before and after the settings records are
 * applied. InitDefaults sets job, plan, display, port and marking values, then lets the settings
 * records override them. InitSecondPassDefaults resets plans 0 to 3 from the view centres and view
 * width, which must hold their values by then, and fills the text tables. Both write the aspect
 * ratios, rotations and overlay flags, so the one that runs last decides them.
 */
#include <QFileInfo>

#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/machine/machine_services.h"
#include "definitions/definitions_services.h"
#include "marking/marking_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

// "c:\windows\pci.dll" of the original: the parallel port base, hexadecimal without prefix.
// Only the standard parallel bases are taken; anything else leaves the base at 0.
void ReadPortBaseFile(Station& st) {
    const QString path = st.FilePath("pci.dll");
    // The flag records only that the file exists; it stays 1 when the content is unreadable or not
    // an accepted base.
    st.core.PortBaseFileFlag = QFileInfo::exists(path) ? 1 : 0;
    if (!st.core.PortBaseFileFlag) return;
    QStringList items;
    if (!textfile::ReadItems(path, items) || items.isEmpty()) return;
    bool ok = false;
    // Base 16 makes the text "378" read as 0x378 (888 decimal); text that is no number clears ok
    // and PortBase keeps its value.
    const uint base = items[0].trimmed().toUInt(&ok, 16);
    if (ok && (base == 0x378 || base == 0x278 || base == 0x3BC))
        st.core.PortBase = static_cast<uint16_t>(base);
}

}  // namespace

// The order matters: StepsPerDegree is derived after the settings records are applied, from
// StepsPer45Degrees as it stands then. Eight times 45 degrees is a full turn, so 900 steps per 45
// degrees give 900 * 8 / 360 = 20 steps per degree.
void InitDefaults(Station& st) {
    auto& c = st.core;
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;

    // 1. Bruting job values.
    st.bruting.JobStartTime = QDateTime::currentDateTime();
    c.PictureCounter = 1;
    c.StartupDoneFlag = false;
    c.EncoderAngle = c.AngleOffset = c.ViewAngle = 0;
    // 2. Current plan rotations.
    p.Obj_Rot_z[sm.PlanSlot] = 90;
    // The rotations go to the slot current on entry; PlanSlot becomes 0 only in step 9.
    p.Obj_Rot_x[sm.PlanSlot] = 0;
    p.Obj_Rot_y[sm.PlanSlot] = 0;
    // 3. Move step and phases.
    c.MoveStepSize = 1;
    c.FineStep = 0.1;
    c.PhaseIndex = {0, 0, 0};
    // 4. Statistics start values, overlay flags.
    st.measurement.Stats = ProportionStatistics{};
    st.display.Overlay3D = 1;
    st.display.PlansHidden = 0;
    st.measurement.FrozenFlag = 0;
    st.measurement.PhotoMode = 0;
    // 6., 7.
    c.OutputPortByte = 240;
    SetLaserBit(st, false);
    st.definitions.PixelsPerMm = 100;
    // 9.
    sm.PlanSlot = 0;
    c.ViewFlag = 1;
    sm.CurrentWeightAdjust = 130;
    sm.CurrentGirdleAllowance = 130;
    // 10. Plan defaults.
    p.AspectRatio[sm.PlanSlot] = 2;
    p.AspectRatio[0] = 2.0;
    for (int k = 1; k <= 3; ++k) p.AspectRatio[k] = 1.5;
    for (int k = 0; k <= 3; ++k) p.PlanAuxValue[k] = 2;
    p.ShapeType[0] = Shapes::Brilliant;
    p.ShapeType[1] = Shapes::Triangle;
    p.ShapeType[2] = Shapes::Trilliant;
    p.ShapeType[3] = Shapes::SquareRadiant;
    // 11.
    st.display.StoredImageCount = 80;
    // The last of the 80 images, counted from 0.
    st.display.CurrentImageIndex = 79;
    // 12. Marker files. The settings password is read by the password window; start-up grants
    // no access.
    c.ClientMarkerFlag = QFileInfo::exists(st.FilePath("client.txt")) ? 1 : 0;
    c.SettingsAccess = false;
    ReadPortBaseFile(st);
    // 13.
    SetDefaultMarkingParameters(st);
    st.marking.Position = MarkingPosition{};
    // Cleared again as the last step, so a value set by the calls in between does not outlast this
    // function.
    c.MarkingOption = 0;
    sm.PlanSlot = 0;
    p.ShapeType[0] = Shapes::Brilliant;
    // 14. Settings records applied without operator access.
    ApplyStartupSettings(st);
    // 15.
    c.StepsPerDegree = st.definitions.StepsPer45Degrees * 8.0 / 360.0;
    // 16.
    c.MarkingOption = 0;
}

void InitTextTables(Station& st) {
    auto& c = st.core;
    const QString classNames[9] = {"PR-F", "FR-F", "GD-F", "VG-F", "EX  ", "VG-S", "GD-S", "FR-S", "PR-S"};
    // Entries 9 to 17 get no name below, so clearing keeps old text out of them.
    for (auto& n : c.ClassNames) n.clear();
    for (int i = 0; i < 9; ++i) c.ClassNames[i] = classNames[i];
    c.ClassNames[18] = "IDEAL";
    c.ClassNames[19] = "FANC";
    QStringList items;
    if (textfile::ReadItems(st.FilePath("clasname"), items)) {
        // A short file replaces only the names it has; the tenth item goes to entry 18 in place of
        // "IDEAL", and entry 19 stays "FANC".
        for (int i = 0; i < items.size() && i < 10; ++i) c.ClassNames[i < 9 ? i : 18] = items[i].left(5);
    }
    if (textfile::ReadItems(st.FilePath("IDEAL"), items)) {
        for (int i = 0; i < items.size() && i < 10; ++i) c.IdealWindow[i] = num::ReadNumber(items[i]);
    }
    const QString sizes[13] = {"-11   ", "+11   ", "5p/c  ", "4p/c  ", "3p/c  ", "2.5p/c", "2p/c",
                               "+0.50 ", "3/4   ", "+.90  ", "+.95  ", "+1.00 ", "+1.50 "};
    // Cut to four characters: "2.5p/c" becomes "2.5p" and "+0.50 " becomes "+0.5".
    for (int i = 0; i < 13; ++i) c.SizeNames[i] = sizes[i].left(4);
    const QString girdles[8] = {"EX.THIN", "V. THiN", "THIN   ", "MEDIUM ",
                                "S.THICK", "THICK  ", "V.THICK", "EX.THIK"};
    for (int i = 0; i < 8; ++i) c.GirdleNames[i] = girdles[i];
    // The words mirror around entry 4: entries i and 8 - i are the same.
    const QString words[9] = {"V.LARGE", "LARGE",   "MEDIUM ", "SMALL",  "V.SMALL",
                              "SMALL",   "MEDIUM ", "LARGE",   "V.LARGE"};
    for (int i = 0; i < 9; ++i) c.SizeWords[i] = words[i];
}

void InitSecondPassDefaults(Station& st) {
    auto& c = st.core;
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    const auto& d = st.definitions;
    const int k = sm.PlanSlot;
    p.AspectRatio[k] = 2;
    for (int i = 0; i <= 3; ++i) p.AspectRatio[i] = 1.0;
    // Half the measuring view's width: the picture itself is not laid out yet (it would read 100).
    const double halfWidth = st.measurement.ScaleWidth / 2.0;
    // The side view's centre gives x and y, the top view's centre gives the top x and z. A
    // ScaleWidth of 768 makes each diameter 384.
    for (int i = 0; i <= 3; ++i) {
        p.Obj_Pos_x[i] = d.SideViewCentre.x();
        p.Obj_Pos_y[i] = d.SideViewCentre.y();
        p.Obj_Pos_x_Top[i] = d.TopViewCentre.x();
        p.Obj_Pos_z[i] = d.TopViewCentre.y();
        p.Diameter[i] = halfWidth;
        p.Girdle[i] = 3.5;
        p.CrownHeight[i] = 14.4;
        p.BottomAngle[i] = 41;
        p.TopAngle[i] = 34;
    }
    for (int i = 1; i <= 3; ++i) p.XLine[i] = c.XLinePosition;
    p.XLine[0] = c.XLinePosition;
    // Runs to index 4, one past the plan loops above, so the rotation arrays need at least five
    // elements.
    for (int i = 0; i <= 4; ++i) p.Obj_Rot_x[i] = p.Obj_Rot_y[i] = p.Obj_Rot_z[i] = 0;
    c.EncoderAngle = c.AngleOffset = c.StoneAngle = c.ViewAngle = 0;
    InitTextTables(st);
    st.display.Overlay3D = 0;
    st.display.PlansHidden = 1;
    st.marking.LaserOffFlag = 1;
    st.bruting.OffTimeMultiplier = 1;
    c.AxisOneStepped = 0;
}
