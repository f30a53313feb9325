// Devices that do not open say which device was asked for, the system's reason and the usual
// cure: the controller's serial line and the parallel port through ppdev, to the operator and in
// the log.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/app_services.h"
#include "core/core_services.h"
#include "core/machine/machine_services.h"
#include "platform/platform_services.h"
#include "platform/ppdev_port_io.h"
#include "platform/serial_controller_port.h"
#include "test_support.h"

namespace {

// A file that cannot be opened reads as empty, so a missing log fails the checks on its text.
QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A device node stand-in that nobody may open: a file with no permission bits.
QString DeviceWithoutPermission(const QTemporaryDir& dir, const char* name) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.close();
    // Taken away last: the file has to be created and closed before its permission bits go.
    QFile::setPermissions(path, {});
    return path;
}

// One way for a device not to open, with the texts its problem message must contain. An empty
// Reason leaves only the cure to be checked, as every string contains the empty one.
struct DeviceCase {
    const char* Name;
    QString Device;
    const char* Reason;  // the system's
    const char* Cure;
};

}  // namespace

TEST(DeviceOpen, ASerialDeviceThatDoesNotOpenIsNamedWithItsReasonAndCure) {
    QTemporaryDir dir;
    // A terminal device nobody may open: a pseudo-terminal with no permission bits.
    int master = -1, slave = -1;
    char pty[128] = {};
    // Gives both ends and writes the slave's path into pty. The master stays open until the cases
    // have run, because the slave's node goes away with it.
    ASSERT_EQ(openpty(&master, &slave, pty, nullptr, nullptr), 0);
    ::close(slave);
    ASSERT_EQ(chmod(pty, 0), 0);
    QFile plain(dir.filePath("ttyUSB3"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    // Known content, read back at the end: an open that truncated the file or a setup string sent
    // to it would show.
    ASSERT_EQ(plain.write("kept"), 4);
    plain.close();
    ASSERT_TRUE(QDir().mkpath(dir.filePath("ttyACM0")));
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("ttyS4")).constData(), 0644), 0);
    const DeviceCase cases[] = {
        {"missing", dir.filePath("ttyUSB7"), "No such file or directory", "serial_device"},
        {"no permission", QString::fromLocal8Bit(pty), "Permission denied",
         "belongs in the group \"dialout\" (sudo usermod -aG dialout $USER"},
        {"a character device that is no terminal", "/dev/null",
         "it is a device that is no terminal, no serial port", "Check serial_device in station.ini"},
        {"a regular file", dir.filePath("ttyUSB3"), "it is a regular file, no serial port",
         "Check serial_device in station.ini"},
        {"a folder", dir.filePath("ttyACM0"), "it is a folder, no serial port",
         "Check serial_device in station.ini"},
        {"a named pipe", dir.filePath("ttyS4"), "it is a named pipe, no serial port",
         "Check serial_device in station.ini"},
    };
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Root passes over permission bits, and the "no permission" case could then not give its
        // reason. So each case first makes sure that the bits hold.
        FilePermissionsHold permissions;
        ASSERT_TRUE(permissions.Holds());
        // A device given by name wins over the numbered pattern: port 2 below appears in the
        // message only, and /dev/ttyS2 is not what is named.
        SerialControllerPort port(c.Device, "/dev/ttyS%1");
        EXPECT_FALSE(port.Open(2));
        const QString problem = port.Problem();
        EXPECT_TRUE(problem.contains(c.Device + " (controller port 2): " + c.Reason))
            << problem.toStdString();
        EXPECT_TRUE(problem.contains(c.Cure)) << problem.toStdString();
        // This is the system's text for a terminal call on something that is no terminal. The
        // operator gets the plain words of the table instead.
        EXPECT_FALSE(problem.contains("Inappropriate ioctl")) << problem.toStdString();
    }
    ::close(master);
    // The file that stood in the device's place is as it was.
    QFile kept(dir.filePath("ttyUSB3"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");
    // A port number that names no device.
    SerialControllerPort none(QString(), "/dev/ttyS%1");
    // With no device named, the port number has to choose one through the pattern, and 0 chooses
    // none.
    EXPECT_FALSE(none.Open(0));
    EXPECT_TRUE(none.Problem().contains("controller port 0 has no serial device"))
        << none.Problem().toStdString();
}

TEST(DeviceOpen, AParallelPortThatDoesNotOpenIsNamedWithItsReasonAndCure) {
    QTemporaryDir dir;
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const DeviceCase cases[] = {
        {"missing", dir.filePath("parport3"), "No such file or directory", "sudo modprobe ppdev"},
        {"no permission", DeviceWithoutPermission(dir, "parport4"), "Permission denied",
         "belongs in the group \"lp\" (sudo usermod -aG lp $USER"},
        {"no port", dir.filePath("plain"), "", "is no parallel port"},
    };
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FilePermissionsHold permissions;
        ASSERT_TRUE(permissions.Holds());
        // The constructor already tries the device, so presence and problem can be asked at once,
        // with no open call between.
        PpdevPortIo port(c.Device);
        EXPECT_FALSE(port.IsPresent());
        const QString problem = port.Problem();
        EXPECT_TRUE(problem.startsWith("The parallel port " + c.Device + " cannot be"))
            << problem.toStdString();
        // Says nothing for the "no port" case, whose reason is empty; that case rests on the start
        // of the message and on the cure.
        EXPECT_TRUE(problem.contains(c.Reason)) << problem.toStdString();
        EXPECT_TRUE(problem.contains(c.Cure)) << problem.toStdString();
    }
}

TEST(DeviceOpen, TheStationTellsAndLogsTheControllerLineThatDidNotOpen) {
    QTemporaryDir folder;
    PlatformConfig config;
    config.Controller = "serial";
    config.SerialDevice = folder.filePath("ttyUSB0");
    config.Prompts = "scripted";
    // Started before the station is built, so that the failed open finds the log running.
    ASSERT_TRUE(diagnostic_log::Start(folder.path(), StationIni(), nullptr));
    {
        // The inner block ends the station before the log is stopped, so the log outlives whatever
        // the station does while it is taken down.
        Station st(folder.path(), Platform::Create(config));
        WireStation(st);
        st.core.ControllerPort = 1;
        EXPECT_FALSE(OpenControllerLink(st));
        // A reference to the live history, not a copy: the size check after the retry sees any
        // prompt added since. The cast relies on the "scripted" prompts chosen in the config.
        const auto& asked = static_cast<ScriptedPrompts&>(st.Ask()).History;
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Title, "Controller link");
        EXPECT_TRUE(
            asked[0].Text.contains(config.SerialDevice + " (controller port 1): No such file or directory"))
            << asked[0].Text.toStdString();
        EXPECT_FALSE(ControllerLinkOpen(st));
        // A retry (START after a lost line) is not told again here: its caller says it.
        st.core.LinkLost = true;
        EXPECT_FALSE(ControllerLineBack(st));
        EXPECT_EQ(asked.size(), 1u);
        // The reason is still there to be asked for, which lets the caller of the retry tell it.
        EXPECT_TRUE(ControllerLineProblem(st).contains(config.SerialDevice));
    }
    diagnostic_log::Stop();
    // Read only after Stop, when the log is no longer being written.
    const QString log = ReadText(folder.filePath("station.log"));
    EXPECT_TRUE(
        log.contains("controller line: port 1 cannot be opened: The line to the machine controller cannot "
                     "be opened on " +
                     config.SerialDevice))
        << log.toStdString();
}
