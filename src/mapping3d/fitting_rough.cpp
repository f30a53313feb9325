// The fitting workspace's rough: open and save "1.3dd", the recent files, the image set from
// disk with its calibration, the build of the rough from it, a new rough and the density check.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QtEndian>

#include "base/numeric.h"
#include "base/text_files.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "mapping3d/fitter.h"
#include "mapping3d/fitting_workspace.h"
#include "mapping3d/rough_builder.h"
#include "mapping3d/rough_model.h"
#include "mapping3d/shape_object.h"
#include "measurement/measurement_services.h"

namespace {

// Brings a rough into the fitting workspace, either read from a file or built from an image set on
// disk, and writes it back. Each way in sets ws.Rough first and then calls NewRough, which hands
// it to the fitter and drops the fits stored for the previous one. loadimages has to succeed
// before InitCreate: it fills the stored frames and sets ImageSetLoaded, without which InitCreate
// returns at once. Picture loading and the build both heed the shared AbortFlag. A failed file
// load keeps the rough in use, while a failed build leaves the workspace with none.
const QString RoughFileName = QStringLiteral("1.3dd");
const QString Title = QStringLiteral("Fitting - ORVIK");

void FieldsChanged(Station& st) { Tell(st.hooks.Fitting.FieldsChanged); }

// A rough read from `path`, or none when it cannot be read (the operator is told which file).
std::shared_ptr<clsObject> ReadRough(Station& st, const QString& path) {
    // Loads into a fresh object, so a file that fails halfway cannot damage the rough in use;
    // callers replace ws.Rough only after a non-null result.
    auto rough = std::make_shared<clsObject>();
    if (rough->LoadFromFile(path, &st)) return rough;
    st.Ask().Message(rough->StatusText() + "\r\nThe rough in use stays as it was.", Title,
                     PromptIcon::Warning);
    return nullptr;
}

// Newest first, at most five. Removing the path before prepending it moves a reopened file to the
// top instead of listing it twice. Paths are compared exactly, so another spelling of the same
// file counts as a separate entry.
void AddRecentFile(FittingWorkspace& ws, const QString& path) {
    ws.Recent.removeAll(path);
    ws.Recent.prepend(path);
    while (ws.Recent.size() > 5) ws.Recent.removeLast();
}

// Without this the picture loop would block the event loop, and an abort by the operator could not
// reach AbortFlag. Handlers may run inside this call, so callers check the flag again after it.
// With no application object there is nothing to process.
void LetEventsThrough() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

// Loads pictures first..last of the folder into the stored frames; the count loaded from first.
// The set ends at the first missing picture; a picture that is there and cannot be read (a
// damaged file, or no regular file at all) ends it too, and `problem` then names it and why.
int LoadPictures(Station& st, const QString& folder, const QString& extension, int first, int last,
                 bool& aborted, QString& problem) {
    constexpr qint64 MaxPictureBytes = 64 * 1024 * 1024;
    auto& bar = st.mapping3d.FitProgress;
    int loaded = 0;
    // Both ends are included: 0 to 80 is 81 pictures.
    for (int n = first; n <= last; ++n) {
        LetEventsThrough();
        if (st.core.AbortFlag != 0) {
            aborted = true;
            return loaded;
        }
        const QString name = QString::number(n) + "." + extension;
        const QString path = QDir(folder).filePath(name);
        const QFileInfo info(path);
        // exists() is false for a link whose target is gone, so the link itself is checked as
        // well. Such a picture goes on to the read and is reported as a problem, instead of
        // passing for the plain end of the set.
        if (!info.exists() && !info.isSymLink()) return loaded;
        // Read as a regular file first: a named pipe or a device in its place is never opened
        // for reading.
        QByteArray bytes;
        QString why;
        QImage picture;
        if (textfile::ReadRegularFile(path, bytes, MaxPictureBytes, &why)) {
            QBuffer buffer(&bytes);
            QImageReader reader(&buffer);
            // The limit is in megabytes and applies to the decoded image, which can be far larger
            // than the file. A picture above it comes back null and is reported like a damaged
            // one.
            reader.setAllocationLimit(256);
            picture = reader.read();
            if (picture.isNull()) why = reader.errorString();
        }
        if (picture.isNull()) {
            problem = "its picture \"" + name + "\" cannot be read (" + why + ")";
            return loaded;
        }
        StorePicture(st, n, picture);
        ++loaded;
        // Counted from `first`, so the second set starts at the left again: picture 100 of 81..160
        // gives 19.
        bar.Value = std::clamp(n - first, bar.Min, bar.Max);
        LetEventsThrough();
        // Checked again because the abort may have come in while this picture was read and stored;
        // the picture still counts in `loaded`.
        if (st.core.AbortFlag != 0) {
            aborted = true;
            return loaded;
        }
    }
    return loaded;
}

// Tells which picture of the set could not be read and what was loaded before it.
void TellUnreadablePicture(Station& st, const QString& folder, const QString& problem, int first, int loaded,
                           bool setLoaded) {
    QString text = "The image set of " + QDir::toNativeSeparators(folder) + ": " + problem + ".\r\n";
    // The last number loaded is first + loaded - 1: with first 81 and 10 loaded, "Pictures 81 to
    // 90". With none loaded that sum would fall below `first`, hence the separate wording.
    text += loaded == 0 ? QStringLiteral("No picture was loaded before it")
                        : QString("Pictures %1 to %2 were loaded before it").arg(first).arg(first + loaded - 1);
    text += setLoaded ? QStringLiteral(".") : QStringLiteral("; the image set is not loaded.");
    st.Ask().Message(text, Title, PromptIcon::Warning);
}

// Copies `from` over the program folder's `name` through a temporary file.
bool CopyIntoProgramFolder(Station& st, const QString& from, const QString& name) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) return false;
    // QSaveFile writes beside the target and replaces it only in commit(). If opening or writing
    // fails, the chain below stops before the commit and the program folder's file keeps its old
    // content.
    QSaveFile out(st.FilePath(name));
    return out.open(QIODevice::WriteOnly) && out.write(in.readAll()) >= 0 && out.commit();
}

}  // namespace

