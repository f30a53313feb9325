// A manual move lasts only while its mouse button is down, whatever window takes the release: the
// jog pictures and the feed scroll pressed through the window system, a real modal box raised from
// a timer while the press is held, and the release given under it (Qt drops it there, yet the
// window system's button state follows it). Every feed pulse is counted as it leaves for the
// simulated controller, and the control shows pressed only while its move goes.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionComplex>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "core/register/register_services.h"
#include "platform/sim/sim_controller.h"
#include "test_support.h"

namespace {

// The style the feed scroll is drawn with, noting whether its last drawing showed a part of it
// pressed (an arrow held down).
class DrawnPressed : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        if (control == CC_ScrollBar) pressed = (option->state & State_Sunken) != 0;
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    mutable bool pressed = false;
};

class HeldPress : public ::testing::Test {
protected:
    void SetUp() override {
        st.core.MachineModel = 1;
        UpgradeRegister(st);
        LoadRegister(st);
        st.core.ControllerPort = 1;
        ASSERT_TRUE(OpenControllerLink(st));
        sim = st.platform.SimController;
        ASSERT_NE(sim, nullptr);
        port = dynamic_cast<SimulatedControllerPort*>(st.platform.Controller.get());
        ASSERT_NE(port, nullptr);
        GetAuto_Form3(st);
        b = &GetAuto_Form5(st);
        // The jog sends 3 pulses a tick from R1 (9 from R2), a scroll step 16.
        for (auto [line, text] : std::initializer_list<std::pair<int, const char*>>{{RegisterLine::M3MoveSteps, "1"},
                                                                                   {RegisterLine::FeedMSteps, "16"},
                                                                                   {RegisterLine::AutoLift, "3"},
                                                                                   {RegisterLine::M4Speed, "1000"},
                                                                                   {RegisterLine::M4Dir, "0"}})
            SetHeldRegisterText(st, line, text);
        st.core.DelayNanosPerCount = 0;
        st.core.StartupDoneFlag = true;
        // Large enough that every control lies inside the window (the panel's page scrolls).
        b->resize(1600, 1200);
        // The scroll's drawing is watched; the style goes with the scroll.
        scrollLook = new DrawnPressed;
        scrollLook->setParent(b->FeedCont);
        b->FeedCont->setStyle(scrollLook);
        b->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(b));
        sim->ClearLog();
    }
    // The feed pulses sent so far, either way.
    int64_t Pulses() const {
        const QByteArray bytes = sim->ReceivedBytes();
        return bytes.count("4546") + bytes.count("3536");
    }
    // The feed pulses the machine's side of the line has begun: those the controller has, and
    // those the line's device took that reach it from the event loop, a pulse whose first edge the
    // device took counted whole (it goes whole, whatever cuts the move).
    int64_t PulsesBegun() const {
        const QByteArray bytes = sim->ReceivedBytes() + port->TakenNotArrived();
        const bool edgeLast = bytes.endsWith("45") || bytes.endsWith("454") || bytes.endsWith("35") ||
                              bytes.endsWith("353");
        return bytes.count("4546") + bytes.count("3536") + (edgeLast ? 1 : 0);
    }
    // The pulses begun, and the pulses of the feed moves on the line not yet begun: what may still
    // reach the controller of the moves handed to the line so far.
    int64_t PulsesBegunOrOnTheLine() const {
        int64_t pulses = PulsesBegun() + (port->Writer().AheadCount() + 3) / 4;
        for (const LineMove& m : st.core.LineWork.Moves)
            if (!m.Cut) pulses += (m.Granted - m.Handed) * (m.Tens ? 10 : 1);
        return pulses;
    }

    // The places the operator presses: a jog picture, or an arrow of the feed scroll (held, it
    // repeats its step).
    struct Target {
        const char* name;
        QWidget* widget;
        std::optional<QPoint> at;
        const char* picture = nullptr;  // a jog picture's own; its pressed picture ends in "_"
    };
    std::vector<Target> Targets() const {
        const QScrollBar* s = b->FeedCont;
        const int mid = s->height() / 2;
        return {{"F1", b->forw[0], {}, "f1"},
                {"R1", b->revr[0], {}, "r1"},
                {"F2", b->forw[1], {}, "f2"},
                {"R3", b->revr[2], {}, "r3"},
                {"the scroll's right arrow", b->FeedCont, QPoint(s->width() - 4, mid)},
                {"the scroll's left arrow", b->FeedCont, QPoint(4, mid)}};
    }
    // Whether the control shows pressed: a jog picture its pressed picture, the feed scroll an
    // arrow drawn held down.
    bool ShowsPressed(const Target& t) const {
        if (t.picture) {
            const QString shown = t.widget->property("Picture").toString();
            EXPECT_TRUE(shown == t.picture || shown == QString(t.picture) + "_") << t.name << ": " << shown.toStdString();
            return shown.endsWith('_');
        }
        scrollLook->pressed = false;
        b->FeedCont->repaint();
        return scrollLook->pressed;
    }
    // The controls that show pressed, by name.
    std::string PressedControls() const {
        std::string names;
        for (const Target& t : Targets())
            if (ShowsPressed(t)) names += std::string(names.empty() ? "" : ", ") + t.name;
        return names;
    }

    TestStation ts;
    Station& st = *ts;
    SimulatedController* sim = nullptr;
    SimulatedControllerPort* port = nullptr;
    Auto_Form5* b = nullptr;
    DrawnPressed* scrollLook = nullptr;
};

