#pragma once
// A controller port that records what is written and can be fed received bytes by hand.
#include <QByteArray>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/machine/machine_services.h"
#include "core/station.h"
#include "platform/controller_port.h"
#include "test_support.h"

// Characters taken one at a time by a line's device, which stops inside the hand-over of the one
// the test names until the test lets it go: a cut or a loss comes exactly between the characters it
// is meant to.
class HeldCharacters {
public:
    // Stops inside the hand-over of the `number`-th character taken (1 for the first) until Go()
    // or another number.
    void HoldAt(int number) {
        {
            std::lock_guard<std::mutex> g(lock_);
            holdAt_ = number;
        }
        changed_.notify_all();
    }
    void Go() { HoldAt(0); }
    // Whether it stands in a hand-over (of the `number`-th character, when one is named).
    bool Holding(int number = 0) {
        std::lock_guard<std::mutex> g(lock_);
        return holding_ && (number == 0 || static_cast<int>(taken_.size()) + 1 == number);
    }
    // What it took (a copy of its own: nothing shared with the writer's thread).
    QByteArray Taken() {
        std::lock_guard<std::mutex> g(lock_);
        return QByteArray(taken_.constData(), taken_.size());
    }

protected:
    // The writer's hand-over of `c`: it stops first where the test asked.
    void Take(char c) {
        std::unique_lock<std::mutex> lk(lock_);
        const int number = static_cast<int>(taken_.size()) + 1;
        if (number == holdAt_) {
            holding_ = true;
            changed_.wait(lk, [&] { return holdAt_ != number; });
            holding_ = false;
        }
        taken_ += c;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    QByteArray taken_;
    int holdAt_ = 0;
    bool holding_ = false;
};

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
