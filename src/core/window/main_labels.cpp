// The main window's small controls over the measuring view: the hover label, the cursor image,
// the wheel pictures, the magnifier, the value labels and the labels that repeat bruting-panel
// buttons or hand command keys; and the field highlight that marks the quantity edited.
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <functional>
#include <map>

#include "bruting/bruting_services.h"
#include "core/commands/commands_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "core/window/measuring_view_mouse.h"
#include "display/display_services.h"
#include "mapping3d/mapping3d_services.h"
#include "measurement/measurement_services.h"

namespace {

// Null while the station has no main window; the functions below that call it test for that before
// touching a control.
main1* Main(const Station& st) { return st.windows.Find<main1>(); }

// Mouse events of a control, handled in place of the control's own.
class MouseEvents : public QObject {
public:
    // An unset handler lets its event go on to the control, a set one consumes it. Resized is the
    // exception: it watches the event and the control still gets it.
    std::function<void(QMouseEvent*)> Press, Move, DblClick, Click;
    std::function<void(QWheelEvent*)> Wheel;
    std::function<void()> Resized;

    // The filter is a child of the control it watches and goes with it, so callers create one with
    // a bare new and keep no pointer for cleanup.
    explicit MouseEvents(QWidget* w) : QObject(w) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = static_cast<QWidget*>(o);
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            // A control with just Click swallows the press as well, because pressed_ set here is
            // what lets the release count as a click.
            if (!Press && !Click) return false;
            pressed_ = true;
            if (Press) Press(static_cast<QMouseEvent*>(e));
            return true;
        case QEvent::MouseButtonRelease: {
            if (!Click && !Press) return false;
            auto* me = static_cast<QMouseEvent*>(e);
            // A click is the left button's, as on any label; other buttons only press.
            if (pressed_ && me->button() == Qt::LeftButton && w->rect().contains(me->position().toPoint()) &&
                Click)
                Click(me);
            // Cleared on the release of whichever button, so a click needs a fresh press on this
            // control first.
            pressed_ = false;
            return true;
        }
        case QEvent::MouseButtonDblClick:
            if (!DblClick) return false;
            // Qt sends press, release, double-click, release. With pressed_ cleared, the last
            // release does not run Click on top of DblClick. Without a DblClick handler the flag
            // is still false from the first release, so a quick double-click gives one Click.
            pressed_ = false;
            DblClick(static_cast<QMouseEvent*>(e));
            return true;
        case QEvent::MouseMove:
            if (!Move) return false;
            Move(static_cast<QMouseEvent*>(e));
            return true;
        case QEvent::Wheel:
            if (!Wheel) return false;
            Wheel(static_cast<QWheelEvent*>(e));
            return true;
        case QEvent::Resize:
            if (Resized) Resized();
            return false;
        default: return false;
        }
    }

private:
    bool pressed_ = false;
};

// Changing the palette alone is not enough: a plain label leaves its background unpainted until
// auto-fill is turned on.
void SetBack(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(w->backgroundRole(), c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QLabel* NewLabel(QWidget* parent, const QString& name, const QString& caption = QString()) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
}

// The image list of the cursor image: the quantities by their edit state (13 the table).
QPixmap ListImage(int index) {
    static const std::map<int, const char*> captions{{1, "Pos"}, {2, "Bot"}, {3, "Top"}, {4, "Hgt"},
                                                     {5, "Dia"}, {6, "Grd"}, {9, "Rot"}, {10, "X"},
                                                     {12, "["},  {13, "Tbl"}};
    const auto it = captions.find(index);
    // An index without a caption gives a null pixmap, which ShowCursorImage takes as "keep the
    // picture that is there".
    if (it == captions.end()) return {};
    QPixmap pix(28, 20);
    pix.fill(QColor(255, 255, 192));
    QPainter p(&pix);
    p.setPen(Qt::black);
    // Qt's one-pixel outline falls one pixel outside the given width and height, so 27 by 19
    // frames the full 28 by 20 pixmap.
    p.drawRect(0, 0, 27, 19);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 28, 20), Qt::AlignCenter, it->second);
    return pix;
}

const QColor StartBack(150, 255, 150), PauseBack(255, 106, 2), StopBack(255, 150, 150);

