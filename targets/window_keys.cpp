#include "targets/window_keys.h"

#include <string_view>

namespace window_keys {

namespace {

struct Extended {
    SDL_Keycode sym;
    uint8_t scan;
};

constexpr Extended extended_keys[] = {
    {SDLK_UP, keys::scan::up},        {SDLK_DOWN, keys::scan::down},    {SDLK_LEFT, keys::scan::left},
    {SDLK_RIGHT, keys::scan::right},  {SDLK_HOME, keys::scan::home},    {SDLK_END, keys::scan::end},
    {SDLK_PAGEUP, keys::scan::pgup},  {SDLK_PAGEDOWN, keys::scan::pgdn}, {SDLK_INSERT, keys::scan::ins},
    {SDLK_DELETE, keys::scan::del},   {SDLK_F11, keys::scan::f11},      {SDLK_F12, keys::scan::f12},
};

// The keypad: its character with Num Lock on, else the cursor key it
// doubles as (0 for the 5, which then types nothing).
struct Keypad {
    SDL_Keycode sym;
    char with_num;
    uint8_t without_num;
};

constexpr Keypad keypad_keys[] = {
    {SDLK_KP_0, '0', keys::scan::ins},   {SDLK_KP_1, '1', keys::scan::end},    {SDLK_KP_2, '2', keys::scan::down},
    {SDLK_KP_3, '3', keys::scan::pgdn},  {SDLK_KP_4, '4', keys::scan::left},   {SDLK_KP_5, '5', 0},
    {SDLK_KP_6, '6', keys::scan::right}, {SDLK_KP_7, '7', keys::scan::home},   {SDLK_KP_8, '8', keys::scan::up},
    {SDLK_KP_9, '9', keys::scan::pgup},  {SDLK_KP_PERIOD, '.', keys::scan::del},
};

// What Shift makes of the keys of the main block that are not letters.
constexpr std::string_view unshifted = "1234567890-=[];'`\\,./";
constexpr std::string_view shifted = "!@#$%^&*()_+{}:\"~|<>?";

std::optional<keys::Key> typed(char c) { return keys::for_char(uint8_t(c)); }

}  // namespace

std::optional<keys::Key> pc_key(SDL_Keycode sym, Uint16 mod)
{
    const bool shift = mod & KMOD_SHIFT;
    const bool ctrl = mod & KMOD_CTRL;
    const bool alt = mod & KMOD_ALT;

    for (const auto& e : extended_keys)
        if (e.sym == sym)
            return keys::extended(e.scan);
    if (sym >= SDLK_F1 && sym <= SDLK_F10)
        return keys::extended(uint8_t(keys::scan::f1 + (sym - SDLK_F1)));
    for (const auto& k : keypad_keys)
        if (k.sym == sym) {
            if ((mod & KMOD_NUM) && !shift)
                return typed(k.with_num);
            if (k.without_num == 0)
                return std::nullopt;
            return keys::extended(k.without_num);
        }

    switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return typed('\r');
    case SDLK_ESCAPE:
        return typed(27);
    case SDLK_BACKSPACE:
        return typed(8);
    case SDLK_TAB:
        return shift ? keys::extended(15) : typed('\t');  // Shift+Tab: back tab
    case SDLK_KP_DIVIDE:
        return typed('/');
    case SDLK_KP_MULTIPLY:
        return typed('*');
    case SDLK_KP_MINUS:
        return typed('-');
    case SDLK_KP_PLUS:
        return typed('+');
    default:
        break;
    }

    // The main block: SDL names its keys by their unshifted character.
    if (sym < ' ' || sym > '~')
        return std::nullopt;
    const char c = char(sym);
    const bool letter = c >= 'a' && c <= 'z';
    if (letter && alt)
        return keys::alt_letter(c);
    if (letter && ctrl)
        return keys::ctrl_letter(c);
    if (alt || ctrl)
        return std::nullopt;
    if (letter)
        return typed(shift != bool(mod & KMOD_CAPS) ? char(c - 'a' + 'A') : c);
    if (shift)
        if (auto at = unshifted.find(c); at != std::string_view::npos)
            return typed(shifted[at]);
    return typed(c);
}

}  // namespace window_keys
