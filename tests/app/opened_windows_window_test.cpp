// Every window the menus open, on a 1366 x 768 and a 1600 x 1200 screen: it lies wholly on the
// screen with its frame, and off the run keys (the main window's and the bruting panel's START,
// PAUSE and STOP) where a place off them exists, then off the bruting panel, then off the side
// panel too. The register editor scrolls where the screen is
// lower than its frames; the windows kept above the others open in one show; the guard's notice
// shows off the windows a job needs.
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QLineEdit>
#include <QAbstractSpinBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <set>

#include "app/app_services.h"
#include "bruting/auto_form11.h"
#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "core/register/register_services.h"
#include "platform/platform_services.h"
#include "core/core_services.h"
#include "core/window/main1.h"
#include "core/window/main_menus.h"
#include "core/window/main_window_services.h"
#include "test_support.h"

namespace {

struct Seen {
    QString Name;
    QRect Outer;
};

// Triggers a menu item; every window that shows meanwhile is looked at once it stands (a modal one
// while it stands), then closed.
std::vector<Seen> WindowsOpenedBy(QAction* item) {
    std::set<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) before.insert(w);
    std::vector<Seen> seen;
    std::set<QWidget*> looked;
    auto look = [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || before.count(w) || looked.count(w) || w->windowType() == Qt::Popup ||
                w->windowType() == Qt::ToolTip)
                continue;
            looked.insert(w);
            seen.push_back({w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName(),
                            WindowOuterRect(w)});
        }
        if (QWidget* modal = QApplication::activeModalWidget(); modal && !before.count(modal)) {
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
            else
                modal->close();
        }
    };
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, look);
    watch.start(20);
    item->setEnabled(true);
    item->trigger();
    QCoreApplication::processEvents();
    look();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !before.count(w)) w->hide();
    return seen;
}

// Whether a window of this outer size has a place on the screen that covers none of the
// rectangles (every place weighed, two pixels apart).
bool PlaceOffExists(const QSize& outer, const QRect& screen, const std::vector<QRect>& avoid) {
    for (int x = screen.left(); x + outer.width() <= screen.left() + screen.width(); x += 2)
        for (int y = screen.top(); y + outer.height() <= screen.top() + screen.height(); y += 2) {
            const QRect r(QPoint(x, y), outer);
            if (std::none_of(avoid.begin(), avoid.end(), [&](const QRect& a) { return a.intersects(r); })) return true;
        }
    return false;
}

// The run keys on the screen: the main window's START / PAUSE, STOP and feed labels, and the
// bruting panel's START, PAUSE and STOP with its state picture.
std::vector<QRect> RunKeys(main1& m, Auto_Form5& b) {
    std::vector<QRect> keys;
    for (QLabel* l : {m.Label9[0], m.Label9[1], m.label10[0], m.label10[1]})
        keys.emplace_back(l->mapTo(&m, QPoint(0, 0)) + m.geometry().topLeft(), l->size());
    for (QWidget* c : std::initializer_list<QWidget*>{b.BtnStart, b.BtnPause, b.BtnReset, b.Label9[0], b.Label9[1]})
        keys.emplace_back(c->mapTo(&b, QPoint(0, 0)) + b.geometry().topLeft(), c->size());
    return keys;
}

// The items of the menus that open a window of their own.
const char* const WindowItems[] = {
    // Settings
    "mnuPassword", "mnuCalibration1", "mnuCalibration2", "mnuDiaCalibration", "mnuColorsDef", "mnuFileDef",
    "imgset", "mnuCriticalSet", "mnuFunctionKeys", "mnuPlanningLibrary", "mnuClassDefn", "mnuMxMnDefn",
    // Window
    "mnuOpenRegistry", "mnuCycleCreater", "videt", "mnuEntryReport", "mnuHiddenWindow_0", "mnuHiddenWindow_1",
    "mnuHiddenWindow_3", "colorsel",
    // File, Reports, Operations, Help
    "mnuPrint", "mnuPrintScreen", "mnuReport_0", "mnuReport_4", "mnuReport_5", "mnuReport_6", "mnuReport_7",
    "mnuReport_10", "mnuReport_12", "mnuReport_13", "mnuLotWeight", "mnuAbout"};

}  // namespace

