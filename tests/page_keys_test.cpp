/*
 * Checks page_keys::pc_key, which turns a key's name from a web page and the modifiers held into a
 * PC key, or into nothing when the PC had no such key. The first test runs a table of names that
 * must give a key; the second lists names and combinations that must give none.
 */
#include <gtest/gtest.h>

#include "targets/page_keys.h"

namespace {

using keys::Held;
using keys::Key;

// Fields not named stay false, so each constant holds one modifier; combinations are spelled out
// in the table's rows.
constexpr Held none{};
constexpr Held shift{.shift = true};
constexpr Held ctrl{.ctrl = true};
constexpr Held alt{.alt = true};
constexpr Held caps{.caps_lock = true};
constexpr Held num{.num_lock = true};

// The names a web page gives (the character the layout types, else the
// key's name in the W3C's UI Events), as the window's tests check SDL's.
TEST(PageKeys, NamesGiveThePcCodes)
{
    // The name may already be the shifted character: "1" with Shift and a plain "!" both give
    // {'!', 2}. Shift and Caps Lock cancel out for letters, and Shift undoes Num Lock on the
    // keypad, so Numpad7 with both gives {0, 71}.
    const struct {
        const char* name;
        Held held;
        // The character comes first, 0 if the key types none, then the key's code. Keypad
        // characters carry the main keyboard's codes: NumpadSubtract gives 12, as "-" with Ctrl
        // does.
        Key key;
    } table[] = {
        {"a", none, {'a', 30}},        {"a", shift, {'A', 30}},         {"a", caps, {'A', 30}},
        {"a", {.shift = true, .caps_lock = true}, {'a', 30}},           {"a", ctrl, {1, 30}},
        {"z", {.shift = true, .ctrl = true}, {26, 44}},                 {"m", alt, {0, 50}},
        {"1", shift, {'!', 2}},        {"!", none, {'!', 2}},           {"/", shift, {'?', 53}},
        {"!", alt, {0, 120}},          // a layout's own "!": with Alt, the key's Alt code
        {"@", ctrl, {0, 3}},           {"-", alt, {0, 130}},            {"-", ctrl, {31, 12}},
        {" ", none, {' ', 57}},        {"Enter", none, {13, 28}},       {"Enter", ctrl, {10, 28}},
        {"NumpadEnter", none, {13, 28}},
        {"Escape", none, {27, 1}},     {"Backspace", none, {8, 14}},    {"Tab", none, {9, 15}},
        {"Tab", shift, {0, 15}},       {"ArrowUp", none, {0, 72}},      {"ArrowRight", shift, {0, 77}},
        {"ArrowLeft", ctrl, {0, 115}}, {"Home", none, {0, 71}},         {"End", alt, {0, 159}},
        {"PageUp", none, {0, 73}},     {"PageDown", none, {0, 81}},     {"Insert", none, {0, 82}},
        {"Delete", none, {0, 83}},     {"F1", none, {0, 59}},           {"F1", shift, {0, 84}},
        {"F10", none, {0, 68}},        {"F12", none, {0, 134}},         {"F12", alt, {0, 140}},
        {"Numpad7", num, {'7', 8}},    {"Numpad7", none, {0, 71}},
        {"Numpad7", {.shift = true, .num_lock = true}, {0, 71}},
        {"NumpadDecimal", num, {'.', 52}}, {"NumpadMultiply", none, {'*', 9}},
        {"NumpadSubtract", num, {'-', 12}}, {"NumpadAdd", none, {'+', 13}}, {"NumpadDivide", none, {'/', 53}},
    };
    for (const auto& row : table) {
        auto k = page_keys::pc_key(row.name, row.held);
        ASSERT_TRUE(k) << row.name;
        EXPECT_EQ(*k, row.key) << row.name;
    }
}

TEST(PageKeys, ModifiersAloneAndKeysThePcLackedGiveNothing)
{
    // "KeyA" names a key's position, not the character it types, and the last two are single bytes
    // outside printable ASCII.
    for (const char* name : {"ShiftLeft", "ControlRight", "AltLeft", "MetaLeft", "CapsLock", "NumLock",
                             "ContextMenu", "AudioVolumeUp", "F13", "Unidentified", "", "KeyA", "\x7f", "\xe9"})
        EXPECT_FALSE(page_keys::pc_key(name, none)) << name;
    EXPECT_FALSE(page_keys::pc_key("Numpad5", none));  // the keypad's 5 without Num Lock
    // Not a rule for the whole row of digits and signs: Ctrl with "@" or "-" does give a key in
    // the table above.
    EXPECT_FALSE(page_keys::pc_key("1", ctrl));        // Ctrl+1: the PC had no code for it
    EXPECT_FALSE(page_keys::pc_key(";", ctrl));
}

}  // namespace