// The folder of the file last chosen in the main window's file dialog; the data folder before
// one was chosen.
QString DialogFolder(const Station& st) {
    if (!st.core.MainDialogFile.isEmpty()) return QFileInfo(st.core.MainDialogFile).absolutePath();
    // The program folder is the last resort, when no data folder is set either.
    return st.core.DataFolder.isEmpty() ? st.ProgramFolder() : st.core.DataFolder;
}

// A file of `folder` named `name` in any case; empty when there is none.
QString FileInAnyCase(const QString& folder, const QString& name) {
    // The exact spelling wins. Where the file system tells case apart, a folder may hold both
    // "pln_" and "PLN_", and the loop below would take whichever is listed first.
    const QStringList found = QDir(folder).entryList({name}, QDir::Files | QDir::CaseSensitive);
    if (!found.isEmpty()) return QDir(folder).filePath(found.front());
    for (const QString& f : QDir(folder).entryList(QDir::Files))
        if (f.compare(name, Qt::CaseInsensitive) == 0) return QDir(folder).filePath(f);
    return {};
}

// The image set's own calibration, used in place of the station's while it is applied.
void UseImageSetCalibration(Station& st, const QString& folder) {
    const QString pln = FileInAnyCase(folder, "pln_");
    // A set without "pln_" brings no calibration of its own, which is normal and needs no message.
    if (pln.isEmpty()) return;
    // Both files are checked before either is copied, so a bad "pln2_" is found while the program
    // folder still holds its old pair.
    if (const QString why = ImageSetCalibrationProblem(folder); !why.isEmpty()) {
        st.Ask().Message(why + "\r\nThe calibration in use stays.", Title, PromptIcon::Warning);
        return;
    }
    if (!CopyIntoProgramFolder(st, pln, "Pln_") ||
        !CopyIntoProgramFolder(st, FileInAnyCase(folder, "pln2_"), "Pln2_")) {
        st.Ask().Message("The image set's calibration could not be copied into " + st.ProgramFolder() +
                             ".\r\nThe calibration in use stays.",
                         Title, PromptIcon::Warning);
        return;
    }
    // The flag is up only during the reload, so that this one reload takes the image set's
    // calibration; left set, it would carry over to later ones.
    st.definitions.UseImageSetCalibration = true;
    ReloadCalibrations(st);
    st.definitions.UseImageSetCalibration = false;
}