TEST(OpenedWindows, EveryWindowTheMenusOpenLiesOnTheScreenAndOffTheWindowsAJobNeedsWhereAPlaceExists) {
    for (const QRect screen : {QRect(0, 0, 1366, 768), QRect(0, 0, 1600, 1200)}) {
        SCOPED_TRACE(testing::Message() << screen.width() << " x " << screen.height());
        TestStation ts;
        ts->seams.LayoutScreenArea = screen;
        ASSERT_TRUE(LoadMainWindow(*ts));
        ts->core.SettingsAccess = true;
        main1& m = GetMain1(*ts);
        const std::vector<QRect> runKeys = RunKeys(m, GetAuto_Form5(*ts));
        std::vector<QRect> machineKeys = runKeys;
        machineKeys.push_back(WindowOuterRect(&GetAuto_Form5(*ts)));
        std::vector<QRect> jobWindows = machineKeys;
        jobWindows.push_back(WindowOuterRect(&GetAuto_Form3(*ts)));
        int windows = 0;
        for (const char* name : WindowItems) {
            QAction* item = MainMenuItem(*ts, name);
            ASSERT_TRUE(item) << name;
            const std::vector<Seen> seen = WindowsOpenedBy(item);
            EXPECT_FALSE(seen.empty()) << name << " opened no window";
            for (const Seen& s : seen) {
                SCOPED_TRACE(std::string(name) + ": " + s.Name.toStdString());
                ++windows;
                EXPECT_TRUE(screen.contains(s.Outer))
                    << s.Outer.x() << "," << s.Outer.y() << " " << s.Outer.width() << "x" << s.Outer.height();
                auto covers = [&](const std::vector<QRect>& rects) {
                    return std::any_of(rects.begin(), rects.end(), [&](const QRect& r) { return r.intersects(s.Outer); });
                };
                if (PlaceOffExists(s.Outer.size(), screen, runKeys)) EXPECT_FALSE(covers(runKeys));
                if (PlaceOffExists(s.Outer.size(), screen, machineKeys)) EXPECT_FALSE(covers(machineKeys));
                if (PlaceOffExists(s.Outer.size(), screen, jobWindows)) EXPECT_FALSE(covers(jobWindows));
            }
        }
        EXPECT_GE(windows, int(std::size(WindowItems)));
        UnloadMainWindow(*ts);
    }
}

TEST(OpenedWindows, TheRegisterEditorScrollsOnALowScreenAndEveryBoxOfItCanBeReached) {
    TestStation ts;
    const QRect screen(0, 0, 1366, 768);
    ts->seams.LayoutScreenArea = screen;
    ASSERT_TRUE(LoadMainWindow(*ts));
    ts->core.SettingsAccess = true;
    QAction* item = MainMenuItem(*ts, "mnuOpenRegistry");
    item->setEnabled(true);
    item->trigger();
    auto* editor = qobject_cast<QMainWindow*>(RegisterHolderWindow(*ts, 'E'));
    ASSERT_TRUE(editor && editor->isVisible());
    EXPECT_TRUE(screen.contains(WindowOuterRect(editor)));
    auto* scroll = editor->findChild<QScrollArea*>("EditorScroll");
    ASSERT_TRUE(scroll);
    QCoreApplication::processEvents();
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the editor's frames are taller than 768 rows";
    // Each box, scrolled to, shows whole inside the window.
    for (QLineEdit* box : editor->findChildren<QLineEdit*>()) {
        if (!box->isVisibleTo(editor) || qobject_cast<QAbstractSpinBox*>(box->parentWidget())) continue;
        // (ensureWidgetVisible shows a box's text cursor only.)
        const QRect inside(box->mapTo(scroll->widget(), QPoint(0, 0)), box->size());
        scroll->ensureVisible(inside.center().x(), inside.center().y(), inside.width() / 2 + 1, inside.height() / 2 + 1);
        const QRect view(scroll->viewport()->mapTo(editor, QPoint(0, 0)), scroll->viewport()->size());
        const QRect at(box->mapTo(editor, QPoint(0, 0)), box->size());
        EXPECT_TRUE(view.contains(at)) << box->objectName().toStdString() << " at " << at.x() << "," << at.y() << " "
                                       << at.width() << "x" << at.height() << " in " << view.x() << "," << view.y()
                                       << " " << view.width() << "x" << view.height();
    }
    UnloadMainWindow(*ts);
}

namespace {

// Counts a widget's shows and hides.
struct ShowsAndHides : QObject {
    int shows = 0, hides = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        shows += e->type() == QEvent::Show;
        hides += e->type() == QEvent::Hide;
        return false;
    }
};

}  // namespace

