/*
 * Lets the operator change one stone parameter of the current plan slot in a small popup beside
 * the side panel. The edit state picks the parameter twice, when the popup loads and again when
 * its text is stored, so it has to stay the same in between. Enter or Escape stores the text,
 * refreshes the proportions, copies the result to the side panel's box and then releases the
 * popup. The view's clock stands still from Form_Load until Form_Unload starts it again.
 */
#include "bruting/dianm.h"

#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "bruting/auto_form3.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

// The half added before each cast rounds to whole pixels: 3700 / 15 = 246.67 becomes 247, and 600
// / 15 is 40.
constexpr double TwipsPerPixel = 15;
// The popup's left edge lies this far left of the side panel's; its top this far below the top
// of the parameter's result box.
constexpr int LeftOfPanel = static_cast<int>(3700 / TwipsPerPixel + 0.5);
constexpr int BelowBox = static_cast<int>(600 / TwipsPerPixel + 0.5);

const QString NotAvailable = QStringLiteral("n/a");

// The whole text as one number ("12", " 3.5 ", "1e2"); anything else is none.
bool ReadWholeNumber(const QString& text, float& value) {
    bool ok = false;
    // The C locale keeps the point as decimal sign whatever the machine's settings; the finite
    // check below refuses "inf" and "nan", which parse as numbers.
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v)) return false;
    value = static_cast<float>(v);
    return true;
}

// The side panel's main box that takes the popup's text for an edit state; null for none.
QLineEdit* SidePanelBoxOf(Auto_Form3& panel, int16_t editState) {
    switch (editState) {
    case EditStates::PavilionAngle: return panel.ScMainP[1];
    case EditStates::CrownAngle: return panel.ScMainP[2];
    case EditStates::CrownHeight: return panel.ScMainP[3];
    case EditStates::Diameter: return panel.ScMainP[0];
    case EditStates::Girdle: return panel.ScMainP[4];
    case EditStates::Table: return panel.ScMainTbl;
    default: return nullptr;
    }
}

}  // namespace

// Diameters are held in pixels and shown in millimetres: 500 pixels at 100 pixels per mm show as
// 5. A scale of 0 shows 0 instead of dividing by it. An empty third value means that the parameter
// has no result box to stand beside.
ParameterPopupView ParameterPopupShows(const Station& st, int16_t editState) {
    const auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    const double perMm = st.definitions.PixelsPerMm;
    const QString general = QStringLiteral("PARAMETER");
    switch (editState) {
    case EditStates::PavilionAngle: return {num::Format(p.BottomAngle[k], u"0.0"), "BOTTOM °", "ScBotA"};
    case EditStates::CrownAngle: return {num::Format(p.TopAngle[k], u"0.0"), "CRN. ANG. °", "ScCrnA"};
    case EditStates::CrownHeight: return {num::Format(p.CrownHeight[k], u"0.0"), "CRN. HGT. %", "ScCrnH"};
    case EditStates::Diameter:
        return {num::Format(perMm != 0 ? p.Diameter[k] / perMm : 0, u"0.000"), "DIAMETER", "ScDia"};
    case EditStates::Girdle: return {num::Format(p.Girdle[k], u"0.0"), "GIRDLE %", "ScGrd"};
    case 7: return {num::Format(p.Obj_Rot_z[k], u"0.0"), general, {}};
    case 8:
        return {num::Format(perMm != 0 ? p.Diameter[k] * p.AspectRatio[k] / perMm : 0, u"0.00"), general, {}};
    case EditStates::TopCameraRotation: return {num::Format(p.Obj_Rot_y[k], u"0.0"), general, {}};
    case EditStates::Table: return {num::Format(st.stonemodel.TablePercent, u"0.0"), "TABLE %", "ScTbl"};
    default: return {NotAvailable, general, {}};
    }
}

// Returns the text the box should hold afterwards: the typed text when it was taken or is no
// number, the old value when the number was refused. The number flag says only that the text
// parsed, so it is true for a refused entry as well.
QString StoreParameterPopupText(Station& st, int16_t editState, const QString& text, bool* number) {
    float v = 0;
    const bool isNumber = ReadWholeNumber(text, v);
    if (number) *number = isNumber;
    if (!isNumber) return text;
    auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    const double perMm = st.definitions.PixelsPerMm;
    // The text the box is set back to: the value as it is shown.
    const QString shown = ParameterPopupShows(st, editState).Text;
    QString box = text;
    auto within = [&](double low, double high) { return v >= low && v <= high; };
    switch (editState) {
    case EditStates::PavilionAngle:
    case EditStates::CrownAngle:
    case EditStates::CrownHeight:
    case EditStates::Girdle:
        if (!within(0, 99)) {
            box = shown;
            break;
        }
        if (editState == EditStates::PavilionAngle) p.BottomAngle[k] = v;
        if (editState == EditStates::CrownAngle) p.TopAngle[k] = v;
        if (editState == EditStates::CrownHeight) p.CrownHeight[k] = v;
        if (editState == EditStates::Girdle) p.Girdle[k] = v;
        break;
    case 7:
    case EditStates::TopCameraRotation:
        if (!within(-360, 360)) {
            box = shown;
            break;
        }
        (editState == 7 ? p.Obj_Rot_z : p.Obj_Rot_y)[k] = v;
        break;
    case 8:
        if (!within(0, 99)) {
            box = shown;
            break;
        }
        // With no diameter there is no ratio to take: the ratio stays.
        if (p.Diameter[k] != 0) p.AspectRatio[k] = v * perMm / p.Diameter[k];
        break;
    case EditStates::Diameter:
        if (v == 0 || v >= 99) {
            box = shown;
            break;
        }
        p.Diameter[k] = v * perMm;
        break;
    case EditStates::Table:
        // The table itself is not stored; it is turned into the crown height that gives it at the
        // present crown angle. A table of 60 leaves 20 on each side, so at 45 degrees the height
        // becomes 20. The limits 20 and 90 are themselves refused.
        if (v > 20 && v < 90)
            p.CrownHeight[k] = 0.5 * (100 - v) * num::TanDeg(p.TopAngle[k]);
        else
            box = shown;  // a table no stone has: nothing changes
        break;
    default:
        box = shown;  // no parameter of its own: nothing changes
        break;
    }
    // The table lock keeps crown angle and crown height with the table of the last refresh.
    const double run = 0.5 * (100 - static_cast<double>(st.stonemodel.TablePercent));
    // Whichever of the two was edited stands and the other follows: with a table of 60 the run is
    // 20, so an angle of 45 gives a height of 20, and a height of 20 gives 45 back. This also runs
    // after a refused number, then from the stored values. The check on the run keeps the division
    // below from a zero.
    if (st.core.TableLock == 1 && run > 0) {
        if (editState == EditStates::CrownAngle) p.CrownHeight[k] = num::TanDeg(p.TopAngle[k]) * run;
        if (editState == EditStates::CrownHeight)
            p.TopAngle[k] = static_cast<float>(std::atan(p.CrownHeight[k] / run) / num::DegreeFactor);
    }
    return box;
}

