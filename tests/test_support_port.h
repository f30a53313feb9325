#pragma once
// A controller port that records what is written and can be fed received bytes by hand.
#include <QByteArray>
#include <memory>

#include "core/machine/machine_services.h"
#include "core/station.h"
#include "platform/controller_port.h"
#include "test_support.h"

// The line's writer hands it each character at once (the line has no rate); what it wrote is read
// once the station's line is at rest (WaitLineIdle).
class RecordingControllerPort : public ControllerPort {
public:
    bool open = false;
    Station* St = nullptr;  // the station whose line it is
    ~RecordingControllerPort() override { WriterDetach(); }
    QByteArray Written() {
        if (St) EXPECT_TRUE(WaitLineIdle(*St));
        return written_;
    }
    void ClearWritten() {
        if (St) EXPECT_TRUE(WaitLineIdle(*St));
        written_.clear();
    }
    bool Open(int) override {
        open = true;
        WriterAttach(std::chrono::nanoseconds(0));
        return true;
    }
    void Close() override {
        WriterDetach();
        open = false;
    }
    bool IsOpen() const override { return open; }
    void Receive(const QByteArray& bytes) {
        if (OnReceived) OnReceived(bytes);
    }

private:
    LineFault Put(char c) override {
        written_ += c;
        return {};
    }
    QByteArray written_;
    void WriterLost(const LineFault&) override { Close(); }
};

// Puts a recording port in the place of the station's controller port, open; the station owns it.
inline RecordingControllerPort* UseRecordingPort(Station& st) {
    auto port = std::make_unique<RecordingControllerPort>();
    RecordingControllerPort* p = port.get();
    p->St = &st;
    p->Open(1);
    st.platform.Controller = std::move(port);
    st.platform.SimController = nullptr;  // it went with the port it sat behind
    // The station hears the port (what it receives, the writer's news): the link takes the open port
    // as it stands.
    EXPECT_TRUE(OpenControllerLink(st));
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
