// The station program: splash, then the main window over the live video.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "app/app_services.h"
#include "app/display_check.h"
#include "app/exit_signals.h"
#include "app/station_application.h"
#include "app/station_start.h"
#include "app/program_folder.h"
#include "core/core_services.h"
#include "platform/platform_services.h"

namespace {

// A screen the operator looks at: not the offscreen or minimal platform of tests and scripts.
bool HasDisplay() {
    const QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}

// The start without a display: said, and the program ends with this status.
constexpr int NoDisplayStatus = 4;
const char* const NoDisplayText =
    "there is no display to show the station on: none of DISPLAY, WAYLAND_DISPLAY or "
    "QT_QPA_PLATFORM is set. Start it in a desktop session, or name the display (DISPLAY=:0).";

void SetNames() {
    QCoreApplication::setApplicationName("station");
    QCoreApplication::setApplicationVersion(
        QString("%1.%2.%3").arg(STATION_VERSION_MAJOR).arg(STATION_VERSION_MINOR).arg(STATION_VERSION_PATCH));
}

// The command line and what --help says of it.
void DescribeCommandLine(QCommandLineParser& parser, const QCommandLineOption& folder) {
    parser.setApplicationDescription(
        QString("Operator station of the bruting machine and its stone analyser.\n"
                "\n"
                "Every file of the station lies in its program folder: without --folder that is\n"
                "  %1\n"
                "A new folder is seeded with the default files of\n"
                "  %2\n"
                "The folder's station.ini, read once as the station starts, chooses the real or\n"
                "simulated controller, camera and parallel port, the results database and the levels\n"
                "of the folder's station.log; every key in it is commented out at its default.\n"
                "\n"
                "Exit status: 0 after Exit or a signal; 1 when the default files are not found, the\n"
                "folder cannot be made or its name is not UTF-8; 2 when the folder's lock cannot be\n"
                "made; 3 when a station is already running in the folder; 4 when there is no display\n"
                "(none of DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is set, or the one named cannot\n"
                "be used).")
            .arg(QDir::toNativeSeparators(DefaultProgramFolder()),
                 ShareFolder().isEmpty() ? QString("(not found beside this program)")
                                         : QDir::toNativeSeparators(ShareFolder())));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(folder);
}

// --help and --version are answered without a display (from a terminal with none). Returns when
// the command line asks for neither (such a word as the value of --folder asks for nothing).
void AnswerHelpWithoutDisplay(int argc, char** argv, const QCommandLineOption& folder) {
    bool asked = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        asked = asked || a == "-h" || a == "--help" || a == "-?" || a == "--help-all" || a == "-v" ||
                a == "--version";
    }
    if (!asked) return;
    QCoreApplication app(argc, argv);
    SetNames();
    QCommandLineParser parser;
    DescribeCommandLine(parser, folder);
    parser.process(app);  // ends the program after the answer
}

// Where the windows can show: an X or Wayland display, or a platform named for Qt (by its
// variable or by -platform on the command line).
bool DisplayNamed(int argc, char** argv) {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(variable)) return true;
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray a(argv[i]);
        if ((a == "-platform" || a == "--platform") && argv[i + 1][0] != '\0') return true;
    }
    return false;
}

// While the application is made, Qt ends the program (a fatal message that says "Reinstalling
// the application may fix this problem", and an abort) when it can start none of the platforms
// named: a DISPLAY no X server answers, a WAYLAND_DISPLAY without its compositor, a
// QT_QPA_PLATFORM that names nothing usable. That end is the station's own message and status 4,
// as a start without any display is. Qt's other messages of that time go out after it. Another
// fatal message of that time is no display fault: it goes out as it is, after the messages held
// and the station's word of what it is, and Qt ends the program. Where Qt makes warnings fatal
// (QT_FATAL_WARNINGS), every message goes out at once, so that none is lost with the end.
class DisplayStartGuard {
public:
    DisplayStartGuard(int argc, char** argv) {
        argc_ = argc;
        argv_ = argv;
        held_.clear();
        holding_ = qEnvironmentVariableIsEmpty("QT_FATAL_WARNINGS") && qEnvironmentVariableIsEmpty("QT_FATAL_CRITICALS");
        previous_ = qInstallMessageHandler(&DisplayStartGuard::Handle);
    }
    ~DisplayStartGuard() {
        qInstallMessageHandler(previous_);
        SendHeld();
    }
    DisplayStartGuard(const DisplayStartGuard&) = delete;
    DisplayStartGuard& operator=(const DisplayStartGuard&) = delete;

private:
    struct Held {
        QtMsgType Type;
        QByteArray Category;
        QString Text;
    };
    static void SendHeld() {
        for (const Held& h : held_) {
            const QMessageLogContext context(nullptr, 0, nullptr, h.Category.constData());
            previous_(h.Type, context, h.Text);
        }
        held_.clear();
    }
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type != QtFatalMsg) {
            if (holding_)
                held_.push_back({type, QByteArray(context.category ? context.category : "default"), text});
            else
                previous_(type, context, text);
            return;
        }
        if (PlatformPluginFault(text)) {
            std::fprintf(stderr, "station: %s\n", qPrintable(UnusableDisplayText(argc_, argv_, text)));
            std::fflush(stderr);
            std::_Exit(NoDisplayStatus);
        }
        SendHeld();
        std::fprintf(stderr, "station: Qt ended the start with a fault of its own, not of the display:\n");
        std::fflush(stderr);
        previous_(type, context, text);
    }
    static inline QtMessageHandler previous_ = nullptr;
    static inline std::vector<Held> held_;
    static inline bool holding_ = true;
    static inline int argc_ = 0;
    static inline char** argv_ = nullptr;
};

