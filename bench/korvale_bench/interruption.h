// SIGINT, SIGTERM and SIGHUP stop korvale-bench at whatever it is doing: the handler only notes
// the signal; the frame loop, the waits for child processes and the start-up bench read the note
// between steps (none takes longer than a frame or a few milliseconds), end what they started and
// return. The program then exits with 128 + the signal's number. POSIX; no display needed.
#pragma once

// Installs the handlers, without SA_RESTART, so that a wait returns at once. Also ignores
// SIGXFSZ: a write past the file size limit then fails with EFBIG and is reported, instead of
// killing the program with the temporary file half written.
void WatchStopSignals();

// The first stop signal received, or 0.
int StopSignal();
inline bool StopRequested() { return StopSignal() != 0; }

// For tests: notes the signal as the handler would (0 clears the note).
void NoteStopSignal(int signal);

// "SIGINT", "SIGTERM", "SIGHUP", or "signal N".
const char *StopSignalName(int signal);
