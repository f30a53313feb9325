#include "platform/line_writer.h"

#include <QMetaObject>
#include <algorithm>
#include <cerrno>

namespace {

using Clock = LineWriter::Clock;

// A device that still holds a character this long after the line's time for it sends nothing.
constexpr std::chrono::milliseconds DrainSlack{200};
// A device that takes no character for this long takes none.
constexpr std::chrono::seconds TakeLimit{1};
// How often a device that is full, or still holds a character past its time, is asked again.
constexpr std::chrono::microseconds LookAgain{500};
// At most this many characters are in the device at once: the one on the line and the next, so
// that the line carries them back to back while a pulse not begun can still be cut.
constexpr size_t DeviceRoom = 2;

}  // namespace

LineWriter::LineWriter() : newsTo_(new QObject) {
    thread_ = std::thread([this] { Run(); });
}

LineWriter::~LineWriter() {
    Detach();
    {
        std::lock_guard<std::mutex> g(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    delete newsTo_;
}

void LineWriter::Attach(LineDevice* device, std::chrono::nanoseconds characterTime) {
    uint64_t as = 0;
    {
        std::lock_guard<std::mutex> g(deviceLock_);
        device_ = device;
        as = ++attachment_;
    }
    {
        std::lock_guard<std::mutex> g(lock_);
        attached_ = true;
        attachedAs_ = as;
        lost_ = false;
        fault_ = {};
        waiting_.clear();
        inDevice_.clear();
        aheadNs_ = 0;
        aheadCount_ = 0;
        lastWentMove_ = false;
        characterTime_ = characterTime;
        characterNs_ = characterTime.count();
        due_ = lineFree_ = Clock::now();
    }
    wake_.notify_all();
}

void LineWriter::Detach() {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (attached_ && !lost_ && !IdleLocked()) {
            Lose({LineFailure::Closed, 0});
            Tell();
        }
        attached_ = false;
        idle_.notify_all();
    }
    // Once the device's lock has been had, no call into the device is under way, and none starts.
    std::lock_guard<std::mutex> g(deviceLock_);
    device_ = nullptr;
    ++attachment_;
}

void LineWriter::Fail(LineFault fault) {
    std::lock_guard<std::mutex> g(lock_);
    if (lost_) return;
    Lose(fault);
    Tell();
}

uint64_t LineWriter::Hand(const std::vector<LineCharacter>& characters) {
    if (characters.empty()) return 0;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!attached_ || lost_) return 0;
        const auto now = Clock::now();
        // Nothing was waiting when the next character was due: the line stood still meanwhile, and
        // its schedule starts again now rather than making up the time with shorter waits.
        if (waiting_.empty() && due_ < now) due_ = now;
        const uint64_t first = next_;
        for (const LineCharacter& c : characters) {
            waiting_.push_back({next_++, c});
            aheadNs_ += Cost(c).count();
            ++aheadCount_;
        }
        wake_.notify_all();
        return first;
    }
}

void LineWriter::Cut(uint64_t from, uint64_t upTo) {
    std::lock_guard<std::mutex> g(lock_);
    ApplyCut(from, upTo);
    Tell();
    if (IdleLocked()) idle_.notify_all();
}

void LineWriter::Nudge() {
    std::lock_guard<std::mutex> g(lock_);
    Tell();
}

bool LineWriter::Idle() const {
    std::lock_guard<std::mutex> g(lock_);
    return IdleLocked();
}

LineProgress LineWriter::Progress() {
    std::lock_guard<std::mutex> g(lock_);
    LineProgress p;
    p.Handed = handed_;
    p.Left = left_;
    p.Cuts.swap(cuts_);
    p.LeftBytes.swap(leftBytes_);
    p.Lost = lost_;
    p.Fault = fault_;
    p.Idle = IdleLocked();
    return p;
}

uint64_t LineWriter::LastNumber() const {
    std::lock_guard<std::mutex> g(lock_);
    return next_ - 1;
}

uint64_t LineWriter::HandedNumber() const {
    std::lock_guard<std::mutex> g(lock_);
    return handed_;
}

LineFault LineWriter::Fault() const {
    std::lock_guard<std::mutex> g(lock_);
    return lost_ ? fault_ : LineFault{};
}

bool LineWriter::WaitIdle(Clock::time_point deadline) {
    std::unique_lock<std::mutex> lk(lock_);
    return idle_.wait_until(lk, deadline, [this] { return IdleLocked() || !attached_ || lost_; }) && IdleLocked();
}

std::chrono::nanoseconds LineWriter::Cost(const LineCharacter& c) const { return characterTime_ + c.After; }

void LineWriter::Tell() {
    if (newsPending_.exchange(true)) return;
    QMetaObject::invokeMethod(
        newsTo_,
        [this] {
            newsPending_ = false;
            if (OnNews) OnNews();
        },
        Qt::QueuedConnection);
}

void LineWriter::Lose(LineFault fault) {
    lost_ = true;
    fault_ = fault;
    waiting_.clear();
    inDevice_.clear();
    aheadNs_ = 0;
    aheadCount_ = 0;
    idle_.notify_all();
}

