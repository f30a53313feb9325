// The bruting panel's small controls: zoom and transparency switches, guide lines, the panel's
// own safety and off-time boxes with the brut line, "My Auto", the file and optimize buttons,
// the run-time scan and the buttons handed on to the side panel.
#include "bruting/panel_controls.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_panel_internal.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "definitions/definitions_services.h"
#include "mapping3d/mapping3d_services.h"
#include "measurement/measurement_services.h"
#include "stonemodel/stonemodel_services.h"

namespace {

const QColor Green(0, 200, 0);
const QColor Red(255, 0, 0);

bool GuideLinesShown(const Station& st) { return Setting(st, GeneralSlot::TableBlocker) == 1; }

// A box that does not exist counts as 0.
double BoxNumber(const QLineEdit* box) { return box ? num::ReadNumber(box->text()) : 0; }

// The zoom picture: the enlarged region of the measuring view while the zoom button reads "ZOOM".
class ZoomPicture : public QWidget {
public:
    ZoomPicture(Station& st, QWidget* parent) : QWidget(parent), st_(st) {
        setObjectName("Picture2");
        setMinimumSize(160, 80);
        timer_ = new QTimer(this);
        timer_->setInterval(500);
        // Switching the zoom off only clears ZoomActive. The timer finds that out at its next tick
        // and stops itself, so nobody outside has to reach it.
        connect(timer_, &QTimer::timeout, this, [this] {
            if (st_.measurement.ZoomActive)
                update();
            else
                timer_->stop();
        });
        // Covers a panel that is built while the zoom is already on.
        Follow();
    }
    // Repaints every 500 ms while the zoom is on; the timer stops with it.
    void Follow() {
        if (st_.measurement.ZoomActive) timer_->start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The black ground is what remains visible when there is no picture. A picture is
        // stretched to the whole widget, without keeping its proportions.
        p.fillRect(rect(), Qt::black);
        const QImage& picture = st_.measurement.ZoomPicture;
        if (!picture.isNull()) p.drawImage(rect(), picture);
    }

private:
    Station& st_;
    QTimer* timer_ = nullptr;
};

// Focus, Enter and double clicks of the panel's value boxes.
class BoxEvents : public QObject {
public:
    // The panel is the parent, so the filter lives as long as the boxes it watches.
    BoxEvents(Station& st, Auto_Form5& w) : QObject(&w), st_(st), w_(w) { setObjectName("BoxEvents"); }

