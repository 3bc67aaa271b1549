// The PC's keyboard: its keys by name and the codes each gives alone and
// with Shift, Ctrl or Alt, as its BIOS stored them. The window, the page,
// the terminals and `--keys` all name their keys into this one table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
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

std::span<const PcKey> keyboard();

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

// Ctrl+letter gives 1 .. 26; Alt+letter the extended code of the letter's key.
std::optional<Key> ctrl_letter(char letter);
std::optional<Key> alt_letter(char letter);

// A key of the keypad by what is printed on it ('0' … '9', '.', '/', '*',
// '-', '+', and '\r' for its Enter): with Num Lock and no Shift a digit
// key types its digit, otherwise it is the cursor key it doubles as (the 5
// then gives nothing); the others type their character.
std::optional<Key> keypad(char face, Held held);

// A key as `--keys` names it: a name of the table, Space, or a single
// character as for_char types it.
std::optional<Key> by_name(std::string_view name);

}  // namespace keys
