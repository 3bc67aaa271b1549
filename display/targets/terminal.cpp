// The terminal display. Not built yet.
#include "display/target.h"

std::unique_ptr<Target> open_terminal(std::string& why)
{
    why = "this build has no terminal display";
    return nullptr;
}
