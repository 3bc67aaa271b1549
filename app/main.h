#pragma once

namespace app {

// Where the show starts after its title page: scene 1 to 4.
extern int first_scene;
// Whether the show plays again from its title page after its farewell, for
// a screen that shows it all day.
extern bool again;

// The demonstration, from its title page to its farewell.
void main();

}  // namespace app
