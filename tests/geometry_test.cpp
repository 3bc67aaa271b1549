// Facts about the scenes' geometry that follow from the viewing pipeline and
// its rounding; a change of arithmetic (float instead of double, a fused
// multiply-add, a single-precision sin) moves at least one of them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstring>
#include <set>

#include "view/draw3d.h"
#include "view/viewing.h"

namespace {

struct Projected {
    float xe, ye, ze, X, Y;
};

Projected project(float x, float y, float z)
{
    Projected p;
    viewing(x, y, z, &p.xe, &p.ye, &p.ze);
    projection(p.xe, p.ye, p.ze, &p.X, &p.Y);
    return p;
}

void screen_of_the_demonstration()
{
    d = 50;
    c1 = 320;
    c2 = 175;
}

// The points each scene sends through the pipeline, with the eye it sets,
// walked with the scenes' own loop rules.
template <class F>
void lattice_points(F f)
{
    for (int16_t i = 0; i <= 89; i++) {
        coeff(3, i, i);
        for (float z = -2; z <= 2.0f; z = float(double(z) + 0.4))
            for (float x = -2; x <= 2.0f; x = float(double(x) + 0.4))
                for (float y = -2; y <= 2.0f; y = float(double(y) + 0.4))
                    f(i, project(x, y, z));
    }
}

template <class F>
void sphere_points(F f)
{
    const double pi = 3.14159265358979323846;
    int outer = 0;
    for (float phi = 0; phi <= pi; phi = float(double(phi) + 0.01), ++outer)
        for (float theta = 0; theta <= 2 * pi; theta = float(double(theta) + 0.01)) {
            coeff(50, 30, 50);
            float x = float(48.0 * std::sin(double(theta)) * std::cos(double(phi)));
            float y = float(48.0 * std::sin(double(theta)) * std::sin(double(phi)));
            float z = float(48.0 * std::cos(double(theta)));
            f(outer, project(x, y, z));
        }
}

template <class F>
void spiral_corners(F f)
{
    for (float i = 1.0f; i < 19.0f; i = float(double(i) + 0.1)) {
        coeff(i, float(2.0 * i), float(3.0 * i));
        f(i, project(0, 0, 0), project(20, 0, 25), project(-20, 0, 25), project(0, 20, 25));
    }
}

template <class F>
void circling_corners(F f)
{
    const float h = float(std::sqrt(2.0) * 20);
    for (float i = 0; i <= 360; i = float(double(i) + 1)) {
        coeff(float(40 - (double(i) / 360) * 12), i, float((double(i) / 360) * 20 + 10));
        f(i, project(10, 0, 25), project(-10, 0, 25), project(0, h, 25), project(9, 9, 0), project(0, 28, 25));
    }
}

bool on_screen(const Projected& p)
{
    int x = to_pixel(p.X), y = to_pixel(p.Y);
    return x >= 0 && x < 640 && y >= 0 && y < 350;
}

TEST(Geometry, TheLatticeSeenFromInsideIt)
{
    screen_of_the_demonstration();
    int behind = 0, behind_on_screen = 0, points = 0;
    double closest = 1e9;
    std::set<int> frames_behind, out_of_range_frames;
    lattice_points([&](int i, const Projected& p) {
        ++points;
        closest = std::min(closest, std::fabs(double(p.ze)));
        if (std::fabs(double(p.X)) > 32767 || std::fabs(double(p.Y)) > 32767)
            out_of_range_frames.insert(i);
        if (p.ze < 0) {
            ++behind;
            behind_on_screen += on_screen(p);
            frames_behind.insert(i);
        }
    });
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
    const float expected[] = {-2, -1.6f, -1.2f, -0.80000007f, -0.40000007f, -6.5565111e-08f,
                              0.39999995f, 0.79999995f, 1.1999999f, 1.5999999f, 1.9999999f};
    int n = 0;
    for (float z = -2; z <= 2.0f; z = float(double(z) + 0.4))
        EXPECT_FLOAT_EQ(z, expected[n++]);
    EXPECT_EQ(n, 11);
}

TEST(Geometry, TheSpiralEyeStartsInsideThePyramid)
{
    screen_of_the_demonstration();
    int frames = 0, all_behind_early = 0;
    double closest = -1e9;
    float last = 0;
    spiral_corners([&](float i, const Projected& apex, auto... corners) {
        EXPECT_FLOAT_EQ(apex.ze, i);  // the apex is always in front
        int behind = 0;
        for (const Projected& p : {corners...}) {
            behind += p.ze < 0;
            if (p.ze < 0)
                closest = std::max(closest, double(p.ze));
            EXPECT_LT(std::fabs(double(p.X)), 32768.0);
            EXPECT_LT(std::fabs(double(p.Y)), 32768.0);
        }
        all_behind_early += behind == 3 && frames < 100;
        ++frames;
        last = i;
    });
    EXPECT_EQ(frames, 180);
    EXPECT_EQ(all_behind_early, 100);
    EXPECT_FLOAT_EQ(last, 18.900036f);
    EXPECT_NEAR(closest, -0.106, 0.001);
}

TEST(Geometry, TheCircledPyramidRisesAboveTheScreen)
{
    screen_of_the_demonstration();
    EXPECT_FLOAT_EQ(float(std::sqrt(2.0) * 20), 28.2842712f);
    int frames = 0, first_above = -1, last_above = -1, highest_at = -1;
    float highest = 1e9f, closest = 1e9f;
    circling_corners([&](float i, auto a, auto b, const Projected& top, auto apex, auto) {
        for (const Projected& p : {a, b, top, apex})
            closest = std::min(closest, p.ze);
        if (to_pixel(top.Y) < 0) {
            if (first_above < 0)
                first_above = int(i);
            last_above = int(i);
        }
        if (top.Y < highest) {
            highest = top.Y;
            highest_at = int(i);
        }
        ++frames;
    });
    EXPECT_EQ(frames, 361);
    EXPECT_EQ(first_above, 84);
    EXPECT_EQ(last_above, 115);
    EXPECT_EQ(highest_at, 100);
    EXPECT_EQ(to_pixel(highest), -21);
    EXPECT_NEAR(closest, 1.349, 0.001);
}

TEST(Geometry, TheSphereLiesWhollyInFrontOfTheEye)
{
    screen_of_the_demonstration();
    int outer = 0, points = 0;
    float nearest = 1e9f, farthest = -1e9f;
    sphere_points([&](int pass, const Projected& p) {
        outer = pass + 1;
        nearest = std::min(nearest, p.ze);
        farthest = std::max(farthest, p.ze);
        ++points;
    });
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
    screen_of_the_demonstration();
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int k = 0; k < 4; ++k) {
            h ^= (bits >> (8 * k)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    auto take = [&](const Projected& p) {
        mix(p.xe), mix(p.ye), mix(p.ze), mix(p.X), mix(p.Y);
    };
    spiral_corners([&](float, auto... p) { (take(p), ...); });
    circling_corners([&](float, auto... p) { (take(p), ...); });
    sphere_points([&](int, const Projected& p) { take(p); });
    lattice_points([&](int, const Projected& p) { take(p); });
    EXPECT_EQ(h, 0x12d94126af1e44fbull) << std::hex << h;
}

}  // namespace
