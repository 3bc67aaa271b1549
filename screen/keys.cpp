/*
 * Turns key names, typed characters, terminal bytes and keypad faces into keystrokes by searching
 * the one table `keyboard`. There are two ways through it: key_named finds a row and press picks
 * its code by the modifiers, while typing searches whole columns for a code whose low byte is the
 * character. A zero code or a missing row becomes nullopt, except in for_byte, which has a key for
 * every byte. No state is kept between calls.
 */
#include "screen/keys.h"

#include <cctype>
#include <initializer_list>

namespace keys {

namespace {

// The word 0x1e61 becomes character 0x61 and scan code 0x1e.
constexpr Key of(uint16_t code) { return {uint8_t(code & 0xff), uint8_t(code >> 8)}; }

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool is_letter(const PcKey& k) { return k.name.size() == 1 && k.name[0] >= 'a' && k.name[0] <= 'z'; }

// The first code of the columns, in the order given, that types c. (An
// extended code, character 0, types nothing.)
std::optional<Key> typing(uint8_t c, std::initializer_list<uint16_t PcKey::*> columns)
{
    if (c == 0)
        return std::nullopt;
    // A column is searched over the whole keyboard before the next one, so byte 8 is found as
    // Backspace (plain 0x0e08) and not as Ctrl+H (0x2308).
    for (auto column : columns)
        for (const PcKey& k : keyboard)
            if (k.*column != 0 && (k.*column & 0xff) == c)
                return of(k.*column);
    return std::nullopt;
}

// The cursor keys the keypad's digits double as, from 0 to 9 (none for the 5).
constexpr std::string_view keypad_cursor[] = {"Ins", "End", "Down", "PgDn", "Left", "", "Right", "Home", "Up", "PgUp"};

}  // namespace

const PcKey* key_named(std::string_view name)
{
    // A single printable character is compared with the plain codes, case and all, so "A" finds no
    // row though "esc" finds Esc.
    const bool character = name.size() == 1 && name[0] >= ' ' && name[0] <= '~';
    for (const PcKey& k : keyboard)
        if (character ? (k.plain & 0xff) == name[0] : same_name(name, k.name))
            return &k;
    return nullptr;
}

std::optional<Key> press(const PcKey& key, Held held)
{
    // The first modifier that applies decides alone: Ctrl+Shift+a gives 0x1e01. Shift and Caps
    // Lock together cancel out on a letter, leaving the plain code.
    uint16_t code = key.plain;
    if (held.alt)
        code = key.alt;
    else if (held.ctrl)
        code = key.ctrl;
    else if (held.shift != (held.caps_lock && is_letter(key)))
        code = key.shift;
    if (code == 0)
        return std::nullopt;
    return of(code);
}

std::optional<Key> layout_key(char c, Held held)
{
    if (const PcKey* k = key_named(std::string_view(&c, 1)))
        return press(*k, held);
    // Without this, a c of 0 would match Tab's shifted code 0x0f00, whose low byte is 0.
    if (c < ' ' || c > '~')
        return std::nullopt;
    for (const PcKey& k : keyboard)
        if ((k.shift & 0xff) == c)
            return held.alt || held.ctrl ? press(k, held) : of(k.shift);
    return std::nullopt;
}

std::optional<Key> for_char(uint8_t c) { return typing(c, {&PcKey::plain, &PcKey::shift}); }

Key for_byte(uint8_t c)
{
    if (c == '\n')
        c = '\r';
    if (c == 127)
        c = 8;  // what most terminals send for Backspace
    // typing refuses 0, the mark of extended codes, so NUL needs its own way; the dereferences
    // rely on the table's "2" row having a Ctrl code.
    if (c == 0)
        return *press(*key_named("2"), {.ctrl = true});  // Ctrl+2 types the NUL
    return typing(c, {&PcKey::plain, &PcKey::shift, &PcKey::ctrl}).value_or(Key{c, 0});
}

std::optional<Key> keypad(char face, Held held)
{
    if (face >= '0' && face <= '9') {
        if (held.num_lock && !held.shift)
            return for_char(uint8_t(face));
        const std::string_view cursor = keypad_cursor[face - '0'];
        if (cursor.empty())
            return std::nullopt;
        // Each non-empty name in keypad_cursor must stay a row of `keyboard`, or this dereferences
        // null.
        return press(*key_named(cursor), held);
    }
    if (face == '.')
        return held.num_lock && !held.shift ? for_char('.') : press(*key_named("Del"), held);
    if (face == '\r')
        return press(*key_named("Enter"), held);
    if (face == '/' || face == '*' || face == '-' || face == '+')
        return for_char(uint8_t(face));
    return std::nullopt;
}

std::optional<Key> by_name(std::string_view name)
{
    // for_char also searches the Shift column, so "A" gives 0x1e41 here.
    if (name.size() == 1)
        return for_char(static_cast<unsigned char>(name[0]));
    if (const PcKey* k = key_named(name))
        return of(k->plain);
    return std::nullopt;
}

}  // namespace keys
