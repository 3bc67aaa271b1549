#pragma once

namespace app {

// The demonstration, from its title page to its farewell.
void main();

}  // namespace app
