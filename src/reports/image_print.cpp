#include "reports/image_print.h"

#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <optional>

#include "base/numeric.h"
#include "base/record_file.h"
#include "definitions/definitions_services.h"
#include "reports/report_texts.h"

namespace {

constexpr int LayoutRecords = 11;
constexpr int LayoutRecordLength = 4;

// The defaults of a window that has no layout yet.
constexpr int DefaultLeft = 1770, DefaultTop = 930, DefaultWidth = 3615, DefaultHeight = 4680;
// What the auto-magnified layout adds to the pictures' height for the window, and the free one.
constexpr double AutoExtraHeight = 1705, FreeExtraHeight = 705;
// Twips that one picture pixel moves at magnification 1.
constexpr double TwipsPerPicturePixel = 7;

std::array<int32_t, 11>& Layout(Station& st, ImagePrintKind kind) {
    return st.reports.ImageLayouts[static_cast<int>(kind)];
}

int Slot(const Station& st) { return std::clamp(st.stonemodel.PlanSlot, 0, PlanSlots - 1); }

// The layout file of the view in the program folder, made empty when it is missing.
bool OpenLayoutFile(const Station& st, ImagePrintKind kind, RecordFile& file, QString* problem) {
    const QString path = st.FilePath(ImageLayoutFileName(kind, st.core.ViewFlag));
    return file.Open(path, LayoutRecordLength, RecordFile::Mode::ReadWrite, problem);
}

// Reads records 1 to 11; a record the file does not hold counts as 0.
void ReadLayout(RecordFile& file, std::array<int32_t, 11>& L) {
    for (int i = 0; i < LayoutRecords; ++i) {
        QByteArray record;
        L[i] = file.Read(i + 1, record) && record.size() == LayoutRecordLength
                   ? qFromLittleEndian<int32_t>(record.constData())
                   : 0;
    }
}

// The factor of the stored hundredfold magnification, 1 when none is stored.
float StoredMagnification(int32_t hundredfold) { return hundredfold >= 100 ? hundredfold / 100.0f : 1.0f; }

// The magnification that makes the plan fill the picture: W over a multiple of the plan's
// width or length in pixels. Nothing when there is no plan size to go by.
std::optional<float> AutoMagnification(const Station& st, ImagePrintKind kind, int selected) {
    const auto& p = st.stonemodel.Plans;
    const int k = Slot(st);
    const double W = st.measurement.ScaleWidth;
    const double D = p.Diameter[k], R = p.AspectRatio[k];
    double across = 0;
    if (kind == ImagePrintKind::Single)
        across = 1.4 * D * R;
    else if (selected == 1)
        across = 1.2 * D;
    else
        across = 1.5 * D * R;
    const double m = W / across;
    if (!(across > 0) || !std::isfinite(m)) return std::nullopt;
    return static_cast<float>(m);
}

QString F(double x, const char16_t* pattern) {
    return std::isfinite(x) ? num::Format(x, pattern) : NotMeasured;
}
// A per-cent pattern: the hundredfold value and "%".
QString Percent(double x, const char16_t* pattern) {
    return std::isfinite(x) ? num::Format(100 * x, pattern) + "%" : NotMeasured;
}
double Over(double a, double b) { return b != 0 ? a / b : std::nan(""); }
double Single(float x) { return QString::number(static_cast<double>(x), 'g', 7).toDouble(); }

}  // namespace

QString ImageLayoutFileName(ImagePrintKind kind, int16_t viewFlag) {
    const bool top = viewFlag == 0;
    if (kind == ImagePrintKind::Form) return top ? QStringLiteral("image0") : QStringLiteral("image1");
    return top ? QStringLiteral("imag10") : QStringLiteral("imag11");
}

int ImagePrintLeastWidth(ImagePrintKind kind) {
    // imagform: the side picture at 2040 twips, 3495 wide, reaches furthest right; the label
    // block ends at 4215. imagfor1's controls all lie within its default width, and a narrower
    // window of it is left as the operator made it.
    return kind == ImagePrintKind::Form ? 2040 + 3495 : 0;
}

bool ImageLayoutMarkerAllows(const Station& st) {
    const QFileInfo marker(st.FilePath(QStringLiteral("image")));
    return marker.isFile() && marker.size() > 2;
}

