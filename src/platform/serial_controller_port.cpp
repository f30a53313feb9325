#include "platform/serial_controller_port.h"

#include <QFile>
#include <QSerialPortInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// The serial devices the system lists, for a message about a device that did not open.
QString SerialDevicesPresent() {
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) names << info.systemLocation();
    return names.isEmpty() ? QString("Serial devices present: none.")
                           : QString("Serial devices present: %1.").arg(names.join(", "));
}

// What a path that is no character device is, for the message; empty for a character device or
// a path that is not there (the open says what is wrong with it).
QString NoDeviceKind(const QString& path) {
    struct stat sb {};
    if (::stat(QFile::encodeName(path).constData(), &sb) != 0 || S_ISCHR(sb.st_mode)) return {};
    return S_ISREG(sb.st_mode)    ? QStringLiteral("a regular file")
           : S_ISDIR(sb.st_mode)  ? QStringLiteral("a folder")
           : S_ISFIFO(sb.st_mode) ? QStringLiteral("a named pipe")
           : S_ISSOCK(sb.st_mode) ? QStringLiteral("a socket")
           : S_ISBLK(sb.st_mode)  ? QStringLiteral("a block device")
                                  : QStringLiteral("no device");
}

QString NoSerialPortProblem(const QString& device, int portNumber, const QString& kind) {
    return QString(
               "The line to the machine controller cannot be opened on %1 (controller port %2): it is %3, "
               "no serial port. Check serial_device in station.ini ([platform] serial_device, or "
               "serial_device_template for the port numbers).")
        .arg(device)
        .arg(portNumber)
        .arg(kind);
}

using Clock = std::chrono::steady_clock;

// Whether the line is still up: a device whose far end hung up, or that went away, says so.
bool LineUp(int fd) {
    pollfd p{fd, POLLOUT, 0};
    return ::poll(&p, 1, 0) >= 0 && !(p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

// Waits until the device has sent what it holds, for at most the time the line takes for it and
// a little more: a line that does not drain is no line. A device that cannot say what it holds
// is drained by the system's own wait. Nothing when drained, else the system's error (0 for none).
std::optional<int> Drain(int fd, std::chrono::nanoseconds characterTime) {
    int held = 0;
    if (::ioctl(fd, TIOCOUTQ, &held) != 0) return ::tcdrain(fd) == 0 ? std::optional<int>() : errno;
    const auto deadline = Clock::now() + characterTime * (held + 1) + std::chrono::milliseconds(200);
    while (held > 0) {
        if (Clock::now() > deadline) return 0;
        std::this_thread::sleep_for(characterTime);
        if (::ioctl(fd, TIOCOUTQ, &held) != 0) return errno;
    }
    return std::nullopt;
}

}  // namespace

SerialControllerPort::SerialControllerPort(QString device, QString deviceTemplate, QObject* parent)
    : QObject(parent), device_(std::move(device)), template_(std::move(deviceTemplate)) {
    connect(&port_, &QSerialPort::readyRead, this, &SerialControllerPort::OnReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialControllerPort::OnPortError);
}

SerialControllerPort::~SerialControllerPort() {
    port_.disconnect(this);
    if (port_.isOpen()) port_.close();
}

QString SerialControllerPort::DeviceFor(int portNumber) const {
    if (!device_.isEmpty()) return device_;
    if (portNumber < 1 || template_.isEmpty()) return {};
    return template_.arg(portNumber - 1);
}

bool SerialControllerPort::Open(int portNumber) {
    if (port_.isOpen()) port_.close();
    problem_.clear();
    const QString device = DeviceFor(portNumber);
    if (device.isEmpty()) {
        problem_ = QString(
                       "The line to the machine controller cannot be opened: controller port %1 has no "
                       "serial device. Name one in station.ini ([platform] serial_device, or "
                       "serial_device_template for the port numbers).")
                       .arg(portNumber);
        return false;
    }
    failing_ = false;
    ++opened_;
    openedDevice_ = device;
    port_.setPortName(device);
    // Only a character device can be a serial line: nothing else in its place is opened.
    if (const QString kind = NoDeviceKind(device); !kind.isEmpty()) {
        problem_ = NoSerialPortProblem(device, portNumber, kind);
        return false;
    }
    // Settings before the open are applied by the open itself.
    port_.setBaudRate(QSerialPort::Baud9600);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!port_.open(QIODevice::ReadWrite)) {
        // A character device that takes no terminal settings (the port names the system's reason
        // only by its text) is no serial port either.
        problem_ =
            port_.errorString() == QString::fromLocal8Bit(std::strerror(ENOTTY))
                ? NoSerialPortProblem(device, portNumber, QStringLiteral("a device that is no terminal"))
                : OpenProblem(device, portNumber);
        return false;
    }
    port_.setDataTerminalReady(false);
    struct stat sb {};
    openedRdev_ = ::fstat(static_cast<int>(port_.handle()), &sb) == 0 ? sb.st_rdev : 0;
    lineFree_ = Clock::now();
    return true;
}

