// The side panel's marks of the quantity being edited, the two-click readout, the feed label's
// caption and the bruting panel's rotation dial.
#include <QFrame>
#include <QPainter>
#include <QtMath>

#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"

namespace {

// Changes only the weight: the widget's font is copied and set back, so family and size stay. A
// null widget is passed over, which lets the callers hand in boxes without checking them.
void SetBold(QWidget* w, bool bold) {
    if (!w) return;
    QFont f = w->font();
    f.setBold(bold);
    w->setFont(f);
}

// The box beside which marker line k stands.
QWidget* MarkedBox(Auto_Form3& w, int k) {
    // The marker numbers don't follow the index of ScMainP: marker 5 belongs to ScMainP[0] and
    // marker 6 to ScMainP[4], while 2 to 4 match 1 to 3. The switch in ShowFieldHighlight repeats
    // this pairing for the bold boxes, so the two must change together.
    switch (k) {
    case 1: return w.ScMainTL;
    case 2: return w.ScMainP[1];
    case 3: return w.ScMainP[2];
    case 4: return w.ScMainP[3];
    case 5: return w.ScMainP[0];
    case 6: return w.ScMainP[4];
    case 7: return w.ScMainCL;
    case 8: return w.ScMainClDash;
    default: return nullptr;
    }
}

// Makes the eight lines on the first highlight; later calls find each slot filled and skip it.
// Slot 0 stays out of use, so that k is the edit state itself.
void MakeMarkerLines(Auto_Form3& w) {
    for (int k = 1; k <= 8; ++k) {
        if (w.Line1[k]) continue;
        QWidget* box = MarkedBox(w, k);
        // The line must share the box's parent, because ShowFieldHighlight places it with box->x()
        // and box->y(), which count from that parent. That parent also owns and deletes it.
        auto* line = new QFrame(box ? box->parentWidget() : &w);
        line->setObjectName(QString("Line1(%1)").arg(k));
        line->setFrameShape(QFrame::VLine);
        SetBackColour(line, QColor(0, 255, 0));
        line->hide();
        w.Line1[k] = line;
    }
}

class RotationDial : public QWidget {
public:
    RotationDial(Station& st, QWidget* parent) : QWidget(parent), st_(st) {
        setObjectName("Picture1");
        setFixedSize(120, 120);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The angle is read at each paint, so a new EncoderAngle shows once drawcir has asked for
        // a repaint.
        PaintRotationDial(p, size(), st_.core.EncoderAngle);
    }

private:
    Station& st_;
};

}  // namespace

// Clears every mark first and then sets those of the one state, so no earlier state has to be
// remembered. A state with no case, such as 0, just leaves the panel unmarked; 7 and 8 get their
// marker line alone.
void ShowFieldHighlight(Station& st, int16_t editState) {
    Auto_Form3* w = st.windows.Find<Auto_Form3>();
    if (!w) return;
    MakeMarkerLines(*w);
    SetBold(w->Mic11, false);
    for (QWidget* l : w->Label2) SetBold(l, false);
    for (QWidget* b : w->ScMainP) SetBold(b, false);
    for (QWidget* b : {w->ScMainTL, w->ScMainCL, w->ScMainClDash}) SetBold(b, false);
    for (int k = 1; k <= 8; ++k) w->Line1[k]->hide();
    if (editState >= 1 && editState <= 8) {
        QFrame* line = w->Line1[editState];
        // The line is 3 pixels wide and starts 5 to the left of the box, which leaves a gap of 2:
        // for a box at x = 100 it covers 95 to 97.
        if (QWidget* box = MarkedBox(*w, editState))
            line->setGeometry(box->x() - 5, box->y(), 3, box->height());
        line->show();
        line->raise();
    }
    QWidget* results[] = {w->ScTht, w->ScBotA, w->ScCrnA, w->ScCrnH, w->ScDia, w->ScGrd};
    for (QWidget* r : results)
        if (r) SetBackColour(r, Qt::white);
    const QColor green(0, 255, 0);
    auto mark = [&](QWidget* bold, QWidget* result) {
        SetBold(bold, true);
        if (result) SetBackColour(result, green);
    };
    switch (editState) {
    case 1: mark(w->ScMainTL, w->ScTht); break;
    case 2: mark(w->ScMainP[1], w->ScBotA); break;
    case 3: mark(w->ScMainP[2], w->ScCrnA); break;
    case 4: mark(w->ScMainP[3], w->ScCrnH); break;
    case 5: mark(w->ScMainP[0], w->ScDia); break;
    case 6: mark(w->ScMainP[4], w->ScGrd); break;
    case 10:
    case 12: SetBold(w->Mic11, true); break;
    case 100:
        for (QWidget* l : w->Label2) SetBold(l, true);
        break;
    default: break;
    }
}

void ShowTwoClickReadout(Station& st, const QString texts[4]) {
    // The last two texts are kept in the core even when the side panel isn't open; only the labels
    // need the window.
    st.core.TwoClickXText = texts[2];
    st.core.TwoClickYText = texts[3];
    if (Auto_Form3* w = st.windows.Find<Auto_Form3>())
        for (int i = 0; i < 4; ++i) w->Label2[i]->setText(texts[i]);
}

QString FeedLabelText(Station& st) {
    Auto_Form3* w = st.windows.Find<Auto_Form3>();
    return w && w->tmic ? w->tmic->text() : QString();
}

QWidget* MakeRotationDial(Station& st, QWidget* parent) { return new RotationDial(st, parent); }

void PaintRotationDial(QPainter& p, const QSize& size, double encoderAngle) {
    constexpr double R = 2820;
    p.fillRect(QRect(QPoint(0, 0), size), Qt::black);
    p.setRenderHint(QPainter::Antialiasing);
    // The dial's own scale: 2R units across, whatever the picture's size.
    p.setWindow(0, 0, static_cast<int>(2 * R), static_cast<int>(2 * R));
    p.setViewport(0, 0, size.width(), size.height());
    // Angle 0 points straight down, since y grows downward here, and growing angles turn
    // counterclockwise: 90 gives (2R, R), the right edge.
    auto at = [](double a, double r) {
        const double rad = a * num::DegreeFactor;
        return QPointF(R + r * std::sin(rad), R + r * std::cos(rad));
    };
    auto pen = [&p](const QColor& c) {
        QPen pen(c, 2);
        // A cosmetic pen keeps its 2 pixels whatever the scale. At 120 pixels one pixel spans 5640
        // / 120 = 47 units, so a pen of 2 units would all but vanish.
        pen.setCosmetic(true);
        p.setPen(pen);
    };
    pen(QColor(192, 192, 192));
    for (int a = 0; a <= 360; a += 15) p.drawLine(at(a, R - 200), at(a, R));
    pen(QColor(255, 255, 255));
    // Drawn after the grey ticks, so that the longer white ones cover them at each multiple of 45.
    for (int a = 0; a <= 360; a += 45) p.drawLine(at(a, R - 400), at(a, R));
    pen(QColor(0, 255, 0));
    p.drawLine(at(0, 0), at(encoderAngle, R));
}

void drawcir(Station& st) {
    if (Auto_Form5* panel = st.windows.Find<Auto_Form5>(); panel && panel->Picture1)
        panel->Picture1->update();
}
