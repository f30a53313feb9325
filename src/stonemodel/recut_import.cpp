// The outside planning program's export: the machine file "diam_.txt" and the export "test.txt"
// of the stone's data folder, taken over into plans 0 to 2.
#include <QDir>
#include <QFileInfo>

#include "base/numeric.h"
#include "base/text_files.h"
#include "core/core_services.h"
#include "definitions/definitions_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

const QString ExportSection = QStringLiteral("NumericalParameters");

// "diam_.txt": 1 controller port, 2 mesh scale, 3..5 position offsets, 6 counts per turn.
void ReadMachineFile(Station& st) {
    const QString path = textfile::PathInAnyCase(st.ProgramFolder(), QStringLiteral("diam_.txt"));
    if (!QFileInfo::exists(path)) return;
    QStringList items;
    QString why;
    if (!textfile::ReadItems(path, items, &why)) {
        ReportFileProblem(st,
                          "\"" + FileLabel(st, path) + "\": " + why +
                              "; the controller port, mesh scale and counts per turn keep their values",
                          QString());
        return;
    }
    if (items.size() >= 1) st.core.ControllerPort = num::ToInt16(num::ReadNumber(items[0]));
    if (items.size() >= 2) st.stonemodel.ModelMeshScale = num::ReadNumber(items[1]);
    if (items.size() >= 6) {
        // The frame parser divides by the counts of a turn: none or fewer cannot be used.
        const int16_t counts = num::ToInt16(num::ReadNumber(items[5]));
        if (counts > 0) {
            st.core.CountsPerRevolution = counts;
        } else {
            ReportFileProblem(st,
                              "\"" + FileLabel(st, path) + "\": the encoder counts per turn (line 6) are " +
                                  Excerpt(items[5]) + ", not a count above 0; they stay " +
                                  QString::number(st.core.CountsPerRevolution),
                              QStringLiteral("diam_.txt"));
        }
    }
}

// A number key of the export, as single precision; none when missing or not a number.
std::optional<float> ExportNumber(const QString& path, const char* key) {
    bool ok = false;
    const double v =
        textfile::ReadIniValue(path, ExportSection, QString::fromLatin1(key)).trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return static_cast<float>(v);
}

// Only a file name ending in these two forms belongs to the export.
bool StoneFileOfExport(const QString& name) { return name.endsWith("ox2z") || name.endsWith("ox2Z"); }

// Step 7: plan 0 a Brilliant with the exported values.
void TakeExportValues(Station& st, const QString& path) {
    auto& sm = st.stonemodel;
    auto& p = sm.Plans;
    const double K = st.definitions.PixelsPerMm;
    auto& stats = st.measurement.ViewDiameterStats;
    st.core.ViewFlag = 1;
    sm.PlanSlot = 0;
    p.ShapeType[0] = Shapes::Brilliant;
    if (const auto v = ExportNumber(path, "DIAMETER_MM")) p.Diameter[0] = *v * K;
    if (const auto v = ExportNumber(path, "DIAMETER_MM_MIN")) stats.Minimum = static_cast<float>(*v * K);
    if (const auto v = ExportNumber(path, "DIAMETER_MM_MAX")) stats.Maximum = static_cast<float>(*v * K);
    if (const auto v = ExportNumber(path, "CROWN_ANGLE_DEG")) p.TopAngle[0] = *v;
    if (const auto v = ExportNumber(path, "PAVILION_ANGLE_DEG")) p.BottomAngle[0] = *v;
    if (const auto v = ExportNumber(path, "CROWN_HEIGHT_PC")) p.CrownHeight[0] = *v;
    if (const auto v = ExportNumber(path, "GIRDLE_WIDE_BEZEL")) p.Girdle[0] = *v;
    if (const auto v = ExportNumber(path, "STAR_RATIO_PC")) sm.ImportedStarRatio = *v;
    if (const auto v = ExportNumber(path, "DEPTH_GIRDLE_FACET")) sm.ImportedLowerGirdleDepth = *v;
    p.AspectRatio[0] = 1;
}