void LineWriter::Drop(const Waiting& w) {
    aheadNs_ -= Cost(w.Char).count();
    --aheadCount_;
    if (!cuts_.empty() && cuts_.back().second + 1 == w.Number)
        cuts_.back().second = w.Number;
    else
        cuts_.push_back({w.Number, w.Number});
}

void LineWriter::ApplyCut(uint64_t from, uint64_t upTo) {
    auto it = waiting_.begin();
    // The rest of a pulse whose first edge has gone goes too: the pulse is on the line.
    if (lastWentMove_)
        while (it != waiting_.end() && it->Char.Cut == LineCut::Within) ++it;
    while (it != waiting_.end() && it->Number <= upTo) {
        if (it->Char.Cut == LineCut::Keep || it->Number < from) {
            ++it;
            continue;
        }
        Drop(*it);
        it = waiting_.erase(it);
    }
}

void LineWriter::Run() {
    // A call into the device for the open line `as`; none (nullopt) once it has closed.
    const auto call = [this](uint64_t as, const auto& f) -> std::optional<LineFault> {
        std::lock_guard<std::mutex> g(deviceLock_);
        if (!device_ || attachment_ != as) return std::nullopt;
        return f(*device_);
    };
    std::unique_lock<std::mutex> lk(lock_);
    for (;;) {
        if (stop_) return;
        if (!attached_ || lost_) {
            wake_.wait(lk);
            continue;
        }
        const auto now = Clock::now();
        const uint64_t as = attachedAs_;
        std::optional<Clock::time_point> wakeAt;
        const auto wakeBy = [&wakeAt](Clock::time_point t) { wakeAt = wakeAt ? std::min(*wakeAt, t) : t; };

        // The character on the line has had its time: it has left once the device holds it no more
        // (the one after it may be held) and the line is still up.
        if (!inDevice_.empty()) {
            const InDevice front = inDevice_.front();
            if (front.LeftAt <= now) {
                lk.unlock();
                int held = 0;
                const auto look = call(as, [&held](LineDevice& d) { return d.Held(held); });
                lk.lock();
                if (!look || !attached_ || attachedAs_ != as || lost_) continue;
                if (look->What != LineFailure::None) {
                    Lose(*look);
                    Tell();
                    continue;
                }
                if (held <= static_cast<int>(inDevice_.size()) - 1) {
                    left_ = front.Number;
                    leftBytes_ += front.Byte;
                    inDevice_.pop_front();
                    if (IdleLocked()) idle_.notify_all();
                    Tell();
                    continue;
                }
                if (Clock::now() > front.DrainBy) {
                    Lose({LineFailure::SendsNothing, 0});
                    Tell();
                    continue;
                }
                wakeBy(Clock::now() + std::max<std::chrono::nanoseconds>(characterTime_, LookAgain));
            } else {
                wakeBy(front.LeftAt);
            }
        }

        // The next character goes to the device when the schedule says it is due and the device has
        // room for it.
        if (!waiting_.empty() && inDevice_.size() < DeviceRoom) {
            // A writer held up (a busy machine) goes on from at most one character's time behind:
            // the waits between characters are shortened by no more than that.
            if (due_ + characterTime_ < now) due_ = now - characterTime_;
            if (due_ <= now) {
                const Waiting w = waiting_.front();
                waiting_.pop_front();
                aheadNs_ -= Cost(w.Char).count();
                --aheadCount_;
                lastWentMove_ = w.Char.Cut != LineCut::Keep;
                // Not idle until the device has it: a wait for the line at rest (Exit's, a test's)
                // must not end, and the device close, while the last character is on its way.
                handing_ = true;
                lk.unlock();
                // A device that is full is asked again until it takes the character, for a while.
                const auto tried = Clock::now();
                std::optional<LineFault> put;
                for (;;) {
                    put = call(as, [&w](LineDevice& d) { return d.Put(w.Char.Byte); });
                    if (!put || put->What != LineFailure::TakesNothing || put->SystemError != EAGAIN ||
                        Clock::now() - tried > TakeLimit)
                        break;
                    std::this_thread::sleep_for(LookAgain);
                }
                lk.lock();
                handing_ = false;
                if (!put || !attached_ || attachedAs_ != as || lost_) {
                    if (IdleLocked()) idle_.notify_all();
                    continue;
                }
                if (put->What != LineFailure::None) {
                    if (put->What == LineFailure::TakesNothing && put->SystemError == EAGAIN) put->SystemError = 0;
                    Lose(*put);
                    Tell();
                    continue;
                }
                const auto handedAt = Clock::now();
                handed_ = w.Number;
                const auto start = std::max(handedAt, lineFree_);
                lineFree_ = start + characterTime_;
                inDevice_.push_back({w.Number, w.Char.Byte, lineFree_, lineFree_ + characterTime_ + DrainSlack});
                due_ += characterTime_ + w.Char.After;
                Tell();
                continue;
            }
            wakeBy(due_);
        }

        if (wakeAt)
            wake_.wait_until(lk, *wakeAt);
        else
            wake_.wait(lk);
    }
}
