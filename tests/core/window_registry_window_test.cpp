#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/register/register_services.h"
#include "core/window/menu_actions.h"
#include "core/window/main1.h"
#include "definitions/definitions_services.h"
#include "measurement/cover_windows.h"
#include "measurement/measurement_services.h"
#include "test_support.h"

namespace {

void RunDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// What the probe windows saw: their making and, at their deletion, whether the station and the
// windows made before them were still there.
struct ProbeLog {
    std::vector<int> Made, Deleted;
    std::vector<bool> EarlierWindowsWhole;
};
ProbeLog* probeLog = nullptr;

template <int N>
class Probe;
bool EarlierProbesWhole(Station& st, int n);

template <int N>
class Probe : public QWidget {
public:
    explicit Probe(Station& st) : st_(st) { probeLog->Made.push_back(N); }
    ~Probe() override {
        probeLog->Deleted.push_back(N);
        // A window going must not find itself, and finds every window made before it.
        probeLog->EarlierWindowsWhole.push_back(st_.windows.Find<Probe<N>>() == nullptr &&
                                                EarlierProbesWhole(st_, N) &&
                                                st_.FilePath("x").endsWith("x"));
    }

private:
    Station& st_;
};

bool EarlierProbesWhole(Station& st, int n) {
    // Made in the order 1, 2, 3 by the fixture below.
    if (n >= 2 && !(st.windows.Find<Probe<1>>() && st.windows.Find<Probe<1>>()->isWindow())) return false;
    if (n >= 3 && !(st.windows.Find<Probe<2>>() && st.windows.Find<Probe<2>>()->isWindow())) return false;
    return true;
}

class WindowRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { probeLog = &log; }
    void TearDown() override {
        ts.St.reset();
        probeLog = nullptr;
    }
    ProbeLog log;
    TestStation ts{false};
};

TEST_F(WindowRegistryTest, AWindowIsMadeOnceOnFirstUseAndReleasedAtOnce) {
    EXPECT_EQ(ts->windows.Find<Probe<1>>(), nullptr);
    Probe<1>& first = ts->windows.Get<Probe<1>>(*ts);
    EXPECT_EQ(&ts->windows.Get<Probe<1>>(*ts), &first);
    EXPECT_EQ(ts->windows.Find<Probe<1>>(), &first);
    EXPECT_EQ(ts->windows.FindWidget<Probe<1>>(), &first);
    EXPECT_EQ(ts->windows.Find<Probe<2>>(), nullptr);  // one entry per class
    EXPECT_EQ(log.Made, (std::vector<int>{1}));
    EXPECT_FALSE(first.isVisible());

    // Released, it is gone for every later use at once, and deleted once the event loop runs.
    first.show();
    QPointer<QWidget> released = &first;
    ts->windows.Release<Probe<1>>();
    EXPECT_EQ(ts->windows.Find<Probe<1>>(), nullptr);
    ASSERT_TRUE(released);
    EXPECT_FALSE(released->isVisible());
    RunDeferredDeletes();
    EXPECT_FALSE(released);
    ts->windows.Release<Probe<1>>();  // nothing to release

    ts->windows.Get<Probe<1>>(*ts);
    EXPECT_EQ(log.Made, (std::vector<int>{1, 1}));
}

TEST_F(WindowRegistryTest, AWindowDeletedOnCloseIsMadeAfreshOnNextUse) {
    Probe<1>& first = ts->windows.Get<Probe<1>>(*ts);
    first.setAttribute(Qt::WA_DeleteOnClose);
    first.show();
    first.close();
    RunDeferredDeletes();
    EXPECT_EQ(ts->windows.Find<Probe<1>>(), nullptr);
    EXPECT_EQ(ts->windows.FindWidget<Probe<1>>(), nullptr);
    ts->windows.Get<Probe<1>>(*ts);
    EXPECT_EQ(log.Made, (std::vector<int>{1, 1}));

    // The about box closes that way.
    ShowAboutBox(*ts);
    abou* box = ts->windows.Find<abou>();
    ASSERT_NE(box, nullptr);
    ShowAboutBox(*ts);
    EXPECT_EQ(ts->windows.Find<abou>(), box);  // one box
    QTest::keyClick(box, Qt::Key_Escape);
    RunDeferredDeletes();
    EXPECT_EQ(ts->windows.Find<abou>(), nullptr);
    ShowAboutBox(*ts);
    ASSERT_NE(ts->windows.Find<abou>(), nullptr);
    EXPECT_TRUE(ts->windows.Find<abou>()->isVisible());
}

