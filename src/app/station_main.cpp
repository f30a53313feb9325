// The station program: splash, then the main window over the live video.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLockFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <cstdio>

#include "app/station_start.h"
#include "app/program_folder.h"
#include "core/core_services.h"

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

    // One station per program folder: a second start ends once its splash is full.
    QLockFile instance(folder + "/.station.lock");
    instance.setStaleLockTime(0);
    const bool firstInstance = instance.tryLock(100);

    Station st(folder, Platform::Create(PlatformConfig::Load(folder)));
    // A lock that could not be made is no second station: say so and end with a failure.
    if (!firstInstance && instance.error() != QLockFile::LockFailedError) {
        st.Ask().Message(
            QString("The station cannot start: no lock file can be made in the program folder\n%1\n"
                    "Check that the folder exists and can be written.")
                .arg(QDir::toNativeSeparators(folder)),
            "Station", PromptIcon::Critical);
        return 2;
    }
    const QStringList positional = parser.positionalArguments();
    StationStart start(st, firstInstance, positional.isEmpty() ? QString() : positional.join(' '));
    return app.exec();
}
