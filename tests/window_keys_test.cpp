/*
 * Holds the translation of SDL key presses to the PC's pairs of character and scan code against
 * two tables. The first lists presses that must give a pair, and both halves are compared; the
 * second lists presses that must give no result at all. An empty result is not the same as a
 * character of 0, which marks a key known by its scan code alone. No state passes between rows, so
 * they can be added or moved freely.
 */
#include <gtest/gtest.h>

#include "targets/window_keys.h"

namespace {

using keys::Key;
using window_keys::pc_key;

// Modifiers come as left, right or both bits together (KMOD_SHIFT is KMOD_LSHIFT | KMOD_RSHIFT),
// and Num Lock may be set beside them, so pc_key() has to test for bits, not compare the whole
// mask.
TEST(WindowKeys, KeyPressesGiveThePcCodes)
{
    // Ctrl with a letter gives its place in the alphabet whatever Shift or Caps Lock say: c gives
    // 3, z gives 26. Alt with a letter keeps the scan code and drops the character, but Alt+1 has
    // a code of its own, 120. F1 to F10 run from 59 to 68, while F11 jumps to 133; unlike the
    // cursor keys, F1 changes with Shift, to 84. Keypad digits carry the scan code of the same
    // digit in the top row, so 7 gives 8.
    const struct {
        SDL_Keycode sym;
        Uint16 mod;
        Key key;
    } table[] = {
        // Printable keys as typed: Shift and Caps Lock honoured, Caps Lock on letters only.
        {SDLK_a, KMOD_NONE, {'a', 30}},
        {SDLK_a, KMOD_LSHIFT, {'A', 30}},
        {SDLK_a, KMOD_CAPS, {'A', 30}},
        {SDLK_a, KMOD_CAPS | KMOD_RSHIFT, {'a', 30}},
        {SDLK_z, KMOD_NUM, {'z', 44}},
        {SDLK_1, KMOD_NONE, {'1', 2}},
        {SDLK_1, KMOD_SHIFT, {'!', 2}},
        {SDLK_1, KMOD_CAPS, {'1', 2}},
        {SDLK_SLASH, KMOD_SHIFT, {'?', 53}},
        {SDLK_QUOTE, KMOD_SHIFT, {'"', 40}},
        {SDLK_BACKQUOTE, KMOD_SHIFT, {'~', 41}},
        {SDLK_BACKSLASH, KMOD_NONE, {'\\', 43}},
        {SDLK_EQUALS, KMOD_SHIFT, {'+', 13}},
        {SDLK_SPACE, KMOD_SHIFT, {' ', 57}},
        // Control keys.
        {SDLK_RETURN, KMOD_NONE, {13, 28}},
        {SDLK_KP_ENTER, KMOD_NONE, {13, 28}},
        {SDLK_ESCAPE, KMOD_NONE, {27, 1}},
        {SDLK_BACKSPACE, KMOD_NONE, {8, 14}},
        {SDLK_TAB, KMOD_NONE, {9, 15}},
        {SDLK_TAB, KMOD_SHIFT, {0, 15}},
        {SDLK_a, KMOD_LCTRL, {1, 30}},
        {SDLK_z, KMOD_RCTRL | KMOD_SHIFT, {26, 44}},
        {SDLK_c, KMOD_CTRL | KMOD_CAPS, {3, 46}},
        {SDLK_RETURN, KMOD_CTRL, {10, 28}},
        {SDLK_MINUS, KMOD_CTRL, {31, 12}},
        {SDLK_2, KMOD_CTRL, {0, 3}},
        {SDLK_1, KMOD_ALT, {0, 120}},
        // Extended keys: 0 and the scan code; Shift keeps it, Ctrl and Alt give their own.
        {SDLK_UP, KMOD_NONE, {0, 72}},
        {SDLK_UP, KMOD_LCTRL, {0, 141}},
        {SDLK_LEFT, KMOD_RALT, {0, 155}},
        {SDLK_DOWN, KMOD_NONE, {0, 80}},
        {SDLK_LEFT, KMOD_NONE, {0, 75}},
        {SDLK_RIGHT, KMOD_SHIFT, {0, 77}},
        {SDLK_HOME, KMOD_NONE, {0, 71}},
        {SDLK_END, KMOD_NONE, {0, 79}},
        {SDLK_PAGEUP, KMOD_NONE, {0, 73}},
        {SDLK_PAGEDOWN, KMOD_NONE, {0, 81}},
        {SDLK_INSERT, KMOD_NONE, {0, 82}},
        {SDLK_DELETE, KMOD_NONE, {0, 83}},
        {SDLK_F1, KMOD_NONE, {0, 59}},
        {SDLK_F5, KMOD_NONE, {0, 63}},
        {SDLK_F10, KMOD_NONE, {0, 68}},
        {SDLK_F11, KMOD_NONE, {0, 133}},
        {SDLK_F12, KMOD_NONE, {0, 134}},
        {SDLK_F1, KMOD_SHIFT, {0, 84}},
        {SDLK_F5, KMOD_CTRL, {0, 98}},
        {SDLK_F11, KMOD_ALT, {0, 139}},
        {SDLK_a, KMOD_LALT, {0, 30}},
        {SDLK_m, KMOD_RALT | KMOD_SHIFT, {0, 50}},
        // The keypad: digits with Num Lock, cursor keys without.
        {SDLK_KP_7, KMOD_NUM, {'7', 8}},
        {SDLK_KP_7, KMOD_NONE, {0, 71}},
        {SDLK_KP_8, KMOD_NONE, {0, 72}},
        {SDLK_KP_PERIOD, KMOD_NONE, {0, 83}},
        {SDLK_KP_PERIOD, KMOD_NUM, {'.', 52}},
        {SDLK_KP_MULTIPLY, KMOD_NONE, {'*', 9}},
        {SDLK_KP_ENTER, KMOD_NUM, {13, 28}},
        {SDLK_KP_4, KMOD_CTRL, {0, 115}},
    };
    for (const auto& row : table) {
        auto k = pc_key(row.sym, row.mod);
        // The lines below dereference k, so an empty result must stop the test here; a wrong half
        // only fails its own check, and the remaining rows still run.
        ASSERT_TRUE(k) << SDL_GetKeyName(row.sym) << " mod " << row.mod;
        EXPECT_EQ(k->ascii, row.key.ascii) << SDL_GetKeyName(row.sym) << " mod " << row.mod;
        EXPECT_EQ(k->scan, row.key.scan) << SDL_GetKeyName(row.sym) << " mod " << row.mod;
    }
}

TEST(WindowKeys, ModifiersAloneAndKeysThePcLackedGiveNothing)
{
    // A modifier pressed by itself arrives as a key with its own bit already set. Keypad 5 is here
    // without Num Lock only, where it has no cursor movement to stand for. Ctrl+1 gives nothing,
    // though Ctrl+2 in the table above gives {0, 3}, so digits cannot share one rule for Ctrl.
    const struct {
        SDL_Keycode sym;
        Uint16 mod;
    } table[] = {
        {SDLK_LSHIFT, KMOD_LSHIFT}, {SDLK_RSHIFT, KMOD_RSHIFT}, {SDLK_LCTRL, KMOD_LCTRL}, {SDLK_RCTRL, KMOD_RCTRL},
        {SDLK_LALT, KMOD_LALT},     {SDLK_RALT, KMOD_RALT},     {SDLK_LGUI, KMOD_LGUI},   {SDLK_CAPSLOCK, KMOD_NONE},
        {SDLK_NUMLOCKCLEAR, KMOD_NONE}, {SDLK_MODE, KMOD_NONE}, {SDLK_KP_5, KMOD_NONE},   {SDLK_VOLUMEUP, KMOD_NONE},
        {0xe9 /* é on a French keyboard */, KMOD_NONE},
        {SDLK_1, KMOD_CTRL},  // the PC had no code for Ctrl+1
        {SDLK_SEMICOLON, KMOD_CTRL},
    };
    for (const auto& row : table)
        EXPECT_FALSE(pc_key(row.sym, row.mod)) << SDL_GetKeyName(row.sym);
}

}  // namespace
