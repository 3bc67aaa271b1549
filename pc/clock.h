// Time as the PC's display kept it: refreshes of the 350-line VGA mode.
//
// The program has no timing of its own. Its pictures change at refreshes: a
// page flip waits for the next one, and drawing on the shown page is paced by
// how many passes of the program's loop (key tests) the machine made in one
// refresh. The clock counts refreshes; the pacer makes them last as long as
// they did, or not at all when a run is unpaced.
#pragma once

#include <chrono>
#include <cstdint>

namespace pc {

// The signal that ends the run, or 0 while none came. The process catches
// the signals and sets this; the machine's waits look at it.
inline int (*ending_signal)() = nullptr;
inline int ending() { return ending_signal ? ending_signal() : 0; }

namespace timing {

inline constexpr double refresh_hz = 70.086;
// Passes of the program's loop per refresh: the machine's speed. The sphere
// of points (198,135 passes) builds up over about six seconds.
inline constexpr int passes_per_refresh = 471;

// The paces the clock keeps, as multiples of the PC's: from a refresh in
// about 1.4 s to one in 14 microseconds. Beyond them a period no longer
// fits the schedule's arithmetic (and a recording's frame delays) with room
// to spare.
inline constexpr double slowest_speed = 0.01;
inline constexpr double fastest_speed = 1000;

using Seconds = std::chrono::duration<double>;

// A count of refreshes from a number that may be anything: whole, and held
// by an int64_t even when it is not finite or too large.
int64_t whole_refreshes(double refreshes);

class Clock {
public:
    // The refresh the display is in, counted from the start of the run.
    int64_t refresh() const { return refresh_; }
    // One pass of the program's loop; true when it uses up this refresh.
    bool pass() { return ++passes_ >= passes_per_refresh; }
    void advance(int64_t refreshes = 1)
    {
        refresh_ += refreshes;
        passes_ = 0;
    }

    static int64_t refreshes(double seconds) { return whole_refreshes(seconds * refresh_hz + 0.5); }

private:
    int64_t refresh_ = 0;
    int passes_ = 0;
};

// Wall time, so that tests can run the schedule without sleeping.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    virtual Seconds now() = 0;
    // Returns at `t`, or earlier when a signal that ends the run came.
    virtual void sleep_until(Seconds t) = 0;
};

TimeSource& steady_time();

class Pacer {
public:
    // speed: 1 is the PC's pace, 2 twice as fast; 0 means unpaced. Speeds
    // outside the clock's range are taken as its nearest end.
    Pacer(TimeSource& time, double speed);

    bool paced() const { return speed_ > 0; }
    // Starts the schedule: refresh r begins r periods after now.
    void start();
    // Sleeps until refresh r begins. A run that has fallen far behind does
    // not rush to catch up: its schedule moves.
    void wait_for(int64_t refresh);
    Seconds now() { return time_.now(); }
    // After a wait of unknown length (for a key) that began at `began` in
    // refresh r: the refresh that wall time has reached, never before r.
    // Unpaced runs count the wait at the PC's pace, so that what they record
    // shows it as long as it lasted.
    int64_t waited(Seconds began, int64_t refresh);
    // A jump of virtual time that is not slept (a wait at the end of input).
    void skip(int64_t refreshes);
    // Wall time that is no part of the run (a pause): the schedule moves on by it.
    void shift(Seconds wall);
    // After a wait for the user: refresh r begins now, so that what the user
    // did is shown at once, not up to a refresh later. Nobody watched the
    // screen's phase while nothing moved on it.
    void due_now(int64_t refresh);

private:
    TimeSource& time_;
    double speed_;
    Seconds period_{0};
    Seconds anchor_{0};
};

}  // namespace timing

}  // namespace pc
