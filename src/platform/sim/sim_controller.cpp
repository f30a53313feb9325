#include "platform/sim/sim_controller.h"

#include <algorithm>
#include <cmath>

SimulatedController::SimulatedController(QObject* parent) : QObject(parent) {
    clock_.start();
    frameTimer_.setTimerType(Qt::PreciseTimer);
    connect(&frameTimer_, &QTimer::timeout, this, &SimulatedController::OnTick);
}

void SimulatedController::Receive(const QByteArray& bytes) {
    if (hungUp_) return;
    for (char c : bytes) {
        log_.push_back({clock_.elapsed(), c});
        Command(c);
    }
}

void SimulatedController::Arrived(const std::vector<ReceivedByte>& bytes) {
    if (hungUp_) return;
    for (const ReceivedByte& b : bytes) {
        log_.push_back(b);
        Command(b.Byte);
    }
}

qint64 SimulatedController::MsAt(std::chrono::steady_clock::time_point t) const {
    // Both clocks are the system's monotonic clock.
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() -
           clock_.msecsSinceReference();
}

void SimulatedController::Command(char c) {
    switch (c) {
    case '0':
        ++runStarts_;
        SendStatus("RUNNING");
        break;
    case '1': strokeMotor_ = true; break;
    case '2': strokeMotor_ = false; break;
    case '3':
    case '4': {
        const int direction = c == '4' ? 1 : 0;
        // A direction change between a pulse's "5" and its "6" spoils the pulse.
        if (stepEdgeSeen_ && direction != pulseDirection_) {
            ++malformedPulses_;
            stepEdgeSeen_ = false;
            pulseSpoiled_ = true;
        }
        feedDirection_ = direction;
        break;
    }
    case '5':
        stepEdgeSeen_ = true;
        pulseSpoiled_ = false;
        pulseDirection_ = feedDirection_;
        break;
    case '6':
        if (stepEdgeSeen_)
            MoveFeed(feedDirection_ == 1 ? 1 : -1);
        else if (!pulseSpoiled_)
            ++malformedPulses_;  // a "6" without its "5"
        stepEdgeSeen_ = false;
        pulseSpoiled_ = false;
        break;
    case '7':
    case '8':
    case '9':
        speedLevel_ = c - '0';
        UpdateTimer();
        break;
    case 'A': probe_ = true; break;
    case 'B': probe_ = false; break;
    case 'C':
        count_ = 0;
        countFraction_ = 0;
        SendEncoderFrame();
        break;
    case 'F': MoveFeed(-10); break;
    case 'G': MoveFeed(10); break;
    case 'H':
        rotation_ = false;
        UpdateTimer();
        break;
    case 'I':
        rotation_ = true;
        UpdateTimer();
        break;
    case 'J': slide_ = false; break;
    case 'K': slide_ = true; break;
    default: break;  // the controller ignores what it does not know
    }
}

void SimulatedController::MoveFeed(int64_t steps) {
    feedPosition_ += steps;
    feedPlace_ += feedWiringInverted_ ? -steps : steps;
    feedReach_ = std::max(feedReach_, feedPlace_);
}

double SimulatedController::DegreesPerSecond(int speedLevel) {
    switch (speedLevel) {
    case 9: return 120;
    case 8: return 60;
    default: return 30;
    }
}

void SimulatedController::UpdateTimer() {
    const bool run = rotation_ && !hungUp_;
    if (!run) {
        frameTimer_.stop();
        return;
    }
    frameTimer_.setInterval(frameIntervalMs_);
    if (!frameTimer_.isActive()) frameTimer_.start();
}

void SimulatedController::OnTick() {
    AdvanceEncoder(frameIntervalMs_ / 1000.0);
    SendEncoderFrame();
}

void SimulatedController::AdvanceEncoder(double seconds) {
    if (countsPerRevolution_ <= 0) return;
    countFraction_ += DegreesPerSecond(speedLevel_) * seconds * countsPerRevolution_ / 360.0;
    const double whole = std::floor(countFraction_);
    countFraction_ -= whole;
    // Both terms reduced first, so that no count near the ends of the range overflows.
    const int64_t cpr = countsPerRevolution_;
    const int64_t step =
        std::isfinite(whole) ? static_cast<int64_t>(std::fmod(whole, static_cast<double>(cpr))) : 0;
    count_ = (count_ % cpr + step) % cpr;
}

void SimulatedController::SetEncoderCount(int64_t count) {
    count_ = count;
    countFraction_ = 0;
}

void SimulatedController::SetCountsPerRevolution(int counts) { countsPerRevolution_ = counts; }

double SimulatedController::EncoderAngle() const {
    if (countsPerRevolution_ <= 0) return 0;
    double a = std::fmod(count_ * 360.0 / countsPerRevolution_, 360.0);
    if (a < 0) a += 360;
    return a;
}

void SimulatedController::SetFrameIntervalMs(int ms) {
    frameIntervalMs_ = std::max(1, ms);
    UpdateTimer();
}

QString SimulatedController::StateText() const {
    return QString(
               "rotation=%1 speed=%2 count=%3 angle=%4 feed=%5 direction=%6 stroke=%7 slide=%8 "
               "probe=%9 runs=%10 cpr=%11 malformed=%12 place=%13 reach=%14 wiring=%15")
        .arg(rotation_ ? 1 : 0)
        .arg(speedLevel_)
        .arg(count_)
        .arg(EncoderAngle())
        .arg(feedPosition_)
        .arg(feedDirection_)
        .arg(strokeMotor_ ? 1 : 0)
        .arg(slide_ ? 1 : 0)
        .arg(probe_ ? 1 : 0)
        .arg(runStarts_)
        .arg(countsPerRevolution_)
        .arg(malformedPulses_)
        .arg(FeedPlace())
        .arg(feedReach_)
        .arg(feedWiringInverted_ ? "inverted" : "straight");
}

