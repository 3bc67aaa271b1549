// Lines for the user on standard error.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace process {

// `text` with what a terminal would take for a command shown escaped: the
// names, paths and keys in messages come from the user, and a byte of
// theirs must not reach the terminal as an escape sequence. Control
// characters (C0, DEL, C1) become \e, \n, \xNN or \u0080 and the like, bytes
// that are not UTF-8 \xNN.
std::string printable(std::string_view text);

// "vantrel: LINE" and a newline on `err`, LINE made printable.
void say(std::FILE* err, std::string_view line);

}  // namespace process
