// The PC's key codes, and the keyboard buffer of its BIOS.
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

Key extended(uint8_t scan_code);

// The key that types character c on a US keyboard (scan code included);
// nothing for characters no single key types.
std::optional<Key> for_char(uint8_t c);

// Ctrl+letter gives 1 .. 26; Alt+letter the extended code of the letter's key.
std::optional<Key> ctrl_letter(char letter);
std::optional<Key> alt_letter(char letter);

// Named keys: Esc, Enter, Space, Tab, Backspace, Up, Down, Left, Right, Home,
// End, PgUp, PgDn, Ins, Del, F1 .. F12 (any case), or a single character.
std::optional<Key> by_name(std::string_view name);

}  // namespace keys
