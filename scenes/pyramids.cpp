// The wireframe pyramids: one seen from a widening spiral, one circled by the eye.
#include <cmath>
#include <cstdint>

#include "pc/console.h"
#include "pc/graphics.h"
#include "scenes/graphmode.h"
#include "scenes/scenes.h"
#include "view/draw3d.h"
#include "view/viewing.h"

using namespace pc;

void show_0()
{
    float i;

    opengraph();
    setcolor(15);
    circle(100, 100, 50);
    for (i = 1.0f; i < 19.0f; i = float(double(i) + 0.1)) {
        change_screen();
        // The three values keep the ratio 1 : 2 : 3, so an i near 10 gives about 10, 20 and 30.
        coeff(i, float(2.0 * i), float(3.0 * i));
        moveto_3d(20, 0, 25);
        lineto_3d(-20, 0, 25);
        lineto_3d(0, 20, 25);
        lineto_3d(20, 0, 25);
        // The base at z = 25 is closed; these three edges join its corners to the apex at the
        // origin.
        line_3d(0, 0, 0, -20, 0, 25);
        line_3d(0, 0, 0, 0, 20, 25);
        line_3d(0, 0, 0, 20, 0, 25);
        if (bioskey(1))
            break;
    }
    getch();
    closegraph();
}

void show_1()
{
    float i;
    const float h = float(std::sqrt(2.0) * 20);
    const auto h_whole = int16_t(h);  // passed as an integer: 28, short of the corner

    opengraph();
    // Both 0 and 360 are drawn, so a full run is 361 frames, the number skip_scenes_before counts
    // for this scene.
    for (i = 0; i <= 360; i = float(double(i) + 1)) {
        change_screen();
        // Halfway, at i = 180, this is coeff(34, 180, 20); over the run the first value falls from
        // 40 to 28 and the third rises from 10 to 30.
        coeff(float(40 - (double(i) / 360) * 12), i, float((double(i) / 360) * 20 + 10));
        moveto_3d(10, 0, 25);
        lineto_3d(-10, 0, 25);
        lineto_3d(0, h, 25);
        lineto_3d(10, 0, 25);
        line_3d(9, 9, 0, -10, 0, 25);
        line_3d(9, 9, 0, 0, h_whole, 25);
        line_3d(9, 9, 0, 10, 0, 25);
        line_3d(9, 9, 0, 0, 0, 0);
        if (bioskey(1))
            break;
    }
    getch();
    closegraph();
}
