// The web page's keys as the PC's: the page names a key as its keyboard
// event does, and the name is looked up in the PC's one key table.
#pragma once

#include <optional>
#include <string_view>

#include "screen/keys.h"

namespace page_keys {

// The keystroke a key gives. A key that types a character is named by that
// character as the keyboard's layout types it ("a", "1", "!"); the others by
// their names in the W3C's UI Events: "Enter", "Escape", "ArrowUp",
// "PageDown", "F5", "Numpad7", "NumpadEnter". Nothing for a modifier alone, a
// key the PC did not have, or one that typed nothing with those modifiers.
std::optional<keys::Key> pc_key(std::string_view name, keys::Held held);

}  // namespace page_keys
