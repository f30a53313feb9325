#include "platform/serial_controller_port.h"

#include <QDeadlineTimer>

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
    const QString device = DeviceFor(portNumber);
    if (device.isEmpty()) return false;
    failing_ = false;
    port_.setPortName(device);
    // Settings before the open are applied by the open itself.
    port_.setBaudRate(QSerialPort::Baud9600);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!port_.open(QIODevice::ReadWrite)) return false;
    port_.setDataTerminalReady(false);
    return true;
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
