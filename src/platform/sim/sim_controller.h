#pragma once
// The simulated machine controller: keeps the machine's state from the command characters it
// receives, turns the stone's encoder while rotation is on and answers with encoder frames
// "<C>count</C>" and status frames "<U>text</U>". It can be scripted to send exact bytes, split
// frames, garbage and floods, and to hang up. A transport carries its bytes: the in-process port
// below, or a pseudo-terminal (pty_controller_host.h).
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/controller_port.h"

class SimulatedController : public QObject {
    Q_OBJECT
public:
    struct ReceivedByte {
        qint64 Ms;  // milliseconds since the controller was made
        char Byte;
    };

    explicit SimulatedController(QObject* parent = nullptr);

    // Bytes from the station: each character is one command, stamped as it is taken.
    void Receive(const QByteArray& bytes);
    // Bytes that arrived at the times the line's far end stamped (MsAt).
    void Arrived(const std::vector<ReceivedByte>& bytes);
    // Milliseconds since the controller was made at a time of the steady clock (any thread).
    qint64 MsAt(std::chrono::steady_clock::time_point t) const;

    // ---- Machine state ----
    bool StrokeMotorOn() const { return strokeMotor_; }
    int FeedDirection() const { return feedDirection_; }
    // Feed steps taken: +1 per step in direction 1, -1 per step in direction 0.
    int64_t FeedPosition() const { return feedPosition_; }
    // How the feed motor is wired: straight, direction signal 1 takes the feed toward the wheel;
    // inverted (what the station's feed direction signal, register line 19 = 1, is set for),
    // direction signal 0 does.
    void SetFeedWiringInverted(bool inverted) { feedWiringInverted_ = inverted; }
    bool FeedWiringInverted() const { return feedWiringInverted_; }
    // Where the feed stands in steps toward the wheel, each step counted the way the wiring took
    // it, and the farthest toward the wheel it has stood since MarkFeedReach (or since the
    // controller was made).
    int64_t FeedPlace() const { return feedPlace_; }
    int64_t FeedReach() const { return feedReach_; }
    void MarkFeedReach() { feedReach_ = FeedPlace(); }
    // Feed pulses that were not direction, "5", direction, "6": a "6" without its "5", or a
    // direction change between the two.
    int MalformedPulses() const { return malformedPulses_; }
    int SpeedLevel() const { return speedLevel_; }
    bool RotationOn() const { return rotation_; }
    bool SlideOn() const { return slide_; }
    bool ProbeOn() const { return probe_; }
    int RunStarts() const { return runStarts_; }
    int64_t EncoderCount() const { return count_; }
    void SetEncoderCount(int64_t count);
    int CountsPerRevolution() const { return countsPerRevolution_; }
    void SetCountsPerRevolution(int counts);
    // The stone's angle in degrees (0 up to 360) from the encoder count.
    double EncoderAngle() const;
    // Milliseconds between two encoder frames while the stone turns.
    int FrameIntervalMs() const { return frameIntervalMs_; }
    void SetFrameIntervalMs(int ms);
    // How fast the stone turns at a speed level (7 SLOW, 8 MED, 9 FAST).
    static double DegreesPerSecond(int speedLevel);
    // One step of the turning stone, as the frame timer takes it.
    void AdvanceEncoder(double seconds);
    // A one-line summary of the state, as the pty program prints it.
    QString StateText() const;

    // ---- What the station sent ----
    QByteArray ReceivedBytes() const;
    const std::vector<ReceivedByte>& ReceivedLog() const { return log_; }
    void ClearLog() { log_.clear(); }

    // ---- Scripting ----
    void SendBytes(const QByteArray& bytes);
    void SendEncoderFrame();
    void SendEncoderFrame(const QByteArray& countText);
    void SendStatus(const QByteArray& text);
    // Sends the bytes in pieces of pieceSize, each its own write; with gapMs > 0 the pieces leave
    // gapMs apart (so that the reader sees them in separate reads).
    void SendInPieces(const QByteArray& bytes, int pieceSize, int gapMs = 0);
    // Printable text that holds no tag.
    void SendGarbage(int count, uint32_t seed = 1);
    // A long stream of text without frames, in writes of at most 512 bytes.
    void Flood(int count);
    // Drops the line: the transport closes and the station sees the device gone.
    void HangUp();
    bool IsHungUp() const { return hungUp_; }
    // The line is up again (a new open). A pulse cut short by the hang-up is not finished by what
    // comes after it.
    void Reconnect() {
        hungUp_ = false;
        stepEdgeSeen_ = false;
        pulseSpoiled_ = false;
    }

signals:
    // Bytes for the station, in order.
    void Outgoing(const QByteArray& bytes);
    // The line is about to drop: what is on its way still arrives (the in-process port hands it
    // over first).
    void HangingUp();
    void HungUp();

private:
    void Command(char c);
    void MoveFeed(int64_t steps);
    void UpdateTimer();
    void OnTick();

    bool strokeMotor_ = false;
    int feedDirection_ = 0;
    int64_t feedPosition_ = 0;
    bool feedWiringInverted_ = false;
    int64_t feedPlace_ = 0;
    int64_t feedReach_ = 0;
    bool stepEdgeSeen_ = false;
    int pulseDirection_ = 0;
    bool pulseSpoiled_ = false;
    int malformedPulses_ = 0;
    int speedLevel_ = 7;
    bool rotation_ = false;
    bool slide_ = false;
    bool probe_ = false;
    int runStarts_ = 0;
    int64_t count_ = 0;
    double countFraction_ = 0;
    int countsPerRevolution_ = 3600;
    int frameIntervalMs_ = 50;
    bool hungUp_ = false;
    QTimer frameTimer_;
    QElapsedTimer clock_;
    std::vector<ReceivedByte> log_;
};

// The in-process line to a simulated controller. What the controller sends reaches OnReceived
// through the event loop, as bytes from a real port would. The line's writer hands each character
// over at once (the line has no rate); the controller, which lives on the user-interface thread,
// takes them there from the event loop, in order. A character handed over before the controller
// hangs up reaches it; none after.
class SimulatedControllerPort : public QObject, public ControllerPort {
    Q_OBJECT
public:
    SimulatedControllerPort();
    ~SimulatedControllerPort() override;

    // Any port number from 1 opens the line; 0 or less is no port.
    bool Open(int portNumber) override;
    void Close() override;
    bool IsOpen() const override { return open_; }

    SimulatedController& Sim() { return *sim_; }
    // The characters the line's device has taken that have not reached the controller yet (they
    // reach it from the event loop): a line with no rate has them on the machine's side already.
    QByteArray TakenNotArrived();

private:
    // The device, on the writer's thread: the character waits for the controller.
    LineFault Put(char c) override;
    LineFault Held(int& held) override;
    void WriterLost(const LineFault& fault) override;
    // The characters handed over reach the controller (user-interface thread).
    void Deliver();
    void LineDown();

    std::unique_ptr<SimulatedController> sim_;
    bool open_ = false;
    bool lossTold_ = false;
    // Shared with the writer's thread.
    std::mutex handedLock_;
    QByteArray handed_;
    bool deliveryAsked_ = false;
    bool down_ = false;  // the controller hung up
};
