#pragma once
// The controller line's one writer: a thread of its own that owns the writes to the line's device.
// The user-interface thread hands it characters, in order, and reads what became of them; it
// never writes to the device or waits on it. The writer hands each character to the device when
// the line's schedule says it is due (the first when handed, each next one a character's time on
// the line plus the wait its predecessor asks for after it), so a move takes its characters' time
// on the line and no more, whatever a single hand-over costs. A character has left once its time
// on the line has passed, the device holds it no more and the line is still up.
//
// A move is handed whole (its command's characters, how many commands, the waits between them):
// the writer makes its characters as the line takes them, so the line never waits for the
// user-interface thread, however long that thread waits for a core.
//
// Moves can be cut between characters: every move character handed so far that has not gone to
// the device is dropped, except the rest of a pulse whose first edge the device already has (a
// pulse on the line is sent whole); a command character is never cut.
#include <QByteArray>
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

class QSocketNotifier;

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
    // The last character that left before the last `hidden` that left (Progress's), counted in
    // characters that went to the device: a cut one has a number but never went. 0 while no more
    // than `hidden` have left (or `hidden` is more than the writer keeps, LeftKept).
    uint64_t SureLeft = 0;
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
    // Hands a move whole: `times` commands of the characters `command` (one to four move
    // characters, none LineCut::Keep), numbered as if handed one by one; the number of the first
    // (0 as Hand). The writer makes them as they go: no more is asked of the caller.
    uint64_t HandMove(const std::vector<LineCharacter>& command, int64_t times);
    // Cuts every move character numbered from `from` up to `upTo` that has not gone to the device
    // yet (the rest of a pulse begun aside).
    void Cut(uint64_t from, uint64_t upTo);
    // Sends news even with nothing new (a sequence that waits for news to go on).
    void Nudge();
    // Nothing waits and nothing is in the device.
    bool Idle() const;
    // What became of the characters; the cuts are taken. `hidden`: the characters the line may
    // hold past what the device says (LineProgress::SureLeft), at most LeftKept - 1.
    LineProgress Progress(int hidden = 0);
    static constexpr size_t LeftKept = 8192;
    // The line's time of the characters handed and not yet gone to the device, and their number.
    std::chrono::nanoseconds Ahead() const;
    int64_t AheadCount() const;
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
    // handed, left or cut, the line failed. Calls close together come as one; while characters flow,
    // at most one in NewsEvery, but at once when a move or command has left whole, the writer comes
    // to rest, a cut was made or the line failed.
    std::function<void()> OnNews;
    static constexpr std::chrono::milliseconds NewsEvery{10};

private:
    // Characters handed and not yet gone: the numbers Next..Last of `Pattern` repeated from the
    // number Base on (a command's characters, or a move's command's).
    struct Waiting {
        uint64_t Base = 0, Next = 0, Last = 0;
        std::vector<LineCharacter> Pattern;
        const LineCharacter& At(uint64_t number) const { return Pattern[(number - Base) % Pattern.size()]; }
    };
    struct Going {
        uint64_t Number;
        LineCharacter Char;
    };
    struct InDevice {
        uint64_t Number;
        char Byte;
        bool EndsRun;               // the last of what was handed together (a move, a command)
        Clock::time_point LeftAt;   // when its time on the line has passed
        Clock::time_point DrainBy;  // a device that still holds it then sends nothing
    };

    void Run();
    // Under lock_:
    uint64_t AddLocked(std::vector<LineCharacter> pattern, uint64_t count);
    void Lose(LineFault fault);
    void ApplyCut(uint64_t from, uint64_t upTo);
    // Drops the characters `from`..`upTo` of the waiting run `it` (a cut): the run after them.
    std::deque<Waiting>::iterator Drop(std::deque<Waiting>::iterator it, uint64_t from, uint64_t upTo);
    // News at once, or within NewsEvery of the last.
    void Tell();
    void Note();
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
    std::deque<uint64_t> leftNumbers_;  // the numbers of the last characters that left, LeftKept at most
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
    std::atomic<int64_t> characterNs_{0};
    std::atomic<bool> newsPending_{false};
    Clock::time_point toldAt_{};
    std::optional<Clock::time_point> newsDue_;  // news held back, to go then
    // The news reach the user-interface thread through an event counter its loop watches: the
    // writer takes no lock of that thread's (a posted event would take its queue's) and so never
    // waits for it.
    int newsFd_ = -1;
    QSocketNotifier* newsSeen_ = nullptr;  // on the user-interface thread
    std::thread thread_;
};
