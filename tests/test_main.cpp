// Test main: Qt offscreen, a private runtime folder and settings folder, then GoogleTest.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/station_application.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString runtime = QDir::tempPath() + "/station-test-runtime";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    // Whatever a test or a station it starts keeps in the user's own settings goes to a folder of
    // this run, never to the real user's.
    QTemporaryDir config(QDir::tempPath() + "/station-test-config-XXXXXX");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    StationApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
