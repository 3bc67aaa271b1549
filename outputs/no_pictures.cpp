// The browser build keeps no picture files: it has no PNG or GIF library
// (and a page has no folder of its own to write them to). Nor the points'
// trace: it writes floats with std::to_chars, which the standard library of
// Debian's Emscripten lacks.
#include "outputs/frames.h"
#include "outputs/points.h"
#include "outputs/record.h"

std::unique_ptr<Sink> open_frames(const std::string&, aspect::Aspect, std::string& why)
{
    why = "this build writes no pictures";
    return nullptr;
}

std::unique_ptr<Sink> open_recording(const std::string&, double, aspect::Aspect, std::string& why)
{
    why = "this build makes no recordings";
    return nullptr;
}

std::unique_ptr<Sink> open_point_trace(const std::string&, std::string& why)
{
    why = "this build writes no points' trace";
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

bool can_create_point_trace(const std::string&, std::string& why)
{
    why = "this build writes no points' trace";
    return false;
}

bool is_picture_name(std::string_view) { return false; }
