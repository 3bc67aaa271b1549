// The keys of explore mode, as --help, the manual page and the mode's own
// help (F1 or ?) list them.
#pragma once

#include <string_view>

namespace explore {

// Both views point into string literals in the table below, so they stay valid for the whole run
// and nothing is copied.
struct KeyUse {
    // The help screen writes this from column 0 and the text from column 15, so more than 14
    // characters would run into it; the longest now has 13.
    std::string_view keys;
    // Folded at its spaces when too long for the row, each further line again starting at column
    // 15.
    std::string_view text;
};

// Listed in this order from row 2 down; descriptions that fall past the panel's last row are
// dropped, so the end of the table is lost first.
inline constexpr KeyUse keys_help[] = {
    {"1 2 3 4", "the object of scene 1 to 4, with the eye where that scene starts"},
    {"R", "the eye back where the scene starts"},
    {"arrows", "turn the eye: Left and Right theta, Up and Down phi, 5 degrees a press"},
    {"PgUp PgDn + -", "the eye nearer, farther: rho by 1.1"},
    {"[ ]", "the screen distance d smaller, larger: by 1.25, within 1 to 10000"},
    {"Space", "play the scene's eye path, or stop it"},
    {"< >", "a frame of the path back, on"},
    {"Tab Shift+Tab", "pick the next point, the one before"},
    {"Enter", "step the picked point through the pipeline, a stage a press"},
    {"=", "type a value: rho 2.5, theta 30, phi 90, d 120 or point 12; Enter takes it, Esc cancels"},
    {"B", "what is behind the eye in light red, or as the show draws it"},
    {"P", "write the whole state on standard error, for --explore=STATE"},
    {"F1 ?", "these keys, until the next key"},
    {"mouse", "a drag turns the eye, the wheel comes nearer, a click picks a point"},
    {"Esc Q", "end explore mode"},
};

}  // namespace explore
