// The exit statuses of a run, as --help and the manual page list them.
#pragma once

namespace status {

inline constexpr int ended = 0;           // the demonstration ended, or its window was closed
inline constexpr int output_failed = 1;   // a picture, the recording, the trace or standard output could
                                          // not be made or written, the display went away, or memory ran out
inline constexpr int bad_usage = 2;       // bad options
inline constexpr int no_graphics = 255;   // graphics could not be opened, as the PC's library ended
// 128 + N when ended by signal N: the terminal as it was, the outputs finished.

}  // namespace status
