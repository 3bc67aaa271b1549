// The console and keyboard services: the text screen, standard output and the
// keyboard, under their historic names.
#pragma once

namespace pc {

void clrscr();
// Unqualified, this name is the C library's: call it as pc::puts.
int puts(const char* s);
int getch();
int bioskey(int cmd);

}  // namespace pc
