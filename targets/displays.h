// The table of displays: what the option parser, --help, the manual page and
// the choice of a display all read. A new display is a file in this folder
// and a row here.
#pragma once

#include <span>
#include <string_view>

#include "screen/target.h"

struct Display {
    std::string_view name;    // as the user calls it
    std::string_view option;  // the option that chooses it
    std::string_view help;    // its line in --help and the manual
    Opener open;
    bool watched;    // a person watches it: it keeps the PC's pace unless asked otherwise
    bool automatic;  // tried, in the table's order, when no display is chosen
    bool closes;     // it closes with the run: the last picture is held up a while
};

extern const std::span<const Display> displays;

// The display that stands in when none can open: graphics then fail when
// they are opened, as on a PC without its driver.
const Display& headless_display();
