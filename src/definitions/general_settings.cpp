/*
 * Turns the stored settings record into the working settings and gathers the files that could not
 * be read into one message. LoadGeneralSettings reads the record and passes it to
 * ApplySettingsRecord, which copies the slots and then forces or adjusts some of them.
 * FinishSettingsUnload then puts the current plan on the calibrated centres, sets the window title
 * and signals that the settings apply. These functions share the GeneralSettings array, indexed by
 * slot number.
 */
#include <QFileInfo>

#include "core/core_services.h"
#include "definitions/definitions_services.h"

namespace {
// The position in this table is the slot number, so entries must not be moved or removed; slots 48
// and 59 are blank and hold their places.
const char* const SlotCaptions[93] = {
    "no-1",    "2,3,4",     "X-lin",   "foreg",    "back",    "Forg",      "Back",    "Back",       "V-lin",
    "Foreg",   "Back",      "Serno",   "Foreg",    "Back",    "Dcam",      "Xlock",   "Freez",      "Center",
    "Lines",   "Cross",     "Centr",   "Y-Line",   "Marq",    "Lan-Ac",    "Allow",   "Grab",       "Auto-In",
    "X-lIne",  "Motor",     "DIa-M",   "In-Grb",   "Bruter",  "OLD",       "Fancy",   "Oracle",     "Rep-1",
    "Solan",   "Rep-2",     " 8/16",   "Tbl/Con",  "Back",    "Pixel",     " \\CO",   "Phts",       "D' Ask",
    "D'Save",  "To-Prn",    "dbl-pht", "",         "old",     "Disable C", "Size%",   "No-filname", "Feed",
    "Pav",     "Crn",       "C-Hgt",   "Grd",      "T-Hgt",   "",          "Fildef",  "Round",      "Marquis",
    "Pear",    "Oval",      "Heart",   "Princess", "Bugguet", "ROT-7",     "Date",    "Combo",      "Outline",
    "Emrald",  "Triangle",  "Real",    "Radiant",  "Twinkle", "Ghat",      "Old 3D",  "Kori-C",     "Diametr",
    "Cls-Tht", "Trilliant", " Laser",  "SqrRad",   "16-Fac",  "photos",    "Cls-Tbl", "Cls-Pav",    "KG-J",
    "A_Rot",   "Aut_rep",   "Cen_1"};
}  // namespace

// The record has 100 slots but the table ends at 92, so slots 93 to 99 give an empty caption, as
// does a negative number.
QString SettingsSlotCaption(int slot) {
    return slot >= 0 && slot < 93 ? QString::fromLatin1(SlotCaptions[slot]) : QString();
}

void DefinitionProblems::Add(const QString& fileName, const QString& why) {
    const QString line = QStringLiteral("\"%1\": %2").arg(fileName, why);
    // The same file failing twice for the same reason is listed once; a different reason adds a
    // second line.
    if (!Lines.contains(line)) Lines << line;
}

// Both ways out empty the list, so a second call without new problems says nothing.
void DefinitionProblems::Tell(Station& st) {
    if (Lines.isEmpty()) return;
    if (st.core.CollectingStartupProblems) {
        // Start-up tells every file in its one message.
        for (const QString& l : Lines)
            ReportFileProblem(st, l + QStringLiteral("; its default values are in use"), QString());
        Lines.clear();
        return;
    }
    st.Ask().Message(
        QStringLiteral("These settings files could not be read; their default values are in use:\n") +
            Lines.join('\n'),
        QStringLiteral("Settings"), PromptIcon::Warning);
    Lines.clear();
}

