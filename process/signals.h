// The signals that end the run.
//
// Most of them come from outside (Ctrl+C, Ctrl+\, kill, a hang-up, a reader
// of standard output that went away): the run ends at its next refresh,
// unwinding, so that the display gives the terminal back and the outputs
// are finished, with status 128 + N. Those that mean the process itself
// cannot go on (abort(), a fault) cannot wait for a refresh: the terminal is
// put back from the handler, and the signal then ends the process as it
// would have.
//
// A signal that was ignored when the program started stays ignored (nohup,
// a shell's background job), and one that something else already handles
// (a sanitizer's fault handler) is left to it.
#pragma once

namespace process::signals {

// Called by the run's own thread, the one whose waits a signal must end;
// the machine's waits look for the signal from then on.
// `put_back_at_once` must be safe in a signal handler; null for none.
void catch_ending(void (*put_back_at_once)());

// The signal that ends the run, or 0 while none came.
int ending();

}  // namespace process::signals