// A modal box of another room, raised from a timer: it takes the mouse from every other window.
std::unique_ptr<QMessageBox> ModalBox() {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, "Database",
                                             "The results database could not be reached.", QMessageBox::Ok);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

// Watches jog pictures: `OnShownReleased` runs as one of them shows released (its picture's name
// no longer ends in "_"), after its jog has ended; each such change may take `slowMs` of the
// window's thread, as a redraw on a busy machine may.
class ReleasedPictureWatch : public QObject {
public:
    std::function<void()> OnShownReleased;
    int SlowMs = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::DynamicPropertyChange ||
            static_cast<QDynamicPropertyChangeEvent*>(e)->propertyName() != "Picture" ||
            o->property("Picture").toString().endsWith('_'))
            return false;
        if (OnShownReleased) OnShownReleased();
        if (SlowMs > 0) QThread::msleep(static_cast<unsigned long>(SlowMs));
        return false;
    }
};

// Each press held, the release given on the control as usual or under a modal box that came up
// while it was held: the move goes while the button is down (under the box too) and no pulse
// leaves after the release, then, once the box is answered, or while the button is held down again
// on another control; the machine is free again and the control works at the next press. The
// control shows pressed while its move goes and no longer, wherever its release went.
TEST_F(HeldPress, NoPulseLeavesAfterTheReleaseWhereverItWent) {
    const std::vector<Target> targets = Targets();
    const struct {
        size_t target;
        bool underABox;
    } cases[] = {{1, false}, {1, true}, {2, true}, {4, false}, {4, true}, {5, true}};
    ReleasedPictureWatch watch;
    for (const Target& t : targets)
        if (t.picture) t.widget->installEventFilter(&watch);
    for (const auto& c : cases) {
        const Target& t = targets[c.target];
        const std::string what = std::string(t.name) + (c.underABox ? ", released under a box" : ", released on it");
        // Long enough for the scroll's repeat, which starts after half a second.
        const int holdMs = t.widget == b->FeedCont ? 600 : 100;
        const int64_t start = Pulses();
        PressThroughWindowSystem(t.widget, Qt::LeftButton, t.at);
        int64_t held = -1, beforeRelease = -1, underBox = -1;
        bool pressedWhileHeld = false;
        if (c.underABox) {
            bool boxDone = false;
            QTimer::singleShot(holdMs, b, [&] {
                held = Pulses();
                pressedWhileHeld = ShowsPressed(t);
                const auto box = ModalBox();
                QMessageBox* shown = box.get();
                // The station sees a release that went under a box at the move's next tick or
                // repeat: what was on the line then may go, nothing more.
                QTimer::singleShot(100, shown, [&] {
                    beforeRelease = PulsesBegunOrOnTheLine();
                    ReleaseThroughWindowSystem(t.widget, Qt::LeftButton, t.at);
                });
                QTimer::singleShot(300, shown, [&underBox, shown, this] {
                    underBox = PulsesBegun();
                    shown->done(0);
                });
                box->exec();
                boxDone = true;
            });
            ASSERT_TRUE(WaitUntil([&] { return boxDone; }, 20000)) << what;
        } else {
            // Held a while, and until the move has begun (the jog moves at its timer's first tick,
            // which a busy machine may run late).
            ProcessEventsFor(holdMs);
            WaitUntil([&] { return Pulses() > start; }, 10000);
            held = Pulses();
            pressedWhileHeld = ShowsPressed(t);
            // A jog's release ends its pulses by the time its picture shows released (the pulse
            // begun goes whole); a scroll step goes whole.
            const int64_t onTheLine = PulsesBegunOrOnTheLine();
            std::optional<int64_t> shownReleased;
            watch.OnShownReleased = [&] {
                if (!shownReleased) shownReleased = PulsesBegun();
            };
            ReleaseThroughWindowSystem(t.widget, Qt::LeftButton, t.at);
            watch.OnShownReleased = nullptr;
            if (t.picture) EXPECT_TRUE(shownReleased) << what;
            beforeRelease = t.picture && shownReleased ? *shownReleased : onTheLine;
            underBox = PulsesBegun();
        }
        EXPECT_GT(held, start) << what;
        EXPECT_GE(beforeRelease, held) << what;
        EXPECT_LE(underBox, beforeRelease) << what;
        EXPECT_TRUE(pressedWhileHeld) << what;
        // Once the move ended (under the box, at its next pulse or repeat), nothing shows pressed.
        ProcessEventsFor(200);
        EXPECT_EQ(PressedControls(), "") << what;
        // The button down again, on a label: nothing that the first press began moves again.
        PressThroughWindowSystem(b->ScAlt3);
        ProcessEventsFor(200);
        ReleaseThroughWindowSystem(b->ScAlt3);
        ASSERT_TRUE(WaitLineIdle(st)) << what;
        EXPECT_LE(Pulses(), beforeRelease) << what;
        if (t.picture && !c.underABox) EXPECT_EQ(Pulses(), beforeRelease) << what;
        EXPECT_EQ(MachineHolder(st), MachineActor::Nobody) << what;
        EXPECT_FALSE(b->Timer1->isActive() || b->Timer2->isActive()) << what;
        EXPECT_TRUE(MachineCommandRefusal(st, GuardedCommand::JobStart).isEmpty()) << what;
        // The next press moves again.
        const int64_t before = Pulses();
        PressThroughWindowSystem(t.widget, Qt::LeftButton, t.at);
        EXPECT_TRUE(WaitUntil([&] { return Pulses() > before; }, 10000)) << what;
        ReleaseThroughWindowSystem(t.widget, Qt::LeftButton, t.at);
        EXPECT_EQ(MachineHolder(st), MachineActor::Nobody) << what;
        EXPECT_EQ(PressedControls(), "") << what;
    }
    EXPECT_EQ(sim->MalformedPulses(), 0);
}

