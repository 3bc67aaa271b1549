// The window display. Not built yet.
#include "display/target.h"

std::unique_ptr<Target> open_window(std::string& why)
{
    why = "this build has no window display";
    return nullptr;
}
