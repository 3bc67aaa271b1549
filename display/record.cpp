// Recording. Not built yet.
#include "display/record.h"

std::unique_ptr<Sink> open_recording(const std::string&, double, std::string& why)
{
    why = "recording is not available in this build";
    return nullptr;
}
