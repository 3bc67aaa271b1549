#include "targets/window_keys.h"

#include <string_view>

#include "targets/key_table.h"

namespace window_keys {

namespace {

// SDL names the keys of the main block by the character they type without
// Shift; the others by codes of its own, here by their names in the table.
struct Named {
    SDL_Keycode sym;
    std::string_view name;
};

constexpr Named named_keys[] = {
    {SDLK_UP, "ArrowUp"},         {SDLK_DOWN, "ArrowDown"},       {SDLK_LEFT, "ArrowLeft"},
    {SDLK_RIGHT, "ArrowRight"},   {SDLK_HOME, "Home"},            {SDLK_END, "End"},
    {SDLK_PAGEUP, "PageUp"},      {SDLK_PAGEDOWN, "PageDown"},    {SDLK_INSERT, "Insert"},
    {SDLK_DELETE, "Delete"},      {SDLK_F1, "F1"},                {SDLK_F2, "F2"},
    {SDLK_F3, "F3"},              {SDLK_F4, "F4"},                {SDLK_F5, "F5"},
    {SDLK_F6, "F6"},              {SDLK_F7, "F7"},                {SDLK_F8, "F8"},
    {SDLK_F9, "F9"},              {SDLK_F10, "F10"},              {SDLK_F11, "F11"},
    {SDLK_F12, "F12"},            {SDLK_KP_0, "Numpad0"},         {SDLK_KP_1, "Numpad1"},
    {SDLK_KP_2, "Numpad2"},       {SDLK_KP_3, "Numpad3"},         {SDLK_KP_4, "Numpad4"},
    {SDLK_KP_5, "Numpad5"},       {SDLK_KP_6, "Numpad6"},         {SDLK_KP_7, "Numpad7"},
    {SDLK_KP_8, "Numpad8"},       {SDLK_KP_9, "Numpad9"},         {SDLK_KP_PERIOD, "NumpadDecimal"},
    {SDLK_KP_DIVIDE, "NumpadDivide"}, {SDLK_KP_MULTIPLY, "NumpadMultiply"}, {SDLK_KP_MINUS, "NumpadSubtract"},
    {SDLK_KP_PLUS, "NumpadAdd"},  {SDLK_KP_ENTER, "NumpadEnter"}, {SDLK_RETURN, "Enter"},
    {SDLK_ESCAPE, "Escape"},      {SDLK_BACKSPACE, "Backspace"},  {SDLK_TAB, "Tab"},
};

}  // namespace

std::optional<keys::Key> pc_key(SDL_Keycode sym, Uint16 mod)
{
    const key_table::Held held{bool(mod & KMOD_SHIFT), bool(mod & KMOD_CTRL), bool(mod & KMOD_ALT),
                               bool(mod & KMOD_CAPS), bool(mod & KMOD_NUM)};
    if (sym >= ' ' && sym <= '~') {
        const char c = char(sym);
        return key_table::pc_key(std::string_view(&c, 1), held);
    }
    for (const auto& n : named_keys)
        if (n.sym == sym)
            return key_table::pc_key(n.name, held);
    return std::nullopt;
}

}  // namespace window_keys
