// The keys held down, as the window system reports them through the events the station's
// application delivers.
#include <QKeyEvent>

#include "core/core_services.h"

namespace {

std::set<int>& TheKeysHeld() {
    // The window system's keyboard: one for the process, as Qt's own.
    static std::set<int> keys;
    return keys;
}

// A key known by its scan code stands apart from every key known by its Qt key.
constexpr int ScanCodeKeys = 1 << 30;

}  // namespace

int HeldKeyOf(const QKeyEvent& e) {
    const quint32 scanCode = e.nativeScanCode();
    return scanCode != 0 ? ScanCodeKeys | static_cast<int>(scanCode & 0xFFFF) : e.key();
}

void NoteKeyDelivered(const QEvent& e) {
    switch (e.type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: TheKeysHeld().insert(HeldKeyOf(static_cast<const QKeyEvent&>(e))); break;
    case QEvent::KeyRelease:
        if (const auto& k = static_cast<const QKeyEvent&>(e); !k.isAutoRepeat())
            TheKeysHeld().erase(HeldKeyOf(k));
        break;
    default: break;
    }
}

std::set<int> KeysHeld() { return TheKeysHeld(); }
