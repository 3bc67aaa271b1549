// A recording of what the screen showed, as an animated GIF.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "screen/resample.h"
#include "screen/sink.h"

// Whether a recording can be written to `path`; the reason in `why` when
// not. Creates nothing.
bool can_record_to(const std::string& path, std::string& why);

// Null, with the reason in `why`, when the file cannot be created. The film
// plays `refreshes_per_second` of the run's refreshes each second; at the
// monitor's aspect it is 640 × 480, as the screen showed it.
std::unique_ptr<Sink> open_recording(const std::string& path, double refreshes_per_second, aspect::Aspect aspect,
                                     std::string& why);

// A film made in memory, as a recording makes it: the pictures as the
// screen shows them, from refresh to refresh, in; the GIF's bytes out.
class Filming {
public:
    Filming(double refreshes_per_second, aspect::Aspect aspect);
    ~Filming();
    Filming(const Filming&) = delete;
    Filming& operator=(const Filming&) = delete;

    // The screen shows `picture` from refresh `refresh` on.
    void frame(const Picture& picture, int64_t refresh);
    // The film, ended at `refresh`; its last picture stays a second more.
    std::vector<uint8_t> finish(int64_t refresh);

private:
    class Maker;
    std::unique_ptr<Maker> maker_;
};

// The page's film: `sink` keeps the pictures while a film is made, and
// `toggle(picture, refresh)` begins one with the picture the screen shows
// at that refresh, or ends the one being made and downloads it as
// vantrel.gif. A film still being made when the run ends is downloaded then.
struct PageFilm {
    std::unique_ptr<Sink> sink;
    std::function<void(const Picture&, int64_t)> toggle;
};
PageFilm open_page_film(double refreshes_per_second, aspect::Aspect aspect);