ImagePrintView LoadImagePrintView(Station& st, ImagePrintKind kind) {
    ImagePrintView v;
    std::array<int32_t, 11>& L = Layout(st, kind);
    // The side view selects the side picture of imagform.
    v.Selected = kind == ImagePrintKind::Form && st.core.ViewFlag != 0 ? 1 : 0;
    RecordFile file;
    if (OpenLayoutFile(st, kind, file, nullptr) && ImageLayoutMarkerAllows(st)) ReadLayout(file, L);
    file.Close();

    // No layout yet (values of 0) leaves the window where a new one stands.
    v.Window = QRect(L[0] > 0 ? L[0] : DefaultLeft, L[1] > 0 ? L[1] : DefaultTop,
                     std::max(L[2] >= 11 ? L[2] : DefaultWidth, ImagePrintLeastWidth(kind)),
                     L[3] >= 11 ? L[3] : DefaultHeight);
    v.Picture[0] = QPoint(L[4], L[5]);
    v.Magnification[0] = StoredMagnification(L[6]);
    v.Picture[1] = QPoint(L[7], L[8]);
    if (L[10] != 0) {
        v.AutoMagnify = false;
        v.Magnification[1] = StoredMagnification(L[9]);
    } else {
        v.AutoMagnify = true;
        if (const auto m = AutoMagnification(st, kind, v.Selected)) v.Magnification[v.Selected] = *m;
    }
    for (float& m : v.Magnification) m = std::clamp(m, 1.0f, 10.0f);
    return v;
}

ImagePrintArrangement ArrangeImagePrint(const Station& st, ImagePrintKind kind, const ImagePrintView& view,
                                        int insideWidth, int windowWidth) {
    ImagePrintArrangement a;
    const double W = st.measurement.ScaleWidth, H = st.measurement.ScaleHeight;
    const double aspect = W > 0 ? H / W : 0.75;
    auto size = [&](int k, double across) {
        const double width = view.Magnification[k] * across;
        return QSize(num::NearestInt(width), num::NearestInt(width * aspect));
    };
    if (!view.AutoMagnify) {
        a.WindowHeight = num::NearestInt(insideWidth * aspect + FreeExtraHeight);
        for (int k = 0; k < 2; ++k) a.Picture[k] = QRect(view.Picture[k], size(k, insideWidth / 2.0));
        return a;
    }
    a.WindowHeight = num::NearestInt(insideWidth * aspect + AutoExtraHeight);
    // Each picture stands so that the plan's place in it comes near the window's middle.
    const auto& p = st.stonemodel.Plans;
    const int slot = Slot(st);
    auto centred = [&](int k, double x, double y) {
        const QSize s = size(k, insideWidth);
        const double m = view.Magnification[k];
        const double left = m * TwipsPerPicturePixel * (W * 0.5 - x) + (windowWidth - s.width()) / 2.0;
        const double top = m * TwipsPerPicturePixel * (H * 0.5 - y) + (a.WindowHeight - s.height()) / 2.0;
        return QRect(QPoint(num::NearestInt(left), num::NearestInt(top)), s);
    };
    a.Picture[0] = centred(0, p.Obj_Pos_x_Top[slot], p.Obj_Pos_z[slot]);
    a.Picture[1] = kind == ImagePrintKind::Form ? centred(1, p.Obj_Pos_x[slot], p.Obj_Pos_y[slot])
                                                : QRect(view.Picture[1], size(1, insideWidth));
    return a;
}

int MagnificationScrollValue(float magnification) {
    return magnification > 1 && magnification < 10 ? num::NearestInt(magnification * 100.0) : 100;
}

QString MagnificationText(float magnification) {
    return QStringLiteral("X=") + num::Format(magnification, u"0.00");
}

bool ImagePrintFancyShape(const Station& st) { return st.stonemodel.Plans.ShapeType[Slot(st)] > 1; }