// Returns the reason as text, or an empty string when both files hold a usable record. The first
// fault found ends the check.
QString ImageSetCalibrationProblem(const QString& folder) {
    for (const char* name : {"pln_", "pln2_"}) {
        const QString path = FileInAnyCase(folder, name);
        QFile f(path);
        if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
            return "The calibration file " + QDir(folder).filePath(name) + " of the image set is missing.";
        const QByteArray b = f.readAll();
        if (b.size() != 200)
            return "The calibration file " + path + " of the image set holds " + QString::number(b.size()) +
                   " bytes, not a record of 200 bytes.";
        // The factor is stored as two little-endian 16-bit integers, whole part first, then
        // hundredths: 12 and 50 give 12.5. The size check above guarantees that these four bytes
        // exist.
        const int whole = qFromLittleEndian<qint16>(b.constData());
        const int hundredths = qFromLittleEndian<qint16>(b.constData() + 2);
        if (whole + hundredths / 100.0 <= 0)
            return "The calibration file " + path + " of the image set holds no calibration factor above 0.";
    }
    return {};
}

void NewRough(Station& st) {
    FittingWorkspace& ws = Fitting(st);
    // The results and their list are cleared together, because each list line refers to a result
    // by its position. Callers set ws.Rough beforehand; a null one is allowed and leaves the
    // fitter without a rough and the description boxes as they were.
    ws.Results.clear();
    st.mapping3d.FitResultList.clear();
    SetSceneMeshVisible(st, 3, false);
    // The fitter fits into the rough just taken.
    ws.Fitter->SetRough(ws.Rough);
    ws.F.RoughOk = ws.Rough != nullptr;
    // The boxes show the rough's own description and comments, which a save writes back.
    if (ws.Rough) {
        ws.F.ObjDesc = ws.Rough->ObjectName;
        ws.F.ObjComments = ws.Rough->Comments;
    }
    Tell(st.hooks.Fitting.ResultsChanged);
    FieldsChanged(st);
}

void MnuOpen_Click(Station& st) {
    FittingWorkspace& ws = Fitting(st);
    const QString path = QDir(DialogFolder(st)).filePath(RoughFileName);
    if (!QFileInfo::exists(path)) return;
    auto rough = ReadRough(st, path);
    if (!rough) return;
    ws.Rough = std::move(rough);
    NewRough(st);
    st.measurement.PhotoMode = 1;
    st.core.LastImageAngle = -1;
}

void mnuRecent_Click(Station& st, int index) {
    FittingWorkspace& ws = Fitting(st);
    if (index < 0 || index >= ws.Recent.size()) return;
    // A copy and not a reference: AddRecentFile removes this very entry from the list before
    // putting the path back at the front.
    const QString path = ws.Recent[index];
    if (!QFileInfo::exists(path)) {
        st.Ask().Beep();
        return;
    }
    const QString lower = path.toLower();
    // The ending alone decides between rough and shape. A file enters the top of the list only
    // after it has loaded, and one with another ending does no more than refresh the fields.
    if (lower.endsWith("3dd")) {
        auto rough = ReadRough(st, path);
        if (!rough) return;
        ws.Rough = std::move(rough);
        AddRecentFile(ws, path);
        NewRough(st);
    } else if (lower.endsWith("shp")) {
        auto shape = std::make_shared<clsPreDefObject>(&st);
        if (!shape->LoadFromFile(path)) {
            st.Ask().Message(shape->StatusText() + "\r\nThe shape in use stays as it was.", Title,
                             PromptIcon::Warning);
            return;
        }
        ws.Shape = std::move(shape);
        AddRecentFile(ws, path);
        ShowShapeParameters(st);
        Init_Shape(st);
    }
    FieldsChanged(st);
}

