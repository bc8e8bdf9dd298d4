// The process entry of the real program: main() hands over to WinMain and shuts the backend down.
// SDL must not rename main() on any platform; this file owns it.
#define SDL_MAIN_HANDLED
#include "platform/process_heap.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/termination.h"

#include <string>

int main(int argc, char **argv) {
  // Before anything allocates: the heap policy decides what the first frames pay.
  KeepHeapResident();
  // SIGTERM, SIGINT and SIGHUP set our flag, which the loop and the boxes read; SDL's own handlers
  // would turn two of them into a quit event that a program waiting for a box never sees.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  WatchTerminationSignals();
  // WinMain receives the arguments after the program name as one line, as Win32 gives them.
  std::string commandLine;
  for (int index = 1; index < argc; ++index) {
    if (index > 1)
      commandLine += ' ';
    commandLine += argv[index];
  }
  int exitCode = WinMain(&Backend().module, nullptr, commandLine.data(), SW_SHOWDEFAULT);
  ShutDownPlatform();
  return exitCode;
}
