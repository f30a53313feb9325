// The measuring view's mouse, the wheel pictures and boxes, the field highlight, the magnifier
// and the main window's labels, on the station's main window with its side panel.
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "core/window/main_window_services.h"
#include "core/register/register_services.h"
#include "display/display_services.h"
#include "core/window/measuring_view_mouse.h"
#include "dispatch_fixture.h"
#include "platform/camera.h"

namespace {

QByteArray Repeat(const QByteArray& s, int n) {
    QByteArray out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct MeasuringViewMouse : DispatchFixture {
    QWidget* view() { return w().piicture1; }

    void Mouse(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier, QWidget* target = nullptr) {
        QWidget* t = target ? target : view();
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease
                                          ? Qt::NoButton
                                          : (type == QEvent::MouseMove ? heldButtons_ : button);
        if (type == QEvent::MouseButtonPress) heldButtons_ = button;
        if (type == QEvent::MouseButtonRelease) heldButtons_ = Qt::NoButton;
        QMouseEvent e(type, at, t->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      mods);
        QCoreApplication::sendEvent(t, &e);
    }
    void Press(QPointF at) { Mouse(QEvent::MouseButtonPress, at); }
    void MoveTo(QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Mouse(QEvent::MouseMove, at, Qt::NoButton, mods);
    }
    void Release(QPointF at) { Mouse(QEvent::MouseButtonRelease, at); }
    void Wheel(QWidget* t, int delta, Qt::KeyboardModifiers mods) {
        const QPointF c(t->width() / 2.0, t->height() / 2.0);
        QWheelEvent e(c, t->mapToGlobal(c), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase,
                      false);
        QCoreApplication::sendEvent(t, &e);
    }
    // A plan 0 that the hover test and the drags work on, away from the X-line.
    void PlaceStone() {
        auto& p = plans();
        st().stonemodel.PlanSlot = 0;
        p.Obj_Pos_x[0] = 400;
        p.Obj_Pos_y[0] = 300;
        p.Diameter[0] = 200;
        p.BottomAngle[0] = 40;
        p.CrownHeight[0] = 15;
        p.Girdle[0] = 3;
        p.Obj_Rot_z[0] = 0;
        st().core.XLinePosition = 100;
        st().core.BrutLine = 180;  // the refresh keeps it above the stone
        st().measurement.ScaleWidth = 768;
        st().measurement.ScaleHeight = 576;
    }

private:
    Qt::MouseButtons heldButtons_ = Qt::NoButton;
};

// Counts the paint events of a widget.
struct PaintCounter : QObject {
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

}  // namespace

TEST_F(MeasuringViewMouse, HoverNamesTheLineUnderThePointer) {
    PlaceStone();
    plans().Obj_Rot_z[0] = 90;  // lying: the brut line is a row above the girdle
    const double culet = 300 - std::tan(40 * num::DegreeFactor) * 100;
    struct Case {
        const char* what;
        double x, y, diameter;
        int state;
        const char* caption;
    } cases[] = {
        {"20 px from the X-line is outside", 40, 120, 200, 0, ""},
        {"19.9 px from the X-line", 40, 119.9, 200, EditStates::XLine, "X-Line"},
        {"X-line grab point at the right edge", 728, 90, 200, EditStates::XLine, "X-Line"},
        {"the X-line's middle is no grab point", 384, 100, 200, 0, ""},
        {"brut line, a row", 728, 190, 200, EditStates::BrutingLine, "[-Brut"},
        {"diameter end", 300, 310, 200, EditStates::Diameter, "Dia"},
        {"culet", 400, culet + 5, 200, EditStates::PavilionAngle, "Bot"},
        {"girdle", 450, 306, 200, EditStates::Girdle, "Grd"},
        {"Pos wins over a coinciding Dia", 400, 300, 20, EditStates::Position, "Pos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plans().Diameter[0] = c.diameter;
        st().core.DragActive = 0;
        MoveTo({c.x, c.y});
        EXPECT_EQ(st().core.HoverState, c.state);
        EXPECT_EQ(w().Label4->text(), c.caption);
        if (c.state != 0) {
            EXPECT_EQ(w().Label4->pos(), QPointF(c.x - 25, c.y - 25).toPoint());
        }
    }
    // A double-click on the hover label takes the line named last.
    MoveTo({40, 110});
    QTest::mouseDClick(w().Label4, Qt::LeftButton);
    EXPECT_EQ(st().core.EditState, EditStates::XLine);
}

TEST_F(MeasuringViewMouse, TwoDimensionalDragAppliesTheIncrementEveryMoveAndRepaints) {
    PlaceStone();
    st().display.Overlay3D = 0;
    st().View().SetStill(QImage(768, 576, QImage::Format_RGB32));  // no live repaints
    Type("B");
    ASSERT_EQ(st().core.EditState, EditStates::PavilionAngle);
    PaintCounter paints;
    view()->installEventFilter(&paints);
    const QPointF press(200, 450);
    Press(press);
    const double pa = plans().BottomAngle[0];
    QCoreApplication::processEvents();

    // At the press point: no change, no repaint (the hover label, once placed, stays).
    MoveTo(press);
    QCoreApplication::processEvents();
    paints.Paints = 0;
    const int redraws = st().display.RedrawCount;
    MoveTo(press);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(plans().BottomAngle[0], pa);
    EXPECT_EQ(paints.Paints, 0);
    EXPECT_EQ(st().display.RedrawCount, redraws);

    // 30 pixels up, twice at the same place: +0.2 each time, each repainted.
    MoveTo({200, 420});
    QCoreApplication::processEvents();
    EXPECT_NEAR(plans().BottomAngle[0], pa + 0.2, 1e-9);
    EXPECT_GE(paints.Paints, 1);
    MoveTo({200, 420});
    EXPECT_NEAR(plans().BottomAngle[0], pa + 0.4, 1e-9);
    EXPECT_EQ(w().Label4->text(), "Bot");
    Release({200, 420});
    EXPECT_EQ(st().core.DragActive, 0);
    view()->removeEventFilter(&paints);
}

TEST_F(MeasuringViewMouse, ThreeDimensionalDragOfSlotZeroNetsTheSidewaysPart) {
    struct Case {
        const char* what;
        int16_t state;
        double dx, dy;
        double PlanParameters::*field;
        double change;
    } cases[] = {
        {"pavilion, 30 px left", EditStates::PavilionAngle, -30, 0, nullptr, 0.2},
        {"pavilion, 30 px up: the passes cancel", EditStates::PavilionAngle, 0, -30, nullptr, 0},
        {"girdle, 30 px up", EditStates::Girdle, 0, -30, nullptr, -0.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceStone();
        st().display.Overlay3D = 1;
        st().core.EditState = c.state;
        auto& value = c.state == EditStates::Girdle ? plans().Girdle[0] : plans().BottomAngle[0];
        const QPointF press(200, 450);
        Press(press);
        st().core.EditState = c.state;
        const double before = value;
        MoveTo(press + QPointF(c.dx, c.dy));
        EXPECT_NEAR(value, before + c.change, 1e-9);
        Release(press + QPointF(c.dx, c.dy));
    }
}

TEST_F(MeasuringViewMouse, PressRecordsThePointsAndPicksTheXLine) {
    PlaceStone();
    st().core.DragPoint = QPointF(7, 8);
    Press({50, 400});
    Release({50, 400});
    Press({60, 105});
    auto& h = st().core.PressHistory;
    EXPECT_EQ(h[0], QPointF(60, 105));
    EXPECT_EQ(h[1], QPointF(50, 400));  // the press before: three distinct points for Ctrl+O
    EXPECT_EQ(h[2], QPointF(7, 8));
    EXPECT_EQ(st().core.EditState, EditStates::XLine);
    EXPECT_EQ(st().core.DragActive, 1);
    Release({60, 105});
}

TEST_F(MeasuringViewMouse, DoubleClickPlacesTheLines) {
    struct Case {
        const char* what;
        int16_t state;
        int16_t runActive;
        double expectBrut, expectXLine;
    } cases[] = {
        {"brut line during a run stays", EditStates::BrutingLine, 1, 180, 100},
        {"brut line without a run", EditStates::BrutingLine, 0, 157, 100},
        {"X-line on the pointer's row", EditStates::XLine, 0, 180, 157},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceStone();
        plans().Obj_Rot_z[0] = 90;  // lying: the brut line is a row
        st().measurement.VideoOffsetX = 3;
        st().measurement.VideoOffsetY = 7;
        st().bruting.Run = c.runActive ? RunState::Running : RunState::Reset;
        Press({250, 150});
        Release({250, 150});
        st().core.EditState = c.state;
        MeasuringViewDblClick(st());
        EXPECT_DOUBLE_EQ(st().core.BrutLine, c.expectBrut);
        EXPECT_FLOAT_EQ(st().core.XLinePosition, c.expectXLine);
    }
    st().bruting.Run = RunState::Reset;
}

TEST_F(MeasuringViewMouse, TwoClickFeedMove) {
    auto& prompts = ts.Prompts();
    Auto_Form3& side = GetAuto_Form3(st());
    SetRegisterValue(st(), 19, "0");
    struct Case {
        const char* what;
        const char* step;
        double dy;
        const char* distance;
        const char* angle;
        QByteArray sent;
        bool refused;
    } cases[] = {
        {"2.35 mm straight down", "10", 235, "02.350 mm", " 90.0'", Repeat("G", 23) + Repeat("4546", 5),
         false},
        {"-0.004 mm rounds to no step", "10", -0.4, "00.004 mm", " 90.0'", "", false},
        {"step 0", "0", 235, "02.350 mm", " 90.0'", "", true},
        {"step abc", "abc", 235, "02.350 mm", " 90.0'", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetRegisterValue(st(), RegisterLine::FeedStepMulti, c.step);
        st().core.EditState = EditStates::TwoClickDistance;
        st().core.XLinePosition = 20;
        port->ClearWritten();
        prompts.History.clear();
        Press({300, 100});
        Release({300, 100 + c.dy});
        EXPECT_EQ(side.Label2[0]->text(), c.distance);
        EXPECT_EQ(side.Label2[1]->text(), c.angle);
        EXPECT_EQ(port->Written(), c.sent);
        ASSERT_EQ(prompts.History.size(), 1u);
        EXPECT_EQ(prompts.History[0].Icon, c.refused ? PromptIcon::Warning : PromptIcon::Information);
        EXPECT_EQ(st().core.EditState, c.refused ? EditStates::TwoClickDistance : EditStates::TwoClickDone);
        if (!c.refused) {
            EXPECT_EQ(side.Label2[3]->text(), "0");
        }
    }
    EXPECT_TRUE(prompts.History[0].Text.contains("not moved"));
}

TEST_F(MeasuringViewMouse, TheTwoClickFeedMoveUsesTheMicronsTypedInTheRegisterEditor) {
    SetRegisterValue(st(), 19, "0");
    SetRegisterValue(st(), RegisterLine::FeedStepMulti, "10");
    ASSERT_TRUE(SaveRegister(st()));
    // The operator types 5 into "Feed-Step Multiplier" and does not save: 2.35 mm is 470 steps,
    // 47 tens (at 10 it would be 23 tens and 5 steps).
    auto* box = RegisterHolderWindow(st(), 'E')->findChild<QLineEdit*>("TxtStepMulti");
    ASSERT_NE(box, nullptr);
    box->selectAll();
    QTest::keyClicks(box, "5");
    st().core.EditState = EditStates::TwoClickDistance;
    st().core.XLinePosition = 20;
    port->ClearWritten();
    Press({300, 100});
    Release({300, 335});
    EXPECT_EQ(port->Written(), Repeat("G", 47));
}

TEST_F(MeasuringViewMouse, WithTheMagnifierAPressRecordsOnlyAndTheFeedStillMoves) {
    PlaceStone();
    SetRegisterValue(st(), 19, "0");
    SetRegisterValue(st(), RegisterLine::FeedStepMulti, "10");
    QTest::mouseDClick(w().Label1[0], Qt::LeftButton);  // the magnifier shows
    ASSERT_TRUE(st().View().MagnifierShown());
    st().core.EditState = EditStates::TwoClickDistance;
    const double pa = plans().BottomAngle[0];
    Press({300, 105});  // on the X-line: not picked while the magnifier shows
    EXPECT_EQ(st().core.EditState, EditStates::TwoClickDistance);
    EXPECT_EQ(st().core.TwoClickPressPoint, QPointF(300, 105));
    MoveTo({300, 200});  // no drag edit, no readout
    EXPECT_DOUBLE_EQ(plans().BottomAngle[0], pa);
    port->ClearWritten();
    Release({300, 125});
    EXPECT_EQ(port->Written(), Repeat("G", 2));
    QTest::mouseDClick(w().Label1[3], Qt::LeftButton);
    EXPECT_FALSE(st().View().MagnifierShown());
}

TEST_F(MeasuringViewMouse, WheelOverThePictures) {
    auto& c = st().core;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    struct Case {
        const char* what;
        int picture;
        int delta;
        Qt::KeyboardModifiers mods;
        int16_t run;
        std::function<double()> value;
        double change;
    } cases[] = {
        {"Ctrl toward the operator over the X-line", 4, -120, ctrl, 0,
         [&] { return double(c.XLinePosition); }, -20},
        {"Shift over the angle offset in a run", 2, 120, shift, 1, [&] { return c.AngleOffset; }, 0},
        {"Shift over the angle offset", 2, 120, shift, 0, [&] { return c.AngleOffset; }, 4.5},
        {"Ctrl+Shift over plan 0: Ctrl first", 0, 120, ctrl | shift, 0, [&] { return plans().Obj_Pos_x[0]; },
         20},
        {"two notches over plan 1", 1, 240, Qt::NoModifier, 0, [&] { return plans().Obj_Pos_x[1]; }, 2},
        {"brut line in a run", 3, 120, Qt::NoModifier, 1, [&] { return c.BrutLine; }, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c.XLinePosition = 300;
        plans().Obj_Pos_y[0] = 300;
        plans().Diameter[0] = 200;
        c.BrutLine = 150;  // above the stone, where the refresh leaves it
        c.AngleOffset = 0;
        plans().Obj_Pos_x[0] = plans().Obj_Pos_x[1] = 384;
        st().bruting.Run = k.run ? RunState::Running : RunState::Reset;
        const double before = k.value();
        const int refreshes = Refreshes();
        Wheel(w().Picture1[k.picture], k.delta, k.mods);
        EXPECT_NEAR(k.value(), before + k.change, 1e-6);
        EXPECT_EQ(Refreshes(), refreshes + std::abs(k.delta / 120));  // also when nothing changed
    }
    st().bruting.Run = RunState::Reset;
}

TEST(TextBoxWheel, NotchesByTheModifiers) {
    struct Case {
        const char* text;
        int direction, modifier;
        double step;
        const char* after;
    } cases[] = {
        {"0.0005", -1, 0, 0.01, "0"},  // below 0
        {"6.5", 1, 0, 0.01, "6.501"},  // the diameter box: 0.001 a notch
        {"6.5", 1, 6, 0.01, "6.52"},   // Ctrl+Alt: 0.02
        {"abc", 1, 0, 0.01, "0.001"},  // no number counts as 0
        {"41", 1, 1, 1, "41.1"},       // Shift as no key
        {"41", -1, 2, 1, "40.8"},      // Ctrl
        {"41", 1, 3, 1, "41.5"},       // Shift+Ctrl
        {"41", 1, 4, 1, "41.3"},       // Alt
        {"41", 1, 5, 1, "42"},         // Shift+Alt
        {"41", 1, 7, 1, "41.1"},       // anything else
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextBoxWheelValue(c.text, c.direction, c.modifier, c.step), c.after)
            << c.text << " " << c.modifier;
}

TEST_F(MeasuringViewMouse, RotationDial) {
    st().core.AngleOffset = 0.125;
    RedrawPlanOutlines(st());
    EXPECT_DOUBLE_EQ(st().core.AngleOffset, 0.12);  // the tie goes to the even digit
    QImage dial(120, 120, QImage::Format_RGB32);
    QPainter p(&dial);
    PaintRotationDial(p, dial.size(), 30);
    p.end();
    // Antialiased lines: a channel may differ by 24, and a few edge pixels more.
    EXPECT_TRUE(MatchesBaseline(dial, "rotation_dial_30", 24, 12));
}

TEST_F(MeasuringViewMouse, FieldHighlightMarksTheEditedBox) {
    Auto_Form3& side = GetAuto_Form3(st());
    const QColor green(0, 255, 0), white(255, 255, 255);
    struct Case {
        int16_t state;
        QWidget* bold;
        QLineEdit* result;
        int image;
    } cases[] = {
        {1, side.ScMainTL, side.ScTht, 1},
        {2, side.ScMainP[1], side.ScBotA, 2},
        {3, side.ScMainP[2], side.ScCrnA, 3},
        {4, side.ScMainP[3], side.ScCrnH, 4},
        {5, side.ScMainP[0], side.ScDia, 5},
        {6, side.ScMainP[4], side.ScGrd, 6},
        {10, side.Mic11, nullptr, 10},
        {12, side.Mic11, nullptr, 12},
        {43, nullptr, nullptr, 13},
        {100, side.Label2[2], nullptr, 10},
        {0, nullptr, nullptr, -1},
    };
    QLineEdit* results[] = {side.ScTht, side.ScBotA, side.ScCrnA, side.ScCrnH, side.ScDia, side.ScGrd};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        const int imageBefore = CursorImageIndex(st());
        st().core.EditState = c.state;
        const int redraws = st().display.RedrawCount;
        ClearFieldHighlight(st());
        EXPECT_GT(st().display.RedrawCount, redraws);
        if (c.bold) {
            EXPECT_TRUE(c.bold->font().bold());
        }
        for (QLineEdit* r : results) EXPECT_EQ(BackColour(r), r == c.result ? green : white);
        for (int k = 1; k <= 8; ++k) EXPECT_EQ(!side.Line1[k]->isHidden(), k == c.state) << k;
        EXPECT_EQ(CursorImageIndex(st()), c.image < 0 ? imageBefore : c.image);
    }
    // The next state takes the marks off.
    EXPECT_FALSE(side.ScMainTL->font().bold());
    EXPECT_FALSE(side.Mic11->font().bold());
}

namespace {
// A camera whose every frame is a known pattern: a checkerboard of 1-pixel cells with one red
// pixel at (400, 300).
class PatternCamera : public Camera {
public:
    QImage Frame;
    PatternCamera() : Frame(768, 576, QImage::Format_RGB32) {
        for (int y = 0; y < Frame.height(); ++y)
            for (int x = 0; x < Frame.width(); ++x) Frame.setPixel(x, y, (x + y) % 2 ? 0xFFFFFF : 0x000000);
        Frame.setPixel(400, 300, qRgb(255, 0, 0));
    }
    bool IsAvailable() const override { return true; }
    QImage LiveFrame() override { return Frame; }
    quint64 FrameNumber() override { return Frame.cacheKey(); }
    bool CaptureStill(StillCapture& out) override {
        out.Image = Frame;
        return true;
    }
    void SetVideoValues(const VideoValues&) override {}
    VideoValues GetVideoValues() const override { return {}; }
};
}  // namespace

TEST_F(MeasuringViewMouse, MagnifierShowsTwentyFoldRoundThePointer) {
    st().platform.Cam = std::make_unique<PatternCamera>();
    view()->resize(768, 576);
    QTest::mouseDClick(w().Label1[2], Qt::LeftButton);
    ASSERT_TRUE(st().View().MagnifierShown());
    MoveTo({400.5, 300.5}, Qt::ShiftModifier);
    const QImage shown = w().magnify_->pixmap().toImage();
    ASSERT_EQ(shown.size(), QSize(240, 180));
    // The red pixel fills a 20 x 20 cell at the middle; its neighbours alternate by 20 pixels.
    EXPECT_EQ(shown.pixel(120, 90), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(111, 81), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(129, 99), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(109, 90), qRgb(255, 255, 255));
    EXPECT_EQ(shown.pixel(131, 90), qRgb(255, 255, 255));
    EXPECT_EQ(shown.pixel(151, 90), qRgb(0, 0, 0));
    EXPECT_EQ(w().Labelx->text(), "401.500");
    EXPECT_EQ(w().labely->text(), "301.500");
}

TEST_F(MeasuringViewMouse, CentreAlignmentFromTwoPicks) {
    auto& prompts = ts.Prompts();
    st().definitions.SideViewCentre = QPointF(384, 288);
    // A pick still at its start text is refused.
    AlignCentreFromPicks(st(), "100.000", "0.000");
    ASSERT_EQ(prompts.History.size(), 1u);
    EXPECT_EQ(prompts.History[0].Icon, PromptIcon::Warning);
    EXPECT_DOUBLE_EQ(st().definitions.SideViewCentre.x(), 384);

    for (PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
        prompts.History.clear();
        prompts.Answers = {answer};
        AlignCentreFromPicks(st(), "100.000", "110.000");
        ASSERT_EQ(prompts.History.size(), 1u);
        EXPECT_EQ(prompts.History[0].Text, "Align a new Center  ?  Old = 384 New = 105 Diff= -279");
        EXPECT_EQ(prompts.History[0].Title, "Align a New center");
        EXPECT_EQ(prompts.History[0].Icon, PromptIcon::Critical);
        EXPECT_EQ(prompts.History[0].Buttons, PromptButtons::YesNoDefaultNo);
        const double expected = answer == PromptAnswer::Yes ? 105 : 384;
        EXPECT_DOUBLE_EQ(st().definitions.SideViewCentre.x(), expected);
        if (answer == PromptAnswer::Yes) {
            EXPECT_DOUBLE_EQ(plans().Obj_Pos_x[0], 105);
        }
    }
}

TEST_F(MeasuringViewMouse, MainWindowLabels) {
    Auto_Form3& side = GetAuto_Form3(st());
    // Label9 (0): START, then PAUSE, with STOP beside it; STOP resets.
    QTest::mouseClick(w().Label9[0], Qt::LeftButton);
    EXPECT_EQ(w().Label9[0]->text(), "PAUSE");
    EXPECT_EQ(w().Label9[0]->palette().color(w().Label9[0]->backgroundRole()), QColor(255, 106, 2));
    QTest::mouseClick(w().Label9[0], Qt::LeftButton);
    EXPECT_EQ(w().Label9[0]->text(), "START");
    EXPECT_EQ(w().Label9[0]->palette().color(w().Label9[0]->backgroundRole()), QColor(150, 255, 150));
    EXPECT_FALSE(w().Label9[1]->isHidden());
    EXPECT_EQ(w().Label9[1]->text(), "STOP");
    EXPECT_EQ(w().Label9[1]->palette().color(w().Label9[1]->backgroundRole()), QColor(255, 150, 150));
    QTest::mouseClick(w().Label9[1], Qt::LeftButton);
    EXPECT_TRUE(w().Label9[1]->isHidden());
    EXPECT_EQ(st().bruting.BrutingRunState(), "RESET");

    // label10: Auto-Feed and Manual; element 1 shows the feed label.
    side.tmic->setText("0.250");
    QTest::mouseClick(w().label10[1], Qt::LeftButton);
    EXPECT_EQ(w().label10[0]->text(), "Manual");
    EXPECT_EQ(w().label10[1]->text(), "0.250");
    EXPECT_EQ(w().label10[1]->palette().color(w().label10[1]->backgroundRole()), QColor(255, 0, 0));
    QTest::mouseClick(w().label10[0], Qt::LeftButton);
    EXPECT_EQ(w().label10[0]->text(), "Auto-Feed");
    EXPECT_EQ(w().label10[0]->palette().color(w().label10[0]->backgroundRole()), QColor(0, 255, 0));
    // A right press is no click: the caption stays.
    QTest::mouseClick(w().label10[1], Qt::RightButton);
    EXPECT_EQ(w().label10[0]->text(), "Auto-Feed");

    // Label_com hands "j" and ";" to the command keys, which show a changed plan.
    for (QLabel* l : w().Label_com) {
        plans().BottomAngle[k()] += 1;
        const int refreshes = Refreshes();
        QTest::mouseClick(l, Qt::LeftButton);
        EXPECT_EQ(Refreshes(), refreshes + 1) << l->text().toStdString();
    }
    EXPECT_EQ(w().Label_com[0]->text(), "j");
    EXPECT_EQ(w().Label_com[1]->text(), ";");
}
