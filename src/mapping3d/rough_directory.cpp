// Rough directories: a folder that keeps a stone's image set, its calibration copies, its rough
// "1.3dd" and one result record "k.dat" per line of the fit results list; saved, loaded and
// (not) deleted from the main window's "&Rough" menu.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

#include "base/record_file.h"
#include "base/text_files.h"
#include "base/result_record.h"
#include "core/core_services.h"
#include "definitions/definitions_services.h"
#include "mapping3d/fitting_services.h"
#include "mapping3d/fitting_workspace.h"
#include "mapping3d/mapping3d_services.h"
#include "measurement/measurement_services.h"
#include "records/records_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

constexpr int LastSilhouette = 80;
constexpr int FirstRealPhoto = 81;
constexpr int LastRealPhoto = 160;
constexpr int PlanRecordLength = 2008;
// A plan record file is one record; a longer one is told by its length up to this size.
constexpr qint64 MaxPlanRecordFileBytes = 1024 * 1024;
const QString RoughFilter = QStringLiteral("Rough Directories (*.rgh) (*);;All Files (*.*) (*)");
const QString RoughTitle = QStringLiteral("Rough Directory");

void LetEventsThrough() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void Refresh(Station& st) { st.View().Repaint(); }

void ShowProgress(Station& st, bool visible, int maximum, int value) {
    auto& p = st.measurement.Progress;
    p.Visible = visible;
    p.Maximum = maximum;
    p.Value = value;
    st.View().StateChanged(MainViewPart::Progress);
}

void HideProgress(Station& st) { ShowProgress(st, false, st.measurement.Progress.Maximum, 0); }

// ---- Files a rough directory owns ----

