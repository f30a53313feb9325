#pragma once
// The controller line on a real serial device (or a pseudo-terminal named in the settings).
#include <QObject>
#include <QSerialPort>

#include "platform/controller_port.h"

class SerialControllerPort : public QObject, public ControllerPort {
    Q_OBJECT
public:
    // device: a fixed device path (may be empty); deviceTemplate: the device of a port number,
    // "%1" standing for the port number - 1 (COM1 is ttyS0).
    SerialControllerPort(QString device, QString deviceTemplate, QObject* parent = nullptr);
    ~SerialControllerPort() override;

    bool Open(int portNumber) override;
    void Close() override;
    bool IsOpen() const override;
    bool Write(const QByteArray& bytes) override;
    QString Problem() const override { return problem_; }

    // The device the last Open tried.
    QString DeviceName() const { return port_.portName(); }
    // The device a port number maps to.
    QString DeviceFor(int portNumber) const;

private:
    void OnReadyRead();
    void OnPortError(QSerialPort::SerialPortError error);
    QString OpenProblem(const QString& device, int portNumber) const;

    QString device_;
    QString template_;
    QSerialPort port_;
    bool failing_ = false;
    QString problem_;
};