// The caption names what the next click does, not the present state: a started run reads PAUSE.
// Label9_Click changes the flag first and then calls this.
void ShowRunLabels(main1& w, const Station& st) {
    const bool started = st.core.RunLabelStarted;
    w.Label9[0]->setText(started ? "PAUSE" : "START");
    SetBack(w.Label9[0], started ? PauseBack : StartBack);
}

// Both feed labels take the colour but just the first gets its caption here; the text of
// label10[1] is set by the callers.
void ShowFeedLabels(main1& w, const Station& st) {
    const bool manual = st.core.FeedLabelManual;
    w.label10[0]->setText(manual ? "Manual" : "Auto-Feed");
    for (QLabel* l : w.label10) SetBack(l, manual ? QColor(255, 0, 0) : QColor(0, 255, 0));
}

// Places the controls for the view's size.
void PlaceControls(main1& w) {
    // Runs on each resize of the view and once at the end of CreateMeasuringViewControls. It uses
    // the labels without null tests, so they must exist before a resize reaches the view.
    const int W = w.piicture1->width(), H = w.piicture1->height();
    w.Cur_img->setGeometry(4, 4, 28, 20);
    // The five pictures sit 44 apart round the middle: in a view 640 wide they start at 210, 254,
    // 298, 342 and 386.
    for (int i = 0; i < 5; ++i) w.Picture1[i]->setGeometry(W / 2 - 110 + 44 * i, 4, 40, 22);
    w.Label1[7]->adjustSize();
    w.Label1[7]->move(W / 2 - 120, H - 35);
    // Six labels of 56, one of 70 and the gaps of 4 between them take 430 pixels, so the row
    // starting at W - 480 ends 50 short of the right edge. Another label or a wider one uses up
    // that room.
    int x = W - 480;  // the corner stays clear
    for (QLabel* l :
         {w.Label9[0], w.Label9[1], w.label10[0], w.label10[1], w.Label_com[0], w.Label_com[1], w.Label3}) {
        const int width = l == w.label10[0] ? 70 : 56;
        l->setGeometry(x, H - 26, width, 22);
        x += width + 4;
    }
}

}  // namespace