// The names a rough directory owns: "1.3dd", the record files "k.dat", the calibration copies and
// the pictures "n.bmp" / "n.jpg" for n = 0..160; with dataOnly the rough and the records alone.
bool OwnedName(const QString& name, bool dataOnly) {
    static const QRegularExpression data(QStringLiteral(R"(^(1\.3dd|[1-9][0-9]{0,5}\.dat)$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression other(
        QStringLiteral(R"(^(pln_|pln2_|(0|[1-9][0-9]?|1[0-5][0-9]|160)\.(bmp|jpg))$)"),
        QRegularExpression::CaseInsensitiveOption);
    if (data.match(name).hasMatch()) return true;
    return !dataOnly && other.match(name).hasMatch();
}

QStringList OwnedFiles(const QString& folder, bool dataOnly) {
    QStringList owned;
    for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (OwnedName(f, dataOnly)) owned << f;
    return owned;
}

// A folder whose files are never deleted: the program folder, the home folder and the root, or
// a folder that holds one of them.
bool ProtectedFolder(const Station& st, const QString& folder) {
    const QString f = QFileInfo(folder).canonicalFilePath();
    if (f.isEmpty()) return true;
    for (const QString& p : {st.ProgramFolder(), QDir::homePath(), QDir::rootPath()}) {
        const QString c = QFileInfo(p).canonicalFilePath();
        if (c.isEmpty()) continue;
        if (f == c || c.startsWith(f.endsWith('/') ? f : f + '/')) return true;
    }
    return false;
}

// "Want to overwrite all files ?" with the files that will go; false when the operator says No.
// The files are deleted on Yes (a file that will not go stays; the save writes over it).
bool OverwriteFolder(Station& st, const QString& folder, bool dataOnly) {
    if (ProtectedFolder(st, folder)) {
        st.Ask().Message(
            "The files of " + QDir::toNativeSeparators(folder) +
                " are not overwritten: it is the program folder, the home folder or the root.\r\n"
                "Choose or create a folder for the rough.",
            QStringLiteral("Overwrite"), PromptIcon::Warning);
        return false;
    }
    const QStringList owned = OwnedFiles(folder, dataOnly);
    QString text = QStringLiteral("Want to overwrite all files ?");
    if (!owned.isEmpty()) {
        text += "\r\n\r\nThese files of " + QDir::toNativeSeparators(folder) + " will be deleted:\r\n";
        const int shown = std::min<int>(static_cast<int>(owned.size()), 12);
        text += owned.mid(0, shown).join(QStringLiteral(", "));
        if (owned.size() > shown) text += " and " + QString::number(owned.size() - shown) + " more";
    }
    if (st.Ask().Ask(text, QStringLiteral("Overwrite"), PromptIcon::Critical, PromptButtons::YesNo) !=
        PromptAnswer::Yes)
        return false;
    for (const QString& f : owned) QFile::remove(QDir(folder).filePath(f));
    return true;
}

// ---- Calibration copies ----

bool CopyFile(const QString& from, const QString& to) {
    QFile in(from);
    if (from.isEmpty() || !in.open(QIODevice::ReadOnly)) return false;
    QSaveFile out(to);
    return out.open(QIODevice::WriteOnly) && out.write(in.readAll()) >= 0 && out.commit();
}

// The program folder's calibration files copied as "Pln_" and "Pln2_" of the folder; the second
// is not tried when the first fails.
bool CopyCalibrations(Station& st, const QString& folder) {
    return CopyFile(FileInAnyCase(st.ProgramFolder(), QStringLiteral("PLN")),
                    QDir(folder).filePath("Pln_")) &&
           CopyFile(FileInAnyCase(st.ProgramFolder(), QStringLiteral("PLN2")),
                    QDir(folder).filePath("Pln2_"));
}

// ---- Pictures ----

// Pictures first..last of the stored frames as "n.bmp"; false when one could not be written, or,
// with `required`, is missing. Esc stops between pictures (aborted is set).
bool SavePictures(Station& st, const QString& folder, int first, int last, bool required, bool& aborted) {
    const auto& frames = st.mapping3d.StoredFrames;
    for (int n = first; n <= last; ++n) {
        const bool have = n < static_cast<int>(frames.size()) && !frames[static_cast<size_t>(n)].isNull();
        if (!have && required) return false;
        if (have) {
            // A silhouette held in grey is written as a 24-bit picture, like every other.
            const QImage& kept = frames[static_cast<size_t>(n)];
            const QImage picture = kept.format() == QImage::Format_Grayscale8
                                       ? kept.convertToFormat(QImage::Format_RGB32)
                                       : kept;
            QSaveFile out(QDir(folder).filePath(QString::number(n) + ".bmp"));
            if (!out.open(QIODevice::WriteOnly) || !picture.save(&out, "BMP") || !out.commit()) return false;
        }
        st.measurement.Progress.Value = 1 + n - first;
        st.View().StateChanged(MainViewPart::Progress);
        LetEventsThrough();
        if (st.core.AbortFlag != 0) {
            aborted = true;
            return true;
        }
    }
    return true;
}

// ---- Plan records ----

// Why the bytes of a plan record file are not one good record of plan 0..3; empty when they are.
QString PlanRecordProblem(const QByteArray& bytes) {
    if (bytes.size() != PlanRecordLength)
        return "it holds " + QString::number(bytes.size()) + " bytes, not one record of " +
               QString::number(PlanRecordLength) + " bytes";
    ResultRecord r;
    if (!r.SetBytes(bytes)) return QStringLiteral("it is not a result record");
    double plan = -1;
    if (!r.IsNumber(4, &plan) || plan != std::floor(plan) || plan < 0 || plan > 3)
        return "its plan number reads \"" + r.Field(4).trimmed() + "\", not 0 to 3";
    // The shape, the L/W ratio, the diameter, the crown height, the rotation and the angles.
    for (int f : {3, 5, 6, 7, 8, 9, 10, 11})
        if (!r.IsNumber(f)) return "its field " + QString::number(f + 1) + " is not a number";
    return {};
}

void SelectOnlyLine(Station& st, int line) {
    std::vector<bool> selected(st.mapping3d.FitResultList.size(), false);
    if (line >= 0 && line < static_cast<int>(selected.size())) selected[static_cast<size_t>(line)] = true;
    SelectFitResults(st, selected);
}

void RestoreFirstLine(Station& st) {
    st.stonemodel.PlanSlot = 0;
    if (st.mapping3d.FitResultList.empty()) return;
    SelectOnlyLine(st, 0);
    cmdRstCfg_Click(st);
}

// ---- The commands ----

void SaveRoughDirectory(Station& st, int mode) {
    auto& c = st.core;
    QString chosen;
    if (!st.Ask().AskSaveFile(QStringLiteral("Save As"), DialogFolder(st), RoughFilter, chosen)) return;
    c.MainDialogFile = chosen;
    const QFileInfo info(chosen);
    QString folder = info.absolutePath();
    const QString name = info.fileName();
    if (st.Ask().Ask(QStringLiteral("Create new folder ?"), QStringLiteral("New Folder"),
                     PromptIcon::Critical, PromptButtons::YesNo) == PromptAnswer::Yes) {
        if (name.isEmpty() || !QDir(folder).mkdir(name)) {
            st.Ask().Message("The folder " + QDir::toNativeSeparators(QDir(folder).filePath(name)) +
                                 " could not be created.",
                             QStringLiteral("New Folder"), PromptIcon::Warning);
            return;
        }
        folder = QDir(folder).filePath(name);
    } else if (!OverwriteFolder(st, folder, mode != 0)) {
        return;
    }
    if (mode == 0 || mode == 1) {
        if (!SaveImageSet(st, folder)) {
            st.Ask().Message(QStringLiteral("Couldn't Complete the operation"));
            HideProgress(st);
            st.View().ClearStill();
            HideBusyCover(st);
        }
    }
    if (mode == 0 || mode == 2) {
        if (c.AbortFlag == 0) MnuSaveAs_Click(st, folder);
        if (c.AbortFlag == 0) SavePlanRecords(st, folder);
    }
}

void LoadRoughDirectory(Station& st, int mode) {
    auto& c = st.core;
    // The folder's plan records become the working stone: not while a job cuts to its target.
    if ((mode == 3 || mode == 5) && RefuseMachineCommand(st, GuardedCommand::RecordLoad)) {
        c.AbortFlag = -1;
        return;
    }
    if (mode == 3 || mode == 4) {
        loadimages(st);
        // A cancelled or failed image load ends the command: no rough of another folder is taken.
        if (c.AbortFlag != 0) return;
    }
    if (mode == 3 || mode == 5) {
        if (mode == 5) {
            QString chosen;
            if (!st.Ask().AskOpenFile(
                    QStringLiteral("Select any file in the folder that contains the images"),
                    DialogFolder(st),
                    QStringLiteral(
                        "3D image data, shape file (*.3dd *.shp);;3D image data(*.3dd);;Shape file (*.shp)"),
                    chosen)) {
                c.AbortFlag = -1;
                return;
            }
            c.MainDialogFile = chosen;
        }
        MnuOpen_Click(st);
        if (c.AbortFlag == 0) LoadPlanRecords(st, QFileInfo(c.MainDialogFile).absolutePath());
    }
}

}  // namespace

