#include "app/main.h"

#include <cstdio>

#include "pc/console.h"
#include "scenes/graphmode.h"
#include "scenes/scenes.h"

using namespace pc;

int app::first_scene = 1;
bool app::again = false;

void app::main()
{
    void (*const scenes[])() = {show_0, show_1, show_2, show_3};
    for (int round = 1;; ++round) {
        clrscr();
        pc::puts("The Vantrel show");
        pc::puts("coded by Velkaris");
        pc::puts("e-mail : velkaris@example.org");
        // Nobody will ever press a key: played again, the show would go
        // round for ever with nobody watching.
        if (getch() == EOF && round > 1)
            return;
        skip_scenes_before(first_scene);
        for (int n = first_scene; n <= 4; ++n)
            scenes[n - 1]();
        clrscr();
        pc::puts("Thanks");
        if (!again)
            return;
    }
}
