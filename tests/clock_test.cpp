#include <gtest/gtest.h>

#include <cmath>

#include "pc/clock.h"

namespace {

namespace timing = pc::timing;
using timing::Seconds;

// Wall time that moves only when slept on, or when the test says so.
struct FakeTime final : timing::TimeSource {
    Seconds t{1000};
    int sleeps = 0;
    Seconds now() override { return t; }
    void sleep_until(Seconds until) override
    {
        ++sleeps;
        if (until > t)
            t = until;
    }
};

TEST(Clock, KeyTestsFillARefresh)
{
    timing::Clock c;
    int passes = 0;
    while (!c.pass())
        ++passes;
    EXPECT_EQ(passes + 1, timing::passes_per_refresh);
    // The sphere of 198,135 points builds up over about six seconds.
    EXPECT_NEAR(198135.0 / timing::passes_per_refresh / timing::refresh_hz, 6.0, 0.05);
}

TEST(Pacer, RefreshesFollowTheScheduleAtEachSpeed)
{
    const struct {
        double speed;
        int64_t refreshes;
        double seconds;
    } table[] = {
        {1, 180, 180 / 70.086},  // the first scene: about 2.57 s
        {1, 361, 361 / 70.086},  // the second: about 5.15 s
        {2, 361, 361 / 70.086 / 2},
        {0.5, 90, 90 / 70.086 * 2},
    };
    for (const auto& row : table) {
        FakeTime time;
        timing::Pacer p(time, row.speed);
        p.start();
        for (int64_t r = 1; r <= row.refreshes; ++r)
            p.wait_for(r);
        EXPECT_NEAR((time.t - Seconds(1000)).count(), row.seconds, 1e-9) << "speed " << row.speed;
        EXPECT_EQ(time.sleeps, row.refreshes);
    }
}

TEST(Pacer, AfterAWaitForTheUserTheNextRefreshIsDueAtOnce)
{
    FakeTime time;
    timing::Pacer p(time, 1);
    p.start();
    p.wait_for(1);
    time.t += Seconds(0.5049);  // idle, a little way into a refresh
    const int64_t reached = p.waited(time.t - Seconds(0.5049), 1);
    EXPECT_EQ(reached, 1 + 35);
    p.due_now(reached + 1);
    const Seconds woke = time.t;
    p.wait_for(reached + 1);
    EXPECT_EQ(time.t, woke);  // no sleep before the next picture
    p.wait_for(reached + 2);
    EXPECT_NEAR((time.t - woke).count(), 1 / 70.086, 1e-9);  // and the pace from there on
}

TEST(Pacer, AnUnpacedRunNeverSleeps)
{
    FakeTime time;
    timing::Pacer p(time, 0);
    p.start();
    for (int64_t r = 1; r <= 1000; ++r)
        p.wait_for(r);
    EXPECT_EQ(time.sleeps, 0);
    // A wait for a key still counts as long as it lasted.
    const Seconds began = p.now();
    time.t += Seconds(2.0);
    EXPECT_EQ(p.waited(began, 1000), 1000 + int64_t(std::floor(2.0 * 70.086)));
}

TEST(Pacer, ARunFarBehindMovesItsScheduleInsteadOfRushing)
{
    FakeTime time;
    timing::Pacer p(time, 1);
    p.start();
    p.wait_for(1);
    time.t += Seconds(1.0);  // the machine stalled for a second
    p.wait_for(2);           // late: no sleep, the schedule moves
    const Seconds late = time.t;
    p.wait_for(3);  // one period after the late one, not at once
    EXPECT_NEAR((time.t - late).count(), 1 / 70.086, 1e-9);
}

TEST(Pacer, AWaitForAKeyCarriesTheScheduleOn)
{
    FakeTime time;
    timing::Pacer p(time, 1);
    p.start();
    p.wait_for(10);
    const Seconds began = p.now();
    time.t += Seconds(3.0);
    const int64_t now = p.waited(began, 10);
    EXPECT_EQ(now, int64_t(std::floor((10 / 70.086 + 3.0) * 70.086)));
    const Seconds before = time.t;
    p.wait_for(now + 1);
    EXPECT_LE((time.t - before).count(), 1 / 70.086 + 1e-9);
    // A skipped stretch (the end of input) is not slept.
    p.skip(70);
    const Seconds at = time.t;
    p.wait_for(now + 71);
    EXPECT_LE((time.t - at).count(), 1 / 70.086 + 1e-9);
}

}  // namespace
