#include "platform/line_writer.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <sys/eventfd.h>
#include <unistd.h>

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

LineWriter::LineWriter() {
    newsFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (newsFd_ >= 0) {
        newsSeen_ = new QSocketNotifier(newsFd_, QSocketNotifier::Read);
        QObject::connect(newsSeen_, &QSocketNotifier::activated, [this] {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(newsFd_, &count, sizeof count);
            newsPending_ = false;
            if (OnNews) OnNews();
        });
    }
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
    delete newsSeen_;
    if (newsFd_ >= 0) ::close(newsFd_);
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

uint64_t LineWriter::AddLocked(std::vector<LineCharacter> pattern, uint64_t count) {
    if (!attached_ || lost_) return 0;
    const auto now = Clock::now();
    // Nothing was waiting when the next character was due: the line stood still meanwhile, and
    // its schedule starts again now rather than making up the time with shorter waits.
    if (waiting_.empty() && due_ < now) due_ = now;
    const uint64_t first = next_;
    Waiting w;
    w.Base = w.Next = first;
    w.Last = first + count - 1;
    w.Pattern = std::move(pattern);
    next_ += count;
    waiting_.push_back(std::move(w));
    wake_.notify_all();
    return first;
}

uint64_t LineWriter::Hand(const std::vector<LineCharacter>& characters) {
    if (characters.empty()) return 0;
    std::lock_guard<std::mutex> g(lock_);
    uint64_t first = 0;
    // A command waits on its own: a cut takes the move characters around it.
    for (size_t i = 0; i < characters.size();) {
        size_t end = i + 1;
        if (characters[i].Cut != LineCut::Keep)
            while (end < characters.size() && characters[end].Cut != LineCut::Keep) ++end;
        const uint64_t n = AddLocked({characters.begin() + static_cast<std::ptrdiff_t>(i),
                                      characters.begin() + static_cast<std::ptrdiff_t>(end)},
                                     end - i);
        if (n == 0) return 0;
        if (first == 0) first = n;
        i = end;
    }
    return first;
}

uint64_t LineWriter::HandMove(const std::vector<LineCharacter>& command, int64_t times) {
    if (command.empty() || times <= 0) return 0;
    std::vector<LineCharacter> pattern = command;
    for (LineCharacter& c : pattern)
        if (c.Cut == LineCut::Keep) c.Cut = LineCut::Before;
    std::lock_guard<std::mutex> g(lock_);
    return AddLocked(std::move(pattern), static_cast<uint64_t>(times) * command.size());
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

LineProgress LineWriter::Progress(int hidden) {
    std::lock_guard<std::mutex> g(lock_);
    LineProgress p;
    p.Handed = handed_;
    p.Left = left_;
    p.Cuts.swap(cuts_);
    p.LeftBytes.swap(leftBytes_);
    p.Lost = lost_;
    p.Fault = fault_;
    p.Idle = IdleLocked();
    const size_t behind = static_cast<size_t>(std::max(0, hidden));
    if (behind < leftNumbers_.size()) p.SureLeft = leftNumbers_[leftNumbers_.size() - 1 - behind];
    return p;
}

std::chrono::nanoseconds LineWriter::Ahead() const {
    std::lock_guard<std::mutex> g(lock_);
    // Summed in double: a move asked with a huge count says a huge time, never a negative one.
    double ns = 0;
    for (const Waiting& w : waiting_) {
        const uint64_t count = w.Last - w.Next + 1;
        const uint64_t cycles = count / w.Pattern.size();
        double cycle = 0;
        for (const LineCharacter& c : w.Pattern) cycle += static_cast<double>((characterTime_ + c.After).count());
        ns += static_cast<double>(cycles) * cycle;
        for (uint64_t n = w.Next + cycles * w.Pattern.size(); n <= w.Last; ++n)
            ns += static_cast<double>((characterTime_ + w.At(n).After).count());
    }
    return std::chrono::nanoseconds(static_cast<int64_t>(std::min(ns, 9e18)));
}

int64_t LineWriter::AheadCount() const {
    std::lock_guard<std::mutex> g(lock_);
    uint64_t count = 0;
    for (const Waiting& w : waiting_) count += w.Last - w.Next + 1;
    return static_cast<int64_t>(std::min<uint64_t>(count, INT64_MAX));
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

void LineWriter::Tell() {
    toldAt_ = Clock::now();
    newsDue_.reset();
    if (newsFd_ < 0 || newsPending_.exchange(true)) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(newsFd_, &one, sizeof one);
}

void LineWriter::Note() {
    // Each character's news would wake the user-interface thread twice a character's time: what
    // flows is told at most once in NewsEvery.
    if (Clock::now() - toldAt_ >= NewsEvery)
        Tell();
    else if (!newsDue_)
        newsDue_ = toldAt_ + NewsEvery;
}

void LineWriter::Lose(LineFault fault) {
    lost_ = true;
    fault_ = fault;
    waiting_.clear();
    inDevice_.clear();
    idle_.notify_all();
}

std::deque<LineWriter::Waiting>::iterator LineWriter::Drop(std::deque<Waiting>::iterator it, uint64_t from,
                                                           uint64_t upTo) {
    if (!cuts_.empty() && cuts_.back().second + 1 == from)
        cuts_.back().second = upTo;
    else
        cuts_.push_back({from, upTo});
    Waiting& w = *it;
    if (from == w.Next && upTo == w.Last) return waiting_.erase(it);
    if (from == w.Next) {
        w.Next = upTo + 1;
        return it;
    }
    if (upTo == w.Last) {
        w.Last = from - 1;
        return it + 1;
    }
    // From its middle: what follows the cut waits on its own.
    Waiting rest = w;
    rest.Next = upTo + 1;
    w.Last = from - 1;
    return waiting_.insert(it + 1, std::move(rest));
}

void LineWriter::ApplyCut(uint64_t from, uint64_t upTo) {
    // The rest of a pulse whose first edge has gone goes too: the pulse is on the line.
    uint64_t goesUpTo = 0;
    if (lastWentMove_)
        for (const Waiting& w : waiting_) {
            uint64_t n = w.Next;
            while (n <= w.Last && w.At(n).Cut == LineCut::Within) goesUpTo = n++;
            if (n <= w.Last) break;
        }
    for (auto it = waiting_.begin(); it != waiting_.end() && it->Next <= upTo;) {
        // A run is a command (never cut) or a move's characters, every one of which a cut takes.
        const uint64_t a = std::max({from, goesUpTo + 1, it->Next});
        const uint64_t b = std::min(upTo, it->Last);
        if (it->Pattern.front().Cut == LineCut::Keep || a > b) {
            ++it;
            continue;
        }
        it = Drop(it, a, b);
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
        if (newsDue_ && *newsDue_ <= now) Tell();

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
                    leftNumbers_.push_back(front.Number);
                    if (leftNumbers_.size() > LeftKept) leftNumbers_.pop_front();
                    inDevice_.pop_front();
                    if (IdleLocked()) idle_.notify_all();
                    if (IdleLocked() || front.EndsRun)
                        Tell();
                    else
                        Note();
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
            // A writer held up (a busy machine, a device slower than the line) goes on from at most
            // one character's time behind: the waits between characters are shortened by no more
            // than that.
            if (due_ + characterTime_ < now) due_ = now - characterTime_;
            if (due_ <= now) {
                Waiting& front = waiting_.front();
                const Going w{front.Next, front.At(front.Next)};
                const bool endsRun = front.Next++ == front.Last;
                if (endsRun) waiting_.pop_front();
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
                // A character the device took is counted handed, whatever came meanwhile (the line
                // failed or closed): the machine may have it.
                if (put && put->What == LineFailure::None) handed_ = std::max(handed_, w.Number);
                if (!put || !attached_ || attachedAs_ != as || lost_) {
                    if (IdleLocked()) idle_.notify_all();
                    Tell();
                    continue;
                }
                if (put->What != LineFailure::None) {
                    if (put->What == LineFailure::TakesNothing && put->SystemError == EAGAIN) put->SystemError = 0;
                    Lose(*put);
                    Tell();
                    continue;
                }
                const auto handedAt = Clock::now();
                const auto start = std::max(handedAt, lineFree_);
                lineFree_ = start + characterTime_;
                inDevice_.push_back(
                    {w.Number, w.Char.Byte, endsRun, lineFree_, lineFree_ + characterTime_ + DrainSlack});
                due_ += characterTime_ + w.Char.After;
                Note();
                continue;
            }
            wakeBy(due_);
        }

        if (newsDue_) wakeBy(*newsDue_);
        if (wakeAt)
            wake_.wait_until(lk, *wakeAt);
        else
            wake_.wait(lk);
    }
}
