// The seam behind the swap interval wglMakeCurrent asks of SDL: SDL_GL_SetSwapInterval unless a test
// installs another setter (nullptr puts SDL's back). SDL's offscreen driver has no vertical sync to
// show the request by, so the backend's test records it here.
#pragma once

using SwapIntervalSetter = int (*)(int interval);
void InstallSwapIntervalSetter(SwapIntervalSetter setter);

// Asks for the interval through the installed setter; its answer, -1 without swap control.
int SetSwapInterval(int interval);
