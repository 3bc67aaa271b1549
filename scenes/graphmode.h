// The graphics mode of the demonstration, and its double buffering.
#pragma once

void opengraph();
void change_screen();
// The pages flip on from where the scenes before scene `n` (1 to 4) leave
// them when they run to their ends, as if they had been shown.
void skip_scenes_before(int n);
