// The report pictures: the measuring view composed from the grabbed frame (or white, for outline
// pictures) and the overlay's drawings, cut square around the current plan and enlarged by
// "Size%", saved as four bitmaps of the current view; the File menu's picture commands.
#include <QPainter>

#include "base/numeric.h"
#include "base/text_files.h"
#include "core/core_services.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "mapping3d/mapping3d_services.h"
#include "measurement/measurement_services.h"
#include "reports/reports_services.h"

namespace {

const QString PicturesTitle = QStringLiteral("Report pictures");
// No enlarged picture passes this many pixels a side.
constexpr double LargestPictureSide = 10000;

// The overlay's drawings over `base` (drawn at the base's size), its colour-key pixels
// see-through.
QImage WithDrawings(const Station& st, const QImage& base) {
    QImage overlay = st.display.Overlay.Image;
    QImage out = base.convertToFormat(QImage::Format_RGB32);
    if (overlay.isNull()) return out;
    if (overlay.size() != out.size())
        overlay = overlay.scaled(out.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    overlay = overlay.convertToFormat(QImage::Format_RGB32);
    const uint32_t c = st.measurement.MainTransparency.ColorKey;
    const QRgb key = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(overlay.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((from[x] & 0xFFFFFF) != key) to[x] = from[x] | 0xFF000000;
    }
    return out;
}

QImage White(const QSize& size) {
    QImage white(size, QImage::Format_RGB32);
    white.fill(Qt::white);
    return white;
}

// The side x side area of `from` at (left, top), copied without scaling; what lies outside the
// picture stays white.
QImage SquareCut(const QImage& from, int left, int top, int side) {
    QImage cut = White(QSize(std::max(side, 1), std::max(side, 1)));
    QPainter p(&cut);
    p.drawImage(QPoint(0, 0), from, QRect(left, top, side, side));
    return cut;
}

// One run's pictures and what it changed, put back by the destructor whatever way the run ends.
class PictureRun {
public:
    explicit PictureRun(Station& st) : st_(st), planSlot_(st.stonemodel.PlanSlot) {
        st_.reports.ReportPictureFlag = 1;
    }
    ~PictureRun() {
        auto& r = st_.reports;
        r.ReportPictureFlag = 0;
        r.OutlinePictureRequest = 0;
        r.PrintScreenRequest = 0;
        Unzoom();
        if (redrawn_) {
            RedrawPlanOutlines(st_);
            st_.stonemodel.PlanSlot = planSlot_;
            st_.View().Update();
        }
    }
    PictureRun(const PictureRun&) = delete;
    PictureRun& operator=(const PictureRun&) = delete;

    // The overlay drawn afresh for the pictures (no plan number); the current plan stays current.
    void Redraw() {
        redrawn_ = true;
        RedrawPlanOutlines(st_);
        st_.stonemodel.PlanSlot = planSlot_;
    }
    // The drawings of the enlarged pictures are made at their size: the overlay enlarged by Z,
    // its lines 1 pixel wide.
    void Zoom(double Z) {
        st_.measurement.ReportPictureZoom = Z;
        st_.display.OverlayZoom = Z;
    }
    void Unzoom() {
        st_.measurement.ReportPictureZoom = 1;
        st_.display.OverlayZoom = 1;
    }
    // The outline traced again on the enlarged frame, its X-line enlarged with it; what that
    // trace finds is the enlarged picture's alone, so the measuring values of the first trace
    // are put back.
    void TraceEnlarged(const QImage& enlargedFrame, double Z) {
        auto& m = st_.measurement;
        const EdgeTables edges = m.SilhouetteEdges;
        const auto landmarks = m.ProfileLandmarks;
        const int viewWidth = m.ViewWidth, viewHeight = m.ViewHeight;
        const double plotColumn = m.ProfilePlotColumn;
        const int plotStep = m.ProfilePlotStep;
        const float xLine = st_.core.XLinePosition;
        st_.core.XLinePosition = static_cast<float>(xLine * Z);
        TraceSilhouette(st_, enlargedFrame);
        st_.core.XLinePosition = xLine;
        m.SilhouetteEdges = edges;
        m.ProfileLandmarks = landmarks;
        m.ViewWidth = viewWidth, m.ViewHeight = viewHeight;
        m.ProfilePlotColumn = plotColumn, m.ProfilePlotStep = plotStep;
    }
    // Writes a picture as a 24-bit bitmap of the program folder; false after telling why not.
    bool Save(const QString& name, const QImage& picture) {
        QString why;
        if (textfile::WriteBytesAtomic(st_.FilePath(name), EncodeBmp24(picture), &why)) return true;
        Fail(QStringLiteral("\"") + name + QStringLiteral("\" could not be written: ") + why);
        return false;
    }
    void Fail(const QString& why) {
        st_.reports.PictureRunFailed = true;
        st_.Ask().Message(QStringLiteral("The report pictures were not made: ") + why, PicturesTitle,
                          PromptIcon::Warning);
    }

private:
    Station& st_;
    int planSlot_;
    bool redrawn_ = false;
};

// The frame of the run: a new one unless the view is frozen, at the measuring picture's scale
// size W x H.
bool RunFrame(Station& st, const QSize& size, QImage& frame) {
    auto& m = st.measurement;
    if (m.FrozenFlag != 0) {
        frame = st.View().Still();
        if (frame.isNull()) frame = m.MeasuringPicture;
    } else if (GrabFrame(st)) {
        frame = m.MeasuringPicture;
    }
    if (frame.isNull()) return false;
    frame = frame.convertToFormat(QImage::Format_RGB32);
    if (frame.size() != size) frame = frame.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return true;
}

// The pictures' names of the side view (u1, u3, u8, u11) and of the top view (u2, u4, u9, u12).
struct ViewFiles {
    const char* View;
    const char* Cut;
    const char* Enlarged;
    const char* EnlargedCut;
};
constexpr ViewFiles SideFiles{"u1.bmp", "u3.bmp", "u8.bmp", "u11.bmp"};
constexpr ViewFiles TopFiles{"u2.bmp", "u4.bmp", "u9.bmp", "u12.bmp"};

}  // namespace

void MakeReportPictures(Station& st) {
    auto& r = st.reports;
    auto& m = st.measurement;
    r.ReportPictureViews.push_back(st.core.ViewFlag);
    PictureRun run(st);
    if (Setting(st, GeneralSlot::Ghat) == 0) Label52_Click(st);
    const double percent = Setting(st, GeneralSlot::SizePercent);
    if (percent == 0) return;
    const double Z = percent > 0 ? percent * 0.01 : 1;
    const int W = num::NearestInt(m.ScaleWidth), H = num::NearestInt(m.ScaleHeight);
    const QSize enlarged(num::NearestInt(W * Z), num::NearestInt(H * Z));
    if (W < 1 || H < 1 || W * Z > LargestPictureSide || H * Z > LargestPictureSide) {
        run.Fail(QStringLiteral("with \"Size%\" at ") + num::GeneralText(percent) +
                 QStringLiteral(" a picture would be ") + QString::number(enlarged.width()) +
                 QStringLiteral(" x ") + QString::number(enlarged.height()) +
                 QStringLiteral(" pixels, more than ") + QString::number(LargestPictureSide) +
                 QStringLiteral(" a side."));
        return;
    }
    QImage frame;
    if (!RunFrame(st, QSize(W, H), frame)) {
        run.Fail(QStringLiteral("no frame came from the camera."));
        return;
    }

    // The view picture: the frame with the drawings, the drawings on white after a new trace of
    // the outline (side view), or the bare frame with the whole screen on the clipboard.
    const bool side = st.core.ViewFlag == 1;
    const bool outline =
        side && (r.OutlinePictureRequest == 1 || Setting(st, GeneralSlot::OutlinePictures) == 1);
    QImage view;
    bool traced = false;
    if (r.PrintScreenRequest == 1) {
        r.PrintScreenRequest = 0;
        if (!st.View().GrabScreen())
            st.Ask().Message(
                QStringLiteral("The desktop gave no picture of the screen; only the frame is written."),
                PicturesTitle, PromptIcon::Information);
        run.Redraw();
        view = frame;
    } else {
        traced = outline && TraceSilhouette(st, frame);
        run.Redraw();
        view = WithDrawings(st, outline ? White(frame.size()) : frame);
    }
    // The enlarged picture: the frame (or white) stretched, the drawings made anew at its size
    // over it.
    const QImage enlargedFrame = frame.scaled(enlarged, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    run.Zoom(Z);
    if (traced) run.TraceEnlarged(enlargedFrame, Z);
    run.Redraw();
    const QImage large = WithDrawings(st, outline ? White(enlarged) : enlargedFrame);
    run.Unzoom();

    // The square cuts around the current plan, 1:1 and enlarged.
    const auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    const double DR = p.Diameter[k] * p.AspectRatio[k];
    int side1 = 0, left = 0, top = 0;
    if (side) {
        side1 = num::NearestInt(1.2 * DR);
        left = num::NearestInt(p.Obj_Pos_x[k] - 0.6 * DR);
        top = num::NearestInt(p.Obj_Pos_y[k] - 0.7 * DR);
    } else {
        const double L = DR * st.definitions.SecondViewPixelsPerMm / st.definitions.PixelsPerMm;
        side1 = num::NearestInt(1.4 * L);
        left = num::NearestInt(p.Obj_Pos_x_Top[k] - 0.7 * L);
        top = num::NearestInt(p.Obj_Pos_z[k] - 0.7 * L);
    }
    const ViewFiles& files = side ? SideFiles : TopFiles;
    if (!run.Save(files.View, view)) return;
    if (!run.Save(files.Cut, SquareCut(view, left, top, side1))) return;
    if (!run.Save(files.Enlarged, large)) return;
    run.Save(files.EnlargedCut, SquareCut(large, num::NearestInt(left * Z), num::NearestInt(top * Z),
                                          num::NearestInt(side1 * Z)));
}

void MakeRealImagePictures(Station& st) {
    st.reports.OutlinePictureRequest = 0;
    MakeReportPictures(st);
}

void MakeOutlinePictures(Station& st) {
    st.reports.OutlinePictureRequest = 1;
    MakeReportPictures(st);
}

namespace {

// A picture run with "Outline" off: real images only.
void WithoutOutline(Station& st, void (*make)(Station&)) {
    double& slot = st.definitions.GeneralSettings[SlotIndex(GeneralSlot::OutlinePictures)];
    const double kept = slot;
    slot = 0;
    st.reports.OutlinePictureRequest = 0;
    make(st);
    slot = kept;
}

}  // namespace

void RealImagePictures(Station& st) {
    st.measurement.FrozenFlag = 0;
    WithoutOutline(st, MakeRealImagePictures);
}

void PrintRealImage(Station& st) {
    WithoutOutline(st, [](Station& s) {
        MakeRealImagePictures(s);
        ShowImageForm(s);
    });
}

void PrintScreenRealImage(Station& st) {
    WithoutOutline(st, MakeRealImagePictures);
    ShowSingleImagePrint(st);
}

void PrintOutlineImage(Station& st) {
    MakeOutlinePictures(st);
    ShowImageForm(st);
}

void PrintScreenOutlineImage(Station& st) {
    MakeOutlinePictures(st);
    ShowSingleImagePrint(st);
}

void LoadMeasuringViewImage(Station& st) {
    QString path;
    QImage picture;
    // Only a regular file is read: a named pipe chosen in the dialog is never opened.
    if (!st.Ask().AskOpenFile(QStringLiteral("Load Image"), st.ProgramFolder(),
                              QStringLiteral("JPEG(*.JPG *.jpg);;Bitmap (*.BMP *.bmp);;All files(*)"),
                              path) ||
        (picture = ReadPictureFile(path)).isNull()) {
        st.Ask().Message(QStringLiteral("Can' find the  file."));
        return;
    }
    auto& m = st.measurement;
    const QSize size(num::NearestInt(m.ScaleWidth), num::NearestInt(m.ScaleHeight));
    picture = picture.convertToFormat(QImage::Format_RGB32);
    if (size.isValid() && !size.isEmpty() && picture.size() != size)
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The picture store keeps it at the shown picture of the shown set.
    StorePicture(st, 81 * st.core.ImageSeriesIndex + st.display.CurrentImageIndex, picture);
    st.View().SetStill(picture);
    m.FrozenFlag = 1;
    SetViewFrozen(st, true);
}
