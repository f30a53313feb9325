#pragma once
// The controller line's one writer: a thread of its own that owns the writes to the line's device.
// The user-interface thread hands it characters, in order, and reads what became of them; it
// never writes to the device or waits on it. The writer hands each character to the device when
// the line's schedule says it is due (the first when handed, each next one a character's time on
// the line plus the wait its predecessor asks for after it), so a move takes its characters' time
// on the line and no more, whatever a single hand-over costs. A character has left once its time
// on the line has passed, the device holds it no more and the line is still up.
//
// Moves can be cut between characters: every move character handed so far that has not gone to
// the device is dropped, except the rest of a pulse whose first edge the device already has (a
// pulse on the line is sent whole); a command character is never cut.
#include <QByteArray>
#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// What a cut of the moves does with a character.
enum class LineCut : uint8_t {
    Keep,    // a command: never cut
    Before,  // a move's character: a cut may stop the move before it
    Within,  // the rest of a pulse whose first edge went: sent whole, once the edge has gone
};

struct LineCharacter {
    char Byte = 0;
    LineCut Cut = LineCut::Keep;
    // The wait after the character's time on the line before the next one is due (a move's own
    // delays between its characters).
    std::chrono::nanoseconds After{0};
};

// How the line failed.
enum class LineFailure : uint8_t {
    None,
    TakesNothing,  // the device took no character (a write failed, or took nothing for a second)
    SendsNothing,  // the device did not send what it held within the line's time for it
    Failed,        // the line went down (hung up, device gone)
    Closed,        // the line was closed with characters still to go (the station's own close)
};

struct LineFault {
    LineFailure What = LineFailure::None;
    int SystemError = 0;  // the system's error of the call that failed; 0 for none
};

// The device the writer writes to. Called on the writer's thread only, never two calls at once,
// and never once the line is closed (LineWriter::Detach).
class LineDevice {
public:
    virtual ~LineDevice() = default;
    // Hands one character to the device: None once taken; TakesNothing (with EAGAIN: try again
    // later) when it took none; Failed when the line is down.
    virtual LineFault Put(char c) = 0;
    // How many characters the device still holds (0 where it cannot say), or Failed when the line
    // is down.
    virtual LineFault Held(int& held) = 0;
};

// What the writer did, as the user-interface thread reads it. Characters are numbered from 1 in
// the order handed, over the writer's whole life.
struct LineProgress {
    uint64_t Handed = 0;  // the last character handed to the device
    uint64_t Left = 0;    // the last character that has left the line (every one before it has, or
                          // was cut)
    // The move characters cut since the last look, as ranges of numbers [first, last] (a range
    // holds no command characters).
    std::vector<std::pair<uint64_t, uint64_t>> Cuts;
    // The line failed (or was closed with characters still to go): nothing after Left left it;
    // Handed is one more when the device had taken that one.
    bool Lost = false;
    LineFault Fault;
    // Nothing waits and nothing is in the device: every character handed left, was cut or lost.
    bool Idle = true;
    // The characters that left since the last look, in order.
    QByteArray LeftBytes;
};

class LineWriter {
public:
    using Clock = std::chrono::steady_clock;

    // Made on the user-interface thread, where its news arrive (OnNews).
    LineWriter();
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // The line opened on `device`, whose line carries one character in `characterTime` (0: the
    // device takes characters at once).
    void Attach(LineDevice* device, std::chrono::nanoseconds characterTime);
    // The line closes: nothing more goes to the device, and no call into it is under way once this
    // returns (it waits at most for one call of the device, which does not block). What was still
    // to go is lost.
    void Detach();
    // The line failed as the user-interface thread found (a read error): nothing more is written.
    void Fail(LineFault fault);
    // Hands characters to be written after those handed before; the number of the first (0 when
    // the line is closed or lost: none will go).
    uint64_t Hand(const std::vector<LineCharacter>& characters);
    // Cuts every move character numbered from `from` up to `upTo` that has not gone to the device
    // yet (the rest of a pulse begun aside).
    void Cut(uint64_t from, uint64_t upTo);
    // Sends news even with nothing new (a sequence that waits for news to go on).
    void Nudge();
    // Nothing waits and nothing is in the device.
    bool Idle() const;
    // What became of the characters; the cuts are taken.
    LineProgress Progress();
    // The line's time of the characters handed and not yet gone to the device, and their number.
    std::chrono::nanoseconds Ahead() const { return std::chrono::nanoseconds(aheadNs_.load()); }
    int AheadCount() const { return aheadCount_.load(); }
    // The time one character takes on the line of the device attached last.
    std::chrono::nanoseconds CharacterTime() const { return std::chrono::nanoseconds(characterNs_.load()); }
    // The number of the last character handed to the writer, and of the last it handed to the
    // device.
    uint64_t LastNumber() const;
    uint64_t HandedNumber() const;
    // How the line failed, while it stands failed (None while it is up or closed).
    LineFault Fault() const;
    // Waits until every character handed has left, been cut or lost, at most until `deadline`;
    // whether it did. Only where the station ends (its last characters go before the line closes).
    bool WaitIdle(Clock::time_point deadline);
    // Called on the user-interface thread, from its event loop, when the writer has news: characters
    // handed, left or cut, the line failed. Calls close together come as one.
    std::function<void()> OnNews;

private:
    struct Waiting {
        uint64_t Number;
        LineCharacter Char;
    };
    struct InDevice {
        uint64_t Number;
        char Byte;
        Clock::time_point LeftAt;   // when its time on the line has passed
        Clock::time_point DrainBy;  // a device that still holds it then sends nothing
    };

    void Run();
    // Under lock_:
    void Lose(LineFault fault);
    void ApplyCut(uint64_t from, uint64_t upTo);
    void Drop(const Waiting& w);
    std::chrono::nanoseconds Cost(const LineCharacter& c) const;
    void Tell();
    bool IdleLocked() const { return waiting_.empty() && inDevice_.empty() && !handing_; }

    // The device, and whether calls into it may be made: under deviceLock_, held only for a call.
    std::mutex deviceLock_;
    LineDevice* device_ = nullptr;
    uint64_t attachment_ = 0;  // the opens so far; a call is made only for the present one

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Waiting> waiting_;
    std::deque<InDevice> inDevice_;
    std::vector<std::pair<uint64_t, uint64_t>> cuts_;
    QByteArray leftBytes_;
    uint64_t next_ = 1;
    uint64_t handed_ = 0, left_ = 0;
    bool lastWentMove_ = false;  // the last character that went to the device was a move's
    bool handing_ = false;       // a character taken from the waiting ones is being handed to the device
    bool attached_ = false;
    uint64_t attachedAs_ = 0;
    bool lost_ = false;
    LineFault fault_;
    bool stop_ = false;
    Clock::time_point due_{};
    Clock::time_point lineFree_{};
    std::chrono::nanoseconds characterTime_{0};
    std::atomic<int64_t> aheadNs_{0};
    std::atomic<int> aheadCount_{0};
    std::atomic<int64_t> characterNs_{0};
    std::atomic<bool> newsPending_{false};
    QObject* newsTo_ = nullptr;  // on the user-interface thread
    std::thread thread_;
};
