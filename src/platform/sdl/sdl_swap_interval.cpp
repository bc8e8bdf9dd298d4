// The swap-interval seam of the SDL backend (sdl_swap_interval.h).
#include "platform/sdl/sdl_swap_interval.h"

#include <SDL.h>

namespace {
SwapIntervalSetter swapIntervalSetter = SDL_GL_SetSwapInterval;
} // namespace

void InstallSwapIntervalSetter(SwapIntervalSetter setter) {
  swapIntervalSetter = setter ? setter : SDL_GL_SetSwapInterval;
}

int SetSwapInterval(int interval) { return swapIntervalSetter(interval); }
