// The floor of start-up: the least a program on this platform does before its first frame is on
// screen. SDL's video, the GL library, a 1024 x 768 window with a double-buffered context asked
// for as korvale asks for it (16-bit depth, compatibility profile), one cleared frame presented.
// The start-up bench (bench/korvale_bench/startup.cpp) runs it in turn with the viewer; korvale's
// own part of the start is the difference.
//
// It reports its marks as the viewer does (startup_report.h), named after the viewer's steps
// where it takes the same one.
#define SDL_MAIN_HANDLED
#include "platform/process_heap.h"
#include "startup_report.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdint>
#include <cstdio>

namespace {

std::int64_t loaded = 0;

// Before any other static initialiser, as in the viewer.
__attribute__((constructor(101))) void MarkLoaded() { loaded = startup_report::MonotonicNanoseconds(); }

int Fail(const char *step) {
  std::fprintf(stderr, "startup_floor: %s: %s\n", step, SDL_GetError());
  return 1;
}

} // namespace

int main() {
  const int report = startup_report::OpenReport();
  auto mark = [report](const char *name) {
    startup_report::WriteLine(report, startup_report::MarkLine(name, startup_report::MonotonicNanoseconds()));
  };
  startup_report::WriteLine(report, startup_report::MarkLine("loaded", loaded));
  mark("entered");
  // The same heap policy as the program it is the floor of.
  KeepHeapResident();
  SDL_SetMainReady();
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
    return Fail("SDL_Init");
  mark("video started");
  if (SDL_GL_LoadLibrary(nullptr) != 0)
    return Fail("SDL_GL_LoadLibrary");
  mark("GL library loaded");
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_Window *window = SDL_CreateWindow("floor", 0, 0, 1024, 768, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (window == nullptr)
    return Fail("SDL_CreateWindow");
  mark("window created");
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr)
    return Fail("SDL_GL_CreateContext");
  SDL_GL_SetSwapInterval(0);
  mark("context current");
  SDL_ShowWindow(window);
  mark("window shown");
  glViewport(0, 0, 1024, 768);
  glClearColor(0.6f, 0.6f, 0.6f, 0.6f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SDL_GL_SwapWindow(window);
  mark("first frame presented");
  if (report >= 0)
    close(report);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