// The view and the nine Label1 labels must exist already, since they are used here and not made.
// The new controls become children of the view or of the magnifier, and Qt deletes them with their
// parent.
void CreateMeasuringViewControls(Station& st, main1& w) {
    QWidget* view = w.piicture1;
    // Without tracking, Qt reports moves over the view just while a button is held.
    view->setMouseTracking(true);
    auto* viewEvents = new MouseEvents(view);
    viewEvents->Resized = [&w] { PlaceControls(w); };

    w.Label4 = NewLabel(view, "Label4");
    w.Label4->setStyleSheet("color: yellow; font-weight: bold;");
    (new MouseEvents(w.Label4))->DblClick = [&st](QMouseEvent*) { HoverLabelDblClick(st); };

    w.Cur_img = NewLabel(view, "Cur_img");
    w.Cur_img->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The index is kept as a property beside the picture, where CursorImageIndex reads it back; 0
    // stands until a first picture is shown.
    w.Cur_img->setProperty("ImageIndex", 0);

    // The wheel pictures: one notch per 120 units of delta, with the keys held then.
    const char* wheelCaptions[5] = {"P0 x", "P1 x", "Ang", "[", "X"};
    for (int i = 0; i < 5; ++i) {
        QLabel* pic = w.Picture1[i] = NewLabel(view, QString("Picture1(%1)").arg(i), wheelCaptions[i]);
        pic->setAlignment(Qt::AlignCenter);
        pic->setFrameShape(QFrame::Box);
        SetBack(pic, QColor(192, 192, 192));
        auto* events = new MouseEvents(pic);
        events->Wheel = [&st, i, pic](QWheelEvent* e) {
            const QPoint d = e->angleDelta();
            // Part notches wait in the property: three events of 50 make 150, which runs one
            // action and keeps 30 for later. The horizontal value stands in when the vertical one
            // is 0, because Qt turns the wheel sideways with Alt held on some platforms.
            int delta = pic->property("wheelDelta").toInt() + (d.y() != 0 ? d.y() : d.x());
            const int modifier = ModifierCode(e->modifiers());
            for (; delta >= 120; delta -= 120) WheelAction(st, i, 1, modifier);
            for (; delta <= -120; delta += 120) WheelAction(st, i, -1, modifier);
            pic->setProperty("wheelDelta", delta);
            e->accept();
        };
    }

    // The magnifier, hidden until it is asked for.
    w.magnify_ = NewLabel(view, "magnify_");
    w.magnify_->setGeometry(0, 30, 240, 180);
    w.magnify_->setFrameShape(QFrame::Box);
    w.magnify_->setMouseTracking(true);
    SetBack(w.magnify_, Qt::black);
    w.Labelx = NewLabel(w.magnify_, "Labelx", "0");
    w.labely = NewLabel(w.magnify_, "labely", "0");
    w.cen_x1 = NewLabel(w.magnify_, "cen_x1", "0.000");
    w.cen_x2 = NewLabel(w.magnify_, "cen_x2", "0.000");
    int slot = 0;
    for (QLabel* l : {w.Labelx, w.labely, w.cen_x1, w.cen_x2}) {
        // The readouts let the mouse through, so moves and presses over them still reach the
        // magnifier's own handlers.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        SetBack(l, QColor(255, 255, 192));
        l->setGeometry(2 + 59 * slot++, 180 - 18, 57, 16);
    }
    w.magnify_->hide();
    auto* magnifier = new MouseEvents(w.magnify_);
    magnifier->Move = [&st, &w](QMouseEvent* e) {
        // The magnifier's centre is the point of the last refresh.
        const QPointF at = e->position();
        const QPointF& m = st.core.MagnifierPoint;
        // The picture is enlarged 20 times, so 20 pixels here are one in the view. With the
        // pointer at 140 in a width of 240 and a last point of 300, this shows (140 - 120) / 20 +
        // 300 + 1 = 302.000.
        w.Labelx->setText(num::Format((at.x() - w.magnify_->width() / 2.0) / 20 + m.x() + 1, u"0.000"));
        w.labely->setText(num::Format(m.y() + (at.y() - w.magnify_->height() / 2.0) / 20 + 1, u"0.000"));
    };
    magnifier->Press = [&w](QMouseEvent* e) {
        // A pick copies the readout the last move or refresh left, so Move has to keep Labelx
        // current. Left sets the first edge, right the second.
        if (e->button() == Qt::LeftButton) w.cen_x1->setText(w.Labelx->text());
        if (e->button() == Qt::RightButton) w.cen_x2->setText(w.Labelx->text());
    };
    magnifier->DblClick = [&st, &w](QMouseEvent*) {
        AlignCentreFromPicks(st, w.cen_x1->text(), w.cen_x2->text());
    };

    // The value labels: a double-click toggles the magnifier; a right press on the weight label
    // pops up the laboratories.
    for (int i = 0; i < 9; ++i) {
        auto* events = new MouseEvents(w.Label1[i]);
        events->DblClick = [&st](QMouseEvent*) { st.View().ToggleMagnifier(false); };
        // Having a Press handler makes MouseEvents consume the press on all nine labels, also
        // where the handler does nothing with it.
        events->Press = [&st, i](QMouseEvent* e) {
            if (i == 7 && e->button() == Qt::RightButton)
                PopupLaboratoryMenu(st, e->globalPosition().toPoint());
        };
    }
    w.Label1[7]->setText(st.stonemodel.MainWeightLabel);
    w.Label1[7]->setStyleSheet("color: white;");

    w.Label3 = NewLabel(view, "Label3", "LASER");
    (new MouseEvents(w.Label3))->Click = [&st](QMouseEvent*) { Label3_Click(st); };
    // These captions match the keys that Label_com_Click sends for index 0 and 1, so a change to
    // one needs the same change there.
    const char* keys[2] = {"j", ";"};
    for (int i = 0; i < 2; ++i) {
        w.Label_com[i] = NewLabel(view, QString("Label_com(%1)").arg(i), keys[i]);
        (new MouseEvents(w.Label_com[i]))->Click = [&st, i](QMouseEvent*) { Label_com_Click(st, i); };
        w.Label9[i] = NewLabel(view, QString("Label9(%1)").arg(i));
        (new MouseEvents(w.Label9[i]))->Click = [&st, i](QMouseEvent*) { Label9_Click(st, i); };
        w.label10[i] = NewLabel(view, QString("label10(%1)").arg(i));
        auto* feed = new MouseEvents(w.label10[i]);
        // A press of whichever button goes to tmic_MouseDown at once; a left release inside the
        // label then runs label10_Click as well.
        feed->Press = [&st](QMouseEvent* e) {
            tmic_MouseDown(st, MouseButtonCode(e->button()), ModifierCode(e->modifiers()), e->position().x(),
                           e->position().y());
        };
        feed->Click = [&st, i](QMouseEvent*) { label10_Click(st, i); };
    }
    for (QLabel* l :
         {w.Label3, w.Label_com[0], w.Label_com[1], w.Label9[0], w.Label9[1], w.label10[0], w.label10[1]}) {
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::Box);
        SetBack(l, QColor(192, 192, 192));
        // Plain text: no blended shades of the label colours over the measuring view.
        QFont f = l->font();
        f.setStyleStrategy(QFont::NoAntialias);
        l->setFont(f);
    }
    // Has to follow the loop above, which paints these labels grey and would wipe out the state
    // colours.
    ShowRunLabels(w, st);
    w.Label9[1]->setText("STOP");
    SetBack(w.Label9[1], StopBack);
    // STOP stays hidden until the first click on START, when Label9_Click shows it.
    w.Label9[1]->hide();
    ShowFeedLabels(w, st);
    w.label10[1]->setText("0.000");
    PlaceControls(w);
}

