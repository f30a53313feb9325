// "LOAD ZUZ": the operator chooses the stone's data folder, and the outside planning program's
// export found there is checked and taken over into the plans.
#include <QDir>
#include <QFileInfo>

#include "base/text_files.h"
#include "bruting/auto_form3.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "platform/platform_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

// Step 1: the folder chooser; a cancel keeps the folder the station has.
void ChooseDataFolder(Station& st) {
    QString folder = st.core.DataFolder.isEmpty() ? st.ProgramFolder() : st.core.DataFolder;
    if (st.Ask().AskFolder(QStringLiteral("Select a directory"), folder)) st.core.DataFolder = folder;
}

bool Refuse(Station& st, const QString& text) {
    st.stonemodel.RecutExportChecked = false;
    st.Ask().Message(text, QString(), PromptIcon::Critical);
    return false;
}

// Steps 2 to 4: the export is one of the planning program, of a stone file and of the round
// bruting algorithm.
bool ExportChecks(Station& st) {
    const PlanningProgramNames names = PlanningProgram(st);
    if (!RecutVersionMatches(st, ReadRecutExportValue(st, QStringLiteral("VERSION_NUMBER"))))
        return Refuse(st, QStringLiteral("File is not in Correct Version"));
    if (!RecutStoneFileMatches(ReadRecutExportValue(st, QStringLiteral("STONE_FILENAME"))))
        return Refuse(st, "Please export the stone from " + names.Name);
    if (!ReadRecutExportValue(st, QStringLiteral("CUTTING_NAME")).startsWith(QStringLiteral("Bruting_ZUN")))
        return Refuse(st, "Please run 20. ZUN for Round Bruting Algorithm in " + names.ShortName);
    st.stonemodel.RecutExportChecked = true;
    return true;
}

// Step 5: without the model files the converter may be started ("zuz.bat" of the program
// folder); the import goes on at once.
bool ModelFilesOrConverter(Station& st) {
    if (QFileInfo(textfile::PathInAnyCase(st.core.DataFolder, QStringLiteral("Orv_A.orv"))).isFile()) return true;
    const PromptAnswer answer = st.Ask().Ask(
        QStringLiteral("Files are absent. Do you wish to run Orv-R.exe ?\n\r"
                       "Once Succesful Please press ZUZ Button once again and select the directory"),
        QString(), PromptIcon::None, PromptButtons::YesNo);
    if (answer != PromptAnswer::Yes) return false;
    const QString batch = st.FilePath(QStringLiteral("zuz.bat"));
    if (QFileInfo(batch).isFile()) {
        StartProgram(QStringLiteral("/bin/sh"), {batch}, st.ProgramFolder());
    } else if (!st.bruting.ZuzBatchMissingReported) {
        st.bruting.ZuzBatchMissingReported = true;
        st.Ask().Message(QStringLiteral("The batch file \"zuz.bat\" is not in the program folder."),
                         InformationTitle, PromptIcon::Information);
    }
    return true;
}

}  // namespace

void LoadZuzClick(Station& st) {
    // The import moves the brut line, and with it a running job's target.
    if (RefuseMachineCommand(st, GuardedCommand::RecordLoad)) return;
    ChooseDataFolder(st);
    if (!ExportChecks(st) || !ModelFilesOrConverter(st)) return;
    // Step 6: the import, the plans lying (turn 90), the brut line just outside model A.
    ImportRecutExport(st);
    auto& p = st.stonemodel.Plans;
    p.Obj_Pos_y[1] = p.Obj_Pos_y[2] = p.Obj_Pos_y[0];
    st.bruting.TurnCaption = QStringLiteral("ZERO");
    TurnPlans(st);
    ModelAVertices(st);
    st.core.BrutLine = st.stonemodel.MeshALimitRow - 3;
    RefreshProportions(st);
    st.core.PictureCounter = 1;
    st.bruting.JobStartTime = QDateTime::currentDateTime();
    if (st.core.StartupDoneFlag) {
        st.View().Activate();
        st.View().Focus();
    }
}
