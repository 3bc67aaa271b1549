// Facts about the scenes' geometry that follow from the viewing pipeline and
// its rounding, read from every point the scenes' own code projects; a
// change of arithmetic (float instead of double, a fused multiply-add, a
// single-precision sin) or of a scene moves at least one of them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "fixture.h"
#include "scenes/scenes.h"
#include "view/draw3d.h"

namespace {

// Every point a scene sends through the pipeline, as the scene's own code
// sent it, in order, with the eye it was projected with.
struct Collect final : Sink {
    std::vector<TracedPoint>* points;
    explicit Collect(std::vector<TracedPoint>* p) : points(p) {}
    bool wants_points() const override { return true; }
    void point(const TracedPoint& p) override { points->push_back(p); }
};

struct Projected {
    float xe, ye, ze, X, Y;
};

Projected projected(const TracedPoint& p) { return {p.viewed[0], p.viewed[1], p.viewed[2], p.screen[0], p.screen[1]}; }

// A scene run to its end, its wait for a key ended by a used-up script.
const std::vector<TracedPoint>& points_of(void (*scene)())
{
    static std::map<void (*)(), std::vector<TracedPoint>> runs;
    auto& points = runs[scene];
    if (points.empty()) {
        Setup s;
        s.script = std::vector<ScriptedKey>{};
        s.sinks.push_back(std::make_unique<Collect>(&points));
        TestMachine t(std::move(s));
        scene();
    }
    return points;
}

// The scene's points frame by frame: a frame is a run of points with one eye.
std::vector<std::vector<const TracedPoint*>> frames_of(void (*scene)())
{
    std::vector<std::vector<const TracedPoint*>> frames;
    for (const TracedPoint& p : points_of(scene)) {
        if (frames.empty() || frames.back().front()->eye != p.eye)
            frames.emplace_back();
        frames.back().push_back(&p);
    }
    return frames;
}

// The first point of the frame at world (x, y, z).
const TracedPoint& at(const std::vector<const TracedPoint*>& frame, float x, float y, float z)
{
    for (const TracedPoint* p : frame)
        if (p->world == std::array<float, 3>{x, y, z})
            return *p;
    ADD_FAILURE() << "no point (" << x << ", " << y << ", " << z << ") in the frame";
    return *frame.front();
}

bool on_screen(const Projected& p)
{
    int x = to_pixel(p.X), y = to_pixel(p.Y);
    return x >= 0 && x < 640 && y >= 0 && y < 350;
}

const float h = float(std::sqrt(2.0) * 20);  // the second pyramid's third corner

TEST(Geometry, TheLatticeSeenFromInsideIt)
{
    int behind = 0, behind_on_screen = 0, points = 0;
    double closest = 1e9;
    std::set<int> frames_behind, out_of_range_frames;
    const auto frames = frames_of(show_3);
    ASSERT_EQ(frames.size(), 90u);
    for (int i = 0; i < 90; ++i) {
        EXPECT_EQ(frames[std::size_t(i)].size(), 1331u);
        for (const TracedPoint* t : frames[std::size_t(i)]) {
            const Projected p = projected(*t);
            ++points;
            closest = std::min(closest, std::fabs(double(p.ze)));
            if (std::fabs(double(p.X)) > 32767 || std::fabs(double(p.Y)) > 32767)
                out_of_range_frames.insert(i);
            if (p.ze < 0) {
                ++behind;
                behind_on_screen += on_screen(p);
                frames_behind.insert(i);
            }
        }
    }
    EXPECT_EQ(points, 90 * 1331);
    EXPECT_EQ(behind, 189);
    EXPECT_EQ(behind_on_screen, 81);
    EXPECT_EQ(frames_behind.size(), 46u);
    EXPECT_EQ(*frames_behind.begin(), 27);
    EXPECT_EQ(*frames_behind.rbegin(), 72);
    EXPECT_EQ(out_of_range_frames, (std::set<int>{33, 59}));
    EXPECT_GT(closest, 0);
    EXPECT_LT(closest, 0.0005);
}

TEST(Geometry, TheLatticeAxisValuesDrift)
{
    // The z of the lattice's points as the scene walks them, 121 points each.
    const float expected[] = {-2, -1.6f, -1.2f, -0.80000007f, -0.40000007f, -6.5565111e-08f,
                              0.39999995f, 0.79999995f, 1.1999999f, 1.5999999f, 1.9999999f};
    const auto frame = frames_of(show_3).front();
    ASSERT_EQ(frame.size(), 1331u);
    for (std::size_t k = 0; k < frame.size(); ++k) {
        EXPECT_EQ(frame[k]->world[2], expected[k / 121]) << k;
        EXPECT_EQ(frame[k]->world[0], expected[k / 11 % 11]) << k;
        EXPECT_EQ(frame[k]->world[1], expected[k % 11]) << k;
    }
}

TEST(Geometry, TheSpiralEyeStartsInsideThePyramid)
{
    int frames = 0, all_behind_early = 0;
    double closest = -1e9;
    float last = 0;
    for (const auto& frame : frames_of(show_0)) {
        const float i = frame.front()->eye[8];  // v43: the eye's distance
        EXPECT_EQ(frame.size(), 10u);  // a moveto and three linetos, three line_3d
        EXPECT_FLOAT_EQ(at(frame, 0, 0, 0).viewed[2], i);  // the apex is always in front
        int behind = 0;
        for (const Projected& p : {projected(at(frame, 20, 0, 25)), projected(at(frame, -20, 0, 25)),
                                   projected(at(frame, 0, 20, 25))}) {
            behind += p.ze < 0;
            if (p.ze < 0)
                closest = std::max(closest, double(p.ze));
            EXPECT_LT(std::fabs(double(p.X)), 32768.0);
            EXPECT_LT(std::fabs(double(p.Y)), 32768.0);
        }
        all_behind_early += behind == 3 && frames < 100;
        ++frames;
        last = i;
    }
    EXPECT_EQ(frames, 180);
    EXPECT_EQ(all_behind_early, 100);
    EXPECT_FLOAT_EQ(last, 18.900036f);
    EXPECT_NEAR(closest, -0.106, 0.001);
}

TEST(Geometry, TheCircledPyramidRisesAboveTheScreen)
{
    EXPECT_FLOAT_EQ(h, 28.2842712f);
    int frames = 0, first_above = -1, last_above = -1, highest_at = -1;
    float highest = 1e9f, closest = 1e9f;
    for (const auto& frame : frames_of(show_1)) {
        const int i = frames;
        EXPECT_EQ(frame.size(), 12u);  // a moveto and three linetos, four line_3d
        const Projected top = projected(at(frame, 0, h, 25));
        for (const Projected& p : {projected(at(frame, 10, 0, 25)), projected(at(frame, -10, 0, 25)), top,
                                   projected(at(frame, 9, 9, 0))})
            closest = std::min(closest, p.ze);
        if (to_pixel(top.Y) < 0) {
            if (first_above < 0)
                first_above = i;
            last_above = i;
        }
        if (top.Y < highest) {
            highest = top.Y;
            highest_at = i;
        }
        ++frames;
    }
    EXPECT_EQ(frames, 361);
    EXPECT_EQ(first_above, 84);
    EXPECT_EQ(last_above, 115);
    EXPECT_EQ(highest_at, 100);
    EXPECT_EQ(to_pixel(highest), -21);
    EXPECT_NEAR(closest, 1.349, 0.001);
}

TEST(Geometry, TheSphereLiesWhollyInFrontOfTheEye)
{
    int outer = 0, points = 0;
    float nearest = 1e9f, farthest = -1e9f;
    for (const TracedPoint& t : points_of(show_2)) {
        // Each inner pass starts at the pole, which lands on (320, 271).
        if (t.world == std::array<float, 3>{0, 0, 48}) {
            ++outer;
            EXPECT_EQ(t.pixel, (std::array<int16_t, 2>{320, 271}));
        }
        nearest = std::min(nearest, t.viewed[2]);
        farthest = std::max(farthest, t.viewed[2]);
        ++points;
    }
    EXPECT_EQ(outer, 315);
    EXPECT_EQ(points, 198135);
    EXPECT_NEAR(nearest, 2.0004, 0.0001);
    EXPECT_NEAR(farthest, 97.9994, 0.0001);
}

// Every bit of every screen position and depth of the four scenes. The
// arithmetic is pinned by the rounding rule; this digest moves with any
// change to it that the pixel facts above are too coarse to see (float
// arithmetic in viewing, a fused multiply-add from a compiler flag).
TEST(Geometry, EveryBitOfEveryProjectedPointIsPinned)
{
    uint64_t digest = 1469598103934665603ull;
    auto mix = [&](float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int k = 0; k < 4; ++k) {
            digest ^= (bits >> (8 * k)) & 0xFF;
            digest *= 1099511628211ull;
        }
    };
    auto take = [&](const TracedPoint& t) {
        const Projected p = projected(t);
        mix(p.xe), mix(p.ye), mix(p.ze), mix(p.X), mix(p.Y);
    };
    // The pyramids' apex and corners once a frame, in this order, and every
    // point of the clouds.
    for (const auto& frame : frames_of(show_0))
        for (auto [x, y, z] : {std::array<float, 3>{0, 0, 0}, {20, 0, 25}, {-20, 0, 25}, {0, 20, 25}})
            take(at(frame, x, y, z));
    for (const auto& frame : frames_of(show_1))
        for (auto [x, y, z] : {std::array<float, 3>{10, 0, 25}, {-10, 0, 25}, {0, h, 25}, {9, 9, 0}, {0, 28, 25}})
            take(at(frame, x, y, z));
    for (const TracedPoint& t : points_of(show_2))
        take(t);
    for (const TracedPoint& t : points_of(show_3))
        take(t);
    EXPECT_EQ(digest, 0x12d94126af1e44fbull) << std::hex << digest;
}

}  // namespace
