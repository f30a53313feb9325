#include "platform/serial_controller_port.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSerialPortInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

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
    if (!port_.isOpen()) return;
    // What was written last (the stop characters at exit) may still be in the port's buffer:
    // it goes onto the line before the port closes. The wait is bounded by the time the
    // characters take at 9600 baud (ten bits each), and a second more.
    QDeadlineTimer deadline(port_.bytesToWrite() * 10 * 1000 / 9600 + 1000);
    while (port_.bytesToWrite() > 0 && !deadline.hasExpired())
        if (!port_.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) break;
    port_.close();
}

bool SerialControllerPort::IsOpen() const { return port_.isOpen(); }

bool SerialControllerPort::Write(const QByteArray& bytes) {
    if (!port_.isOpen()) return false;
    return port_.write(bytes) == bytes.size();
}

void SerialControllerPort::OnReadyRead() {
    const QByteArray bytes = port_.readAll();
    if (!bytes.isEmpty() && OnReceived) OnReceived(bytes);
}

void SerialControllerPort::OnPortError(QSerialPort::SerialPortError error) {
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError) return;
    // The device keeps reporting the error once the far end is gone: close on the first one.
    if (failing_ || !port_.isOpen()) return;
    failing_ = true;
    const QString reason = port_.errorString();
    port_.close();
    if (OnError) OnError(reason);
}
