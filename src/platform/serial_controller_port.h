#pragma once
// The controller line on a real serial device (or a pseudo-terminal named in the settings).
#include <QObject>
#include <QSerialPort>
#include <chrono>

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
    QString Problem() const override { return problem_; }

    // The device the last Open tried.
    QString DeviceName() const { return openedDevice_; }
    // The device a port number maps to.
    QString DeviceFor(int portNumber) const;

private:
    void OnReadyRead();
    void OnPortError(QSerialPort::SerialPortError error);
    QString OpenProblem(const QString& device, int portNumber) const;
    // The device, on the writer's thread: the character written to the line's file, which is not
    // blocking; what the device still holds (TIOCOUTQ), and whether the line is still up.
    LineFault Put(char c) override;
    LineFault Held(int& held) override;
    void WriterLost(const LineFault& fault) override;
    // The line failed: why, from the device itself (gone, hung up, the system's error of the call
    // that failed, else `otherwise` with the device for %1); what the writer was writing ends, the
    // station counts what went (OnLineNews), the port closes and OnError is told from the event
    // loop.
    void Fail(int systemError, const QString& otherwise);
    QString FailureCause(int systemError, const QString& otherwise) const;

    QString device_;
    QString template_;
    QString openedDevice_;
    unsigned long openedRdev_ = 0;  // the device number of the line opened last
    QSerialPort port_;
    bool failing_ = false;
    int opened_ = 0;  // the opens so far: a failure is told only for the line it happened to
    QString problem_;
    // The line's file while the writer may write to it (set before it is attached, and only
    // cleared once it is detached).
    int fd_ = -1;
};
