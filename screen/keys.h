// The PC's keyboard: its keys by name and the codes each gives alone and
// with Shift, Ctrl or Alt, as its BIOS stored them. The window, the page,
// the terminals and `--keys` all name their keys into this one table.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace keys {

// A keystroke as the BIOS stored it: the character (0 for a key with an
// extended code) and the key's scan code.
struct Key {
    uint8_t ascii = 0;
    uint8_t scan = 0;
    bool operator==(const Key&) const = default;
};

// Extended keys: character 0 and these scan codes.
namespace scan {
inline constexpr uint8_t up = 72, down = 80, left = 75, right = 77;
inline constexpr uint8_t home = 71, end = 79, pgup = 73, pgdn = 81, ins = 82, del = 83;
inline constexpr uint8_t f1 = 59, f10 = 68, f11 = 133, f12 = 134;
}  // namespace scan

constexpr Key extended(uint8_t scan_code) { return {0, scan_code}; }

// One key of a US keyboard. Its name is the character it types without
// Shift ("a", "1", "-"), or Esc, Enter, Space, Tab, Backspace, Up, Down,
// Left, Right, Home, End, PgUp, PgDn, Ins, Del, F1 … F12. Each code is the
// BIOS's word, the scan code high and the character low; 0 where the PC
// gave nothing.
struct PcKey {
    std::string_view name;
    uint16_t plain, shift, ctrl, alt;
};

// The keys, row by row as they lie on the keyboard, then the cursor block
// and the function keys. The cursor keys give their own code with Shift
// (they are the grey keys, not the keypad), and Ctrl and Alt the codes the
// later BIOSes added.
inline constexpr PcKey keyboard[] = {
    // name        plain   shift   ctrl    alt
    {"Esc",       0x011b, 0x011b, 0x011b, 0x0100},
    {"1",         0x0231, 0x0221, 0,      0x7800},
    {"2",         0x0332, 0x0340, 0x0300, 0x7900},
    {"3",         0x0433, 0x0423, 0,      0x7a00},
    {"4",         0x0534, 0x0524, 0,      0x7b00},
    {"5",         0x0635, 0x0625, 0,      0x7c00},
    {"6",         0x0736, 0x075e, 0x071e, 0x7d00},
    {"7",         0x0837, 0x0826, 0,      0x7e00},
    {"8",         0x0938, 0x092a, 0,      0x7f00},
    {"9",         0x0a39, 0x0a28, 0,      0x8000},
    {"0",         0x0b30, 0x0b29, 0,      0x8100},
    {"-",         0x0c2d, 0x0c5f, 0x0c1f, 0x8200},
    {"=",         0x0d3d, 0x0d2b, 0,      0x8300},
    {"Backspace", 0x0e08, 0x0e08, 0x0e7f, 0x0e00},
    {"Tab",       0x0f09, 0x0f00, 0x9400, 0xa500},
    {"q",         0x1071, 0x1051, 0x1011, 0x1000},
    {"w",         0x1177, 0x1157, 0x1117, 0x1100},
    {"e",         0x1265, 0x1245, 0x1205, 0x1200},
    {"r",         0x1372, 0x1352, 0x1312, 0x1300},
    {"t",         0x1474, 0x1454, 0x1414, 0x1400},
    {"y",         0x1579, 0x1559, 0x1519, 0x1500},
    {"u",         0x1675, 0x1655, 0x1615, 0x1600},
    {"i",         0x1769, 0x1749, 0x1709, 0x1700},
    {"o",         0x186f, 0x184f, 0x180f, 0x1800},
    {"p",         0x1970, 0x1950, 0x1910, 0x1900},
    {"[",         0x1a5b, 0x1a7b, 0x1a1b, 0x1a00},
    {"]",         0x1b5d, 0x1b7d, 0x1b1d, 0x1b00},
    {"Enter",     0x1c0d, 0x1c0d, 0x1c0a, 0x1c00},
    {"a",         0x1e61, 0x1e41, 0x1e01, 0x1e00},
    {"s",         0x1f73, 0x1f53, 0x1f13, 0x1f00},
    {"d",         0x2064, 0x2044, 0x2004, 0x2000},
    {"f",         0x2166, 0x2146, 0x2106, 0x2100},
    {"g",         0x2267, 0x2247, 0x2207, 0x2200},
    {"h",         0x2368, 0x2348, 0x2308, 0x2300},
    {"j",         0x246a, 0x244a, 0x240a, 0x2400},
    {"k",         0x256b, 0x254b, 0x250b, 0x2500},
    {"l",         0x266c, 0x264c, 0x260c, 0x2600},
    {";",         0x273b, 0x273a, 0,      0x2700},
    {"'",         0x2827, 0x2822, 0,      0x2800},
    {"`",         0x2960, 0x297e, 0,      0x2900},
    {"\\",        0x2b5c, 0x2b7c, 0x2b1c, 0x2b00},
    {"z",         0x2c7a, 0x2c5a, 0x2c1a, 0x2c00},
    {"x",         0x2d78, 0x2d58, 0x2d18, 0x2d00},
    {"c",         0x2e63, 0x2e43, 0x2e03, 0x2e00},
    {"v",         0x2f76, 0x2f56, 0x2f16, 0x2f00},
    {"b",         0x3062, 0x3042, 0x3002, 0x3000},
    {"n",         0x316e, 0x314e, 0x310e, 0x3100},
    {"m",         0x326d, 0x324d, 0x320d, 0x3200},
    {",",         0x332c, 0x333c, 0,      0x3300},
    {".",         0x342e, 0x343e, 0,      0x3400},
    {"/",         0x352f, 0x353f, 0,      0x3500},
    {"Space",     0x3920, 0x3920, 0x3920, 0x3920},
    {"Home",      0x4700, 0x4700, 0x7700, 0x9700},
    {"Up",        0x4800, 0x4800, 0x8d00, 0x9800},
    {"PgUp",      0x4900, 0x4900, 0x8400, 0x9900},
    {"Left",      0x4b00, 0x4b00, 0x7300, 0x9b00},
    {"Right",     0x4d00, 0x4d00, 0x7400, 0x9d00},
    {"End",       0x4f00, 0x4f00, 0x7500, 0x9f00},
    {"Down",      0x5000, 0x5000, 0x9100, 0xa000},
    {"PgDn",      0x5100, 0x5100, 0x7600, 0xa100},
    {"Ins",       0x5200, 0x5200, 0x9200, 0xa200},
    {"Del",       0x5300, 0x5300, 0x9300, 0xa300},
    {"F1",        0x3b00, 0x5400, 0x5e00, 0x6800},
    {"F2",        0x3c00, 0x5500, 0x5f00, 0x6900},
    {"F3",        0x3d00, 0x5600, 0x6000, 0x6a00},
    {"F4",        0x3e00, 0x5700, 0x6100, 0x6b00},
    {"F5",        0x3f00, 0x5800, 0x6200, 0x6c00},
    {"F6",        0x4000, 0x5900, 0x6300, 0x6d00},
    {"F7",        0x4100, 0x5a00, 0x6400, 0x6e00},
    {"F8",        0x4200, 0x5b00, 0x6500, 0x6f00},
    {"F9",        0x4300, 0x5c00, 0x6600, 0x7000},
    {"F10",       0x4400, 0x5d00, 0x6700, 0x7100},
    {"F11",       0x8500, 0x8700, 0x8900, 0x8b00},
    {"F12",       0x8600, 0x8800, 0x8a00, 0x8c00},
};