// Steps 10 to 12: the view reset, plans 1 and 2 the imported meshes A and B of plan 0's
// diameter, every plan lying on the machine-axis centres.
void PlaceImportedPlans(Station& st) {
    auto& p = st.stonemodel.Plans;
    auto& d = st.definitions;
    st.display.AllPlansShown = 1;
    d.TopViewCentre.setX(d.SideViewCentre.x());
    st.stonemodel.World_Rot_x = 0;
    st.core.ViewAngle = 0;
    st.core.StoneAngle = 0;
    for (int k = 0; k <= 2; ++k) {
        p.Obj_Rot_x[k] = 0;
        p.Obj_Rot_y[k] = 0;
        p.Obj_Rot_z[k] = 90;
    }
    p.Diameter[1] = p.Diameter[2] = p.Diameter[0];
    p.ShapeType[1] = Shapes::Trilliant;
    p.ShapeType[2] = Shapes::Triangle;
    for (int k = 0; k <= 3; ++k) {
        p.Obj_Pos_x_Top[k] = d.TopViewCentre.x();
        p.Obj_Pos_z[k] = d.TopViewCentre.y();
        p.Obj_Pos_x[k] = d.SideViewCentre.x();
        p.Obj_Pos_y[k] = d.SideViewCentre.y();
    }
}

// Start-up tells it in its problem list; otherwise a critical message.
void TellCritical(Station& st, const QString& text) {
    if (st.core.CollectingStartupProblems)
        ReportFileProblem(st, text, QString());
    else
        st.Ask().Message(text, QString(), PromptIcon::Critical);
}

}  // namespace

PlanningProgramNames PlanningProgram(const Station& st) {
    const StationIni& ini = st.platform.Ini;
    return {ini.Value(QStringLiteral("planning/product_prefix")), ini.Value(QStringLiteral("planning/program_name")),
            ini.Value(QStringLiteral("planning/short_name"))};
}

QString RecutExportPath(const Station& st) {
    return textfile::PathInAnyCase(st.core.DataFolder, QStringLiteral("test.txt"));
}

QString ReadRecutExportValue(const Station& st, const QString& key) {
    return textfile::ReadIniValue(RecutExportPath(st), ExportSection, key);
}

bool RecutVersionMatches(const Station& st, const QString& version) {
    return version.left(9) == PlanningProgram(st).ProductPrefix.left(9) && version.size() >= 9;
}

bool RecutStoneFileMatches(const QString& stoneFileName) { return StoneFileOfExport(stoneFileName); }

void ImportRecutExport(Station& st) {
    auto& sm = st.stonemodel;
    // Step 1.
    ReadMachineFile(st);
    // Steps 2 to 5: an export of a round stone, of the expected program and stone file.
    const QString path = RecutExportPath(st);
    if (!QFileInfo(path).isFile()) {
        sm.RecutExportChecked = false;
        TellCritical(st, "Test.txt is absent !!! Please export from " + PlanningProgram(st).Name);
        return;
    }
    if (textfile::ReadIniValue(path, ExportSection, "SHAPE") != "Brilliant") {
        sm.RecutExportChecked = false;
        TellCritical(st, QStringLiteral("Not a Round Stone"));
        return;
    }
    if (!RecutVersionMatches(st, textfile::ReadIniValue(path, ExportSection, "VERSION_NUMBER"))) {
        sm.RecutExportChecked = false;
        return;
    }
    const QString stoneFile = textfile::ReadIniValue(path, ExportSection, "STONE_FILENAME");
    if (!StoneFileOfExport(stoneFile)) {
        sm.RecutExportChecked = false;
        return;
    }
    // Step 6.
    sm.RecutExportChecked = true;
    st.View().SetTitle("   Orvik ZUN Bruter - " + stoneFile);
    // Steps 7 to 9.
    TakeExportValues(st, path);
    DefinitionProblems problems;
    LoadSymmetryTable(st, problems);
    LoadCutClassTable(st, problems);
    LoadStandardsTable(st, problems);
    problems.Tell(st);
    RefreshProportions(st);
    ApplyPlanShape(st);
    // Steps 10 to 13.
    PlaceImportedPlans(st);
    sm.PlanSlot = 0;
    sm.Plans.ShapeType[0] = Shapes::Brilliant;
    if (st.events.Commands.CommandWanted)
        st.events.Commands.CommandWanted(KeyCommand::ChangeCheck);
    else
        RefreshProportions(st);
}
