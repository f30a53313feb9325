#pragma once
// A controller port that records what is written and can be fed received bytes by hand.
#include <QByteArray>
#include <memory>

#include "core/machine/machine_services.h"
#include "core/station.h"
#include "platform/controller_port.h"

class RecordingControllerPort : public ControllerPort {
public:
    bool open = true;
    QByteArray Written;
    bool Open(int) override { return open = true; }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    LineWrite Write(const QByteArray& bytes) override {
        if (!open) return LineWrite::NotSent;
        Written += bytes;
        return LineWrite::Left;
    }
    void Receive(const QByteArray& bytes) {
        if (OnReceived) OnReceived(bytes);
    }
};

// Puts a recording port in the place of the station's controller port; the station owns it.
inline RecordingControllerPort* UseRecordingPort(Station& st) {
    auto port = std::make_unique<RecordingControllerPort>();
    RecordingControllerPort* p = port.get();
    st.platform.Controller = std::move(port);
    st.platform.SimController = nullptr;  // it went with the port it sat behind
    return p;
}

// The same, with the controller link opened on it (port 1, no simulated controller behind it);
// null when the link does not open.
inline RecordingControllerPort* OpenRecordingLink(Station& st) {
    RecordingControllerPort* p = UseRecordingPort(st);
    st.platform.SimController = nullptr;
    st.core.ControllerPort = 1;
    return OpenControllerLink(st) ? p : nullptr;
}