// The modifiers held (and locks on) when the key went down.
struct Held {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool caps_lock = false;
    bool num_lock = false;
};

// The key of that name (the case of the longer names does not matter), or
// for a single character the key that types it without Shift.
const PcKey* key_named(std::string_view name);

// What the key gives with those modifiers: Alt before Ctrl before Shift, as
// the BIOS looked at them, and Caps Lock turning Shift round on letters.
// Nothing where the PC gave nothing.
std::optional<Key> press(const PcKey& key, Held held);

// A key a keyboard names by the character its layout types with it: a
// key of the table by its character without Shift, with the modifiers
// held; a character of a key's Shift as typed, unless Ctrl or Alt makes
// that key give something else.
std::optional<Key> layout_key(char c, Held held);

// The keystroke that types character c, alone or with Shift; nothing for a
// character no key types so.
std::optional<Key> for_char(uint8_t c);

// A byte a terminal sends as one key: a character as for_char, a control
// character as the Ctrl key that types it, Delete as Backspace and a line
// feed as Enter; other bytes as the character with no key.
Key for_byte(uint8_t c);

// A key of the keypad by what is printed on it ('0' … '9', '.', '/', '*',
// '-', '+', and '\r' for its Enter): with Num Lock and no Shift a digit
// key types its digit, otherwise it is the cursor key it doubles as (the 5
// then gives nothing); the others type their character.
std::optional<Key> keypad(char face, Held held);

// A key as `--keys` names it: a name of the table, Space, or a single
// character as for_char types it.
std::optional<Key> by_name(std::string_view name);

}  // namespace keys
