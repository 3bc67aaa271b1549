// Explore mode: the eye driven by the user around the objects of the four
// scenes, every number of the viewing pipeline beside the picture.
#pragma once

namespace explore {

// From the first scene's pyramid, with the eye where that scene starts, to Esc
// (or the end of a scripted keyboard).
void main();

}  // namespace explore
