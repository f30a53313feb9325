// The guide lines over the planned stone in the measuring view.
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

// Overlay colour objects of the guide lines.
constexpr int DiaLineObject = 2, XLineObject = 3, BrutLineObject = 4, AdjustLineObject = 5;
constexpr int MarkLength = 100;  // edit marks run from the view's edge to here
constexpr int CrossArm = 10;

// Draws on the overlay picture like the view's own drawing: lines in the colour most recently
// set, and a current position at the end of the last line.
class GuidePen {
public:
    // The places are view pixels; the report pictures enlarge them by the overlay's zoom, the
    // lines staying 1 pixel wide.
    explicit GuidePen(Station& st)
        : st_(st), picture_(st.display.Overlay), painter_(&picture_.Image), zoom_(st.display.OverlayZoom) {
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painter_.setCompositionMode(QPainter::CompositionMode_Source);
        if (zoom_ != 1) painter_.scale(zoom_, zoom_);
    }
    double Width() const { return picture_.Image.width() / zoom_; }
    double Height() const { return picture_.Image.height() / zoom_; }

    // A colour index outside the palette sets nothing: the colour stays.
    void Palette(int index) {
        if (index >= 0 && index <= 15) picture_.ForeColor = QBColour(index);
    }
    void Object(int k) {
        const OverlayColor& o = st_.measurement.OverlayColorTable[k];
        picture_.ForeColor =
            QColor(std::clamp(o.Red, 0, 255), std::clamp(o.Green, 0, 255), std::clamp(o.Blue, 0, 255));
    }
    bool Shown(int k) const { return st_.measurement.OverlayColorTable[k].Opacity != 0; }

    void Line(double x1, double y1, double x2, double y2) {
        const QPoint a(num::NearestInt(x1), num::NearestInt(y1)), b(num::NearestInt(x2), num::NearestInt(y2));
        QPen pen(picture_.ForeColor, 1, Qt::SolidLine, Qt::FlatCap);
        pen.setCosmetic(true);
        painter_.setPen(pen);
        painter_.drawLine(a, b);
        at_ = b;
    }
    void Across(double y) { Line(0, y, Width(), y); }
    void Down(double x) { Line(x, 0, x, Height()); }
    // Four short marks beside the line being edited, above and below a row or either side of a
    // column.
    void RowMarks(double y) {
        for (double dy : {-1, 1, -2, 2}) Line(0, y + dy, MarkLength, y + dy);
    }
    void ColumnMarks(double x) {
        for (double dx : {-1, -2, 1, 2}) Line(x + dx, 0, x + dx, MarkLength);
    }
    void Crosshair(const QPointF& c) {
        Line(c.x(), c.y() - CrossArm, c.x(), c.y() + CrossArm);
        Line(c.x() - CrossArm, c.y(), c.x() + CrossArm, c.y());
    }
    // Plain pixels in the current colour: the key colour stays see-through.
    void Text(const QString& text) {
        QFont font = painter_.font();
        font.setStyleStrategy(QFont::NoAntialias);
        painter_.setFont(font);
        painter_.setPen(picture_.ForeColor);
        const QFontMetrics fm(painter_.font());
        painter_.drawText(QRect(at_, fm.size(0, text)), Qt::AlignLeft | Qt::AlignTop, text);
    }

private:
    Station& st_;
    viewer3d::ScenePicture& picture_;
    QPainter painter_;
    double zoom_;
    QPoint at_;
};

// A colour index of the settings that names a palette colour.
bool PaletteIndex(double v) { return v >= 1 && v <= 15; }

