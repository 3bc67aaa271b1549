// What a program that waits on its user needs beyond the keyboard's tests:
// the pointer, a wait for input that costs nothing while nothing happens, and
// the display's retrace. Explore mode uses them; the show never does.
#pragma once

namespace pc {

// A move of the pointer (with the buttons then held) or a step of its wheel,
// in the pixels of the picture shown: explore mode's page at (0, 0) .. (639,
// 349), its panel beside it from x = 640 on.
struct PointerEvent {
    bool wheel = false;
    int x = 0, y = 0;
    int buttons = 0;  // bit 0: the main button, or a finger on the screen
    int steps = 0;    // wheel steps, > 0 away from the user
};

// Takes the oldest pointer event; false when none waits. Kept only while the
// panel is open.
bool pointer_event(PointerEvent& e);

// Waits until a key or a pointer event waits, sleeping in the
// display's own wait meanwhile. False when none ever will.
bool wait_input();

// Whether a key waits in the keyboard buffer: the key test of bioskey(1),
// which the keys of a script count. Never takes the key.
bool keystroke_waiting();

// Takes the next key from the keyboard buffer, as the BIOS read it (never
// from a redirected standard input): its scan code in the high byte, its
// character in the low one; waits for one when none waits. 0 when none
// ever will.
int read_keystroke();

// Waits for the display's next retrace: what is drawn is on the screen from
// then on. At the PC's pace that is the next refresh, 1/70 s at most.
void wait_retrace();

}  // namespace pc
