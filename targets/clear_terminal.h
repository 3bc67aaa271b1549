#pragma once

#include <cstdio>

// Clears the terminal that `out` writes to, the way its terminfo entry says;
// does nothing for a terminal that has no such way.
void clear_terminal_screen(std::FILE* out);
