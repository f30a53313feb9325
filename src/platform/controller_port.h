#pragma once
// The serial line to the machine controller. The real one is a QSerialPort; the simulated one
// talks to an in-process controller model. Both deliver received bytes through the callback on
// the user-interface thread.
#include <QByteArray>
#include <QString>
#include <functional>

class ControllerPort {
public:
    virtual ~ControllerPort() = default;

    // Opens the line for the given controller port number ("9600,n,8,1", DTR off).
    virtual bool Open(int portNumber) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Writes the bytes as they are; returns false when the port is closed or the write failed.
    virtual bool Write(const QByteArray& bytes) = 0;
    // Why the last Open failed, for the operator: the device asked for, the system's reason and
    // the usual cure. Empty after an Open that succeeded.
    virtual QString Problem() const { return {}; }

    // Received bytes (at least the receive threshold, or whatever arrived).
    std::function<void(const QByteArray&)> OnReceived;
    // The line failed (device gone, read error); the port is closed when this is called.
    std::function<void(const QString&)> OnError;
};