void ApplySettingsRecord(Station& st, const EditorRecord& rec) {
    using enum GeneralSlot;
    auto& d = st.definitions;
    auto& g = d.GeneralSettings;
    auto at = [&g](GeneralSlot slot) -> double& { return g[SlotIndex(slot)]; };
    const auto fileSlots = rec.FileNumbers();
    // This copy keeps the file's numbers as whole values, untouched by the overrides below, which
    // change only the working settings.
    for (int i = 0; i < 100; ++i) d.SettingsRecord[i] = static_cast<int16_t>(fileSlots[i]);
    // Copy every slot; "DIa-M" is held x 10, "In-Grb" and "Bruter" are not applied.
    for (int i = 0; i < 100; ++i) {
        // The two skipped slots keep whatever value they had before this call.
        if (i == SlotIndex(InGrab) || i == SlotIndex(Bruter)) continue;
        g[i] = rec.Value(i);
    }
    // Replaces the unscaled value that the loop has just copied: 2.5 in the record is held as 25.
    at(MinimumDiameter) = rec.Value(SlotIndex(MinimumDiameter)) * 10;
    // Fixed overrides.
    st.core.MachineModel = 1;
    at(PolishSixth) = 0;
    // The reports are numbered 0 to 23; 23 is kept, while 24 or -1 falls back to 0.
    for (GeneralSlot slot : {Report1, Report2})
        if (at(slot) < 0 || at(slot) > 23) at(slot) = 0;
    // Bruting-machine layout: no second camera; the motor direction flag is inverted.
    at(SecondCamera) = 0;
    // The option keeps the record's value and the slot gets its opposite: 0 gives 1, and any other
    // whole number gives 0. The axis inversion follows the slot, not the option.
    d.MotorOption = static_cast<int16_t>(rec.Value(SlotIndex(Motor)));
    at(Motor) = d.MotorOption == 0 ? 1 : 0;
    st.core.AxisInversion[0] = static_cast<int16_t>(at(Motor));
    // Has to come after the second camera was switched off above, because the fancy layout
    // switches it on again.
    if (at(Fancy) == 1) {
        at(Center) = 0;
        at(SecondCamera) = 1;
        at(Ghat) = 0;
    }
    // With the lock on, the X-line editing state may not stay active, so editing falls back to the
    // position state.
    if (at(XLineLock) == 1 && st.core.EditState == EditStates::XLine)
        st.core.EditState = EditStates::Position;
    d.LanFolderPrefix = at(LanAccess) != 0 ? QStringLiteral("\\co\\") : QStringLiteral("    ");
}

void LoadGeneralSettings(Station& st, DefinitionProblems& problems) {
    EditorRecord rec(recspec::Settings());
    QString why;
    const RecordLoad r = rec.Load(st, QStringLiteral("CLRS"), EditorRecord::Mode::ReadOnly, &why);
    if (r != RecordLoad::Loaded) {
        problems.Add(QStringLiteral("CLRS"), why);
        rec.SetStored(QByteArray());  // values 0, then the overrides
    }
    // Runs after a failed load as well, so the fixed overrides hold even without a readable file.
    ApplySettingsRecord(st, rec);
}

QString MachineCaption(const Station& st) {
    // The table blocker is asked first, so its caption wins when both settings are 1.
    if (Setting(st, GeneralSlot::TableBlocker) == 1) return QStringLiteral("   Orvik ZUN Table Blocker");
    if (Setting(st, GeneralSlot::Fancy) == 1) return QStringLiteral("   Orvik ZUN Fancy Bruter");
    return QStringLiteral("   Orvik ZUN Bruter");
}

void FinishSettingsUnload(Station& st) {
    auto& d = st.definitions;
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    auto& g = d.GeneralSettings;
    auto at = [&g](GeneralSlot slot) -> double& { return g[SlotIndex(slot)]; };
    const int k = sm.PlanSlot;
    // The bruting-machine layout: the plan on the calibrated centres.
    at(GeneralSlot::SecondCamera) = 0;
    // The top view supplies the plan's top x and z, the side view its x and y.
    p.Obj_Pos_x_Top[k] = d.TopViewCentre.x();
    p.Obj_Pos_z[k] = d.TopViewCentre.y();
    p.Obj_Pos_x[k] = d.SideViewCentre.x();
    p.Obj_Pos_y[k] = d.SideViewCentre.y();
    p.Obj_Rot_x[k] = 0;
    p.Obj_Rot_y[k] = 0;
    p.Obj_Rot_z[k] = 90;
    if (at(GeneralSlot::Fancy) == 1) {
        st.core.MachineModel = 1;
        at(GeneralSlot::Center) = 0;
        at(GeneralSlot::SecondCamera) = 1;
        p.ShapeType[0] = Shapes::Marquise;
        p.Obj_Rot_y[k] = 90;
    }
    if (at(GeneralSlot::TableBlocker) == 1) {
        st.core.MachineModel = 1;
        sm.YLineAngle = 0;
        p.Obj_Rot_z[0] = -180;
    }
    st.View().SetTitle(MachineCaption(st));
    Tell(st.events.GeneralSettingsApplied);
    ApplyPlanShape(st);
    // "deb": two values; a 0 ticks the debug and the labels menu items.
    const QString deb = st.FilePath(QStringLiteral("deb"));
    if (QFileInfo::exists(deb)) {
        QStringList items;
        if (textfile::ReadItems(deb, items)) {
            // "0" and "1" tick the debug item and leave the labels item unticked. With only one
            // value the labels tick stays as it was, and without the file both do.
            if (items.size() >= 1) st.core.ShowDebugTicked = num::ReadNumber(items[0]) == 0;
            if (items.size() >= 2) st.core.ShowLabelsTicked = num::ReadNumber(items[1]) == 0;
        }
    }
    ApplyPlanShape(st);
}
