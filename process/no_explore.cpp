// The browser's build has no explore mode yet: its panel writes floats with
// std::to_chars, which the standard library of Debian's Emscripten lacks.
#include <cstdio>

#include "explore/explore.h"
#include "pc/machine.h"
#include "process/status.h"

void explore::main()
{
    std::fputs("vantrel: explore mode is not in the browser's build\n", stderr);
    throw Exit{status::bad_usage};
}
