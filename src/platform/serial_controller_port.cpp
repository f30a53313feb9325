#include "platform/serial_controller_port.h"

#include <QFile>
#include <QSerialPortInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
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

// Whether the line is still up: a device whose far end hung up, or that went away, says so.
bool LineUp(int fd) {
    pollfd p{fd, POLLOUT, 0};
    return ::poll(&p, 1, 0) >= 0 && !(p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

}  // namespace

SerialControllerPort::SerialControllerPort(QString device, QString deviceTemplate, QObject* parent)
    : QObject(parent), device_(std::move(device)), template_(std::move(deviceTemplate)) {
    connect(&port_, &QSerialPort::readyRead, this, &SerialControllerPort::OnReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialControllerPort::OnPortError);
}

SerialControllerPort::~SerialControllerPort() {
    WriterDetach();
    port_.disconnect(this);
    if (port_.isOpen()) port_.close();
}

QString SerialControllerPort::DeviceFor(int portNumber) const {
    if (!device_.isEmpty()) return device_;
    if (portNumber < 1 || template_.isEmpty()) return {};
    return template_.arg(portNumber - 1);
}

bool SerialControllerPort::Open(int portNumber) {
    if (port_.isOpen()) Close();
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
    fd_ = static_cast<int>(port_.handle());
    WriterAttach(CharacterTime);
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
    // The writer first: no write reaches the file once it is closed.
    WriterDetach();
    fd_ = -1;
    if (port_.isOpen()) port_.close();
}

bool SerialControllerPort::IsOpen() const { return port_.isOpen(); }

LineFault SerialControllerPort::Put(char c) {
    for (;;) {
        const ssize_t n = ::write(fd_, &c, 1);
        if (n == 1) return {};
        if (n < 0 && errno == EINTR) continue;
        return {LineFailure::TakesNothing, n < 0 ? errno : 0};
    }
}

LineFault SerialControllerPort::Held(int& held) {
    held = 0;
    if (!LineUp(fd_)) return {LineFailure::Failed, 0};
    // A device that cannot say what it holds is taken to have sent it in its time.
    if (::ioctl(fd_, TIOCOUTQ, &held) != 0) held = 0;
    return {};
}

void SerialControllerPort::WriterLost(const LineFault& fault) {
    switch (fault.What) {
    case LineFailure::TakesNothing: Fail(fault.SystemError, QStringLiteral("the line on %1 takes no more characters")); break;
    case LineFailure::SendsNothing: Fail(fault.SystemError, QStringLiteral("the line on %1 sends nothing")); break;
    default: Fail(fault.SystemError, QStringLiteral("the line on %1 failed")); break;
    }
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
    // What the writer was at ends here, and the station counts what went before the line closes.
    Writer().Fail({LineFailure::Failed, systemError});
    if (OnLineNews) OnLineNews();
    Close();
    // Told from the event loop (a box that waits for the operator would run events inside this
    // call); a line opened again meanwhile is not the one that failed.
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
