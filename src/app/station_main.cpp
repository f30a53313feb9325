// The station program: splash, then the main window over the live video.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <cstdio>

#include "app/exit_signals.h"
#include "app/station_start.h"
#include "app/program_folder.h"
#include "core/core_services.h"
#include "platform/platform_services.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("station");
    QApplication::setApplicationVersion(
        QString("%1.%2.%3").arg(STATION_VERSION_MAJOR).arg(STATION_VERSION_MINOR).arg(STATION_VERSION_PATCH));
    QCommandLineParser parser;
    parser.setApplicationDescription("Operator station of the bruting machine");
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption folderOpt("folder", "Program folder (seeded with the default files).", "DIR");
    parser.addOption(folderOpt);
    parser.addPositionalArgument("mesh", "A mesh file to read at start-up.", "[mesh]");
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

    // One station per program folder: a second start ends once its splash is full. Only a lock
    // that a live station holds is a second station.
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
        qCInfo(AppLog) << "another station holds the program folder: this one ends";
    else if (!firstInstance)
        qCWarning(AppLog) << "the lock file" << lockPath << "cannot be made or read";

    Station st(folder, Platform::Create(config));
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
    StationStart start(st, firstInstance, positional.isEmpty() ? QString() : positional.join(' '));
    ExitSignals exitSignals([&start](int signal) { start.EndBySignal(signal); });
    const int status = app.exec();
    qCInfo(AppLog) << "station ends";
    return status;
}
