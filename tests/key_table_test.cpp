/*
 * Checks that `key_table::pc_key` turns a web page's key name and the modifiers held into a PC
 * key, a character with a scan code. One test lists names with the exact key expected, the other
 * lists names and combinations that must give nothing. Both work from literal rows, so a new case
 * is a new row.
 */
#include <gtest/gtest.h>

#include "targets/key_table.h"

namespace {

using keys::Key;
using key_table::Held;

// Unnamed members keep their defaults, so each constant but this one sets a single modifier; rows
// that need two spell them out.
constexpr Held none{};
constexpr Held shift{.shift = true};
constexpr Held ctrl{.ctrl = true};
constexpr Held alt{.alt = true};
constexpr Held caps{.caps_lock = true};
constexpr Held num{.num_lock = true};

// The names a web page gives (the character the layout types, else the
// key's name in the W3C's UI Events), as the window's tests check SDL's.
TEST(KeyTable, NamesGiveThePcCodes)
{
    // Shift and Caps Lock cancel on a letter, giving 'a' again. Shift likewise undoes Num Lock, so
    // Numpad7 falls back to code 71.
    const struct {
        const char* name;
        Held held;
        Key key;
    } table[] = {
        {"a", none, {'a', 30}},        {"a", shift, {'A', 30}},         {"a", caps, {'A', 30}},
        {"a", {.shift = true, .caps_lock = true}, {'a', 30}},           {"a", ctrl, {1, 30}},
        {"z", {.shift = true, .ctrl = true}, {26, 44}},                 {"m", alt, {0, 50}},
        {"1", shift, {'!', 2}},        {"!", none, {'!', 2}},           {"/", shift, {'?', 53}},
        {" ", none, {' ', 57}},        {"Enter", none, {13, 28}},       {"NumpadEnter", none, {13, 28}},
        {"Escape", none, {27, 1}},     {"Backspace", none, {8, 14}},    {"Tab", none, {9, 15}},
        {"Tab", shift, {0, 15}},       {"ArrowUp", none, {0, 72}},      {"ArrowRight", shift, {0, 77}},
        {"PageDown", none, {0, 81}},   {"Delete", none, {0, 83}},       {"F1", none, {0, 59}},
        {"F10", none, {0, 68}},        {"F12", none, {0, 134}},         {"Numpad7", num, {'7', 8}},
        {"Numpad7", none, {0, 71}},    {"Numpad7", {.shift = true, .num_lock = true}, {0, 71}},
        {"NumpadDecimal", num, {'.', 52}}, {"NumpadMultiply", none, {'*', 9}},
    };
    for (const auto& row : table) {
        auto k = key_table::pc_key(row.name, row.held);
        // Ends the test at a missing key, before the next line dereferences it.
        ASSERT_TRUE(k) << row.name;
        EXPECT_EQ(*k, row.key) << row.name;
    }
}

TEST(KeyTable, ModifiersAloneAndKeysThePcLackedGiveNothing)
{
    // "KeyA" names a position on the keyboard, not the character typed, and is refused.
    for (const char* name : {"ShiftLeft", "ControlRight", "AltLeft", "MetaLeft", "CapsLock", "NumLock",
                             "ContextMenu", "AudioVolumeUp", "F13", "Unidentified", "", "KeyA", "\x7f"})
        EXPECT_FALSE(key_table::pc_key(name, none)) << name;
    EXPECT_FALSE(key_table::pc_key("Numpad5", none));  // the keypad's 5 without Num Lock
    EXPECT_FALSE(key_table::pc_key("1", ctrl));        // Ctrl with a key that is not a letter
    EXPECT_FALSE(key_table::pc_key("-", alt));
}

}  // namespace
