/*
 * Turns a key's name and the modifiers held with it into a PC keystroke, or into nothing when the
 * combination gives none. A name of one character is worked out by rule from the modifiers; longer
 * names are looked up in constant tables, one for each way a key can treat the modifiers. Tab
 * stands outside the tables because Shift changes its result. Nothing is kept between calls, so
 * the result depends on the arguments alone.
 */
#include "targets/key_table.h"

namespace key_table {

namespace {

std::optional<keys::Key> typed(char c) { return keys::for_char(uint8_t(c)); }

// Keys that give 0 and a scan code, whatever the modifiers.
struct Extended {
    std::string_view name;
    uint8_t scan;
};

// F2 to F9 are counted up from F1's scan code, so those codes must stay consecutive; F10 to F12
// have constants of their own.
constexpr Extended extended_keys[] = {
    {"ArrowUp", keys::scan::up},       {"ArrowDown", keys::scan::down},   {"ArrowLeft", keys::scan::left},
    {"ArrowRight", keys::scan::right}, {"Home", keys::scan::home},        {"End", keys::scan::end},
    {"PageUp", keys::scan::pgup},      {"PageDown", keys::scan::pgdn},    {"Insert", keys::scan::ins},
    {"Delete", keys::scan::del},       {"F1", keys::scan::f1},            {"F2", keys::scan::f1 + 1},
    {"F3", keys::scan::f1 + 2},        {"F4", keys::scan::f1 + 3},        {"F5", keys::scan::f1 + 4},
    {"F6", keys::scan::f1 + 5},        {"F7", keys::scan::f1 + 6},        {"F8", keys::scan::f1 + 7},
    {"F9", keys::scan::f1 + 8},        {"F10", keys::scan::f10},          {"F11", keys::scan::f11},
    {"F12", keys::scan::f12},
};

// The keypad: its character with Num Lock on (and no Shift), else the
// cursor key it doubles as (0 for the 5, which then types nothing).
struct Keypad {
    std::string_view name;
    char with_num;
    uint8_t without_num;
};

constexpr Keypad keypad_keys[] = {
    {"Numpad0", '0', keys::scan::ins},   {"Numpad1", '1', keys::scan::end},  {"Numpad2", '2', keys::scan::down},
    {"Numpad3", '3', keys::scan::pgdn},  {"Numpad4", '4', keys::scan::left}, {"Numpad5", '5', 0},
    {"Numpad6", '6', keys::scan::right}, {"Numpad7", '7', keys::scan::home}, {"Numpad8", '8', keys::scan::up},
    {"Numpad9", '9', keys::scan::pgup},  {"NumpadDecimal", '.', keys::scan::del},
};

// Keys that type one character whatever Num Lock says.
struct Typing {
    std::string_view name;
    char c;
};

constexpr Typing typing_keys[] = {
    {"Enter", '\r'},        {"NumpadEnter", '\r'},    {"Escape", 27},          {"Backspace", 8},
    {"NumpadDivide", '/'},  {"NumpadMultiply", '*'},  {"NumpadSubtract", '-'}, {"NumpadAdd", '+'},
};

// What Shift makes of the keys of the main block that are not letters.
constexpr std::string_view unshifted = "1234567890-=[];'`\\,./";
// Paired with `unshifted` by position: '2' is at index 1 there, and index 1 here is '@'. Both
// strings must keep the same length and order.
constexpr std::string_view shifted = "!@#$%^&*()_+{}:\"~|<>?";

std::optional<keys::Key> character(char c, Held held)
{
    // Bytes outside printable ASCII stop here, whether char is signed or not.
    if (c < ' ' || c > '~')
        return std::nullopt;
    const bool letter = c >= 'a' && c <= 'z';
    // Alt is tested before Ctrl, so with both held a letter counts as an Alt letter.
    if (letter && held.alt)
        return keys::alt_letter(c);
    if (letter && held.ctrl)
        return keys::ctrl_letter(c);
    if (held.alt || held.ctrl)
        return std::nullopt;
    // Shift and Caps Lock cancel out: 'a' with either one gives 'A', with both it stays 'a'.
    if (letter)
        return typed(held.shift != held.caps_lock ? char(c - 'a' + 'A') : c);
    // A character not in `unshifted`, such as a space, is typed as it came.
    if (held.shift)
        if (auto at = unshifted.find(c); at != std::string_view::npos)
            return typed(shifted[at]);
    return typed(c);
}

}  // namespace

// An empty or unknown name matches no table and gives nothing.
std::optional<keys::Key> pc_key(std::string_view name, Held held)
{
    if (name.size() == 1)
        return character(name[0], held);
    for (const auto& e : extended_keys)
        if (e.name == name)
            return keys::extended(e.scan);
    for (const auto& k : keypad_keys)
        if (k.name == name) {
            if (held.num_lock && !held.shift)
                return typed(k.with_num);
            if (k.without_num == 0)
                return std::nullopt;
            return keys::extended(k.without_num);
        }
    for (const auto& t : typing_keys)
        if (t.name == name)
            return typed(t.c);
    if (name == "Tab")
        return held.shift ? keys::extended(15) : typed('\t');  // Shift+Tab: back tab
    return std::nullopt;
}

}  // namespace key_table
