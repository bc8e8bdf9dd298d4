// A real OpenGL context with no display, for tests, tools and benchmarks: SDL's offscreen video
// driver, which gives Mesa's llvmpipe through an EGL pbuffer. It is not double-buffered, so callers
// glFinish before reading pixels or timing.
#pragma once

class HeadlessGlContext {
public:
  // Creates a compatibility-profile context with a depth buffer of at least 16 bits and makes it
  // current. Ok() tells whether that worked; Error() says why not.
  HeadlessGlContext(int width, int height);
  ~HeadlessGlContext();
  HeadlessGlContext(const HeadlessGlContext &) = delete;
  HeadlessGlContext &operator=(const HeadlessGlContext &) = delete;

  bool Ok() const { return context_ != nullptr; }
  const char *Error() const { return error_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Makes this context current again (after another one was).
  bool MakeCurrent();
  // Releases the current context from this thread.
  static void ReleaseCurrent();

private:
  void *window_ = nullptr;  // SDL_Window
  void *context_ = nullptr; // SDL_GLContext
  const char *error_ = "";
  int width_;
  int height_;
};
