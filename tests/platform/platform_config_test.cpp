// "station.ini": a file that is no settings file is named and the simulated machine is used;
// nothing waits on a named pipe.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/platform_services.h"

TEST(PlatformConfig, AStationIniThatIsNoFileGivesTheSimulatedMachineAndIsNamed) {
    struct Case {
        const char* Kind;
        bool Named;
    };
    for (const Case& c : {Case{"missing", false}, Case{"empty", false}, Case{"folder", true},
                          Case{"pipe", true}, Case{"10 MB", true}}) {
        SCOPED_TRACE(c.Kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("station.ini");
        const QString kind = c.Kind;
        if (kind == "folder") QDir().mkpath(path);
        if (kind == "pipe") {
            ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        }
        if (kind == "empty" || kind == "10 MB") {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            if (kind == "10 MB") f.write(QByteArray(10 * 1024 * 1024, 'x'));
        }
        const PlatformConfig config = PlatformConfig::Load(dir.path());
        EXPECT_EQ(config.Controller, "sim");
        EXPECT_EQ(config.Camera, "sim");
        EXPECT_EQ(config.PortIo, "sim");
        ASSERT_EQ(config.Problems.size(), c.Named ? 1 : 0);
        if (c.Named) {
            EXPECT_TRUE(config.Problems[0].startsWith("\"station.ini\": "));
        }
        // Start-up tells what the configuration could not read.
        EXPECT_EQ(Platform::Create(config).ConfigProblems, config.Problems);
    }
}