QString SerialControllerPort::OpenProblem(const QString& device, int portNumber) const {
    QString text =
        QString("The line to the machine controller cannot be opened on %1 (controller port %2): %3.")
            .arg(device)
            .arg(portNumber)
            .arg(port_.errorString());
    switch (port_.error()) {
    case QSerialPort::PermissionError:
        text +=
            " This user may not use the device, or another program holds it: a user of serial ports "
            "belongs in the group \"dialout\" (sudo usermod -aG dialout $USER, then log in again).";
        break;
    case QSerialPort::DeviceNotFoundError:
        text +=
            " Check the cable or the USB adapter, and the device that station.ini names ([platform] "
            "serial_device or serial_device_template). " +
            SerialDevicesPresent();
        break;
    default: break;
    }
    return text;
}

void SerialControllerPort::Close() {
    // Every character written has left already: nothing waits in the port.
    if (port_.isOpen()) port_.close();
}

bool SerialControllerPort::IsOpen() const { return port_.isOpen(); }

LineWrite SerialControllerPort::Write(const QByteArray& bytes) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const LineWrite w = WriteCharacter(bytes[i]);
        if (w != LineWrite::Left) return i == 0 ? w : LineWrite::Handed;
    }
    return LineWrite::Left;
}

LineWrite SerialControllerPort::WriteCharacter(char c) {
    if (!port_.isOpen()) return LineWrite::NotSent;
    const int fd = static_cast<int>(port_.handle());
    // The device's buffer is empty before each character (the one before was drained): a device
    // that takes none within a second takes none.
    const auto handedBy = Clock::now() + std::chrono::seconds(1);
    for (;;) {
        const ssize_t n = ::write(fd, &c, 1);
        if (n == 1) break;
        const int error = n < 0 ? errno : 0;
        if (error == EINTR) continue;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(handedBy - Clock::now()).count();
        pollfd p{fd, POLLOUT, 0};
        if (error == EAGAIN && left > 0 && ::poll(&p, 1, static_cast<int>(left)) > 0 &&
            (p.revents & POLLOUT) && !(p.revents & (POLLHUP | POLLERR)))
            continue;
        Fail(error, QStringLiteral("the line on %1 takes no more characters"));
        return LineWrite::NotSent;
    }
    const auto handedAt = Clock::now();
    if (const auto error = Drain(fd, CharacterTime)) {
        Fail(*error, QStringLiteral("the line on %1 sends nothing"));
        return LineWrite::Handed;
    }
    // The line carries one character in its time: the character has left once the line has had
    // that time since it was free.
    lineFree_ = std::max(lineFree_, handedAt) + CharacterTime;
    std::this_thread::sleep_until(lineFree_);
    if (!LineUp(fd)) {
        Fail(0, QStringLiteral("the line on %1 failed"));
        return LineWrite::Handed;
    }
    return LineWrite::Left;
}

QString SerialControllerPort::FailureCause(int systemError, const QString& otherwise) const {
    const QString& device = openedDevice_;
    if (port_.isOpen() && !LineUp(static_cast<int>(port_.handle())))
        return QString(
                   "the line on %1 hung up: the controller was switched off or reset, or its cable or "
                   "adapter was pulled")
            .arg(device);
    struct stat sb {};
    if (::stat(QFile::encodeName(device).constData(), &sb) != 0 || sb.st_rdev != openedRdev_)
        return QString("the device %1 is gone: its cable or adapter was unplugged").arg(device);
    if (systemError != 0 && systemError != EAGAIN)
        return QString("%1 on %2").arg(QString::fromLocal8Bit(std::strerror(systemError)), device);
    return otherwise.arg(device);
}

void SerialControllerPort::Fail(int systemError, const QString& otherwise) {
    // The device keeps reporting its failure once the far end is gone: the first one counts.
    if (failing_ || !port_.isOpen()) return;
    failing_ = true;
    problem_ = FailureCause(systemError, otherwise);
    port_.close();
    // Told from the event loop, so that the writer settles what went first; a line opened again
    // meanwhile is not the one that failed.
    QMetaObject::invokeMethod(
        this,
        [this, reason = problem_, opened = opened_] {
            if (opened == opened_ && OnError) OnError(reason);
        },
        Qt::QueuedConnection);
}

void SerialControllerPort::OnReadyRead() {
    const QByteArray bytes = port_.readAll();
    if (!bytes.isEmpty() && OnReceived) OnReceived(bytes);
}

void SerialControllerPort::OnPortError(QSerialPort::SerialPortError error) {
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError) return;
    // A read that finds the far end gone (it reads the end of the line) leaves no error of its
    // own: the port's text then names whatever an earlier call of the thread left behind. The
    // cause is taken from the device.
    Fail(0, QStringLiteral("reading the line on %1 failed"));
}