TEST_F(WindowRegistryTest, TheStationsEndDeletesItsWindowsLastMadeFirst) {
    ts->windows.Get<Probe<1>>(*ts);
    ts->windows.Get<Probe<2>>(*ts).show();
    ts->windows.Get<Probe<3>>(*ts);
    // A window released but not yet deleted goes too, before the station.
    QPointer<QWidget> released = &ts->windows.Get<Probe<4>>(*ts);
    ts->windows.Release<Probe<4>>();
    ts.St.reset();
    EXPECT_EQ(log.Deleted, (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(log.EarlierWindowsWhole, (std::vector<bool>{true, true, true, true}));
    EXPECT_FALSE(released);
}

// The station's own windows, made the ways the program makes them, and the station's end with
// all of them loaded (a window that outlived the station would touch it when deleted).
TEST_F(WindowRegistryTest, TheStationsOwnWindowsAreMadeOnceAndGoWithIt) {
    std::vector<QPointer<QWidget>> windows;
    std::vector<QObject*> deleted;
    auto keep = [&](QWidget* w) {
        windows.emplace_back(w);
        QObject::connect(w, &QObject::destroyed, [&deleted](QObject* o) { deleted.push_back(o); });
    };
    // As at start-up, the panels come before the main window.
    keep(&GetAuto_Form3(*ts));
    keep(&GetAuto_Form5(*ts));
    keep(&GetMain1(*ts));
    for (char holder : {'E', 'G', 'V', 'L', 'D', 'A'}) keep(RegisterHolderWindow(*ts, holder));
    keep(ShowDefinitionWindow(*ts, DefinitionWindow::CLRS));
    keep(ShowDefinitionWindow(*ts, DefinitionWindow::txtnm));
    keep(&ToolbarWindow(*ts));
    ShowBusyCover(*ts);
    keep(CoverWindow(*ts));
    ShowAboutBox(*ts);
    keep(ts->windows.FindWidget<abou>());
    for (const auto& w : windows) ASSERT_TRUE(w);

    // Asked again, each is the one already made.
    EXPECT_EQ(&GetAuto_Form3(*ts), windows[0]);
    EXPECT_EQ(&GetAuto_Form5(*ts), windows[1]);
    EXPECT_EQ(&GetMain1(*ts), windows[2]);
    EXPECT_EQ(RegisterHolderWindow(*ts, 'E'), windows[3]);
    EXPECT_EQ(ShowDefinitionWindow(*ts, DefinitionWindow::CLRS), windows[9]);
    EXPECT_EQ(&ToolbarWindow(*ts), windows[11]);
    ShowBusyCover(*ts);
    EXPECT_EQ(CoverWindow(*ts), windows[12]);
    EXPECT_EQ(ts->measurement.CoverLoads, 1);

    // The cover unloads; the next showing loads it afresh.
    HideBusyCover(*ts);
    EXPECT_EQ(CoverWindow(*ts), nullptr);
    ShowBusyCover(*ts);
    EXPECT_EQ(ts->measurement.CoverLoads, 2);

    // Every window goes with the station, the main window last.
    const QObject* mainWindow = windows[2];
    ts.St.reset();
    for (const auto& w : windows) EXPECT_FALSE(w);
    ASSERT_FALSE(deleted.empty());
    EXPECT_EQ(deleted.back(), mainWindow);
    RunDeferredDeletes();
}

}  // namespace
