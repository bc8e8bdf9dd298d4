// SIGTERM, SIGINT and SIGHUP end the program as closing its window does. The handler only sets a
// flag; the main loop and the wait for a message box read it and end the program from there, so
// that the display mode is restored and the windows are released on every path.
#pragma once

// Installs the handlers (once; later calls do nothing). A signal that was ignored when the program
// started (nohup) stays ignored. On Linux every child process the program starts from then on (the
// box's) is also killed when the program dies, however it dies, and one it starts after the flag is
// set ends at once, before it can show anything.
void WatchTerminationSignals();

// Whether one of the signals has arrived.
bool TerminationRequested();

// For tests: sets or clears the flag as a signal would.
void SetTerminationRequested(bool requested);