bool MnuSaveAs_Click(Station& st, const QString& folder) {
    FittingWorkspace& ws = Fitting(st);
    if (!ws.Rough) return false;
    // The boxes are taken over before writing, so the file holds what the operator sees. With no
    // rough the function has already returned false without a message.
    ws.Rough->ObjectName = ws.F.ObjDesc;
    ws.Rough->Comments = ws.F.ObjComments;
    const QString path = QDir(folder.isEmpty() ? st.ProgramFolder() : folder).filePath(RoughFileName);
    if (ws.Rough->SaveToFile(path)) return true;
    st.Ask().Message(ws.Rough->StatusText() + "\r\nThe rough was not saved.", Title, PromptIcon::Warning);
    return false;
}

void ShapeFitterSaveAs(Station& st, const QString& folder) { MnuSaveAs_Click(st, folder); }

// Without a rough the text stays in the box only, and NewRough replaces it with the description of
// the next rough that arrives.
void SetObjectDescription(Station& st, const QString& text) {
    FittingWorkspace& ws = Fitting(st);
    ws.F.ObjDesc = text;
    if (ws.Rough) ws.Rough->ObjectName = text;
}

void SetObjectComments(Station& st, const QString& text) {
    FittingWorkspace& ws = Fitting(st);
    ws.F.ObjComments = text;
    if (ws.Rough) ws.Rough->Comments = text;
}

void loadimages(Station& st) {
    FittingWorkspace& ws = Fitting(st);
    auto& c = st.core;
    // Cleared first, since a flag left from an earlier abort would stop LoadPictures before its
    // first picture.
    c.AbortFlag = 0;
    QString chosen;
    if (!st.Ask().AskOpenFile("Select any file in the folder that contains the images", DialogFolder(st),
                              "Images (*.jpg *.bmp)", chosen)) {
        c.AbortFlag = -1;
        return;
    }
    c.MainDialogFile = chosen;
    const QFileInfo info(chosen);
    const QString folder = info.absolutePath();
    // The chosen file only supplies folder and extension: picking "12.bmp" loads "0.bmp", "1.bmp"
    // and so on, and pictures of another type in the folder are ignored.
    const QString extension = info.fileName().right(3);
    ws.SourceFolder = folder;
    auto& bar = st.mapping3d.FitProgress;
    bar = FitProgressBar{true, 0, 81, 0};
    Tell(st.hooks.Fitting.MainFocus);
    // The frames are overwritten from here on: the set counts as loaded only when 0..79 came in.
    st.mapping3d.ImageSetLoaded = false;
    bool aborted = false;
    QString problem;
    const int count = LoadPictures(st, folder, extension, 0, 80, aborted, problem);
    // An abort leaves ImageSetLoaded false, so InitCreate refuses the partly overwritten frames.
    if (aborted) return;
    if (!problem.isEmpty()) TellUnreadablePicture(st, folder, problem, 0, count, count >= 80);
    if (count == 81) {
        st.measurement.PhotoMode = 1;
        st.measurement.FrozenFlag = 1;
        Tell(st.hooks.Fitting.MainPicture, st.mapping3d.StoredFrames[0]);
        bar.Visible = false;
        // The old rough does not belong to the new pictures. Calling NewRough with none also takes
        // it from the fitter and clears its fits.
        ws.Rough.reset();
        NewRough(st);
        if (Setting(st, GeneralSlot::RealPhotos) == 1) {
            bar = FitProgressBar{true, 0, 81, 0};
            // These pictures are optional: if number 81 is simply absent, the call returns 0 and
            // no message follows. `problem` is still empty here, because all 81 pictures of the
            // first call were read.
            const int photos = LoadPictures(st, folder, extension, 81, 160, aborted, problem);
            if (aborted) return;
            if (!problem.isEmpty()) TellUnreadablePicture(st, folder, problem, 81, photos, true);
            Tell(st.hooks.Fitting.MainPicture, st.mapping3d.StoredFrames[0]);
        }
    }
    UseImageSetCalibration(st, folder);
    if (count < 79) c.AbortFlag = -1;
    st.mapping3d.ImageSetLoaded = count >= 80;
    bar.Visible = false;
    FieldsChanged(st);
}

