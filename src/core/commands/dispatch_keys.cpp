// Qt key events as the dispatchers take them: the character of a key press for the command
// keys, and the Windows virtual-key code with the Shift, Ctrl and Alt bits of a key release for
// the shortcut keys.
#include <QKeyEvent>

#include "core/core_services.h"
#include "core/commands/commands_services.h"

namespace {

struct KeyCode {
    int QtKey;
    int16_t Code;
};

// Keys whose code does not depend on the keypad. Shifted signs carry the code of their key on a
// US keyboard, as the key-up reports the key and not the character.
constexpr KeyCode MainKeys[] = {
    {Qt::Key_Backspace, 8},
    {Qt::Key_Tab, 9},
    {Qt::Key_Backtab, 9},
    {Qt::Key_Return, 13},
    {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},
    {Qt::Key_Escape, 27},
    {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},
    {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},
    {Qt::Key_Print, 44},
    {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},
    {Qt::Key_Meta, 91},
    {Qt::Key_Menu, 93},
    {Qt::Key_NumLock, 144},
    {Qt::Key_ScrollLock, 145},
    {Qt::Key_Clear, 12},
    {Qt::Key_Enter, 13},
    // Shifted digits of the top row.
    {Qt::Key_ParenRight, 48},
    {Qt::Key_Exclam, 49},
    {Qt::Key_At, 50},
    {Qt::Key_NumberSign, 51},
    {Qt::Key_Dollar, 52},
    {Qt::Key_Percent, 53},
    {Qt::Key_AsciiCircum, 54},
    {Qt::Key_Ampersand, 55},
    {Qt::Key_Asterisk, 56},
    {Qt::Key_ParenLeft, 57},
    // Signs.
    {Qt::Key_Semicolon, 186},
    {Qt::Key_Colon, 186},
    {Qt::Key_Equal, 187},
    {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188},
    {Qt::Key_Less, 188},
    {Qt::Key_Minus, 189},
    {Qt::Key_Underscore, 189},
    {Qt::Key_Period, 190},
    {Qt::Key_Greater, 190},
    {Qt::Key_Slash, 191},
    {Qt::Key_Question, 191},
    {Qt::Key_QuoteLeft, 192},
    {Qt::Key_AsciiTilde, 192},
    {Qt::Key_BracketLeft, 219},
    {Qt::Key_BraceLeft, 219},
    {Qt::Key_Backslash, 220},
    {Qt::Key_Bar, 220},
    {Qt::Key_BracketRight, 221},
    {Qt::Key_BraceRight, 221},
    {Qt::Key_Apostrophe, 222},
    {Qt::Key_QuoteDbl, 222},
};

// Keys of the numeric keypad with NumLock on: their codes are those of the lower-case letters
// "a" to "o" and of the grave accent.
constexpr KeyCode KeypadKeys[] = {
    {Qt::Key_0, 96},      {Qt::Key_1, 97},      {Qt::Key_2, 98},         {Qt::Key_3, 99},
    {Qt::Key_4, 100},     {Qt::Key_5, 101},     {Qt::Key_6, 102},        {Qt::Key_7, 103},
    {Qt::Key_8, 104},     {Qt::Key_9, 105},     {Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107},
    {Qt::Key_Comma, 108}, {Qt::Key_Minus, 109}, {Qt::Key_Period, 110},   {Qt::Key_Slash, 111},
};

int16_t FlagsOf(Qt::KeyboardModifiers m) {
    int16_t f = 0;
    if (m & Qt::ShiftModifier) f |= ShortcutFlags::Shift;
    if (m & Qt::ControlModifier) f |= ShortcutFlags::Ctrl;
    if (m & Qt::AltModifier) f |= ShortcutFlags::Alt;
    return f;
}

}  // namespace

WindowsKey TranslateKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    WindowsKey k;
    k.Flags = FlagsOf(modifiers);
    const bool keypad = modifiers & Qt::KeypadModifier;
    if (keypad) {
        for (const KeyCode& e : KeypadKeys) {
            if (e.QtKey == qtKey) {
                k.Known = true;
                k.Code = e.Code;
                k.FunctionOrKeypadKey = true;
                return k;
            }
        }
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        k.Known = true;
        k.Code = static_cast<int16_t>(112 + (qtKey - Qt::Key_F1));
        k.FunctionOrKeypadKey = true;
        return k;
    }
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) {
        k.Known = true;
        k.Code = static_cast<int16_t>(qtKey);
        k.FunctionOrKeypadKey = keypad;
        return k;
    }
    for (const KeyCode& e : MainKeys) {
        if (e.QtKey == qtKey) {
            k.Known = true;
            k.Code = e.Code;
            k.FunctionOrKeypadKey = keypad;
            return k;
        }
    }
    return k;
}

WindowsKey TranslateKeyEvent(const QKeyEvent& e) { return TranslateKey(e.key(), e.modifiers()); }

int CommandCharacter(const QKeyEvent& e) {
    if (e.key() == Qt::Key_Escape) return 27;
    // Ctrl and Alt keys are shortcut keys: they give no character (Ctrl+[ would otherwise read
    // as Esc).
    if (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return -1;
    const QString text = e.text();
    if (text.size() != 1) return -1;
    const char16_t u = text[0].unicode();
    if (u == 8 || u == 13 || (u >= 32 && u <= 126)) return u;
    return -1;
}
