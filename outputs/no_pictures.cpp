// The browser build keeps no picture files: it has no PNG library, and a
// page has no folder of its own to write them to (its film is a download,
// record_download.cpp).
#include "outputs/frames.h"
#include "outputs/record.h"

std::unique_ptr<Sink> open_frames(const std::string&, aspect::Aspect, double, std::string& why)
{
    why = "this build writes no pictures";
    return nullptr;
}

std::unique_ptr<Sink> open_recording(const std::string&, double, aspect::Aspect, std::string& why)
{
    why = "this build makes no recordings";
    return nullptr;
}

// Refused before anything is made, as any output that cannot be.
bool can_write_frames(const std::string&, std::string& why)
{
    why = "this build writes no pictures";
    return false;
}

bool can_record_to(const std::string&, std::string& why)
{
    why = "this build makes no recordings";
    return false;
}

bool is_frames_name(std::string_view) { return false; }