    // The pixel box's text at the moment it got the focus; MyPixAfterLeaving falls back on it.
    QString rememberedMyPix;

protected:
    // Returning true swallows the event, which is done for double clicks and Enter. Focus events
    // are acted on and then passed to the base class, so that the line edit still does its own
    // focus handling.
    bool eventFilter(QObject* watched, QEvent* e) override {
        const QEvent::Type type = e->type();
        if (watched == w_.ZoetTimeVal_text || watched == w_.OfftimeVal) {
            auto* box = static_cast<QLineEdit*>(watched);
            if (type == QEvent::MouseButtonDblClick) {
                SetValueBoxMode(st_, box, 1, false);
                return true;
            }
            if (type == QEvent::FocusOut) {
                if (box == w_.ZoetTimeVal_text)
                    ZoetTimeVal_text_LostFocus(st_, w_);
                else
                    OfftimeVal_LostFocus(st_, w_);
            } else if (type == QEvent::KeyPress && IsEnter(e)) {
                // Enter in the zoet box does more than leaving it: it also places the brut line.
                // For the off-time box both ways run the same function.
                if (box == w_.ZoetTimeVal_text)
                    ZoetTimeVal_text_Enter(st_, w_);
                else
                    OfftimeVal_LostFocus(st_, w_);
                return true;
            }
        } else if (watched == w_.TxtMyPix) {
            if (type == QEvent::FocusIn) {
                rememberedMyPix = w_.TxtMyPix->text();
                // Selecting is put off to the next turn of the event loop, because the mouse press
                // that gave the focus would otherwise place the cursor and drop the selection.
                QTimer::singleShot(0, w_.TxtMyPix, &QLineEdit::selectAll);
            } else if (type == QEvent::FocusOut) {
                w_.TxtMyPix->setText(MyPixAfterLeaving(w_.TxtMyPix->text(), rememberedMyPix));
            } else if (type == QEvent::KeyPress && IsEnter(e)) {
                // Moving the focus away raises FocusOut on the box, and the branch above then
                // checks the text. Enter therefore needs no check of its own.
                w_.CHKMyAuto->setFocus();
                return true;
            }
        } else if (watched == w_.tmic && type == QEvent::MouseButtonDblClick) {
            tmic_DblClick(st_);
            return true;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    // Call it only for key events: the cast is unchecked, so the callers test for KeyPress first.
    // Key_Return is the main key, Key_Enter the one on the keypad.
    static bool IsEnter(QEvent* e) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    Station& st_;
    Auto_Form5& w_;
};

QPushButton* Button(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

QLabel* Label(QWidget* parent, const QString& name, const QString& caption) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
}

// The maximum of a time scroll from its register line, when the line holds a whole number.
void TakeRegisterMaximum(Station& st, QScrollBar* bar, int line) {
    bool ok = false;
    const double v = num::ReadNumber(HeldRegisterText(st, line), &ok);
    // A value below the bar's minimum, above 32000 or not readable leaves the maximum set by the
    // caller. With the zoet bar's 0..250, a register value of 300 makes it 0..300.
    if (ok && v >= bar->minimum() && v <= 32000) bar->setMaximum(num::NearestInt(v));
}

}  // namespace

// ---- Computations ----

bool IsBoxNumber(const QString& text) { return !text.trimmed().isEmpty() && IsNumberText(text); }

// CrownHeight and Girdle are percentages of the diameter, hence the factor 0.01. For TABLE, a plan
// at y 100 with diameter 200, crown 15 and girdle 3 puts the line at 100 - 18 * 200 * 0.01 = 64.
// PAVILION and CROWN use the slope instead: tan of the angle times half the diameter, so 45
// degrees with diameter 200 gives 100. An unknown option returns before anything is changed,
// BrutTargetOption included.
void PlaceGuideLine(Station& st, int option) {
    auto& p = st.stonemodel.Plans;
    const int cur = st.stonemodel.PlanSlot;
    const double d = p.Diameter[0];
    switch (option) {
    case GuideTable:
        st.stonemodel.YLineAngle = 0;
        p.Obj_Rot_z[0] = -180;
        st.core.XLinePosition =
            static_cast<float>(p.Obj_Pos_y[0] - (p.CrownHeight[0] + p.Girdle[0]) * d * 0.01);
        break;
    case GuidePavilion:
        st.stonemodel.YLineAngle = static_cast<float>(p.BottomAngle[0]);
        p.Obj_Rot_z[0] = 0;
        st.core.XLinePosition =
            static_cast<float>(p.Obj_Pos_y[0] - std::tan(p.BottomAngle[cur] * num::DegreeFactor) * d * 0.5);
        break;
    case GuideCrown:
        st.stonemodel.YLineAngle = static_cast<float>(p.TopAngle[0]);
        p.Obj_Rot_z[0] = -180;
        st.core.XLinePosition = static_cast<float>(p.Obj_Pos_y[0] - p.Girdle[0] * d * 0.01 -
                                                   std::tan(p.TopAngle[cur] * num::DegreeFactor) * d * 0.5);
        break;
    default: return;
    }
    st.bruting.BrutTargetOption = static_cast<int16_t>(option);
}

void PlaceBrutLine(Station& st, double m) {
    // Without a result from BrutLineForTarget the line stays where it is.
    if (const auto line = BrutLineForTarget(st, m)) st.core.BrutLine = *line;
}

QString MyPixAfterLeaving(const QString& text, const QString& remembered) {
    QString t = text;
    // An empty text is not replaced by the remembered one but goes straight to the range test. The
    // remembered text has to pass that test too: "abc" with "3" remembered gives "3", with "12"
    // remembered it gives "1".
    if (!t.isEmpty() && !IsBoxNumber(t)) t = remembered;
    const double v = num::ReadNumber(t);
    if (v > 10 || v < 1) return "1";
    return t;
}

// ---- Handlers ----

void Command2_Click(Station& st, Auto_Form5& w) {
    // The caption is the switch's state and names the mode in force. Any text other than "ZOOM",
    // such as the "Normal" set at creation, makes the next click turn the zoom on. Changing the
    // caption text elsewhere would break the toggle.
    if (w.Command2->text() != "ZOOM") {
        w.Command2->setText("ZOOM");
        st.measurement.ZoomActive = true;
        // Follow belongs to ZoomPicture alone, so the widget is cast back. The restart is needed
        // because the timer stops itself while the zoom is off.
        if (auto* zoom = dynamic_cast<ZoomPicture*>(w.Picture2)) zoom->Follow();
        return;
    }
    ShowZoomNormal(st, w);
}

void ShowZoomNormal(Station& st, Auto_Form5& w) {
    w.Command2->setText("NORMAL");
    st.measurement.ZoomActive = false;
    // The stored picture is blacked out as well, since the repaint below draws it again and would
    // otherwise show the last zoomed region.
    if (!st.measurement.ZoomPicture.isNull()) st.measurement.ZoomPicture.fill(Qt::black);
    if (w.Picture2) w.Picture2->update();
}

void Command3_Click(Station& st) {
    // The "Diamond 3D" overlay object keeps the flag: set means the colour key is in force next.
    auto& diamond = st.measurement.OverlayColorTable[0];
    constexpr uint32_t Magenta = 0xFF00FF;
    // The flag is kept in the station and not in the button, so a click and ToggleOpaqueButton
    // work on the same state. From Fill 0 a press sets 1 and passes the overlay's own opacity; the
    // next one sets 0 and passes 150.
    if (diamond.Fill != 0) {
        diamond.Fill = 0;
        SetMainTransparency(st, Magenta, 150, 1);
    } else {
        diamond.Fill = 1;
        SetMainTransparency(st, Magenta, diamond.Opacity, 2);
    }
}

void Option1_Click(Station& st, int index) {
    PlaceGuideLine(st, index);
    RefreshProportions(st);
}

void ZoetTimeVal_text_LostFocus(Station& st, Auto_Form5& w) {
    QLineEdit* box = w.ZoetTimeVal_text;
    SetValueBoxMode(st, box, 2, true);
    if (!IsBoxNumber(box->text())) box->setText(st.bruting.RememberedBoxText);
    bool ok = false;
    const int16_t v = num::ToInt16(num::ReadNumber(box->text()), &ok);
    // A number that does not fit 16 bits is dropped, and the box shows the scroll bar's value
    // again.
    if (!ok) {
        box->setText(QString::number(w.ZoetTime->value()));
        return;
    }
    // The range gives way to the typed value: with 0..250, typing 300 raises the maximum to 300.
    // Otherwise setValue would cut it to 250.
    if (v < w.ZoetTime->minimum() || v > w.ZoetTime->maximum()) w.ZoetTime->setMaximum(v);
    // If the value differs, this raises valueChanged and so runs ZoetTime_Change, which updates
    // the box, the feed bar and the rest to feed.
    w.ZoetTime->setValue(v);
}

void ZoetTimeVal_text_Enter(Station& st, Auto_Form5& w) {
    ZoetTimeVal_text_LostFocus(st, w);
    // Comes after the zoet time has been taken over; the line's distance is read from the safety
    // box.
    PlaceBrutLine(st, num::ReadNumber(w.Mic11->text()));
}

void ZoetTime_Change(Station& st, Auto_Form5& w) {
    const int v = w.ZoetTime->value();
    w.ZoetTimeVal_text->setText(QString::number(v));
    if (v > 0) SetZTimeMaximum(st, v);
    // The amount left to feed: target 120 and safety 20 leave 100, so the bar runs 0..100 and
    // TMICL shows 100. The clamp below keeps the rounding within an int. With target 10 and safety
    // 25 the bar gets 0..1, while TMICL shows -15.
    const double left = st.core.Job.Target.Value - st.core.Job.Safety.Value;
    if (BoxNumber(w.tmic) > 0 || v > 0) {
        // Nothing left to feed shows an empty bar (a range of 0..0 would be Qt's busy bar).
        const int maximum = num::NearestInt(std::clamp(left, -2.0e9, 2.0e9));
        st.bruting.FeedBar.SetRange(0, std::max(1, maximum));
        ShowSidePanelRunLook(st);
    }
    SetJobText(st, "TMICL", num::GeneralText(left));
}

void OfftimeVal_LostFocus(Station& st, Auto_Form5& w) {
    QLineEdit* box = w.OfftimeVal;
    // Copied before the box mode is switched, so that the fallbacks below use the text that was
    // held on entry.
    const QString remembered = st.bruting.RememberedBoxText;
    SetValueBoxMode(st, box, 2, true);
    if (!IsBoxNumber(box->text())) box->setText(remembered);
    const double v = num::ReadNumber(box->text());
    // Unlike the zoet box, this one does not widen its range: with 1..60, a typed 75 is refused.
    // The remembered number then goes back to the scroll bar and its text to the box; with nothing
    // remembered, the box shows the bar's value.
    if (w.OffTime->maximum() >= v && v >= w.OffTime->minimum()) {
        w.OffTime->setValue(num::NearestInt(v));
    } else {
        bool ok = false;
        const int16_t back = num::ToInt16(num::ReadNumber(remembered), &ok);
        if (ok) w.OffTime->setValue(back);
        box->setText(remembered.isEmpty() ? QString::number(w.OffTime->value()) : remembered);
    }
    // After Enter this takes the focus from the box, whose FocusOut event then brings control here
    // once more with the settled text.
    w.OffTime->setFocus();
}

void BtnLoad_Click(Station& st, Auto_Form5& w) {
    // Refused before a file is chosen while a job pauses (the button is off while it runs).
    if (RefuseMachineCommand(st, GuardedCommand::RegisterLoad)) return;
    const QString path = QFileDialog::getOpenFileName(&w, "Load My Settings", st.ProgramFolder(),
                                                      "Settings Files (*.STS);;All Files (*.*)");
    // A cancelled dialog returns an empty path; nothing is loaded.
    if (path.isEmpty()) return;
    LoadBrutingProgram(st, path);
    st.View().Focus();
}

void LBOptimize_Click(Station& st) {
    // Divided as doubles and then rounded: 216.67 becomes 217 and 593.33 becomes 593, where
    // integer division would give 216 for the first.
    ShowOptimizeResults(st, num::NearestInt(3250 / 15.0), num::NearestInt(8900 / 15.0), false);
}

void RunTimeScan(Station& st) {
    auto& r = st.bruting;
    const auto& p = st.stonemodel.Plans;
    // The edge is compared with the plan's right end, radius plus x position. ScanEdgeMax -520,
    // diameter 800 and x 50 give 520 - 450 = 70 for RemainingMicrons. Both sides are converted to
    // 16 bits before the subtraction.
    RotateM2(st, 1);
    Delay(st, 10);
    // The photo scan itself returns at once: ScanEdgeMax keeps its value.
    r.RemainingMicrons =
        num::ToInt16(std::fabs(r.ScanEdgeMax)) - num::ToInt16(p.Diameter[0] * 0.5 + p.Obj_Pos_x[0]);
    // Guards the division; with no scale set, TxtPix keeps its text. A maximum of 830 against
    // diameter 800 at 60 pixels per mm shows "0.500".
    if (st.definitions.PixelsPerMm != 0)
        SetJobText(st, "TxtPix",
                   num::Format((st.measurement.ViewDiameterStats.Maximum - p.Diameter[0]) /
                                   st.definitions.PixelsPerMm,
                               u"0.000"));
    // Counterpart of the RotateM2 call at the top. An early return added between the two would
    // skip it.
    RotateM2(st, 0);
}

// ---- Services the key dispatchers and the main window press ----

void ToggleZoomButton(Station& st) { Command2_Click(st, GetAuto_Form5(st)); }

void ToggleOpaqueButton(Station& st) { Command3_Click(st); }

void tmic_MouseDown(Station& st, int button, int, double, double) {
    // A right press opens the feed-step list at the current step.
    if (button == 2) GetAuto_Form5(st).ShowFeedSteps();
}

void tmic_DblClick(Station& st) {
    Auto_Form5& w = GetAuto_Form5(st);
    const bool on = w.CHKMyAuto->isChecked();
    w.CHKMyAuto->setChecked(!on);
    // Here on is still the state before the double click: switching My Auto on turns the figure
    // red, switching it off turns it green.
    SetForeColour(w.tmic, on ? Green : Red);
}

// ---- The controls ----

void CreatePanelControls(Auto_Form5& w, Station& st) {
    // Command1, TxtMyPix and tmic are not created here and must exist before this runs. The scroll
    // bars are connected only after their ranges are set, so building the panel runs none of their
    // handlers.
    QGridLayout* grid = w.Grid;
    auto* events = new BoxEvents(st, w);

    // Zoom and alignment assistance.
    auto* views = new QFrame(&w);
    views->setObjectName("ViewControls");
    auto* v = new QGridLayout(views);
    w.Label15 = Label(views, "Label15", "ZOOM  ASSISTANCE");
    w.Label14 = Label(views, "Label14", "ALIGNMENT ASSISTANCE");
    w.Command2 = Button(views, "Command2", "Normal");
    w.Command3 = Button(views, "Command3", "Opaque");
    w.Picture2 = new ZoomPicture(st, views);
    // The order must match GuideLineOption, because the loop index is passed on as the option.
    const char* options[3] = {"TABLE", "PAVILION", "CROWN"};
    for (int i = 0; i < 3; ++i) {
        w.Option1[i] = new QRadioButton(options[i], views);
        w.Option1[i]->setObjectName(QString("Option1(%1)").arg(i));
        // The setting is read once, while the panel is built; these lines do not follow a later
        // change.
        w.Option1[i]->setVisible(GuideLinesShown(st));
        v->addWidget(w.Option1[i], 4, i);
        // clicked is not raised by setChecked, so marking a button from code does not move the
        // guide line.
        QObject::connect(w.Option1[i], &QRadioButton::clicked, &w, [&st, i] { Option1_Click(st, i); });
    }
    v->addWidget(w.Label15, 0, 0, 1, 3);
    v->addWidget(w.Picture2, 1, 0, 1, 3);
    v->addWidget(w.Command2, 2, 0);
    v->addWidget(w.Command3, 2, 1);
    // Adding the button to this layout also makes the frame its parent.
    v->addWidget(w.Command1, 2, 2);  // the run-time scan, shown while a run runs
    v->addWidget(w.Label14, 3, 0, 1, 3);

    // The panel's own safety and off-time boxes.
    w.Picture5 = new QFrame(&w);
    w.Picture5->setObjectName("Picture5");
    w.Picture5->setFrameShape(QFrame::StyledPanel);
    auto* f = new QGridLayout(w.Picture5);
    w.Label2 = Label(w.Picture5, "Label2", QString("  Safety (") + QChar(181) + ")");
    w.Mic11 = new PanelPicture(w.Picture5);
    w.Mic11->setObjectName("Mic11");
    w.Mic11->setText("1");
    w.ZoetTimeVal_text = new QLineEdit("0", w.Picture5);
    w.ZoetTimeVal_text->setObjectName("ZoetTimeVal_text");
    w.ZoetTimeVal_text->setReadOnly(true);
    w.ZoetTime = new QScrollBar(Qt::Horizontal, w.Picture5);
    w.ZoetTime->setObjectName("ZoetTime");
    w.ZoetTime->setRange(0, 250);
    // Must follow setRange, because the register value is checked against the bar's minimum.
    TakeRegisterMaximum(st, w.ZoetTime, RegisterLine::MaximumZoetTime);
    w.OfftimeVal = new QLineEdit("1", w.Picture5);
    w.OfftimeVal->setObjectName("OfftimeVal");
    w.OfftimeVal->setReadOnly(true);
    w.OffTime = new QScrollBar(Qt::Horizontal, w.Picture5);
    w.OffTime->setObjectName("OffTime");
    // The range lifts the bar's value from 0 to 1, which matches the "1" the box starts with; no
    // signal is connected yet to copy it.
    w.OffTime->setRange(1, 60);
    TakeRegisterMaximum(st, w.OffTime, RegisterLine::MaximumOffTime);
    w.CHKMyAuto = new QCheckBox("My Auto", w.Picture5);
    w.CHKMyAuto->setObjectName("CHKMyAuto");
    w.TxtMyPix->setParent(w.Picture5);
    // setParent hides a widget, so it has to be shown again.
    w.TxtMyPix->show();
    f->addWidget(w.Label2, 0, 0);
    f->addWidget(w.Mic11, 0, 1);
    f->addWidget(w.ZoetTimeVal_text, 1, 0);
    f->addWidget(w.ZoetTime, 1, 1);
    f->addWidget(Label(w.Picture5, "Label3", "Off time"), 2, 0, 1, 2);
    f->addWidget(w.OfftimeVal, 3, 0);
    f->addWidget(w.OffTime, 3, 1);
    f->addWidget(w.CHKMyAuto, 4, 0);
    f->addWidget(w.TxtMyPix, 4, 1);

    // Files, optimize and the buttons handed on to the side panel.
    auto* buttons = new QFrame(&w);
    buttons->setObjectName("PanelButtons");
    auto* b = new QGridLayout(buttons);
    w.BtnLoad = Button(buttons, "BtnLoad", "Load");
    w.BtnSave = Button(buttons, "BtnSave", "Save");
    w.LBOptimize = Button(buttons, "LBOptimize", "OPTIMIZE");
    w.Command4 = Button(buttons, "Command4", "Snap");
    w.Command7 = Button(buttons, "Command7", "Flip");
    w.Command8 = Button(buttons, "Command8", "RESET");
    w.Command10 = Button(buttons, "Command10", "ZUZ");
    w.Command11 = Button(buttons, "Command11", "P_ON");
    w.Command12 = Button(buttons, "Command12", "R_ON");
    int cell = 0;
    for (QPushButton* button : {w.BtnLoad, w.BtnSave, w.LBOptimize, w.Command4, w.Command7, w.Command8,
                                w.Command10, w.Command11, w.Command12}) {
        // Three buttons to a row: cell 4, "Flip", lands in row 1, column 1.
        b->addWidget(button, cell / 3, cell % 3);
        ++cell;
    }

    if (grid) {
        // Read once before anything is added: the first frame makes the grid wider, and a fresh
        // count would put the next frame in yet another column.
        const int column = grid->columnCount();
        grid->addWidget(views, 0, column, 6, 1);
        grid->addWidget(w.Picture5, 6, column, 3, 1);
        grid->addWidget(buttons, 9, column, 3, 1);
    }

    // The casts give the list one element type. A box added here also needs its own branch in
    // BoxEvents::eventFilter.
    for (QObject* box : {static_cast<QObject*>(w.ZoetTimeVal_text), static_cast<QObject*>(w.OfftimeVal),
                         static_cast<QObject*>(w.TxtMyPix), static_cast<QObject*>(w.tmic)})
        box->installEventFilter(events);
    // Passing the panel as context ends these connections when it is destroyed, so the captured
    // reference is not used afterwards.
    QObject::connect(w.Command2, &QPushButton::clicked, &w, [&st, &w] { Command2_Click(st, w); });
    QObject::connect(w.Command3, &QPushButton::clicked, &w, [&st] { Command3_Click(st); });
    QObject::connect(w.ZoetTime, &QScrollBar::valueChanged, &w, [&st, &w] { ZoetTime_Change(st, w); });
    QObject::connect(w.OffTime, &QScrollBar::valueChanged, &w,
                     [&w] { w.OfftimeVal->setText(QString::number(w.OffTime->value())); });
    QObject::connect(w.Mic11, &PanelPicture::clicked, &w, [&st] {
        SetJobText(st, "TMICL", num::GeneralText(st.core.Job.Target.Value - st.core.Job.Safety.Value));
    });
    QObject::connect(w.BtnLoad, &QPushButton::clicked, &w, [&st, &w] { BtnLoad_Click(st, w); });
    // Its body, a save dialog, is reached by nothing.
    QObject::connect(w.BtnSave, &QPushButton::clicked, &w, [] {});
    QObject::connect(w.LBOptimize, &QPushButton::clicked, &w, [&st] { LBOptimize_Click(st); });
    QObject::connect(w.Command1, &QPushButton::clicked, &w, [&st] { RunTimeScan(st); });
    QObject::connect(w.Command7, &QPushButton::clicked, &w, [&st] { TurnPlans(st); });
    QObject::connect(w.Command8, &QPushButton::clicked, &w, [&st] { SidePanelReset(st); });
    QObject::connect(w.Command10, &QPushButton::clicked, &w, [&st] { LoadZuzClick(st); });
    QObject::connect(w.Command11, &QPushButton::clicked, &w, [&st] { TogglePlanButton(st); });
    QObject::connect(w.Command12, &QPushButton::clicked, &w, [&st] { ToggleRearPlanButton(st); });
}
