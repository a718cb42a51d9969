#include "virtualkey.h"

#include <array>
#include <utility>

namespace qv
{

namespace
{

// Keys that are no characters, with their virtual keys.
constexpr auto kNamedKeys = std::to_array<std::pair<int, quint16>>({
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},       {Qt::Key_Backtab, 9},   {Qt::Key_Clear, 12},
    {Qt::Key_Return, 13},   {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},    {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},      {Qt::Key_Pause, 19},    {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},
    {Qt::Key_PageUp, 33},   {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},      {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},     {Qt::Key_Up, 38},       {Qt::Key_Right, 39},    {Qt::Key_Down, 40},
    {Qt::Key_Print, 44},    {Qt::Key_Insert, 45},   {Qt::Key_Delete, 46},   {Qt::Key_Help, 47},
    {Qt::Key_Meta, 91},     {Qt::Key_Menu, 93},     {Qt::Key_NumLock, 144},
});

// Printable characters that are no letter or digit, with the key that types
// them on a US keyboard (shifted digits, then the OEM keys).
constexpr auto kCharacterKeys = std::to_array<std::pair<char16_t, quint16>>({
    {u' ', 32},   {u')', 0x30},  {u'!', 0x31}, {u'@', 0x32},  {u'#', 0x33}, {u'$', 0x34},
    {u'%', 0x35}, {u'^', 0x36},  {u'&', 0x37}, {u'*', 0x38},  {u'(', 0x39}, {u';', 0xBA},
    {u':', 0xBA}, {u'=', 0xBB},  {u'+', 0xBB}, {u',', 0xBC},  {u'<', 0xBC}, {u'-', 0xBD},
    {u'_', 0xBD}, {u'.', 0xBE},  {u'>', 0xBE}, {u'/', 0xBF},  {u'?', 0xBF}, {u'`', 0xC0},
    {u'~', 0xC0}, {u'[', 0xDB},  {u'{', 0xDB}, {u'\\', 0xDC}, {u'|', 0xDC}, {u']', 0xDD},
    {u'}', 0xDD}, {u'\'', 0xDE}, {u'"', 0xDE},
});

// The keypad's operators.
constexpr auto kKeypadKeys = std::to_array<std::pair<char16_t, quint16>>({
    {u'*', 106},
    {u'+', 107},
    {u'-', 109},
    {u'.', 110},
    {u'/', 111},
});

} // namespace

quint16 virtualKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    for (const auto &[key, vk] : kNamedKeys) {
        if (qtKey == key) {
            return vk;
        }
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        return quint16(112 + (qtKey - Qt::Key_F1));
    }
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        return quint16((keypad ? 96 : 48) + (qtKey - Qt::Key_0));
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        return quint16(qtKey);
    }
    if (keypad) {
        for (const auto &[ch, vk] : kKeypadKeys) {
            if (qtKey == ch) {
                return vk;
            }
        }
    }
    for (const auto &[ch, vk] : kCharacterKeys) {
        if (qtKey == ch) {
            return vk;
        }
    }
    return kNoVirtualKey;
}

} // namespace qv
