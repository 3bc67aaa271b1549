// The arithmetic a whole run must do and nothing else: every point of the
// four scenes through coeff, viewing and projection into a bare pixel store,
// and the 631 page clears. A headless run of the program is measured
// against this.
#pragma once

#include <cmath>
#include <cstring>

#include "pc/raster.h"
#include "view/draw3d.h"
#include "view/viewing.h"

inline const raster::Page& bare_demonstration()
{
    static raster::Page page;
    d = 50;
    c1 = 320;
    c2 = 175;
    auto store = [](float xw, float yw, float zw) {
        float xe, ye, ze, X, Y;
        viewing(xw, yw, zw, &xe, &ye, &ze);
        projection(xe, ye, ze, &X, &Y);
        int x = to_pixel(X), y = to_pixel(Y);
        if (raster::on_page(x, y))
            page[std::size_t(y) * raster::width + std::size_t(x)] = 15;
    };
    for (int f = 0; f < 631; ++f)
        std::memset(page.data(), 0, page.size());
    for (float i = 1.0f; i < 19.0f; i = float(double(i) + 0.1)) {
        coeff(i, float(2.0 * i), float(3.0 * i));
        for (int p = 0; p < 7; ++p)
            store(20, 0, 25);
    }
    for (float i = 0; i <= 360; i = float(double(i) + 1)) {
        coeff(float(40 - (double(i) / 360) * 12), i, float((double(i) / 360) * 20 + 10));
        for (int p = 0; p < 8; ++p)
            store(10, 0, 25);
    }
    const double pi = 3.14159265358979323846;
    for (float phi = 0; phi <= pi; phi = float(double(phi) + 0.01))
        for (float theta = 0; theta <= 2 * pi; theta = float(double(theta) + 0.01)) {
            coeff(50, 30, 50);
            store(float(48.0 * std::sin(double(theta)) * std::cos(double(phi))),
                  float(48.0 * std::sin(double(theta)) * std::sin(double(phi))),
                  float(48.0 * std::cos(double(theta))));
        }
    for (int i = 0; i <= 89; i++) {
        coeff(3, i, i);
        for (float z = -2; z <= 2.0f; z = float(double(z) + 0.4))
            for (float x = -2; x <= 2.0f; x = float(double(x) + 0.4))
                for (float y = -2; y <= 2.0f; y = float(double(y) + 0.4))
                    store(x, y, z);
    }
    return page;
}