// A jog's release stops its pulses before anything else the release does: the line goes on while
// the window's thread works, and on a busy machine the panel's redraw can take a while. The pulses
// are paced (a wait after each), so the line has more of them ahead when the button goes up; the
// jog picture's redraw takes 60 ms. Once the picture shows released, no pulse begins: the
// controller gets the pulses begun by then and nothing more.
TEST_F(HeldPress, AJogsReleaseStopsItsPulsesBeforeASlowRedrawOfThePanel) {
    // 1000 counts after each pulse at 2 microseconds a count: 2 ms.
    st.core.DelayNanosPerCount = 2000;
    ASSERT_GE(PulsesInLineTick(st, 1000), 3);
    const Target t = Targets()[1];
    ASSERT_STREQ(t.name, "R1");
    ReleasedPictureWatch watch;
    std::optional<int64_t> shown;
    t.widget->installEventFilter(&watch);
    PressThroughWindowSystem(t.widget, Qt::LeftButton, t.at);
    ASSERT_TRUE(WaitUntil([&] { return Pulses() >= 5; }, 30000));
    watch.SlowMs = 60;
    watch.OnShownReleased = [&] {
        if (!shown) shown = PulsesBegun();
    };
    ReleaseThroughWindowSystem(t.widget, Qt::LeftButton, t.at);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(WaitLineIdle(st));
    EXPECT_EQ(Pulses(), *shown);
    EXPECT_EQ(MachineHolder(st), MachineActor::Nobody);
    EXPECT_EQ(sim->MalformedPulses(), 0);
}

