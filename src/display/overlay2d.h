#pragma once
// The 2D line overlay of the current plan: the pen it draws with, the outline builders, the
// profile and girdle painters and the fancy centring. Inside the display room only (and its
// tests); other rooms call the services of display_services.h.
#include <QImage>
#include <QPointF>
#include <cmath>
#include <QPainter>
#include <functional>
#include <memory>
#include <vector>

#include "base/numeric.h"
#include "core/station.h"
#include "definitions/definitions_services.h"

// Trigonometry in degrees, with the station's degree factor.
namespace deg {
inline double Sin(double d) { return std::sin(d * num::DegreeFactor); }
inline double Cos(double d) { return std::cos(d * num::DegreeFactor); }
inline double Tan(double d) { return num::TanDeg(d); }
inline double AtanDeg(double x) { return std::atan(x) / num::DegreeFactor; }
constexpr double Deg = num::DegreeFactor;
}  // namespace deg

// A general setting as a whole number (a colour, a style or a choice).
inline int GeneralInt(const Station& st, GeneralSlot slot) { return num::NearestInt(Setting(st, slot)); }

// The pen of the measuring view: a palette colour (13 is the colour key and erases), a line
// style (0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 invisible, 6 solid) and the
// current position. A segment or circle without a finite place is left out.
class OverlayCanvas {
public:
    virtual ~OverlayCanvas() = default;
    int Colour() const { return colour_; }
    int Style() const { return style_; }
    QPointF Position() const { return position_; }
    void SetColour(int colour) { colour_ = colour; }
    // Sets a style code 0..6; any other code leaves the style as it is.
    void SetStyle(int style) {
        if (style >= 0 && style <= 6) style_ = style;
    }
    void MoveTo(QPointF p) { position_ = p; }
    void Line(QPointF a, QPointF b);
    void LineTo(QPointF b) { Line(position_, b); }
    void Circle(QPointF centre, double radius);

protected:
    virtual void Segment(QPointF a, QPointF b) = 0;
    virtual void Ring(QPointF centre, double radius) = 0;

private:
    int colour_ = 0;
    int style_ = 0;
    QPointF position_;
};

// Draws on an image in the 16-colour palette, without smoothing, for as long as it lives. The
// places are view pixels, enlarged by `zoom` on the image; the lines stay 1 pixel wide.
class ImageCanvas : public OverlayCanvas {
public:
    explicit ImageCanvas(QImage& image, double zoom = 1);
    ~ImageCanvas() override;

protected:
    void Segment(QPointF a, QPointF b) override;
    void Ring(QPointF centre, double radius) override;

private:
    bool Pen();  // sets the pen of the current colour and style; false when nothing shows
    std::unique_ptr<QPainter> painter_;
    int penColour_ = -1, penStyle_ = -1;
};

// Keeps what was drawn, for tests and for the benchmark.
class RecordingCanvas : public OverlayCanvas {
public:
    struct Item {
        QPointF a, b;        // a segment's ends; a circle's centre in a
        double radius = -1;  // -1 for a segment
        int colour = 0, style = 0;
    };
    std::vector<Item> items;

protected:
    void Segment(QPointF a, QPointF b) override { items.push_back({a, b, -1, Colour(), Style()}); }
    void Ring(QPointF c, double r) override { items.push_back({c, c, r, Colour(), Style()}); }
};

// ---- Outline builders (the current plan into OutlinePoints) ----
double ComputeOutlineTilt(Station& st);
void RoundOutline(Station& st);
void PrincessOutline(Station& st);
void StepCutOutline(Station& st);
void LengthOutline(Station& st);
void FancyOutline(Station& st, OverlayCanvas& c);

// Point k of OutlinePoints (entries 2k, 2k + 1).
QPointF OutlinePoint(const Station& st, int k);
// Stores point k; a point without a finite place keeps the old value.
void SetOutlinePoint(Station& st, int k, QPointF p);
// The point at angle f (degrees, counter-clockwise) and distance r from the plan centre
// (Obj_Pos_x_Top, Obj_Pos_y) of the current plan.
QPointF PlanPolar(const Station& st, double fDegrees, double r);

// ---- Profile drawers and arcs ----
void DrawEllipseArc(OverlayCanvas& c, double cx, double cy, double& s, double& e, double a, double b);
void DrawRotatedEllipseArc(Station& st, OverlayCanvas& c, double cx, double cy, double& s, double& e,
                           double a, double b, float turn, bool record);
void DrawRoundProfile(Station& st, OverlayCanvas& c);
void DrawPrincessProfile(Station& st, OverlayCanvas& c);
void DrawStepCutProfile(Station& st, OverlayCanvas& c);
void DrawTiltedRoundProfile(Station& st, OverlayCanvas& c);
void DrawPearOvalProfile(Station& st, OverlayCanvas& c);
void DrawMarquiseProfile(Station& st, OverlayCanvas& c);

// ---- Painters ----
void DrawGirdleOverlay(Station& st, OverlayCanvas& c, int colour);
void DrawGirdleOverlayFancy(Station& st, OverlayCanvas& c, int colour);
void DrawProfileOverlay(Station& st, OverlayCanvas& c, int colour);
void DrawProfileOverlayFancy(Station& st, OverlayCanvas& c, int colour);

void DrawModelOverlay(Station& st, OverlayCanvas& c, int& mode);
void CenterFancyPlan(Station& st, OverlayCanvas& c);

// Borrows values of the current plan: what Keep names is put back bit for bit when the guard
// leaves its scope, however the drawing in between ended.
class PlanBorrow {
public:
    explicit PlanBorrow(Station& st) : plans_(st.stonemodel.Plans), slot_(st.stonemodel.PlanSlot) {}
    PlanBorrow(const PlanBorrow&) = delete;
    PlanBorrow& operator=(const PlanBorrow&) = delete;
    ~PlanBorrow() {
        for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
    }
    template <typename T>
    void Keep(PlanArray<T> PlanParameters::*field) {
        if (slot_ < 0 || slot_ >= PlanRows) return;
        T* place = &(plans_.*field)[slot_];
        undo_.push_back([place, kept = *place] { *place = kept; });
    }

private:
    PlanParameters& plans_;
    int slot_;
    std::vector<std::function<void()>> undo_;
};
