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
    // The station's one writer of the line. Each character is written to the device, drained
    // from it (bounded by the time the line takes for what the device holds), and the call waits
    // until the line has had the character's time at its rate (ten bits at 9600 baud) since the
    // line was free: a pseudo-terminal or an adapter that drains at once still takes no more than
    // the line carries. A character has left when the line is still up after its time.
    LineWrite Write(const QByteArray& bytes) override;
    QString Problem() const override { return problem_; }

    // The device the last Open tried.
    QString DeviceName() const { return openedDevice_; }
    // The device a port number maps to.
    QString DeviceFor(int portNumber) const;

private:
    void OnReadyRead();
    void OnPortError(QSerialPort::SerialPortError error);
    QString OpenProblem(const QString& device, int portNumber) const;
    LineWrite WriteCharacter(char c);
    // The line failed: why, from the device itself (gone, hung up, the system's error of the call
    // that failed, else `otherwise` with the device for %1); the port closes and OnError is told
    // from the event loop.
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
    // When the line is free of the characters written so far.
    std::chrono::steady_clock::time_point lineFree_{};
};
