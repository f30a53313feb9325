#pragma once
// Small helpers shared by the tests: a fresh station on the simulated machine in a temporary
// program folder seeded like a new one.
#include <QImage>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/station.h"

class QWidget;
class QWindow;

struct TestStation {
    QTemporaryDir Folder;
    // The station's user settings store (in place of the user's own).
    QTemporaryDir UserSettings;
    std::unique_ptr<Station> St;

    // seed: copy share/station/ into the folder first.
    explicit TestStation(bool seed = true);
    Station& operator*() { return *St; }
    Station* operator->() { return St.get(); }
    ScriptedPrompts& Prompts();
    // Writes a file of the program folder (bytes as given); a new station.ini is taken as a
    // restarted station would take it.
    void WriteFile(const QString& name, const QByteArray& bytes);
    QByteArray ReadFile(const QString& name) const;
};

// The text of the information box while it shows; empty when none shows.
QString InformationShown(Station& st);
// Closes the information box (as its OK button does) when it shows.
void CloseInformation(Station& st);

// Stands in for one or both key dispatchers: each key the rooms hand up for them reaches `record`
// as the key the dispatcher would take, the operator's own and the commands asked by name alike:
// a character with shift -1, or a Windows key code with its modifier bits. Keys for the other
// dispatcher still reach it.
enum class DispatchedKeys { Characters, Shortcuts, Both };
void RecordDispatchedKeys(Station& st, std::function<void(int code, int shift)> record,
                          DispatchedKeys which = DispatchedKeys::Both);

// The operator's Ctrl+A on the main window: the simulated stone is measured with no stepper
// delays, and the automatic report's question "Save ?", answered No, is the only one asked. Use
// it under ASSERT_NO_FATAL_FAILURE.
void MeasureWithCtrlA(TestStation& ts);

// Compares a picture with its PNG baseline STATION_TEST_DATA/<name>.png. A pixel matches when
// each of its channels differs by at most `tolerance`; the picture matches when no more than
// `maxBadPixels` pixels do not. On a mismatch the picture (<name>.actual.png) and a difference
// image (<name>.diff.png: mismatching pixels red, the baseline greyed) are written to the folder
// "picture-failures" beside the test program, and the message names them. With the environment
// variable STATION_UPDATE_BASELINES=1 a missing or differing baseline is written instead.
::testing::AssertionResult MatchesBaseline(const QImage& picture, const QString& name, int tolerance = 0,
                                           int maxBadPixels = 0);

// The text of a PDF file as pdftotext (poppler-utils) reads it in its layout, every run of blanks
// and line ends made one blank; empty when it cannot be read.
QString PdfText(const QString& path);
// The names of the fonts a PDF file uses, as pdffonts lists them; empty when it uses none or
// cannot be read.
QStringList PdfFonts(const QString& path);
// The number of pictures (bitmaps) in a PDF file, as pdfimages lists them; -1 when it cannot be
// read.
int PdfPictureCount(const QString& path);

// A case of a table run as a test of its own (INSTANTIATE_TEST_SUITE_P) is named after what it
// says: its letters and digits, each run of anything else one "_".
std::string CaseName(std::string_view what);

// The row numbered recordNo of the results table Values0 in the station's "DBases/Out.Mdb", every
// column by name as text; empty when there is no such row.
QMap<QString, QString> ValuesRow(const Station& st, qlonglong recordNo);

// While it lives, files are opened in this thread as their permission bits say, also when the
// tests run as root: the thread's effective capabilities lose CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH (and get them back at the end), so that a device or file without permission
// is refused as it is for an operator. Holds() is false when that could not be done.
class FilePermissionsHold {
public:
    FilePermissionsHold();
    ~FilePermissionsHold();
    FilePermissionsHold(const FilePermissionsHold&) = delete;
    FilePermissionsHold& operator=(const FilePermissionsHold&) = delete;
    bool Holds() const { return holds_; }

private:
    bool holds_ = false;
    bool dropped_ = false;
    unsigned saved_[2] = {0, 0};
};

// Waits until the clock that a file system stamps writes with has passed the last change of the
// file at `path`, so that the next write into it is stamped later, as a write a moment after
// another is; false when it did not within ten seconds or the file cannot be looked at.
bool WaitPastLastChange(const QString& path);

// Runs the event loop for about ms milliseconds (or until done() says true).
void ProcessEventsFor(int ms);

// Runs the event loop until the station's controller line is idle: nothing waits for its writer,
// no feed move is on it and no sequence waits for one, every character has left it, and what left
// has reached the in-process simulated controller. It waits for that state; `limitMs` only bounds
// a line that never gets there. Whether it got there.
bool WaitLineIdle(Station& st, int limitMs = 60000);
// Job seconds on the job clock, one at a time, the line carrying what was sent before each and what
// each sent before the next.
void AdvanceJobClockOnLine(Station& st, int seconds);

// A press and a release of a mouse button on a shown widget (at its centre unless `at`), given to
// its window as the window system gives them: QGuiApplication::mouseButtons() follows them, and a
// window that a modal box blocks drops them, as Qt drops a real one.
void PressThroughWindowSystem(QWidget* w, Qt::MouseButton button = Qt::LeftButton, std::optional<QPoint> at = {});
void ReleaseThroughWindowSystem(QWidget* w, Qt::MouseButton button = Qt::LeftButton, std::optional<QPoint> at = {});

// A mouse button that the window system says is down (QGuiApplication::mouseButtons()), pressed
// on a small window of its own when made and let go by Release() or at its end: for a move held
// by a press on a station with no windows.
class WindowSystemButton {
public:
    explicit WindowSystemButton(Qt::MouseButton button = Qt::LeftButton);
    ~WindowSystemButton();
    WindowSystemButton(const WindowSystemButton&) = delete;
    WindowSystemButton& operator=(const WindowSystemButton&) = delete;
    void Release();

private:
    std::unique_ptr<QWindow> window_;
    Qt::MouseButton button_;
    bool down_ = false;
};

// The application's event loop, run until something ends it. A loop that hangs is ended after
// limitMs with OverdueLoopCode, so that the test fails instead of waiting for ever; the limit is
// far beyond any start-up or run on a busy machine. The deadline belongs to this call: nothing of
// it is left to end a later test's loop.
constexpr int OverdueLoopCode = 99;
constexpr int LoopLimitMs = 90000;
int ExecAtMost(int limitMs = LoopLimitMs);
// Runs `action` once inside the application's event loop; true when the loop was ended (the
// program quit) before its limit.
bool RunsToQuit(std::function<void()> action, int limitMs = LoopLimitMs);
// Runs the event loop until done() says true; false when it did not within timeoutMs. The limit
// is a failure bound, never a pace: a state that a working station reaches comes long before it
// on a machine that others load many times over (StateWaitMs, unless a case has its own reason).
constexpr int StateWaitMs = 120000;
template <typename Pred>
bool WaitUntil(Pred done, int timeoutMs = StateWaitMs);

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

template <typename Pred>
bool WaitUntil(Pred done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}
