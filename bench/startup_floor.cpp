// The floor of start-up: the least a program on this platform does before its first frame is on
// screen. SDL's video, the GL library, a 1024 x 768 window with a double-buffered context asked
// for as korvale asks for it (16-bit depth, compatibility profile), one cleared frame presented.
// bench/startup_sdl.sh runs it interleaved with startup_sdl_bench; korvale's own part of the start
// is the difference.
//
// Output, one line like startup_sdl_bench's: order <TAB> phase <TAB> milliseconds, from the
// launcher's clock read just before exec (KORVALE_LAUNCH_US) to the return of the first swap.
#define SDL_MAIN_HANDLED
#include "platform/process_heap.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double SinceLaunch() {
  const char *launch = std::getenv("KORVALE_LAUNCH_US");
  if (launch == nullptr)
    return 0;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 -
         std::strtod(launch, nullptr) * 1e-6;
}

int Fail(const char *step) {
  std::fprintf(stderr, "startup_floor: %s: %s\n", step, SDL_GetError());
  return 1;
}

} // namespace

int main() {
  // The same heap policy as the program it is the floor of.
  KeepHeapResident();
  SDL_SetMainReady();
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
    return Fail("SDL_Init");
  if (SDL_GL_LoadLibrary(nullptr) != 0)
    return Fail("SDL_GL_LoadLibrary");
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_Window *window = SDL_CreateWindow("floor", 0, 0, 1024, 768, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (window == nullptr)
    return Fail("SDL_CreateWindow");
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr)
    return Fail("SDL_GL_CreateContext");
  SDL_GL_SetSwapInterval(0);
  SDL_ShowWindow(window);
  glViewport(0, 0, 1024, 768);
  glClearColor(0.6f, 0.6f, 0.6f, 0.6f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SDL_GL_SwapWindow(window);
  const double presented = SinceLaunch();
  std::printf("00\tfloor: SDL, window, context, one cleared frame presented\t%.3f\n", presented * 1e3);
  std::fflush(stdout);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
