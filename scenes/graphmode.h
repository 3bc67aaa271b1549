// The graphics mode of the demonstration, and its double buffering.
#pragma once

void opengraph();
void change_screen();
