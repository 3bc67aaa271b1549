// The PC's keys by the names keyboards give them: the one table that the
// window and the web page both read, each turning its own events into a
// name and the modifiers held.
#pragma once

#include <optional>
#include <string_view>

#include "screen/keys.h"

namespace key_table {

// The modifiers held (and locks on) when the key went down.
struct Held {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool caps_lock = false;
    bool num_lock = false;
};

// The keystroke a key gives, as a US keyboard gave it on the PC. A key that
// types a character is named by that character as the keyboard's layout
// types it without Shift ("a", "1", "-"); the others by their names in the
// W3C's UI Events: "Enter", "Escape", "ArrowUp", "PageDown", "F5",
// "Numpad7", "NumpadEnter". Nothing for a modifier alone, a key the PC did
// not have, or one that typed nothing with those modifiers.
std::optional<keys::Key> pc_key(std::string_view name, Held held);

}  // namespace key_table
