#include "app/app_services.h"
#include "test_support.h"

#include "bruting/bruting_services.h"
#include "core/commands/commands_services.h"
#include "core/machine/machine_services.h"

#include <QCoreApplication>
#include <QTest>
#include <QScrollArea>
#include <QWindow>
#include <QTimer>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "app/program_folder.h"
#include "core/information_box.h"
#include "core/window/main1.h"
#include "core/window/main_window_services.h"
#include "test_paths.h"

TestStation::TestStation(bool seed) {
    if (seed) SeedProgramFolder(Folder.path(), ShareFolder(), nullptr);
    St = std::make_unique<Station>(Folder.path(), Platform::CreateSimulated());
    WireStation(*St);
    // Each station keeps its own user settings, apart from the real user's and the other tests'.
    St->seams.UserSettingsFile = UserSettings.filePath("station.conf");
}

std::string CaseName(std::string_view what) {
    std::string name;
    for (const char c : what) {
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (letterOrDigit)
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

QMap<QString, QString> ValuesRow(const Station& st, qlonglong recordNo) {
    QMap<QString, QString> row;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(st.FilePath("DBases/Out.Mdb"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare("SELECT * FROM \"Values0\" WHERE \"RECORDNO\" = ?");
            q.addBindValue(recordNo);
            if (q.exec() && q.next()) {
                const QSqlRecord r = q.record();
                for (int i = 0; i < r.count(); ++i) row[r.fieldName(i)] = r.value(i).toString();
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return row;
}

QString InformationShown(Station& st) {
    FrmMSG* box = st.windows.Find<FrmMSG>();
    return box && box->isVisible() ? box->lblinfo->text() : QString();
}

void CloseInformation(Station& st) {
    if (FrmMSG* box = st.windows.Find<FrmMSG>()) box->close();
}

ScriptedPrompts& TestStation::Prompts() { return static_cast<ScriptedPrompts&>(*St->platform.Ask); }

void TestStation::WriteFile(const QString& name, const QByteArray& bytes) {
    const QString path = St->FilePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    f.close();
    // The station reads station.ini once, as it starts: it takes a new one as a restart would.
    if (name == "station.ini") {
        St->platform.Ini = StationIni::Read(Folder.path());
        St->records.ValuesLink.reset();
    }
}

QByteArray TestStation::ReadFile(const QString& name) const {
    QFile f(St->FilePath(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

FilePermissionsHold::FilePermissionsHold() {
    if (geteuid() != 0) {
        holds_ = true;
        return;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return;
    saved_[0] = data[0].effective;
    saved_[1] = data[1].effective;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        data[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
    dropped_ = holds_ = syscall(SYS_capset, &header, data) == 0;
}

FilePermissionsHold::~FilePermissionsHold() {
    if (!dropped_) return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return;
    data[0].effective = saved_[0];
    data[1].effective = saved_[1];
    syscall(SYS_capset, &header, data);
}

bool WaitPastLastChange(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    return WaitUntil(
        [&] {
            struct stat sb {};
            timespec now{};
            if (::stat(name.constData(), &sb) != 0 || ::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0)
                return false;
            const timespec& changed = sb.st_ctim.tv_sec > sb.st_mtim.tv_sec ||
                                              (sb.st_ctim.tv_sec == sb.st_mtim.tv_sec &&
                                               sb.st_ctim.tv_nsec >= sb.st_mtim.tv_nsec)
                                          ? sb.st_ctim
                                          : sb.st_mtim;
            return now.tv_sec > changed.tv_sec || (now.tv_sec == changed.tv_sec && now.tv_nsec > changed.tv_nsec);
        },
        10000);
}

int ExecAtMost(int limitMs) {
    QObject owner;
    bool overdue = false;
    QTimer::singleShot(limitMs, &owner, [&overdue] {
        overdue = true;
        QCoreApplication::exit(OverdueLoopCode);
    });
    const int code = QApplication::exec();
    return overdue ? OverdueLoopCode : code;
}

bool RunsToQuit(std::function<void()> action, int limitMs) {
    QObject owner;
    QTimer::singleShot(0, &owner, std::move(action));
    return ExecAtMost(limitMs) != OverdueLoopCode;
}

void ProcessEventsFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

bool WaitLineIdle(Station& st, int limitMs) {
    // What the line's writer handed the in-process controller waits for the event loop, and so may
    // a sequence that the end of a move lets go on, which hands the line more: idle is idle still
    // once the events waiting have run.
    return WaitUntil(
        [&] {
            if (!ControllerLineIdle(st)) return false;
            QCoreApplication::processEvents();
            return ControllerLineIdle(st);
        },
        limitMs);
}

void AdvanceJobClockOnLine(Station& st, int seconds) {
    // A second of a machine's job is long beside what its line carries: the line rests between.
    for (int i = 0; i < seconds; ++i) {
        EXPECT_TRUE(WaitLineIdle(st)) << "the line did not come to rest before a job second";
        AdvanceJobClock(st, 1);
        EXPECT_TRUE(WaitLineIdle(st)) << "the line did not come to rest after a job second";
    }
}

namespace {
void MouseThroughWindowSystem(QTest::MouseAction action, QWidget* w, Qt::MouseButton button, std::optional<QPoint> at) {
    QWidget* top = w->window();
    ASSERT_TRUE(top->windowHandle()) << w->objectName().toStdString() << " is not shown";
    // A control on a page that scrolls is scrolled into sight first, as the operator would.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(w, 0, 0);
    const QPoint point = w->mapTo(top, at.value_or(w->rect().center()));
    ASSERT_TRUE(top->rect().contains(point)) << w->objectName().toStdString() << " lies outside its window";
    if (action == QTest::MousePress)
        QTest::mousePress(top->windowHandle(), button, {}, point);
    else
        QTest::mouseRelease(top->windowHandle(), button, {}, point);
}
}  // namespace

void PressThroughWindowSystem(QWidget* w, Qt::MouseButton button, std::optional<QPoint> at) {
    MouseThroughWindowSystem(QTest::MousePress, w, button, at);
}

void ReleaseThroughWindowSystem(QWidget* w, Qt::MouseButton button, std::optional<QPoint> at) {
    MouseThroughWindowSystem(QTest::MouseRelease, w, button, at);
}

WindowSystemButton::WindowSystemButton(Qt::MouseButton button) : window_(new QWindow), button_(button) {
    window_->setGeometry(0, 0, 20, 20);
    window_->show();
    QTest::mousePress(window_.get(), button_, {}, QPoint(10, 10));
    down_ = true;
}

WindowSystemButton::~WindowSystemButton() { Release(); }

void WindowSystemButton::Release() {
    if (!down_) return;
    QTest::mouseRelease(window_.get(), button_, {}, QPoint(10, 10));
    down_ = false;
}

::testing::AssertionResult MatchesBaseline(const QImage& picture, const QString& name, int tolerance,
                                           int maxBadPixels) {
    const QString baselinePath = QStringLiteral(STATION_TEST_DATA) + "/" + name + ".png";
    const QImage actual = picture.convertToFormat(QImage::Format_RGB32);
    const bool update = qEnvironmentVariable("STATION_UPDATE_BASELINES") == "1";
    QImage baseline(baselinePath);
    auto writeBaseline = [&] {
        QDir().mkpath(QFileInfo(baselinePath).absolutePath());
        if (!actual.save(baselinePath, "PNG"))
            return ::testing::AssertionFailure()
                   << "could not write the baseline " << baselinePath.toStdString();
        return ::testing::AssertionSuccess() << "baseline written: " << baselinePath.toStdString();
    };
    if (baseline.isNull()) {
        if (update) return writeBaseline();
        return ::testing::AssertionFailure()
               << "no baseline " << baselinePath.toStdString() << " (STATION_UPDATE_BASELINES=1 writes it)";
    }
    baseline = baseline.convertToFormat(QImage::Format_RGB32);
    QString problem;
    int bad = 0, worst = 0;
    QImage diff;
    if (baseline.size() != actual.size()) {
        problem = QString("size %1x%2, baseline %3x%4")
                      .arg(actual.width())
                      .arg(actual.height())
                      .arg(baseline.width())
                      .arg(baseline.height());
    } else {
        diff = QImage(actual.size(), QImage::Format_RGB32);
        for (int y = 0; y < actual.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(baseline.constScanLine(y));
            auto* d = reinterpret_cast<QRgb*>(diff.scanLine(y));
            for (int x = 0; x < actual.width(); ++x) {
                const int delta =
                    std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                              std::abs(qBlue(a[x]) - qBlue(b[x]))});
                worst = std::max(worst, delta);
                const int grey = qGray(b[x]) / 3 + 40;
                if (delta > tolerance) {
                    ++bad;
                    d[x] = qRgb(255, 0, 0);
                } else {
                    d[x] = qRgb(grey, grey, grey);
                }
            }
        }
        if (bad > maxBadPixels)
            problem = QString("%1 pixels differ by more than %2 (largest difference %3, %4 allowed)")
                          .arg(bad)
                          .arg(tolerance)
                          .arg(worst)
                          .arg(maxBadPixels);
    }
    if (problem.isEmpty()) return ::testing::AssertionSuccess();
    if (update) return writeBaseline();
    const QString folder = QCoreApplication::applicationDirPath() + "/picture-failures";
    QDir().mkpath(folder);
    const QString stem = folder + "/" + QString(name).replace('/', '_');
    actual.save(stem + ".actual.png", "PNG");
    if (!diff.isNull()) diff.save(stem + ".diff.png", "PNG");
    return ::testing::AssertionFailure() << name.toStdString() << ": " << problem.toStdString() << "; see "
                                         << stem.toStdString() << ".actual.png and .diff.png";
}

void MeasureWithCtrlA(TestStation& ts) {
    Station& st = *ts;
    st.core.DelayNanosPerCount = 0;
    ts.Prompts().History.clear();
    ts.Prompts().Answers = {PromptAnswer::No};
    QTest::keyClick(&GetMain1(st), Qt::Key_A, Qt::ControlModifier);
    // The automatic report ("Aut_rep" 0) saves the stone first, which asks.
    const auto& asked = ts.Prompts().History;
    ASSERT_EQ(asked.size(), 1u) << (asked.empty() ? std::string() : asked[0].Text.toStdString());
    EXPECT_EQ(asked[0].Text, "Save ?");
}

QString PdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                          QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!p.waitForFinished(20000) || p.exitCode() != 0) return QString();
    // Ligatures of the font ("fi") read as their letters.
    return QString::fromUtf8(p.readAllStandardOutput())
        .normalized(QString::NormalizationForm_KC)
        .simplified();
}

namespace {
// The lines a poppler tool writes for a PDF file after its two heading lines; nothing when it
// fails.
QStringList PdfListing(const QString& tool, const QStringList& arguments, bool* ok) {
    QProcess p;
    p.start(tool, arguments);
    *ok = p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!*ok) return {};
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return lines.mid(2);
}
}  // namespace

QStringList PdfFonts(const QString& path) {
    bool ok = false;
    QStringList names;
    for (const QString& line : PdfListing(QStringLiteral("pdffonts"), {path}, &ok))
        names << line.section(' ', 0, 0, QString::SectionSkipEmpty);
    return names;
}

int PdfPictureCount(const QString& path) {
    bool ok = false;
    const QStringList lines = PdfListing(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}, &ok);
    return ok ? static_cast<int>(lines.size()) : -1;
}

void RecordDispatchedKeys(Station& st, std::function<void(int code, int shift)> record,
                          DispatchedKeys which) {
    auto& c = st.events.Commands;
    const bool characters = which != DispatchedKeys::Shortcuts, shortcuts = which != DispatchedKeys::Characters;
    if (characters) c.KeyPressed = [record](int16_t character) { record(character, -1); };
    if (shortcuts) {
        c.ShortcutPressed = [record](int16_t code, int16_t shift) { record(code, shift); };
        c.ShapeWanted = [record](int shapeType) { record(111 + shapeType, 0); };
    }
    c.CommandWanted = [record, characters, shortcuts, dispatch = c.CommandWanted](KeyCommand command) {
        const CommandKeyPress key = KeyOf(command);
        if (key.Shortcut ? shortcuts : characters)
            record(key.Code, key.Shortcut ? key.Flags : -1);
        else if (dispatch)
            dispatch(command);
    };
}