dianm::dianm(Station& st) : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), st_(st) {
    setObjectName("dianm");
    // It stands beside the side-panel box it changes.
    KeepWindowWherePut(this);
    // Leaves the corners outside the rounded picture of paintEvent see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(240, 84);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 8);
    layout->setSpacing(2);
    ScxLABEL = new QLabel("PARAMETER", this);
    ScxLABEL->setObjectName("ScxLABEL");
    ScxLABEL->setAlignment(Qt::AlignCenter);
    ScxLABEL->setStyleSheet("QLabel { color: yellow; background: transparent; font: bold 14pt; }");
    Text1 = new QLineEdit(this);
    Text1->setObjectName("Text1");
    Text1->setAlignment(Qt::AlignCenter);
    Text1->setStyleSheet("QLineEdit { font: bold 16pt; }");
    // Sends the box's keys through eventFilter first; without it Enter and Escape would not close
    // the popup.
    Text1->installEventFilter(this);
    layout->addWidget(ScxLABEL);
    layout->addWidget(Text1);
}

void dianm::paintEvent(QPaintEvent*) {
    // The popup's picture: only it, the label and the box show.
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, QColor(40, 60, 120, 235));
    shade.setColorAt(1, QColor(10, 20, 60, 235));
    g.setBrush(shade);
    g.setPen(QPen(QColor(200, 200, 255), 2));
    // Drawn one pixel inside the edge, since the pen is 2 wide and centred on the outline;
    // otherwise its outer half would be cut off.
    g.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 14, 14);
}

void dianm::Form_Load(bool topmost) {
    st_.View().SetClockRunning(false);
    // Qt hides a widget when its window flags change, so this has to come before show().
    if (topmost) setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const ParameterPopupView view = ParameterPopupShows(st_, st_.core.EditState);
    Text1->setText(view.Text);
    ScxLABEL->setText(view.Label);
    // With the panel at 1000, 50 and the result box 300 below its top, the popup goes to x = 1000
    // - 247 = 753 and y = 50 + 300 + 40 = 390. Without a result box it keeps its own height on the
    // screen, and without a side panel it is not moved.
    if (Auto_Form3* panel = st_.windows.Find<Auto_Form3>()) {
        QPoint at(panel->x() - LeftOfPanel, y());
        if (!view.LevelBox.isEmpty())
            if (auto* box = panel->findChild<QWidget*>(view.LevelBox))
                at.setY(panel->y() + box->mapTo(panel, QPoint(0, 0)).y() + BelowBox);
        move(at);
    }
    show();
    raise();
    activateWindow();
    Text1->setFocus();
    Text1->selectAll();
}

void dianm::Form_Unload() {
    bool number = false;
    const int16_t state = st_.core.EditState;
    const QString text = StoreParameterPopupText(st_, state, Text1->text(), &number);
    Text1->setText(text);
    RefreshProportions(st_);
    // A refused number puts the old value into the side panel's box too; text that is no number
    // leaves that box as it was.
    if (number)
        if (Auto_Form3* panel = st_.windows.Find<Auto_Form3>())
            if (QLineEdit* box = SidePanelBoxOf(*panel, state)) box->setText(text);
    st_.View().SetClockRunning(true);
}

// Escape does not cancel: it stores the text just as Enter does.
void dianm::Text1_KeyDown(int key) {
    if (key != Qt::Key_Escape && key != Qt::Key_Return && key != Qt::Key_Enter) return;
    Form_Unload();
    st_.windows.Release<dianm>();
    Tell(st_.events.Commands.CommandWanted, KeyCommand::ChangeCheck);
}

bool dianm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            Text1_KeyDown(key);
            // The key ends here, so the line edit does not handle it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The startup flag serves as the topmost argument: while it is clear, the popup is not told to
// stay above other windows.
void ShowParameterPopup(Station& st) { st.windows.Get<dianm>(st).Form_Load(st.core.StartupDoneFlag); }