void SideViewLines(Station& st, GuidePen& pen) {
    const auto& c = st.core;
    const auto& def = st.definitions;
    auto& p = st.stonemodel.Plans;
    const int16_t state = c.EditState;

    // Dia-Lines at plan 0's girdle edges, and the target line the bruting depth outside the outer
    // one. Like the brut line they measure across the girdle in the plan's pose: rows about its row
    // while it lies (the outer edge the upper one), columns about its column while it stands
    // upright (the outer edge the right one).
    const bool rows = BrutLineIsRow(st);
    const double outward = rows ? -1 : 1;
    const double centre = rows ? p.Obj_Pos_y[0] : p.Obj_Pos_x[0];
    const double yU = centre + outward * p.Diameter[0] / 2, yL = centre - outward * p.Diameter[0] / 2;
    auto diaLine = [&pen, rows](double at) { rows ? pen.Across(at) : pen.Down(at); };
    auto diaMarks = [&pen, rows](double at) { rows ? pen.RowMarks(at) : pen.ColumnMarks(at); };
    if (state == EditStates::TwoClickDistance) {
        pen.Palette(11);
        pen.Line(c.DragPoint.x(), c.TwoClickPressPoint.y(), c.DragPoint.x(), c.DragPoint.y());
    }
    if (state == EditStates::Diameter) {
        pen.Palette(14);
        diaMarks(yU);
    }
    if (pen.Shown(DiaLineObject)) {
        pen.Object(XLineObject);
        diaLine(yU);
        diaLine(yL);
    }
    const double microns = st.core.Job.Safety.Value;
    const double yT = yU + outward * microns * def.PixelsPerMm * 0.001;
    if (state == EditStates::Diameter) {
        pen.Palette(12);
        diaMarks(yT);
    }
    if (pen.Shown(DiaLineObject)) {
        pen.Object(DiaLineObject);
        diaLine(yT);
    }

    pen.Palette(num::NearestInt(Setting(st, GeneralSlot::CrossColour)));
    pen.Crosshair(def.SideViewCentre);

    // The X-line is the table's row.
    if (state == EditStates::XLine) {
        pen.Palette(14);
        pen.RowMarks(c.XLinePosition);
    }
    pen.Object(XLineObject);
    if (pen.Shown(XLineObject)) pen.Across(c.XLinePosition);

    const double v = Setting(st, GeneralSlot::YLine);
    if (!PaletteIndex(v)) return;
    pen.Palette(num::NearestInt(v));
    if (Setting(st, GeneralSlot::TableBlocker) == 1) {
        p.Obj_Rot_x[0] = 180;
        const double h = def.TopViewCentre.x();
        const double a = st.stonemodel.YLineAngle * num::DegreeFactor;
        pen.Line(h + h * std::cos(a), c.BrutLine - h * std::sin(a), h - h * std::cos(a),
                 c.BrutLine + h * std::sin(a));
        return;
    }
    // The brut line runs along its own axis: a row while the bruted plan lies, a column while it
    // stands upright.
    const bool brutRow = BrutLineIsRow(st);
    pen.Object(BrutLineObject);
    if (pen.Shown(BrutLineObject)) brutRow ? pen.Across(c.BrutLine) : pen.Down(c.BrutLine);
    if (state == EditStates::BrutingLine) {
        pen.Palette(14);
        brutRow ? pen.RowMarks(c.BrutLine) : pen.ColumnMarks(c.BrutLine);
    }
    pen.Object(AdjustLineObject);
    if (pen.Shown(AdjustLineObject)) pen.Down(c.AdjustLineColumn);
    if (state == EditStates::AdjustLine) {
        pen.Palette(14);
        pen.ColumnMarks(c.AdjustLineColumn);
    }
}

}  // namespace

void DrawGuideLines(Station& st) {
    if (st.display.Overlay.Image.isNull()) ClearOverlay(st);
    GuidePen pen(st);
    if (st.core.ViewFlag != 1) {
        pen.Palette(num::NearestInt(Setting(st, GeneralSlot::CrossColour)));
        pen.Crosshair(st.definitions.TopViewCentre);
    } else {
        SideViewLines(st, pen);
    }
    if (st.reports.ReportPictureFlag == 0) pen.Text(QString::number(st.stonemodel.PlanSlot + 1));
}
