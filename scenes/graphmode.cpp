#include "scenes/graphmode.h"

#include <cstdint>

#include "pc/graphics.h"
#include "view/viewing.h"

using namespace pc;

void opengraph()
{
    int card = 9, mode = 1;  // VGA, 640 x 350, two pages
    initgraph(&card, &mode, "");
    d = 50;
    c1 = 320;
    c2 = 175;
}

// Counts the frames of the whole run; the parity picks the pages.
static int16_t page_counter = 0;

void change_screen()
{
    int16_t n = page_counter;
    page_counter = int16_t(uint16_t(n) + 1u);  // wraps past 32767, as the PC's int did
    if (n % 2 == 0) {
        setactivepage(0);
        setvisualpage(1);
    } else {
        setactivepage(1);
        setvisualpage(0);
    }
    setfillstyle(1, 0);
    bar(0, 0, 639, 349);
}

void skip_scenes_before(int n)
{
    const int16_t flips[] = {180, 361, 0, 90};  // each scene's frames, left to run
    for (int i = 0; i < n - 1; ++i)
        page_counter = int16_t(uint16_t(page_counter) + uint16_t(flips[i]));
}