std::array<QString, 15> ImageFormLabels(const Station& st) {
    std::array<QString, 15> t;
    const auto& sm = st.stonemodel;
    const auto& p = sm.Plans;
    const auto& s = st.measurement.Stats;
    const auto& sp = st.records.Particulars;
    const int k = Slot(st);
    const double K = st.definitions.PixelsPerMm;
    const double D = p.Diameter[k], R = p.AspectRatio[k];
    const double girdle = p.Girdle[k], crown = p.CrownHeight[k];
    const bool fancy = ImagePrintFancyShape(st);

    t[0] = "L=" + sp.Kapan.trimmed() + "-" + sp.Lot.trimmed() + "-" + sp.Serial.trimmed();
    t[1] = "C=" + num::GeneralText(Single(sm.CHARNI)) + "  [" + st.definitions.CurrentShapeName.left(1) + "]";
    if (sm.UserWeight != 0) {
        t[2] = F(100 * p.Weight[k], u".0") + " / " + F(100 * sm.UserWeight, u".0");
        t[3] = Percent(p.Weight[k] / sm.UserWeight, u"00.0") + st.definitions.FileDefinition.Operator;
    }
    t[4] = "D=" + F(Over(D, K), u"0.00") + "-" +
           F(Over(fancy ? D * R : st.measurement.Stats.Dia_Max, K), u"0.00");
    t[5] = "G=" + F(girdle, u"0.00") + "[" + F(girdle - sm.CurrentWeightAdjust * 0.01, u"0.00") + "]";
    t[6] = "h=" + F(crown, u"0.00") + "%";
    t[7] = "H=" + F(Single(p.TotalDepth[k]), u"0.00") + "%";
    t[8] = "B=" + F(p.BottomAngle[k], u"0.00") + "'";
    t[9] = "T=" + F(Single(p.TopAngle[k]), u"0.00") + "'";
    t[10] = "Tb=" + F(Single(sm.TablePercent), u"0.00") + "%";
    t[11] = "H=" + F(Over(100 * sm.UsableHeight, D), u"0.00") + "%";
    t[12] = "CL=" + F(sm.CL_value, u".00") + "[" + F(sm.CL1_value, u".00") + "]" +
            "TL=" + F(sm.TL_value, u".00") + "h=" + F(Over(D * crown / 100, K) + sm.TL_value, u".00") +
            "G=" + F(Over(D * (girdle + crown) / 100, K) + sm.TL_value, u".00");
    if (s.Dia_Mean != 0) t[13] = "d=" + Percent((s.Dia_Max - s.Dia_Min) / s.Dia_Mean, u"00.00");
    if (fancy) t[14] = "Y=" + F(R, u"0.000");
    return t;
}

bool SaveImagePrintLayout(Station& st, ImagePrintKind kind, const ImagePrintView& view, QString* problem) {
    std::array<int32_t, 11>& L = Layout(st, kind);
    L[0] = view.Window.left();
    L[1] = view.Window.top();
    L[2] = view.Window.width();
    L[3] = view.Window.height();
    L[4] = view.Picture[0].x();
    L[5] = view.Picture[0].y();
    L[6] = num::NearestInt(view.Magnification[0] * 100.0);
    // imagfor1 has no second picture: its values go back as they were read.
    if (kind == ImagePrintKind::Form) {
        L[7] = view.Picture[1].x();
        L[8] = view.Picture[1].y();
    }
    L[9] = num::NearestInt(view.Magnification[1] * 100.0);
    L[10] = view.AutoMagnify ? 0 : 1;
    st.reports.ReportPictureFlag = 0;

    RecordFile file;
    if (!OpenLayoutFile(st, kind, file, problem)) return false;
    for (int i = 0; i < LayoutRecords; ++i) {
        QByteArray record(LayoutRecordLength, '\0');
        qToLittleEndian<int32_t>(L[i], record.data());
        if (!file.Write(i + 1, record, problem)) return false;
    }
    return true;
}

QString StonePictureStem(const Station& st, QString* problem) {
    const auto& sp = st.records.Particulars;
    const QString stem = sp.Kapan.trimmed() + sp.Lot.trimmed() + sp.Serial.trimmed();
    if (IsPlainFileName(stem + QStringLiteral("1.bmp"))) return stem;
    if (problem)
        *problem = QStringLiteral(
                       "The kapan, lot and serial \"%1\" do not make a file name: no pictures were "
                       "loaded.")
                       .arg(stem);
    return {};
}