TEST(OpenedWindows, TheWindowsKeptAboveTheOthersOpenInOneShowWithTheirFrameOnTheScreen) {
    // The register editor and the Cycle Creator, opened from the menu after start-up, the first
    // time and again, on a 1366 x 768 and a 1600 x 1200 screen: each shows once, already kept above
    // the other windows, and its frame lies on the screen once drawn. (Shown, then made to stay
    // above, a window was hidden and shown again, and the window manager put the second showing a
    // title bar lower than its place, past the screen's foot.)
    const struct {
        const char* item;
        std::function<QWidget*(Station&)> window;
    } windows[] = {
        {"mnuOpenRegistry", [](Station& st) { return RegisterHolderWindow(st, 'E'); }},
        {"mnuCycleCreater", [](Station& st) -> QWidget* { return &st.windows.Get<Auto_Form11>(st); }},
    };
    for (const auto& opened : windows) {
        for (const QRect screen : {QRect(0, 0, 1366, 768), QRect(0, 0, 1600, 1200)}) {
            SCOPED_TRACE(testing::Message() << opened.item << ", " << screen.width() << " x " << screen.height());
            TestStation ts;
            ts->seams.LayoutScreenArea = screen;
            ASSERT_TRUE(LoadMainWindow(*ts));
            ASSERT_TRUE(ts->core.StartupDoneFlag);
            QAction* item = MainMenuItem(*ts, opened.item);
            ASSERT_TRUE(item);
            item->setEnabled(true);
            for (const char* opening : {"first", "again"}) {
                SCOPED_TRACE(opening);
                // (The Cycle Creator's close lets its window go: it opens again as a new one.)
                const QPointer<QWidget> w = opened.window(*ts);
                ASSERT_TRUE(w);
                ASSERT_FALSE(w->isVisible());
                ShowsAndHides seen;
                w->installEventFilter(&seen);
                item->trigger();
                ASSERT_TRUE(w->isVisible());
                EXPECT_EQ(seen.shows, 1);
                EXPECT_EQ(seen.hides, 0);
                EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
                ASSERT_TRUE(WaitUntil([&] { return w->frameGeometry() != w->geometry(); }));
                QCoreApplication::processEvents();
                const QRect outer = w->frameGeometry();
                EXPECT_TRUE(screen.contains(outer))
                    << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
                w->removeEventFilter(&seen);
                w->close();
            }
            UnloadMainWindow(*ts);
        }
    }
}

