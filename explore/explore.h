// Explore mode: the eye driven by the user around the objects of the four
// scenes, every number of the viewing pipeline beside the picture.
#pragma once

#include <string>
#include <string_view>

namespace explore {

// Whether `state` (as P writes it) can be opened: empty, or a message that says why not.
std::string check_state(std::string_view state);

// From the first scene's pyramid, seen from outside, or from `state` when one
// is given, to Esc (or the end of a scripted keyboard). P hands the state's
// text to `print`, where there is one.
void main(std::string_view state, void (*print)(const std::string& line));
void main();

}  // namespace explore