// ---- Cursor image, hover label, weight label ----

void ShowCursorImage(Station& st, int index) {
    main1* w = Main(st);
    if (!w || !w->Cur_img) return;
    const QPixmap pix = ListImage(index);
    if (!pix.isNull()) {
        w->Cur_img->setPixmap(pix);
        w->Cur_img->setProperty("ImageIndex", index);
    }
    w->Cur_img->update();
}

int CursorImageIndex(const Station& st) {
    const main1* w = Main(st);
    return w && w->Cur_img ? w->Cur_img->property("ImageIndex").toInt() : 0;
}

void SetHoverLabel(Station& st, const QString& caption, const QPointF* pos) {
    main1* w = Main(st);
    if (!w || !w->Label4) return;
    w->Label4->setText(caption);
    // No layout manages this label, so it must be resized to each new caption or a longer text
    // would be cut off. A null pos leaves it where it was.
    w->Label4->adjustSize();
    if (pos) w->Label4->move(pos->toPoint());
    w->Label4->raise();
}

void ShowMainWeightLabel(Station& st) {
    main1* w = Main(st);
    if (!w) return;
    w->Label1[7]->setText(st.stonemodel.MainWeightLabel);
    w->Label1[7]->adjustSize();
}

// ---- Field highlight ----

void ClearFieldHighlight(Station& st) {
    // The pointer shape is the one the key that changed the state chose.
    const int16_t state = st.core.EditState;
    ShowFieldHighlight(st, state);
    // The last call whose index has a picture wins. An index that ListImage does not know changes
    // nothing, so the picture set by an earlier call then stays.
    if (state == EditStates::Table) ShowCursorImage(st, 13);
    ShowCursorImage(st, state);
    if (state == EditStates::TopCameraRotation) ShowCursorImage(st, 9);
    if (state == EditStates::TwoClickDistance) ShowCursorImage(st, 10);
    RedrawOverlay(st);
}

// ---- Magnifier ----

