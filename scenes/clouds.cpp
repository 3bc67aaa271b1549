// The point clouds: a sphere built point by point, and a turning lattice.
#include <cmath>
#include <cstdint>
#include <numbers>

#include "pc/console.h"
#include "pc/graphics.h"
#include "scenes/graphmode.h"
#include "scenes/scenes.h"
#include "view/draw3d.h"
#include "view/viewing.h"

using namespace pc;

// Draws on one page without change_screen, so the points pile up into a sphere of radius 48: a
// full circle of theta for each phi from 0 to pi, about 315 by 629 points.
void show_2()
{
    const double pi = std::numbers::pi;
    float rho, theta, phi, x, y, z;
    bool stop = false;

    opengraph();
    rho = 48;
    for (phi = 0; phi <= pi && !stop; phi = float(double(phi) + 0.01)) {
        for (theta = 0; theta <= 2 * pi; theta = float(double(theta) + 0.01)) {
            coeff(50, 30, 50);
            x = float(double(rho) * std::sin(double(theta)) * std::cos(double(phi)));
            y = float(double(rho) * std::sin(double(theta)) * std::sin(double(phi)));
            z = float(double(rho) * std::cos(double(theta)));
            putpixel_3d(x, y, z, 15);
            if (bioskey(1)) {
                // The break leaves only the theta loop; this flag ends the phi loop too.
                stop = true;
                break;
            }
        }
    }
    // bioskey(1) only looks at a waiting key, so one that ended the loops is taken here; otherwise
    // this waits for one.
    getch();
    closegraph();
}

void show_3()
{
    int16_t i;
    float x, y, z;

    opengraph();
    for (i = 0; i <= 89; i++) {
        coeff(3, i, i);
        change_screen();
        // Steps of 0.4 from -2 to 2 give 11 values an axis, so 1331 points a frame.
        for (z = -2; z <= 2.0f; z = float(double(z) + 0.4))
            for (x = -2; x <= 2.0f; x = float(double(x) + 0.4))
                for (y = -2; y <= 2.0f; y = float(double(y) + 0.4))
                    putpixel_3d(x, y, z, 15);
        if (bioskey(1))
            break;
    }
    getch();
    closegraph();
}
