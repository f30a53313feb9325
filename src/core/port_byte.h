#pragma once
// The output port's byte (OutputPortByte: the stepper phases, the top view, the vacuum and
// measuring light, the marking laser and the lights), shared with the laser's deadman under one
// lock. The station's thread reads and sets it as a byte; core/machine drives the port device
// under the same lock.
//
// The deadman is a thread of its own, running while a marking activity has it armed. It needs no
// event loop and touches nothing but this byte and the port device, under the lock: when the laser
// bit has been on for the bound without a step since it came on or since the last step, whatever
// the station did meanwhile (a wait of its own included), it puts the laser bit at its off level,
// writes the data register's byte with the laser off (and 0 to the control register, twice, as the
// marking window's close does) to the port, and from then on holds the laser bit off whatever the
// station writes, until the activity disarms it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class PortIo;

class SharedPortByte {
public:
    using Clock = std::chrono::steady_clock;

    explicit SharedPortByte(uint8_t value = 240) : value_(value) {}
    ~SharedPortByte();
    SharedPortByte(const SharedPortByte&) = delete;
    SharedPortByte& operator=(const SharedPortByte&) = delete;

    // The byte as it stands, and the byte set whole.
    operator uint8_t() const;
    SharedPortByte& operator=(uint8_t value);
    // Sets (on) or clears the bits of mask and leaves the others.
    void SetBits(uint8_t mask, bool on);
    // Which bit is the laser's and whether it lights the laser when set (LaserPolarity 0) or when
    // clear.
    void SetLaserLevel(uint8_t mask, bool litWhenSet);

    // Calls f(byte) with the lock held: the station's accesses to the port device go through here,
    // so that the deadman's write never falls inside one of them.
    template <class F>
    decltype(auto) Locked(F&& f) const {
        std::lock_guard lock(mutex_);
        return f(value_);
    }

    // ---- The deadman ----
    // Starts the watch: a laser bit on for `bound` without a step is switched off, on `port` (the
    // data register at `address`) too when there is one. Nested arms count; the watch runs until
    // the last Disarm, which also ends the hold of a switched-off laser.
    void Arm(std::chrono::milliseconds bound, PortIo* port, uint16_t address);
    void Disarm();
    // A step of the table: the laser on may stay on for another bound.
    void Stepped();
    // The deadman switched the laser off since it was armed.
    bool Tripped() const;
    // The longest the laser has stood on without a step while the deadman watched (at its trip, the
    // time until the trip), since this byte was made.
    Clock::duration LongestLitWithoutStep() const;

private:
    bool Lit(uint8_t b) const;
    uint8_t LaserOff(uint8_t b) const;
    // The byte set under the lock, with the deadman's rules.
    void Put(uint8_t value);
    void NoteLitTime(Clock::time_point now);
    void Watch();
    void Trip();

    mutable std::mutex mutex_;
    uint8_t value_;
    uint8_t laserMask_ = 64;
    bool litWhenSet_ = true;

    int armed_ = 0;
    bool tripped_ = false;
    std::chrono::milliseconds bound_{0};
    PortIo* port_ = nullptr;
    uint16_t address_ = 0;
    // Where the bound counts from: the laser's coming on or the last step.
    Clock::time_point since_{};
    Clock::duration longestLit_{};
    std::condition_variable wake_;
    std::thread watch_;
};