bool SaveImageSet(Station& st, const QString& folder) {
    auto& c = st.core;
    c.AbortFlag = 0;
    ShowProgress(st, true, 82, 1);
    if (!st.mapping3d.ImageSetLoaded) {
        HideProgress(st);
        return false;
    }
    bool aborted = false;
    bool written = SavePictures(st, folder, 0, LastSilhouette, true, aborted);
    if (written && aborted) {
        HideProgress(st);
        Refresh(st);
        return true;
    }
    if (written && Setting(st, GeneralSlot::RealPhotos) == 1) {
        ShowProgress(st, true, 82, 1);
        written = SavePictures(st, folder, FirstRealPhoto, LastRealPhoto, false, aborted);
        if (aborted) c.AbortFlag = 0;
    }
    st.measurement.ViewIndex = 0;
    written = written && CopyCalibrations(st, folder);
    if (!st.mapping3d.StoredFrames.empty()) st.View().SetStill(st.mapping3d.StoredFrames[0]);
    HideProgress(st);
    Refresh(st);
    return written;
}

void SavePlanRecords(Station& st, const QString& folder) {
    auto& c = st.core;
    if (c.StartupDoneFlag) st.View().Focus();
    st.stonemodel.PlanSlot = 0;
    QStringList failed;
    const int count = static_cast<int>(st.mapping3d.FitResultList.size());
    for (int i = 0; i < count; ++i) {
        // The restore puts the line's fit into the plan it was made for, and makes that plan
        // current: its record is packed from that plan.
        SelectOnlyLine(st, i);
        cmdRstCfg_Click(st);
        PackPlanRecord(st, st.stonemodel.PlanSlot);
        const QString path = QDir(folder).filePath(QString::number(i + 1) + ".dat");
        RecordFile file;
        if (!file.Open(path, PlanRecordLength, RecordFile::Mode::ReadWrite) ||
            !file.Write(1, st.records.ResultWriteBuffer.Bytes()))
            failed << QDir::toNativeSeparators(path);
        file.Close();
        LetEventsThrough();
        if (c.AbortFlag != 0) break;
    }
    if (!CopyCalibrations(st, folder)) failed << QDir::toNativeSeparators(QDir(folder).filePath("Pln_"));
    RestoreFirstLine(st);
    if (!failed.isEmpty())
        st.Ask().Message("These files of the rough directory could not be written:\r\n" + failed.join("\r\n"),
                         RoughTitle, PromptIcon::Warning);
}

