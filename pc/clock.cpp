#include "pc/clock.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace pc::timing {

namespace {

class Steady final : public TimeSource {
public:
    // The steady clock is the monotonic one, which the sleep below counts in.
    Seconds now() override { return std::chrono::steady_clock::now().time_since_epoch(); }

    // The standard library's sleep starts again after a signal; this one
    // ends when the signal is one that ends the run, so that Ctrl+C at a
    // slow pace acts within the refresh.
    void sleep_until(Seconds t) override
    {
#ifdef __EMSCRIPTEN__
        // A page must not block its browser: the sleep gives it its turn
        // (drawing, events) and comes back through Asyncify. Its timers
        // wake whole milliseconds late or early, so sleep until it is time.
        for (Seconds left = t - now(); left.count() > 0; left = t - now())
            emscripten_sleep(unsigned(std::ceil(left.count() * 1000)));
#else
        const double seconds = std::clamp(t.count(), 0.0, 1e12);
        timespec due{};
        due.tv_sec = time_t(seconds);
        due.tv_nsec = std::clamp(long((seconds - double(due.tv_sec)) * 1e9), 0L, 999999999L);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR)
            if (ending())
                return;
#endif
    }
};

// How far behind its schedule a run may be before the schedule moves.
constexpr Seconds slack{0.1};

}  // namespace

int64_t whole_refreshes(double refreshes)
{
    constexpr double most = double(std::numeric_limits<int64_t>::max() / 2);
    if (std::isnan(refreshes))
        return 0;
    return int64_t(std::clamp(std::floor(refreshes), -most, most));
}

TimeSource& steady_time()
{
    static Steady steady;
    return steady;
}

Pacer::Pacer(TimeSource& time, double speed)
    : time_(time), speed_(speed > 0 ? std::clamp(speed, slowest_speed, fastest_speed) : 0)
{
    if (speed_ > 0)
        period_ = Seconds(1.0 / (refresh_hz * speed_));
}

void Pacer::start()
{
    if (paced())
        anchor_ = time_.now();
}

void Pacer::wait_for(int64_t refresh)
{
    if (!paced())
        return;
    const Seconds due = anchor_ + period_ * double(refresh);
    const Seconds now = time_.now();
    if (now > due + slack) {
        anchor_ = now - period_ * double(refresh);
        return;
    }
    if (due > now)
        time_.sleep_until(due);
}

int64_t Pacer::waited(Seconds began, int64_t refresh)
{
    const Seconds now = time_.now();
    if (!paced())
        return refresh + whole_refreshes((now - began).count() * refresh_hz);
    return std::max(refresh, whole_refreshes((now - anchor_) / period_));
}

void Pacer::shift(Seconds wall)
{
    if (paced())
        anchor_ += wall;
}

void Pacer::due_now(int64_t refresh)
{
    if (paced())
        anchor_ = time_.now() - period_ * double(refresh);
}

void Pacer::skip(int64_t refreshes)
{
    if (paced())
        anchor_ -= period_ * double(refreshes);
}

}  // namespace pc::timing
