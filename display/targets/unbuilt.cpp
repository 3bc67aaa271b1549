// Displays this build does not have yet.
#include "display/target.h"

std::unique_ptr<Target> open_window(std::string& why)
{
    why = "this build has no window display";
    return nullptr;
}

std::unique_ptr<Target> open_terminal(std::string& why)
{
    why = "this build has no terminal display";
    return nullptr;
}