void LoadPlanRecords(Station& st, const QString& folder) {
    auto& c = st.core;
    c.AbortFlag = 0;
    FittingWorkspace& ws = Fitting(st);
    ws.Results.clear();
    st.mapping3d.FitResultList.clear();
    Tell(st.events.Fitting.ResultsChanged);
    UseImageSetCalibration(st, folder);
    if (c.StartupDoneFlag) st.View().Focus();
    QStringList skipped;
    for (int k = 1; c.AbortFlag == 0; ++k) {
        const QString path = QDir(folder).filePath(QString::number(k) + ".dat");
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink()) break;
        QString why;
        QByteArray bytes;
        // Only a regular file is read: a named pipe or a device of that name is never opened.
        if (!textfile::ReadRegularFile(path, bytes, MaxPlanRecordFileBytes, &why))
            why = "it cannot be read: " + why;
        else
            why = PlanRecordProblem(bytes);
        if (why.isEmpty() && !UnpackResultBytes(st, bytes)) why = QStringLiteral("it is not a result record");
        if (!why.isEmpty()) {
            skipped << QDir::toNativeSeparators(path) + ": " + why;
            continue;
        }
        st.stonemodel.PlanSlot = static_cast<int>(st.records.ResultReadBuffer.Number(4));
        RefreshProportions(st);
        convertto_Click(st);
        AddResult(st, 1);
        LetEventsThrough();
    }
    RestoreFirstLine(st);
    Refresh(st);
    if (!skipped.isEmpty())
        st.Ask().Message(
            "These plan records were skipped; the others were loaded:\r\n" + skipped.join("\r\n"), RoughTitle,
            PromptIcon::Warning);
}

void RoughDirectoryCommand(Station& st, int mode) {
    st.core.AbortFlag = 0;
    if (mode == 6) {
        st.Ask().Message(QStringLiteral("Try to Remove through Windows Explorer or by [Deltree xxx ] "));
        return;
    }
    if (mode < 0 || mode > 6) return;
    if (mode <= 2)
        SaveRoughDirectory(st, mode);
    else
        LoadRoughDirectory(st, mode);
    Refresh(st);
}