void InitCreate(Station& st) {
    FittingWorkspace& ws = Fitting(st);
    if (!st.mapping3d.ImageSetLoaded) return;
    st.core.AbortFlag = 0;
    if (ws.SourceFolder.isEmpty()) ws.SourceFolder = st.FilePath("\\data\\0");
    const auto& frames = st.mapping3d.StoredFrames;
    if (frames.empty() || frames[0].isNull()) return;
    ws.Display.fill(Qt::white);
    ws.F.CreateFrame = false;
    ws.F.Status = "Loading from folder " + ws.SourceFolder;
    FieldsChanged(st);
    RoughBuildSettings settings;
    settings.Resolution = std::max(1, ws.F.Resolution);
    // Clamped before the cast so that it cannot wrap: 0 becomes 1, and 40000 becomes 32767 instead
    // of a negative height.
    settings.PlaneHeight = static_cast<int16_t>(std::clamp(ws.F.PlaneHt, 1, 32767));
    settings.DarkBGCutoff = ws.F.DarkBGCutoff;
    settings.LightBGCutoff = ws.F.LightBGCutoff;
    RoughBuildResult built = BuildRoughFromImageSet(st, settings);
    // The flag is tested as well as the result, so a rough returned after an abort is dropped too.
    // The fitter must let go of the old rough along with the workspace.
    if (st.core.AbortFlag != 0 || !built.Rough) {
        ws.Rough.reset();
        ws.Fitter->SetRough(nullptr);
        ws.F.RoughOk = false;
        if (!built.Message.isEmpty()) ws.F.Status = built.Message;
        FieldsChanged(st);
        return;
    }
    ws.Rough = std::shared_ptr<clsObject>(std::move(built.Rough));
    const int planes = static_cast<int>(ws.Rough->Planes().size());
    ws.F.PlaneYMax = 1;
    ws.F.PlaneYMin = planes;
    ws.F.PlaneY = 1;
    ws.Rough->SourceDir = ws.SourceFolder;
    // NewRough comes before the quick fit because it is what gives the fitter this rough; the
    // quick fit would otherwise work with the previous one.
    NewRough(st);
    cmdQuickFit_Click(st);
    optPreset_Click(st, 6);
    FieldsChanged(st);
}

// True keeps the entry from being accepted: text that is no number is refused silently, zero or
// less with a status and a beep. For a good value the caller's own `cancel` comes back unchanged.
bool txtDensity_Validate(Station& st, bool cancel) {
    FittingWorkspace& ws = Fitting(st);
    bool ok = false;
    const double density = ws.F.Density.trimmed().toDouble(&ok);
    if (!ok) return true;
    if (density <= 0) {
        ws.F.Status = "The density value must be greater than zero";
        st.Ask().Beep();
        FieldsChanged(st);
        return true;
    }
    if (ws.Rough) {
        // The calibration is the length of one pixel in mm: 20 pixels per mm give 0.05. With a
        // factor of 0 the rough keeps its calibration. Both this and the density are set before
        // Weight() is read below.
        if (st.definitions.PixelsPerMm != 0)
            ws.Rough->calibration = static_cast<float>(1 / st.definitions.PixelsPerMm);
        ws.Rough->Density = static_cast<float>(density);
        QString weight = num::FormatFixed(ws.Rough->Weight(), 3, 1);
        while (weight.endsWith('0')) weight.chop(1);
        ws.F.Weight = ws.F.ObjWeight = weight;
        // The stone's weight is read back from the displayed text, so it carries the same rounding
        // to three decimals: 12.3456 is stored as 12.346.
        st.stonemodel.UserWeight = num::ReadNumber(weight);
    }
    if (ws.Shape) ws.Shape->SetDensity(static_cast<float>(density));
    FieldsChanged(st);
    return cancel;
}

// Only raises the flag and returns; it does not wait for a run to end.
void CancelFitClick(Station& st) { st.core.FitCancelFlag = true; }
