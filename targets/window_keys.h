// The window's keys as the PC's keyboard typed them: SDL's keys named into
// the PC's one key table, no display needed to ask it.
#pragma once

#include <SDL_keyboard.h>

#include <optional>

#include "screen/keys.h"

namespace window_keys {

// The keystroke a key press gives, with the modifiers held (Shift, Ctrl,
// Alt, Caps Lock, Num Lock) as a US keyboard gave it; nothing for a
// modifier alone or a key the PC did not have.
std::optional<keys::Key> pc_key(SDL_Keycode sym, Uint16 mod);

}  // namespace window_keys