QByteArray SimulatedController::ReceivedBytes() const {
    QByteArray b;
    b.reserve(static_cast<qsizetype>(log_.size()));
    for (const auto& r : log_) b.append(r.Byte);
    return b;
}

void SimulatedController::SendBytes(const QByteArray& bytes) {
    if (hungUp_ || bytes.isEmpty()) return;
    emit Outgoing(bytes);
}

void SimulatedController::SendEncoderFrame() { SendEncoderFrame(QByteArray::number(count_)); }

void SimulatedController::SendEncoderFrame(const QByteArray& countText) {
    SendBytes("<C>" + countText + "</C>");
}

void SimulatedController::SendStatus(const QByteArray& text) { SendBytes("<U>" + text + "</U>"); }

void SimulatedController::SendInPieces(const QByteArray& bytes, int pieceSize, int gapMs) {
    pieceSize = std::max(1, pieceSize);
    if (gapMs <= 0) {
        for (qsizetype i = 0; i < bytes.size(); i += pieceSize) SendBytes(bytes.mid(i, pieceSize));
        return;
    }
    int n = 0;
    for (qsizetype i = 0; i < bytes.size(); i += pieceSize, ++n) {
        const QByteArray piece = bytes.mid(i, pieceSize);
        if (n == 0)
            SendBytes(piece);
        else
            QTimer::singleShot(n * gapMs, this, [this, piece] { SendBytes(piece); });
    }
}

void SimulatedController::SendGarbage(int count, uint32_t seed) {
    static const char Alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789 ./:;-+CU>#*";
    const int alphabetSize = static_cast<int>(sizeof Alphabet) - 1;
    QByteArray b;
    b.reserve(count);
    uint32_t x = seed ? seed : 1;
    for (int i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b.append(Alphabet[x % alphabetSize]);
    }
    SendBytes(b);
}

void SimulatedController::Flood(int count) {
    static const QByteArray Pattern = "noise without any frame ";
    QByteArray b;
    b.reserve(count);
    while (b.size() < count) b += Pattern;
    b.truncate(count);
    for (qsizetype i = 0; i < b.size(); i += 512) SendBytes(b.mid(i, 512));
}

void SimulatedController::HangUp() {
    if (hungUp_) return;
    emit HangingUp();
    hungUp_ = true;
    UpdateTimer();
    emit HungUp();
}

// ---- In-process port ----

SimulatedControllerPort::SimulatedControllerPort() : sim_(std::make_unique<SimulatedController>()) {
    connect(
        sim_.get(), &SimulatedController::Outgoing, this,
        [this](const QByteArray& bytes) {
            if (open_ && OnReceived) OnReceived(bytes);
        },
        Qt::QueuedConnection);
    // What the writer handed over before the hang-up reaches the controller; nothing after it.
    connect(
        sim_.get(), &SimulatedController::HangingUp, this,
        [this] {
            QByteArray bytes;
            {
                std::lock_guard<std::mutex> g(handedLock_);
                bytes.swap(handed_);
                down_ = true;
            }
            if (!bytes.isEmpty()) sim_->Receive(bytes);
        },
        Qt::DirectConnection);
    connect(sim_.get(), &SimulatedController::HungUp, this, &SimulatedControllerPort::LineDown, Qt::QueuedConnection);
}

SimulatedControllerPort::~SimulatedControllerPort() {
    WriterDetach();
    sim_->disconnect(this);
}

bool SimulatedControllerPort::Open(int portNumber) {
    if (portNumber < 1) return false;
    open_ = true;
    lossTold_ = false;
    sim_->Reconnect();
    {
        std::lock_guard<std::mutex> g(handedLock_);
        down_ = false;
    }
    WriterAttach(std::chrono::nanoseconds(0));
    return true;
}

void SimulatedControllerPort::Close() {
    WriterDetach();
    open_ = false;
}

LineFault SimulatedControllerPort::Put(char c) {
    std::lock_guard<std::mutex> g(handedLock_);
    if (down_) return {LineFailure::Failed, 0};
    handed_ += c;
    if (!deliveryAsked_) {
        deliveryAsked_ = true;
        QMetaObject::invokeMethod(this, &SimulatedControllerPort::Deliver, Qt::QueuedConnection);
    }
    return {};
}

LineFault SimulatedControllerPort::Held(int& held) {
    held = 0;
    std::lock_guard<std::mutex> g(handedLock_);
    return down_ ? LineFault{LineFailure::Failed, 0} : LineFault{};
}

QByteArray SimulatedControllerPort::TakenNotArrived() {
    std::lock_guard<std::mutex> g(handedLock_);
    return handed_;
}

void SimulatedControllerPort::Deliver() {
    QByteArray bytes;
    {
        std::lock_guard<std::mutex> g(handedLock_);
        bytes.swap(handed_);
        deliveryAsked_ = false;
    }
    if (!bytes.isEmpty()) sim_->Receive(bytes);
}

void SimulatedControllerPort::WriterLost(const LineFault&) { LineDown(); }

void SimulatedControllerPort::LineDown() {
    if (!open_) return;
    // What the writer was at ends, and the station counts what went before it is told.
    Writer().Fail({LineFailure::Failed, 0});
    if (OnLineNews) OnLineNews();
    Close();
    if (lossTold_) return;
    lossTold_ = true;
    if (OnError) OnError("the controller hung up");
}
