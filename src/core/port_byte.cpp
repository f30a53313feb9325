#include "core/port_byte.h"

#include <algorithm>

#include "platform/platform_services.h"

SharedPortByte::~SharedPortByte() {
    {
        std::lock_guard lock(mutex_);
        armed_ = std::min(armed_, 1);
    }
    if (watch_.joinable()) Disarm();
}

SharedPortByte::operator uint8_t() const {
    std::lock_guard lock(mutex_);
    return value_;
}

SharedPortByte& SharedPortByte::operator=(uint8_t value) {
    std::lock_guard lock(mutex_);
    Put(value);
    return *this;
}

void SharedPortByte::SetBits(uint8_t mask, bool on) {
    std::lock_guard lock(mutex_);
    Put(static_cast<uint8_t>(on ? (value_ | mask) : (value_ & ~mask)));
}

void SharedPortByte::SetLaserLevel(uint8_t mask, bool litWhenSet) {
    std::lock_guard lock(mutex_);
    laserMask_ = mask;
    litWhenSet_ = litWhenSet;
}

bool SharedPortByte::Lit(uint8_t b) const { return ((b & laserMask_) != 0) == litWhenSet_; }

uint8_t SharedPortByte::LaserOff(uint8_t b) const {
    return static_cast<uint8_t>(litWhenSet_ ? (b & ~laserMask_) : (b | laserMask_));
}

void SharedPortByte::Put(uint8_t value) {
    if (armed_ == 0) {
        value_ = value;
        return;
    }
    const bool wasLit = Lit(value_);
    // Switched off by the deadman: no write of the run lights it again.
    value_ = tripped_ ? LaserOff(value) : value;
    const bool lit = Lit(value_);
    const Clock::time_point now = Clock::now();
    if (wasLit && !lit) NoteLitTime(now);
    if (lit && !wasLit) {
        since_ = now;
        wake_.notify_one();
    }
}

void SharedPortByte::NoteLitTime(Clock::time_point now) {
    if (now > since_) longestLit_ = std::max(longestLit_, now - since_);
}

void SharedPortByte::Arm(std::chrono::milliseconds bound, PortIo* port, uint16_t address) {
    std::lock_guard lock(mutex_);
    if (armed_++ > 0) return;
    tripped_ = false;
    bound_ = bound;
    port_ = port;
    address_ = address;
    since_ = Clock::now();
    watch_ = std::thread([this] { Watch(); });
}

void SharedPortByte::Disarm() {
    std::thread ended;
    {
        std::lock_guard lock(mutex_);
        if (armed_ == 0 || --armed_ > 0) return;
        if (Lit(value_)) NoteLitTime(Clock::now());
        tripped_ = false;
        port_ = nullptr;
        ended = std::move(watch_);
    }
    wake_.notify_one();
    if (ended.joinable()) ended.join();
}

void SharedPortByte::Stepped() {
    std::lock_guard lock(mutex_);
    if (armed_ == 0) return;
    const Clock::time_point now = Clock::now();
    if (Lit(value_)) NoteLitTime(now);
    since_ = now;
}

bool SharedPortByte::Tripped() const {
    std::lock_guard lock(mutex_);
    return tripped_;
}

SharedPortByte::Clock::duration SharedPortByte::LongestLitWithoutStep() const {
    std::lock_guard lock(mutex_);
    return longestLit_;
}

void SharedPortByte::Watch() {
    std::unique_lock lock(mutex_);
    while (armed_ > 0) {
        if (tripped_ || !Lit(value_)) {
            wake_.wait(lock);
            continue;
        }
        const Clock::time_point deadline = since_ + bound_;
        if (Clock::now() >= deadline)
            Trip();
        else
            wake_.wait_until(lock, deadline);
    }
}

void SharedPortByte::Trip() {
    NoteLitTime(Clock::now());
    tripped_ = true;
    value_ = LaserOff(value_);
    if (!port_) return;
    // The data register keeps its phase pattern and other bits; only the laser goes off.
    const uint8_t data = LaserOff(port_->ReadByte(address_));
    for (int i = 0; i < 2; ++i) {
        port_->WriteByte(address_, data);
        port_->WriteByte(static_cast<uint16_t>(address_ + 2), 0);
    }
}