// Seeded presses on the jog pictures and the feed scroll, held for a random while, with modal boxes
// raised and answered from timers at random moments and every release given to the panel (under a
// box when one is up, where Qt drops it; a press given under a box is dropped too and starts
// nothing). Whatever the order, no feed pulse begins between a release and the next press the
// panel takes but what the release lets finish: of a jog whose release the panel takes, nothing
// once its picture shows released (the pulse begun goes whole); of a scroll step, the step (it goes
// whole); of a move whose release went under a box, what was on the line (the station sees that
// release at the move's next tick, which hands nothing more). Pulses are counted as the line's
// device takes them, not as the in-process controller gets them from the event loop later.
TEST_F(HeldPress, SeededPressesBoxesAndReleasesSendNothingOnceTheButtonIsUp) {
    const std::vector<Target> targets = Targets();
    ReleasedPictureWatch watch;
    for (const Target& t : targets)
        if (t.picture) t.widget->installEventFilter(&watch);
    int boxedMoves = 0;  // moves of the feed that a box came up over while their button was down
    for (const uint64_t seed : {1u, 2u, 3u}) {
        std::mt19937_64 rnd(seed);
        auto below = [&](int n) { return static_cast<int>(rnd() % static_cast<uint64_t>(n)); };
        std::vector<QPointer<QMessageBox>> boxes;  // the open boxes, innermost last
        std::optional<size_t> held;                // the target the button was pressed on
        bool moveHeld = false;                     // the panel took that press
        bool boxedMove = false;                    // a box came up over it
        int64_t quiet = PulsesBegun();             // the pulses the last move's release lets begin
        QStringList done;
        std::vector<std::string> breaches;
        int steps = 0;
        bool ended = false;
        auto boxUp = [&] {
            while (!boxes.empty() && !boxes.back()) boxes.pop_back();
            return !boxes.empty();
        };
        auto check = [&](const QString& at) {
            if (moveHeld) return;
            const int64_t begun = PulsesBegun();
            if (begun > quiet)
                breaches.push_back(QString("%1 pulses with no move held, at %2 after: %3")
                                       .arg(begun - quiet)
                                       .arg(at, done.join(", "))
                                       .toStdString());
            // Once the line rests, what a release let go on has gone: nothing more may begin.
            if (ControllerLineIdle(st)) quiet = std::min(quiet, begun);
        };
        // The button goes up on the control it went down on.
        auto letGo = [&] {
            const Target& t = targets[*held];
            const int64_t onTheLine = PulsesBegunOrOnTheLine();
            std::optional<int64_t> shown;
            watch.OnShownReleased = [&] {
                if (!shown) shown = PulsesBegun();
            };
            ReleaseThroughWindowSystem(t.widget, Qt::LeftButton, t.at);
            watch.OnShownReleased = nullptr;
            held.reset();
            if (moveHeld) quiet = t.picture && shown ? *shown : onTheLine;
            moveHeld = false;
        };
        std::function<void()> step = [&] {
            check(QString("step %1").arg(steps));
            if (++steps > 16) {
                for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
                    if (*it) (*it)->done(0);
                if (held) letGo();
                ended = true;
                return;
            }
            QTimer::singleShot(20 + below(150), b, step);
            // What the operator does next: with the button up mostly a press, held mostly a box or
            // the release (or a while longer); a box up is mostly answered soon.
            const int roll = below(100);
            enum { Box, Answer, Press, Release, Wait } act = Wait;
            if (boxUp() && roll < 35)
                act = Answer;
            else if (!held)
                act = roll < 75 ? Press : Box;
            else
                act = roll < 55 ? Release : roll < 90 ? Box : Wait;
            switch (act) {
            case Box:
                if (boxes.size() < 2) {
                    auto box = ModalBox();
                    boxes.push_back(box.get());
                    done << "a box";
                    boxedMove = boxedMove || moveHeld;
                    box->exec();
                }
                break;
            case Answer:
                boxes.back()->done(0);
                boxes.pop_back();
                done << "the box answered";
                break;
            case Press:
                held = static_cast<size_t>(below(static_cast<int>(targets.size())));
                moveHeld = !boxUp();
                done << QString("press on ") + targets[*held].name + (moveHeld ? "" : " (under a box)");
                PressThroughWindowSystem(targets[*held].widget, Qt::LeftButton, targets[*held].at);
                break;
            case Release:
                done << QString("release") + (boxUp() ? " under a box" : "");
                if (moveHeld && boxedMove) ++boxedMoves;
                boxedMove = false;
                letGo();
                check("the release");
                break;
            case Wait: done << "a while"; break;
            }
        };
        QTimer::singleShot(0, b, step);
        ASSERT_TRUE(WaitUntil([&] { return ended && !boxUp(); }, 60000)) << "seed " << seed;
        ProcessEventsFor(300);
        EXPECT_TRUE(WaitLineIdle(st)) << "seed " << seed;
        check("the end");
        for (const std::string& breach : breaches) ADD_FAILURE() << "seed " << seed << ": " << breach;
        EXPECT_EQ(MachineHolder(st), MachineActor::Nobody) << "seed " << seed;
        EXPECT_EQ(PressedControls(), "") << "seed " << seed;
    }
    EXPECT_GE(boxedMoves, 3);
    EXPECT_EQ(sim->MalformedPulses(), 0);
}

}  // namespace
