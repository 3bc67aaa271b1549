#include "targets/window_keys.h"

#include <string_view>

namespace window_keys {

namespace {

// SDL names the keys of the main block by the character they type without
// Shift; the others by codes of its own, here by the PC's names for them or,
// on the keypad, by what is printed on them.
struct Named {
    SDL_Keycode sym;
    std::string_view name;
    char keypad;
};

constexpr Named named_keys[] = {
    {SDLK_UP, "Up", 0},         {SDLK_DOWN, "Down", 0},          {SDLK_LEFT, "Left", 0},
    {SDLK_RIGHT, "Right", 0},   {SDLK_HOME, "Home", 0},          {SDLK_END, "End", 0},
    {SDLK_PAGEUP, "PgUp", 0},   {SDLK_PAGEDOWN, "PgDn", 0},      {SDLK_INSERT, "Ins", 0},
    {SDLK_DELETE, "Del", 0},    {SDLK_F1, "F1", 0},              {SDLK_F2, "F2", 0},
    {SDLK_F3, "F3", 0},         {SDLK_F4, "F4", 0},              {SDLK_F5, "F5", 0},
    {SDLK_F6, "F6", 0},         {SDLK_F7, "F7", 0},              {SDLK_F8, "F8", 0},
    {SDLK_F9, "F9", 0},         {SDLK_F10, "F10", 0},            {SDLK_F11, "F11", 0},
    {SDLK_F12, "F12", 0},       {SDLK_RETURN, "Enter", 0},       {SDLK_ESCAPE, "Esc", 0},
    {SDLK_BACKSPACE, "Backspace", 0}, {SDLK_TAB, "Tab", 0},
    {SDLK_KP_0, "", '0'},       {SDLK_KP_1, "", '1'},            {SDLK_KP_2, "", '2'},
    {SDLK_KP_3, "", '3'},       {SDLK_KP_4, "", '4'},            {SDLK_KP_5, "", '5'},
    {SDLK_KP_6, "", '6'},       {SDLK_KP_7, "", '7'},            {SDLK_KP_8, "", '8'},
    {SDLK_KP_9, "", '9'},       {SDLK_KP_PERIOD, "", '.'},       {SDLK_KP_DIVIDE, "", '/'},
    {SDLK_KP_MULTIPLY, "", '*'}, {SDLK_KP_MINUS, "", '-'},       {SDLK_KP_PLUS, "", '+'},
    {SDLK_KP_ENTER, "", '\r'},
};

}  // namespace

std::optional<keys::Key> pc_key(SDL_Keycode sym, Uint16 mod)
{
    const keys::Held held{bool(mod & KMOD_SHIFT), bool(mod & KMOD_CTRL), bool(mod & KMOD_ALT),
                            bool(mod & KMOD_CAPS), bool(mod & KMOD_NUM)};
    if (sym >= ' ' && sym <= '~')
        return keys::layout_key(char(sym), held);
    for (const auto& n : named_keys)
        if (n.sym == sym)
            return n.keypad ? keys::keypad(n.keypad, held) : keys::press(*keys::key_named(n.name), held);
    return std::nullopt;
}

}  // namespace window_keys