// The program folder's lock, as the start found it.
struct FolderLock {
    bool Taken = false;
    // A live station's process that holds the folder: this start is a second one.
    qint64 Holder = 0;
    // What is said of a stale lock that was taken over; empty when there was none.
    QString TakenOver;
};

// Takes the program folder's lock. Only a lock that a live station holds is a second station;
// a lock left by a process that no longer runs, or one with nothing readable in it (empty or
// garbage, as a power cut leaves it) that no live station holds, is stale and taken over.
FolderLock TakeFolderLock(QLockFile& instance, const QString& lockPath) {
    FolderLock lock;
    instance.setStaleLockTime(0);
    const QFileInfo lockInfo(lockPath);
    // Anything but a plain file in the lock's place (a folder, a named pipe) is never opened.
    if (lockInfo.exists() && (!lockInfo.isFile() || lockInfo.isSymLink())) return lock;
    // What a lock file left behind says, read before the lock of a process that no longer runs is
    // taken over (which the lock itself does without a word).
    qint64 leftBy = 0;
    QString leftHost, leftApplication;
    const bool left =
        lockInfo.exists() && QLockFile(lockPath).getLockInfo(&leftBy, &leftHost, &leftApplication);
    lock.Taken = instance.tryLock(100);
    if (lock.Taken && left)
        lock.TakenOver = QString(
                             "the lock file %1 was left by process %2 (%3 on %4), which no longer runs: a "
                             "stale lock, taken over")
                             .arg(lockPath)
                             .arg(leftBy)
                             .arg(leftApplication.isEmpty() ? QString("a program") : leftApplication,
                                  leftHost.isEmpty() ? QString("this computer") : leftHost);
    if (lock.Taken || instance.error() != QLockFile::LockFailedError) return lock;
    qint64 holder = 0;
    QString host, application;
    if (instance.getLockInfo(&holder, &host, &application)) {
        // A running station keeps its lock file locked. A file that names a live process of this
        // computer but that no process holds came with a copy of the folder made while its
        // station ran (or names a process number used again): no station runs here.
        if (holder > 0 && host == QSysInfo::machineHostName() && instance.removeStaleLockFile()) {
            lock.TakenOver = QString(
                                 "the lock file %1 names process %2 (%3 on %4), which runs but does not "
                                 "hold it (a lock copied with the program folder): a stale lock, taken over")
                                 .arg(lockPath)
                                 .arg(holder)
                                 .arg(application.isEmpty() ? QString("a program") : application, host);
            lock.Taken = instance.tryLock(100);
            return lock;
        }
        lock.Holder = std::max<qint64>(holder, 0);
        return lock;
    }
    // Nothing readable in it: a running station keeps its lock file locked, and the removal
    // refuses such a file.
    if (!instance.removeStaleLockFile()) return lock;
    lock.TakenOver = QString(
                         "the lock file %1 held no station's name and no station held it: a stale lock, "
                         "taken over")
                         .arg(lockPath);
    lock.Taken = instance.tryLock(100);
    return lock;
}

}  // namespace

