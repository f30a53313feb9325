#pragma once
// The key-command dispatchers and the key translation the windows hand them.
#include <QString>
#include <Qt>
#include <cstdint>

#include "core/station_events.h"

class Station;

// ---- Key-command dispatchers ----
// The character-key dispatcher: every operator command of a character code, then the change
// check (one proportion refresh when the current plan or what is shown of it changed).
void HandleCommandKey(Station& st, int16_t code);
// The shortcut dispatcher: a Windows virtual-key code with the modifier bits 1 Shift, 2 Ctrl and
// 4 Alt. functionOrKeypadKey: the code came from a function key or a keypad key, whose codes
// share the lower-case letters' codes; such a key never starts machine motion.
void HandleShortcutKey(Station& st, int16_t code, int16_t flags, bool functionOrKeypadKey = false);
namespace ShortcutFlags {
constexpr int16_t Shift = 1, Ctrl = 2, Alt = 4;
}

// ---- Commands the rooms below ask for by name ----
// The key a command runs as: a character for HandleCommandKey, or (Shortcut) a Windows key code
// and modifier bits for HandleShortcutKey.
struct CommandKeyPress {
    bool Shortcut = false;
    int16_t Code = 0;
    int16_t Flags = 0;
    bool operator==(const CommandKeyPress&) const = default;
};
CommandKeyPress KeyOf(KeyCommand command);
// Runs a command as its key does.
void RunKeyCommand(Station& st, KeyCommand command);
// Chooses shape type 1..12 as its function key (F1..F12, no modifiers) does.
void RunShapeKey(Station& st, int shapeType);

// A Qt key event as the dispatchers take it.
struct WindowsKey {
    bool Known = false;  // the key has a virtual-key code
    int16_t Code = 0;
    int16_t Flags = 0;  // 1 Shift, 2 Ctrl, 4 Alt
    bool FunctionOrKeypadKey = false;
};
class QKeyEvent;
// The virtual-key code and modifier bits of a key (as its release delivers them).
WindowsKey TranslateKeyEvent(const QKeyEvent& e);
// Whether the shortcut dispatcher acts on this key with these modifiers.
bool ShortcutKeyIsBound(const WindowsKey& key);
WindowsKey TranslateKey(int qtKey, Qt::KeyboardModifiers modifiers);
// The character code a key press hands to HandleCommandKey; -1 when the press gives none (keys
// without a character, and keys held with Ctrl or Alt, except Esc).
int CommandCharacter(const QKeyEvent& e);
