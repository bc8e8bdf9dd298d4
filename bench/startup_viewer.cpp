// The viewer as the start-up bench runs it: the program itself (sdl_main.cpp and the libraries the
// viewer links) with an observer on its start-up marks that notes the time of each. At the first
// presented frame it writes them to the report file and asks the program to end, as Esc would.
// Without the report variable it installs nothing and is the viewer.
#include "core/key_state.h"
#include "core/keys.h"
#include "core/startup_phases.h"
#include "startup_report.h"

#include <GL/gl.h>

#include <cstdint>
#include <string>

namespace {

struct Marks {
  int fd = -1;
  std::int64_t loaded = 0; // The earliest static initialiser: exec, linking and libraries are done.
  std::int64_t at[kStartupPhaseCount] = {};
  bool seen[kStartupPhaseCount] = {};
  bool written = false;
};
Marks marks;

const char *GlString(GLenum name) {
  const GLubyte *text = glGetString(name);
  return text != nullptr ? reinterpret_cast<const char *>(text) : "unknown";
}

void Reached(StartupPhase phase, void *) {
  const std::int64_t now = startup_report::MonotonicNanoseconds();
  const int index = static_cast<int>(phase);
  if (marks.written || marks.seen[index])
    return;
  marks.seen[index] = true;
  marks.at[index] = now;
  if (phase != StartupPhase::kFirstFramePresented)
    return;
  marks.written = true;
  startup_report::WriteLine(marks.fd, startup_report::MarkLine("loaded", marks.loaded));
  for (int step = 0; step < kStartupPhaseCount; ++step)
    if (marks.seen[step])
      startup_report::WriteLine(
          marks.fd,
          startup_report::MarkLine(StartupPhaseName(static_cast<StartupPhase>(step)), marks.at[step]));
  startup_report::WriteLine(marks.fd, std::string("renderer\t") + GlString(GL_RENDERER));
  startup_report::WriteLine(marks.fd, std::string("version\t") + GlString(GL_VERSION));
  close(marks.fd);
  marks.fd = -1;
  // The next pass composes one more frame, does not present it and tears down.
  KeyState[kKeyExit] = 1;
}

const StartupObserver observer = {Reached, nullptr};

// Before the program's own static initialisers (the frame timer's among them).
__attribute__((constructor(101))) void Install() {
  marks.loaded = startup_report::MonotonicNanoseconds();
  marks.fd = startup_report::OpenReport();
  if (marks.fd >= 0)
    SetStartupObserver(&observer);
}

} // namespace
