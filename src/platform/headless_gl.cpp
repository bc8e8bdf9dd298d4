/*
 * Opens a hidden SDL window with an OpenGL context on it and owns both until destruction. The
 * constructor stores the two handles only once both exist, so a failed step leaves them null and
 * sets an error text. MakeCurrent and the destructor test for that null state.
 */
#include "platform/headless_gl.h"

#include <SDL.h>

#include <cstring>

namespace {

// The offscreen driver must be chosen before SDL's video starts; a process that already runs another
// driver (the real window) does not use this helper.
bool StartOffscreenVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
    return true;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// Later SDL calls can change SDL's own text, so it is copied, cut at 255 characters; all contexts
// share this one buffer.
const char *CopyError() {
  static char message[256];
  std::strncpy(message, SDL_GetError(), sizeof message - 1);
  return message;
}

} // namespace

HeadlessGlContext::HeadlessGlContext(int width, int height) : width_(width), height_(height) {
  if (!StartOffscreenVideo()) {
    error_ = CopyError();
    return;
  }
  // SDL applies these attributes when it creates the window and context, so they are set first.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_Window *window =
      SDL_CreateWindow("headless", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (window == nullptr) {
    error_ = CopyError();
    return;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr) {
    // Copied before the window is destroyed, as that call could replace the error.
    error_ = CopyError();
    SDL_DestroyWindow(window);
    return;
  }
  window_ = window;
  context_ = context;
}

HeadlessGlContext::~HeadlessGlContext() {
  if (context_ != nullptr) {
    SDL_GL_MakeCurrent(static_cast<SDL_Window *>(window_), nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  }
  if (window_ != nullptr)
    SDL_DestroyWindow(static_cast<SDL_Window *>(window_));
}

bool HeadlessGlContext::MakeCurrent() {
  return context_ != nullptr &&
         SDL_GL_MakeCurrent(static_cast<SDL_Window *>(window_), static_cast<SDL_GLContext>(context_)) == 0;
}

void HeadlessGlContext::ReleaseCurrent() { SDL_GL_MakeCurrent(nullptr, nullptr); }
