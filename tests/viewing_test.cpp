/*
 * Checks the path of a point from world coordinates to a screen pixel against figures worked out
 * beforehand. coeff() turns the eye's position into coefficients kept in globals, viewing()
 * applies them to a point, and projection() divides by depth, scales by d and shifts by c1 and c2.
 * Those globals outlive the call that sets them, so coeff() and set_projection() must run before a
 * point is sent through. to_pixel() is tested alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "view/draw3d.h"
#include "view/viewing.h"

namespace {

struct Eye {
    float rho, theta, phi;
};

void set_projection()
{
    d = 50;
    c1 = 320;
    c2 = 175;
}

TEST(Coeff, CoefficientsOfTheEyeAt50_30_50)
{
    // Angles are in degrees: v11 is -sin 30 = -0.5, v12 is -cos 50 · cos 30 = -0.5566704, and v43
    // is rho itself.
    coeff(50, 30, 50);
    const struct {
        const char* name;
        float value;
        double expected;  // to seven decimals
    } table[] = {
        {"v11", v11, -0.5000000}, {"v12", v12, -0.5566704}, {"v13", v13, -0.6634139},
        {"v21", v21, 0.8660254},  {"v22", v22, -0.3213938}, {"v23", v23, -0.3830222},
        {"v32", v32, 0.7660444},  {"v33", v33, -0.6427876}, {"v43", v43, 50.0},
    };
    for (const auto& row : table)
        EXPECT_NEAR(row.value, row.expected, 5e-8) << row.name;
}

TEST(Coeff, PointsThroughViewingAndProjection)
{
    set_projection();
    // In the second row pX = 50 · -5 / 43.36586 + 320 = 314.2351.
    const struct {
        Eye eye;
        float x, y, z;
        float xe, ye, ze;  // NaN: not given
        float pX, pY;
    } table[] = {
        {{50, 30, 50}, 0, 0, 0, 0, 0, 50, 320, 175},
        {{50, 30, 50}, 10, 0, 0, -5.00000f, -5.56670f, 43.36586f, 314.2351f, 168.5817f},
        {{50, 30, 50}, 0, 0, 48, 0, 36.77013f, 19.14619f, 320, 271.0247f},
        // Eye on the +x axis: world +y goes right, world +z down the screen.
        {{50, 0, 90}, 0, 10, 0, NAN, NAN, NAN, 330, 175},
        {{50, 0, 90}, 0, 0, 10, NAN, NAN, NAN, 320, 185},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(::testing::Message() << "point (" << row.x << ", " << row.y << ", " << row.z << ")");
        coeff(row.eye.rho, row.eye.theta, row.eye.phi);
        float xe, ye, ze, pX, pY;
        viewing(row.x, row.y, row.z, &xe, &ye, &ze);
        projection(xe, ye, ze, &pX, &pY);
        // A NaN xe stands for all three eye coordinates; NaN equals nothing, itself included, so
        // only isnan can find it.
        if (!std::isnan(row.xe)) {
            EXPECT_NEAR(xe, row.xe, 5e-6);
            EXPECT_NEAR(ye, row.ye, 5e-6);
            EXPECT_NEAR(ze, row.ze, 5e-6);
        }
        EXPECT_NEAR(pX, row.pX, 5e-5);
        EXPECT_NEAR(pY, row.pY, 5e-5);
    }
}

TEST(ToPixel, TruncatesTowardZeroAndWrapsTo16Bits)
{
    const float inf = std::numeric_limits<float>::infinity();
    // 40000.7 truncates to 40000, then wraps to 40000 - 65536 = -25536. 9.2233720e18f rounds to
    // 2^63, one past the largest signed 64-bit integer, so it counts as unconvertible.
    const struct {
        float in;
        int16_t out;
    } table[] = {
        {314.2351f, 314}, {168.5817f, 168}, {-0.7f, 0}, {3.9f, 3}, {-3.9f, -3},
        {32767.9f, 32767}, {-32768.9f, -32768}, {32768.0f, -32768}, {40000.7f, -25536},
        {-70000.2f, -4464}, {65536.0f, 0}, {1e18f, int16_t(uint16_t(int64_t(1e18f) & 0xFFFF))},
        // What the PC's coprocessor gave for values it could not convert.
        {NAN, 0}, {inf, 0}, {-inf, 0}, {1e19f, 0}, {-1e19f, 0}, {9.2233720e18f, 0},
    };
    for (const auto& row : table)
        EXPECT_EQ(to_pixel(row.in), row.out) << "for " << row.in;
}

}  // namespace
