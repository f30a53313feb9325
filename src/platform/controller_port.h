#pragma once
// The serial line to the machine controller. The real one is a serial device; the simulated one
// talks to an in-process controller model. Both deliver received bytes through the callback on
// the user-interface thread, and both are written by the line's one writer (LineWriter), a thread
// of its own: the user-interface thread hands it characters and reads what became of them.
#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>

#include "platform/line_writer.h"

class ControllerPort : private LineDevice {
public:
    ControllerPort();
    // A port closes its line (WriterDetach) in its own destructor, before its device goes.
    ~ControllerPort() override;

    // The time one character takes on the line (start bit, 8 data bits, stop bit at 9600 baud).
    static constexpr std::chrono::nanoseconds CharacterTime{10 * 1000000000LL / 9600};

    // Opens the line for the given controller port number ("9600,n,8,1", DTR off).
    virtual bool Open(int portNumber) = 0;
    // Closes the line: what was still to be written is lost (the writer says so).
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Why the last Open failed, or why the line was lost, for the operator: the device asked for,
    // the system's reason and the usual cure. Empty after an Open that succeeded.
    virtual QString Problem() const { return {}; }

    // The line's writer: every character of the line goes through it, in the order handed.
    LineWriter& Writer() { return writer_; }
    const LineWriter& Writer() const { return writer_; }

    // Received bytes (at least the receive threshold, or whatever arrived).
    std::function<void(const QByteArray&)> OnReceived;
    // The line failed (device gone, hung up, read or write error); the port is closed when this is
    // called, from the event loop, after OnLineNews has told what the writer did.
    std::function<void(const QString&)> OnError;
    // The writer has news (characters handed, left or cut; the line lost), on the user-interface
    // thread.
    std::function<void()> OnLineNews;

protected:
    // The line opened: the writer writes to this port's device (Put, Held) from now on, one
    // character in `characterTime` (0: the device takes characters at once).
    void WriterAttach(std::chrono::nanoseconds characterTime);
    // The line closes: no call into the device is under way once this returns, and none follows.
    void WriterDetach() { writer_.Detach(); }
    // The line failed as the writer found it (on the user-interface thread, after OnLineNews): the
    // port says why, closes and tells OnError.
    virtual void WriterLost(const LineFault& fault) = 0;

    // The device, on the writer's thread (LineDevice).
    LineFault Put(char c) override = 0;
    LineFault Held(int& held) override {
        held = 0;
        return {};
    }

private:
    void WriterNews();

    LineWriter writer_;
    uint64_t lossSeen_ = 0;  // the attachment whose loss was handed to WriterLost
    uint64_t attachments_ = 0;
};
