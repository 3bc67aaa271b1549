// The keys a terminal sends as bytes, read without curses: characters as
// such, and the escape sequences of the cursor and function keys as the PC's
// extended keys.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "screen/keys.h"

namespace terminal {

// Decodes the keys at the start of `bytes` into `keys` and returns how many
// bytes they took. An escape sequence cut short at the end of `bytes` is left
// for later unless `complete` (nothing more is coming soon): then its Esc is
// the Esc key, and what follows it keys of their own.
std::size_t decode_keys(std::string_view bytes, bool complete, std::vector<keys::Key>& keys);

}  // namespace terminal
