#pragma once
// The serial line to the machine controller. The real one is a serial device; the simulated one
// talks to an in-process controller model. Both deliver received bytes through the callback on
// the user-interface thread.
#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>

// How far a write through the line got.
enum class LineWrite {
    // Nothing went: the port is closed, or the device took none of the bytes.
    NotSent,
    // Handed to the device, but the line failed before they were known to have left it.
    Handed,
    // Gone onto the line: handed, drained from the device, their time at the line's rate passed,
    // and the line still up then.
    Left,
};

class ControllerPort {
public:
    virtual ~ControllerPort() = default;

    // The time one character takes on the line (start bit, 8 data bits, stop bit at 9600 baud).
    static constexpr std::chrono::nanoseconds CharacterTime{10 * 1000000000LL / 9600};

    // Opens the line for the given controller port number ("9600,n,8,1", DTR off).
    virtual bool Open(int portNumber) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Writes the bytes through, one after the other, each at the line's pace: the call returns
    // once they have left (Left), or at the first that did not. A line that fails on the way is
    // closed; its reason goes to OnError from the event loop, after the writer has settled what
    // went.
    virtual LineWrite Write(const QByteArray& bytes) = 0;
    // Why the last Open failed, or why the line was lost, for the operator: the device asked for,
    // the system's reason and the usual cure. Empty after an Open that succeeded.
    virtual QString Problem() const { return {}; }

    // Received bytes (at least the receive threshold, or whatever arrived).
    std::function<void(const QByteArray&)> OnReceived;
    // The line failed (device gone, hung up, read or write error); the port is closed when this is
    // called.
    std::function<void(const QString&)> OnError;
};
