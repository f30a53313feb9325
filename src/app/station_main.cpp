// The station program: splash, then the main window over the live video.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <cstdio>

#include "app/app_services.h"
#include "app/exit_signals.h"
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
                "Exit status: 0 after Exit or a signal; 1 when the default files are not found or the\n"
                "folder cannot be made; 2 when the folder's lock cannot be made; 3 when a station is\n"
                "already running in the folder.")
            .arg(QDir::toNativeSeparators(DefaultProgramFolder()),
                 ShareFolder().isEmpty() ? QString("(not found beside this program)")
                                         : QDir::toNativeSeparators(ShareFolder())));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(folder);
    parser.addPositionalArgument("mesh", "A mesh file to read at start-up.", "[mesh]");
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

}  // namespace

int main(int argc, char** argv) {
    const QCommandLineOption folderOpt(
        "folder", "The program folder (made and seeded with the default files when new).", "DIR");
    AnswerHelpWithoutDisplay(argc, argv, folderOpt);
    QApplication app(argc, argv);
    SetNames();
    QGuiApplication::setDesktopFileName("station");
    QApplication::setWindowIcon(StationIcon());
    QCommandLineParser parser;
    DescribeCommandLine(parser, folderOpt);
    parser.process(app);

    const QString folder =
        QDir(parser.isSet(folderOpt) ? parser.value(folderOpt) : DefaultProgramFolder()).absolutePath();
    QString error;
    if (!SeedProgramFolder(folder, ShareFolder(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // station.ini is read here, once; every room takes its keys from what was read.
    PlatformConfig config = PlatformConfig::Load(folder);
    diagnostic_log::Start(folder, config.Ini, &config.Problems);
    qCInfo(AppLog).noquote() << "station" << QApplication::applicationVersion()
                             << "starts on the program folder" << folder << "(default files from"
                             << ShareFolder() + ")";

    // One station per program folder. Only a lock that a live station holds is a second station.
    const QString lockPath = folder + "/.station.lock";
    QLockFile instance(lockPath);
    instance.setStaleLockTime(0);
    const QFileInfo lockInfo(lockPath);
    // Anything but a plain file in the lock's place (a folder, a named pipe) is never opened.
    const bool lockUsable = !lockInfo.exists() || (lockInfo.isFile() && !lockInfo.isSymLink());
    bool firstInstance = lockUsable && instance.tryLock(100);
    qint64 holder = 0;
    QString host, application;
    // A plain lock file with nothing readable in it (empty or garbage, as a power cut leaves it)
    // is stale when no live station holds it: a running station keeps its lock file locked, and
    // the removal below refuses such a file. It is taken over.
    if (!firstInstance && lockUsable && instance.error() == QLockFile::LockFailedError &&
        !instance.getLockInfo(&holder, &host, &application) && instance.removeStaleLockFile()) {
        qCWarning(AppLog) << "the lock file" << lockPath << "held no station's name and no station held it:"
                          << "a stale lock, taken over";
        firstInstance = instance.tryLock(100);
    }
    const bool secondStation = !firstInstance && lockUsable &&
                               instance.error() == QLockFile::LockFailedError &&
                               instance.getLockInfo(&holder, &host, &application) && holder > 0;
    if (secondStation)
        qCInfo(AppLog).noquote() << QString("another station (process %1) holds the program folder: this one ends")
                                        .arg(holder);
    else if (!firstInstance)
        qCWarning(AppLog) << "the lock file" << lockPath << "cannot be made or read";

    // A start that ends here leaves the machine's devices (a claimed parallel port, the camera) to
    // the station that holds them.
    if (!firstInstance) config.Controller = config.Camera = config.PortIo = "sim";
    Station st(folder, Platform::Create(config));
    WireStation(st);
    // A second station on the folder says so and ends with a failure: on the standard error, and
    // in a message where there is a display to show it.
    if (secondStation) {
        const QString text =
            QString(
                "The station is already running in this program folder:\n%1\n(process %2). This start ends.")
                .arg(QDir::toNativeSeparators(folder))
                .arg(holder);
        std::fprintf(stderr, "station: %s\n", qPrintable(QString(text).replace('\n', ' ')));
        if (HasDisplay()) st.Ask().Message(text, "Station", PromptIcon::Warning);
        return 3;
    }
    // A lock that could not be made is no second station: say so and end with a failure.
    if (!firstInstance && !secondStation) {
        st.Ask().Message(
            QString("The station cannot start: its lock file\n%1\ncannot be made or read in the program "
                    "folder. Check that the folder can be written and that nothing else (a folder, a "
                    "pipe) has that name.")
                .arg(QDir::toNativeSeparators(lockPath)),
            "Station", PromptIcon::Critical);
        return 2;
    }
    const QStringList positional = parser.positionalArguments();
    StationStart start(st, positional.isEmpty() ? QString() : positional.join(' '));
    ExitSignals exitSignals([&start](int signal) { start.EndBySignal(signal); });
    const int status = app.exec();
    qCInfo(AppLog) << "station ends";
    return status;
}