int main(int argc, char** argv) {
    // Before the first file is written.
    CatchFileSizeSignal();
    const QCommandLineOption folderOpt(
        "folder", "The program folder (made and seeded with the default files when new).", "DIR");
    AnswerHelpWithoutDisplay(argc, argv, folderOpt);
    // A folder named with a byte that is not UTF-8 is refused before anything is made: Qt would
    // read another name for it.
    if (const QString word = NameNotUtf8(argc, argv); !word.isEmpty()) {
        std::fprintf(stderr, "station: %s\n", word.toUtf8().constData());
        return 1;
    }
    if (!DisplayNamed(argc, argv)) {
        std::fprintf(stderr, "station: %s\n", NoDisplayText);
        return NoDisplayStatus;
    }
    std::optional<DisplayStartGuard> displayGuard(std::in_place, argc, argv);
    StationApplication app(argc, argv);
    displayGuard.reset();
    SetNames();
    QGuiApplication::setDesktopFileName("station");
    QApplication::setWindowIcon(StationIcon());
    QCommandLineParser parser;
    DescribeCommandLine(parser, folderOpt);
    parser.process(app);
    // An empty --folder (a variable that was not set) names no folder: the current folder would be
    // taken for it and seeded with the default files.
    if (parser.isSet(folderOpt) && parser.value(folderOpt).isEmpty()) {
        std::fprintf(stderr,
                     "station: The station cannot start: --folder names no folder (its value is empty), so "
                     "nothing was made. Name the program folder after --folder.\n");
        return 1;
    }

    const QString folder =
        QDir(parser.isSet(folderOpt) ? parser.value(folderOpt) : DefaultProgramFolder()).absolutePath();
    QString error;
    if (!SeedProgramFolder(folder, ShareFolder(), &error)) {
        std::fprintf(stderr, "station: %s\n", qPrintable(error));
        return 1;
    }
    // station.ini is read here, once; every room takes its keys from what was read.
    PlatformConfig config = PlatformConfig::Load(folder);

    // One station per program folder. The lock is settled before anything is logged: a second
    // start writes nothing into the log of the station that holds the folder but its own end.
    const QString lockPath = folder + "/.station.lock";
    QLockFile instance(lockPath);
    const FolderLock lock = TakeFolderLock(instance, lockPath);
    if (lock.Holder > 0) {
        // The running station's log is never turned over to station.log.1 by this start.
        diagnostic_log::Start(folder, config.Ini, &config.Problems, std::numeric_limits<qint64>::max());
        qCInfo(AppLog).noquote()
            << QString(
                   "already running in this program folder: another station (process %1) "
                   "holds the program folder; this start ends")
                   .arg(lock.Holder);
        // Said on the standard error, and in a message where there is a display to show it.
        const QString text =
            QString(
                "The station is already running in this program folder:\n%1\n(process %2). This start ends.")
                .arg(QDir::toNativeSeparators(folder))
                .arg(lock.Holder);
        std::fprintf(stderr, "station: %s\n", qPrintable(QString(text).replace('\n', ' ')));
        // Nothing more of this start goes into that log, nor its notes onto the standard error.
        diagnostic_log::Stop();
        QLoggingCategory::setFilterRules("station.*.debug=false\nstation.*.info=false");
        if (HasDisplay()) CreatePrompts(config)->Message(text, "Station", PromptIcon::Warning);
        return 3;
    }
    diagnostic_log::Start(folder, config.Ini, &config.Problems);
    qCInfo(AppLog).noquote() << "station" << QApplication::applicationVersion()
                             << "starts on the program folder" << folder << "(default files from"
                             << ShareFolder() + ")";
    if (!lock.TakenOver.isEmpty()) qCWarning(AppLog).noquote() << lock.TakenOver;
    // A lock that could not be made is no second station: say so and end with a failure.
    if (!lock.Taken) {
        qCWarning(AppLog) << "the lock file" << lockPath << "cannot be made or read";
        CreatePrompts(config)->Message(
            QString("The station cannot start: its lock file\n%1\ncannot be made or read in the program "
                    "folder. Check that the folder can be written and that nothing else (a folder, a "
                    "pipe) has that name.")
                .arg(QDir::toNativeSeparators(lockPath)),
            "Station", PromptIcon::Critical);
        return 2;
    }
    Station st(folder, Platform::Create(config));
    WireStation(st);
    const QStringList positional = parser.positionalArguments();
    StationStart start(st, positional.isEmpty() ? QString() : positional.join(' '));
    ExitSignals exitSignals([&start](int signal) { start.EndBySignal(signal); });
    const int status = app.exec();
    qCInfo(AppLog) << "station ends";
    return status;
}
