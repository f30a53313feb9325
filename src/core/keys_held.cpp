// The keys held down, as the window system reports them through the events the station's
// application delivers, and the moves their presses make.
#include <QKeyEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>

#include "core/core_services.h"

namespace {

using Clock = std::chrono::steady_clock;

std::set<int>& TheKeysHeld() {
    // The window system's keyboard: one for the process, as Qt's own.
    static std::set<int> keys;
    return keys;
}

// A key known by its scan code stands apart from every key known by its Qt key.
constexpr int ScanCodeKeys = 1 << 30;

// The key press delivered last: its key, whether it repeats a held key, the window system's time
// it was made at (milliseconds), and the delivery.
struct KeyPressDelivered {
    int Key = 0;
    bool Repeats = false;
    quint64 MadeAt = 0;
    uint64_t Delivery = 0;
};

// A key held down, from its press: the window system's clock as the station's clock reads it (the
// least lag of its press and repeats, a press delivered at once giving the clock itself), and the
// window system's time by which its last move had ended.
struct KeyHold {
    double ClockBehind = 0;  // the station's milliseconds less the window system's
    std::optional<double> MoveEnded;
};

struct KeyMoves {
    std::optional<KeyPressDelivered> Present;
    std::map<int, KeyHold> Holds;
    // By key: the window system's time of its last plain release.
    std::map<int, quint64> Released;
};

KeyMoves& TheKeyMoves() {
    // As the keyboard: one for the process.
    static KeyMoves moves;
    return moves;
}

double StationMilliseconds() {
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// Whether a key's press repeats the key held down. The window system marks a held key's repeats,
// but now and then gives one as a plain release and press at one moment, which no operator's
// release and new press do.
bool PressRepeats(const QKeyEvent& k, int key) {
    if (k.isAutoRepeat()) return true;
    const auto& released = TheKeyMoves().Released;
    const auto it = released.find(key);
    return k.timestamp() != 0 && it != released.end() && it->second == k.timestamp();
}

}  // namespace

int HeldKeyOf(const QKeyEvent& e) {
    const quint32 scanCode = e.nativeScanCode();
    return scanCode != 0 ? ScanCodeKeys | static_cast<int>(scanCode & 0xFFFF) : e.key();
}

void NoteKeyDelivered(const QEvent& e) {
    switch (e.type()) {
    case QEvent::KeyPress: {
        const auto& k = static_cast<const QKeyEvent&>(e);
        const int key = HeldKeyOf(k);
        TheKeysHeld().insert(key);
        auto& moves = TheKeyMoves();
        const bool repeats = PressRepeats(k, key);
        moves.Present = {key, repeats, k.timestamp(), EventDeliveryNumber()};
        const double behind = StationMilliseconds() - static_cast<double>(k.timestamp());
        KeyHold& hold = moves.Holds[key];
        if (!repeats)
            hold = {behind, std::nullopt};
        else
            hold.ClockBehind = std::min(hold.ClockBehind, behind);
        break;
    }
    case QEvent::ShortcutOverride: TheKeysHeld().insert(HeldKeyOf(static_cast<const QKeyEvent&>(e))); break;
    case QEvent::KeyRelease:
        if (const auto& k = static_cast<const QKeyEvent&>(e); !k.isAutoRepeat()) {
            TheKeysHeld().erase(HeldKeyOf(k));
            TheKeyMoves().Released[HeldKeyOf(k)] = k.timestamp();
        }
        break;
    default: break;
    }
}

std::set<int> KeysHeld() { return TheKeysHeld(); }

KeyPressMove::KeyPressMove() {
    const auto& moves = TheKeyMoves();
    // Only the key press under way makes a key's move (not a command from a menu or code, nor an
    // event delivered inside it).
    if (!moves.Present || EventDeliveryNumber() == 0 || moves.Present->Delivery != EventDeliveryNumber()) return;
    keys_ = true;
    key_ = moves.Present->Key;
    const auto hold = moves.Holds.find(key_);
    // A repeat made before the key's last move had ended (in the same millisecond too) was queued
    // behind it.
    late_ = moves.Present->Repeats && hold != moves.Holds.end() && hold->second.MoveEnded &&
            static_cast<double>(moves.Present->MadeAt) <= *hold->second.MoveEnded;
}

KeyPressMove::~KeyPressMove() {
    if (!keys_ || late_) return;
    auto& moves = TheKeyMoves();
    const auto hold = moves.Holds.find(key_);
    if (hold == moves.Holds.end()) return;
    // The move's end by the window system's clock, rounded up.
    hold->second.MoveEnded = std::ceil(StationMilliseconds() - hold->second.ClockBehind);
}
