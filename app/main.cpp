#include "app/main.h"

#include "pc/console.h"
#include "scenes/scenes.h"

using namespace pc;

void app::main()
{
    clrscr();
    pc::puts("The Vantrel show");
    pc::puts("coded by Velkaris");
    pc::puts("e-mail : velkaris@example.org");
    getch();
    show_0();
    show_1();
    show_2();
    show_3();
    clrscr();
    pc::puts("Thanks");
}
