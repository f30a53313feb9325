#pragma once
// A controller port that records what is written and can be fed received bytes by hand.
#include <QByteArray>

#include "platform/controller_port.h"

class RecordingControllerPort : public ControllerPort {
public:
    bool open = true;
    QByteArray Written;
    bool Open(int) override { return open = true; }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    bool Write(const QByteArray& bytes) override {
        if (!open) return false;
        Written += bytes;
        return true;
    }
    void Receive(const QByteArray& bytes) {
        if (OnReceived) OnReceived(bytes);
    }
};
