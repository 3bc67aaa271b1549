#include "pc/clock.h"

#include <cmath>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace timing {

namespace {

class Steady final : public TimeSource {
public:
    Seconds now() override { return std::chrono::steady_clock::now().time_since_epoch(); }
    void sleep_until(Seconds t) override
    {
#ifdef __EMSCRIPTEN__
        // A page must not block its browser: the sleep gives it its turn
        // (drawing, events) and comes back through Asyncify. Its timers
        // wake whole milliseconds late or early, so sleep until it is time.
        for (Seconds left = t - now(); left.count() > 0; left = t - now())
            emscripten_sleep(unsigned(std::ceil(left.count() * 1000)));
#else
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(t)));
#endif
    }
};

// How far behind its schedule a run may be before the schedule moves.
constexpr Seconds slack{0.1};

}  // namespace

TimeSource& steady_time()
{
    static Steady steady;
    return steady;
}

Pacer::Pacer(TimeSource& time, double speed) : time_(time), speed_(speed)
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
        return refresh + int64_t(std::floor((now - began).count() * refresh_hz));
    const double reached = std::floor((now - anchor_) / period_);
    return reached > double(refresh) ? int64_t(reached) : refresh;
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

}  // namespace timing