void RefreshMagnifier(Station& st, double x, double y) {
    main1* w = Main(st);
    if (!w || !w->magnify_) return;
    // The Move handler measures from this point, so it must change together with the picture and
    // the two readouts.
    st.core.MagnifierPoint = QPointF(x, y);
    const int mw = w->magnify_->width(), mh = w->magnify_->height();
    // A twentieth of the magnifier's size is taken from the view, which gives the 20-fold
    // enlargement: 240 by 180 shows 12 by 9 view pixels. The Move handler divides by the same 20.
    const double w5 = num::Nearest(0.05 * mw), h5 = num::Nearest(0.05 * mh);
    GrabFrame(st);
    const QImage& frame = st.measurement.MeasuringPicture;
    QPixmap shown(mw, mh);
    shown.fill(Qt::black);
    if (!frame.isNull()) {
        // The frame as the view shows it, stretched to the view; the part round the pointer.
        const QSize view = w->piicture1->size();
        // Converts view pixels to frame pixels: a frame 1280 wide in a view 640 wide gives 2, so
        // 12 view pixels take 24 of the frame. The max keeps a view of zero width from dividing by
        // zero.
        const double sx = frame.width() / double(std::max(1, view.width()));
        const double sy = frame.height() / double(std::max(1, view.height()));
        const QRectF source((x - w5 / 2) * sx, (y - h5 / 2) * sy, w5 * sx, h5 * sy);
        QPainter p(&shown);
        p.drawImage(QRectF(0, 0, mw, mh), frame, source);
    }
    w->magnify_->setPixmap(shown);
    w->Labelx->setText(num::Format(1 + x, u"0.000"));
    w->labely->setText(num::Format(1 + y, u"0.000"));
}

void AlignCentreFromPicks(Station& st, const QString& pick1, const QString& pick2) {
    bool ok1 = false, ok2 = false;
    const double a = num::ReadNumber(pick1, &ok1), b = num::ReadNumber(pick2, &ok2);
    const QString title = "Align a New center";
    // "0.000" is the text both pick labels start with, so it counts as not picked yet although it
    // reads as a number.
    if (!ok1 || !ok2 || pick1.trimmed() == "0.000" || pick2.trimmed() == "0.000") {
        st.Ask().Message(
            "Pick both edges first: a left click on one edge and a right click on the other "
            "in the magnifier.\nThe centre was not changed.",
            title, PromptIcon::Warning);
        return;
    }
    // The middle of the two edges, whichever was picked first: 310 and 330 give 320, and so do 330
    // and 310.
    const double now = a + (b - a) / 2;
    const double old = st.definitions.SideViewCentre.x();
    const PromptAnswer answer =
        st.Ask().Ask("Align a new Center  ?  Old = " + num::GeneralText(old) +
                         " New = " + num::GeneralText(now) + " Diff= " + num::GeneralText(now - old),
                     title, PromptIcon::Critical, PromptButtons::YesNoDefaultNo);
    if (answer != PromptAnswer::Yes) return;
    // The centre is held in two places, and both must change together. Nothing is written unless
    // the answer was Yes.
    st.definitions.SideViewCentre.setX(now);
    st.stonemodel.Plans.Obj_Pos_x[0] = now;
}

// ---- Labels ----

void Label9_Click(Station& st, int index) {
    main1* w = Main(st);
    auto& c = st.core;
    if (index == 0) {
        if (!c.RunLabelStarted)
            BtnStart_Click(st);
        else
            BtnPause_Click(st);
        // Flipped after the button's handler has run, so that handler still sees the old value.
        // The flag changes even with no main window to show it.
        c.RunLabelStarted = !c.RunLabelStarted;
        if (w) {
            ShowRunLabels(*w, st);
            w->Label9[1]->setText("STOP");
            SetBack(w->Label9[1], StopBack);
            w->Label9[1]->show();
        }
    } else {
        BtnReset_Click(st);
        c.RunLabelStarted = false;
        if (w) {
            ShowRunLabels(*w, st);
            w->Label9[1]->hide();
        }
    }
}

// The index is ignored: both feed labels act alike. The caption text is fetched last, after
// tmic_DblClick has run and the flag has flipped.
void label10_Click(Station& st, int) {
    tmic_DblClick(st);
    st.core.FeedLabelManual = !st.core.FeedLabelManual;
    if (main1* w = Main(st)) {
        ShowFeedLabels(*w, st);
        w->label10[1]->setText(FeedLabelText(st));
    }
}

void Label_com_Click(Station& st, int index) { HandleCommandKey(st, index == 0 ? 'j' : ';'); }

void Label3_Click(Station& st) {
    Label52_Click(st);
    st.View().Show();
}