// A message with more lines than the screen holds (a settings file with many lines named at
// start-up) scrolls inside its box: the box and its OK button stay on the screen, and every line
// is in it. A value without blanks wider than the box breaks at the box's edge, so each line, its
// cause and what stands in its place included, is read whole.
TEST(OpenedWindows, AMessageTallerThanTheScreenScrollsInsideItsBoxWithItsButtonOnTheScreen) {
    QStringList lines;
    for (int n = 1; n <= 90; ++n)
        lines << QString("\"station.ini\": line %1 \"key%1=value\" is not used: [records] has no key key%1").arg(n);
    // 448 letters and digits: no place to break a line in them.
    const QString path = QString("c:%1zov").arg(QString("0123456789abcdef").repeated(27)) + "copies";
    QStringList withLongValue = lines;
    withLongValue[0] =
        "\"station.ini\": line 1 \"backup_folder=" + path +
        "\\\" is not used: its value ends in \"\\\"; its key stays zov (line 2). Write the value "
        "on one line";
    // A few lines, one of them that long.
    const QStringList fewWithLongValue = {withLongValue[0], lines[1], lines[2]};
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QStringList& said : {lines, withLongValue, fewWithLongValue}) {
        SCOPED_TRACE(testing::Message() << said.size() << " lines, the first " << said[0].size() << " long");
        const QString text = said.join("\r\n");
        QRect box, ok;
        QString shown;
        int widest = 0, viewWidth = 0;  // the rightmost end of a line in the view, and the view's width
        bool hidden = false;            // lines below the view's foot, which does not scroll
        std::function<void()> look = [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) {
                    box = b->frameGeometry();
                    // A text in a label: as wide as its widest word, seen in the label as wide as
                    // what holds it lets it be.
                    for (QLabel* label : b->findChildren<QLabel*>())
                        if (label->isVisible() && label->text().size() > shown.size()) {
                            shown = label->text();
                            widest = label->minimumSizeHint().width();
                            viewWidth = std::min(label->width(), label->parentWidget()->width());
                        }
                    if (auto* view = b->findChild<QTextEdit*>("MessageText");
                        view && view->isVisible()) {
                        shown = view->toPlainText();
                        viewWidth = view->viewport()->width();
                        // Every line lies in the view, or the view scrolls to it.
                        hidden = !view->verticalScrollBar()->isVisible() &&
                                 view->document()->size().height() > view->viewport()->height();
                        // Every character of the first lines, the long one among them.
                        QTextBlock block = view->document()->firstBlock();
                        for (int i = 0; i < 3 && block.isValid(); ++i, block = block.next())
                            for (int at = block.position(); at < block.position() + block.length(); ++at) {
                                QTextCursor c(view->document());
                                c.setPosition(at);
                                widest = std::max(widest, view->cursorRect(c).right());
                            }
                    }
                    QAbstractButton* button = b->button(QMessageBox::Ok);
                    if (!button) return b->reject();
                    ok = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
                    button->click();
                    return;
                }
            QTimer::singleShot(10, look);
        };
        QTimer::singleShot(0, look);
        DialogPrompts prompts;
        EXPECT_EQ(prompts.Ask(text, "Settings", PromptIcon::Warning, PromptButtons::Ok), PromptAnswer::Ok);
        EXPECT_LE(box.height(), area.height()) << box.height() << " on " << area.height();
        EXPECT_TRUE(area.contains(ok))
            << ok.x() << "," << ok.y() << " on " << area.width() << "x" << area.height();
        EXPECT_LE(box.right(), area.right()) << box.right() << " on " << area.width();
        EXPECT_EQ(QString(shown).replace("\r\n", "\n"), said.join("\n"));
        EXPECT_GT(viewWidth, 0);
        EXPECT_LE(widest, viewWidth) << "a line runs past the box's edge";
        EXPECT_FALSE(hidden) << "lines lie below the box's foot";
    }
}

TEST(OpenedWindows, TheGuardsNoticeShowsOffTheWindowsAJobNeeds) {
    for (const QRect screen : {QRect(0, 0, 1366, 768), QRect(0, 0, 1600, 1200)}) {
        SCOPED_TRACE(testing::Message() << screen.width() << " x " << screen.height());
        TestStation ts;
        ts->seams.LayoutScreenArea = screen;
        ASSERT_TRUE(LoadMainWindow(*ts));
        main1& m = GetMain1(*ts);
        // The side panel with its fed box where a box shows by itself: over the middle of the
        // screen.
        Auto_Form3& side = GetAuto_Form3(*ts);
        if (const QScreen* primary = QGuiApplication::primaryScreen())
            side.move(primary->geometry().center() - QPoint(side.width() / 2, side.height() / 2));
        std::vector<QRect> machineKeys = RunKeys(m, GetAuto_Form5(*ts));
        machineKeys.push_back(WindowOuterRect(&GetAuto_Form5(*ts)));
        std::vector<QRect> jobWindows = machineKeys;
        jobWindows.push_back(WindowOuterRect(&side));
        // The notice of the dialogs the station shows an operator: one box, reused, which a longer
        // line makes larger.
        DialogPrompts prompts;
        QWidget* box = nullptr;
        for (const QString& text :
             {QString("A bruting job is running, so its feed counter takes no typing; RESET ends the job first."),
              QString("A bruting job is paused, so no stone is loaded; RESET ends the job first.\nA bruting job is "
                      "running, so its feed counter is not reset; RESET ends the job first.")}) {
            prompts.Notice(text, "Station");
            box = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QMessageBox*>(w) && w->isVisible()) box = w;
            ASSERT_TRUE(box);
            const QRect outer = WindowOuterRect(box);
            EXPECT_TRUE(screen.contains(outer));
            for (const auto& avoid : {machineKeys, jobWindows}) {
                if (!PlaceOffExists(outer.size(), screen, avoid)) continue;
                for (const QRect& r : avoid)
                    EXPECT_FALSE(outer.intersects(r)) << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                                                      << outer.height() << " over " << r.x() << "," << r.y() << " "
                                                      << r.width() << "x" << r.height();
            }

        }
        if (box) box->close();
        UnloadMainWindow(*ts);
    }
}
