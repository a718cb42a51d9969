#pragma once

#include <QtCore/qnamespace.h>
#include <QtGlobal>

namespace qv
{

// The code no key-down handler tests for: keys that have no virtual key here.
constexpr quint16 kNoVirtualKey = 0xFFFF;

// The Windows virtual-key code of a pressed key, as the key-down handlers take
// it: Backspace 8, Enter 13, the arrows 37 to 40, digits 48 to 57, letters 65
// to 90, F1 112 and so on. Qt codes a printable character by the character
// itself, and several of those codes are other keys' virtual keys ("&" is 38,
// the Up arrow; "(" is 40, the Down arrow), so a character maps to the key
// that types it on a US keyboard ("&" to the 7 key, "(" to the 9 key, ";" to
// the OEM key 0xBA). Digits and operators of the keypad (KeypadModifier) map
// to the keypad's own codes. Any other key gives kNoVirtualKey.
quint16 virtualKey(int qtKey, Qt::KeyboardModifiers modifiers);

} // namespace qv
