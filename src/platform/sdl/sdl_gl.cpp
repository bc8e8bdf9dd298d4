// Device contexts, the pixel format and OpenGL rendering contexts: GetDC, ReleaseDC,
// ChoosePixelFormat, SetPixelFormat, wglCreateContext, wglMakeCurrent, wglDeleteContext,
// SwapBuffers.
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_swap_interval.h"

#include <algorithm>

namespace {

// The backend's only pixel format; its attributes are set before each SDL window is created.
constexpr int kPixelFormatIndex = 1;

PlatformGlContext *LiveContext(HGLRC renderContext) {
  if (renderContext == nullptr)
    return nullptr;
  for (const std::unique_ptr<PlatformGlContext> &context : Backend().contexts)
    if (context.get() == renderContext)
      return context.get();
  return nullptr;
}

} // namespace

HDC GetDC(HWND window) {
  PlatformWindow *record = LiveWindow(window);
  return record != nullptr ? &record->deviceContext : nullptr;
}

int ReleaseDC(HWND window, HDC deviceContext) {
  // A window's own device context stays valid after release, as with CS_OWNDC.
  PlatformWindow *record = LiveWindow(window);
  return record != nullptr && deviceContext == &record->deviceContext ? 1 : 0;
}

int ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR *format) {
  if (WindowOfDeviceContext(deviceContext) == nullptr || format == nullptr)
    return 0;
  return format->iPixelType == PFD_TYPE_RGBA ? kPixelFormatIndex : 0;
}

BOOL SetPixelFormat(HDC deviceContext, int formatIndex, const PIXELFORMATDESCRIPTOR *) {
  PlatformWindow *window = WindowOfDeviceContext(deviceContext);
  // A window's pixel format can be set once.
  if (window == nullptr || formatIndex != kPixelFormatIndex || window->pixelFormat != 0)
    return FALSE;
  window->pixelFormat = formatIndex;
  return TRUE;
}

HGLRC wglCreateContext(HDC deviceContext) {
  PlatformWindow *window = WindowOfDeviceContext(deviceContext);
  if (window == nullptr || window->pixelFormat == 0)
    return nullptr;
  SDL_Window *previousWindow = SDL_GL_GetCurrentWindow();
  SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
  SDL_GLContext sdlContext = SDL_GL_CreateContext(window->sdlWindow);
  if (sdlContext == nullptr) {
    ReportSdlFailure("SDL_GL_CreateContext");
    return nullptr;
  }
  KeepLibrariesLoadedForTheLeakCheck(); // The context has loaded the GL driver.
  // SDL makes the new context current; a new Win32 context is not current until wglMakeCurrent.
  SDL_GL_MakeCurrent(previousWindow, previousContext);
  auto context = std::make_unique<PlatformGlContext>();
  context->sdlContext = sdlContext;
  HGLRC handle = context.get();
  Backend().contexts.push_back(std::move(context));
  return handle;
}

BOOL wglMakeCurrent(HDC deviceContext, HGLRC renderContext) {
  if (renderContext == nullptr) {
    if (SDL_GL_GetCurrentContext() != nullptr && SDL_GL_MakeCurrent(nullptr, nullptr) != 0) {
      ReportSdlFailure("SDL_GL_MakeCurrent(release)");
      return FALSE;
    }
    return TRUE;
  }
  PlatformGlContext *context = LiveContext(renderContext);
  PlatformWindow *window = WindowOfDeviceContext(deviceContext);
  if (context == nullptr || window == nullptr || window->pixelFormat == 0)
    return FALSE;
  if (SDL_GL_MakeCurrent(window->sdlWindow, context->sdlContext) != 0) {
    ReportSdlFailure("SDL_GL_MakeCurrent");
    return FALSE;
  }
  // Frames are never held back for the display; a driver without swap control returns -1, which
  // means the same.
  SetSwapInterval(0);
  return TRUE;
}

BOOL wglDeleteContext(HGLRC renderContext) {
  PlatformGlContext *context = LiveContext(renderContext);
  if (context == nullptr)
    return FALSE;
  if (SDL_GL_GetCurrentContext() == context->sdlContext)
    SDL_GL_MakeCurrent(nullptr, nullptr);
  SDL_GL_DeleteContext(context->sdlContext);
  auto &contexts = Backend().contexts;
  contexts.erase(
      std::find_if(contexts.begin(), contexts.end(),
                   [context](const std::unique_ptr<PlatformGlContext> &c) { return c.get() == context; }));
  return TRUE;
}

BOOL SwapBuffers(HDC deviceContext) {
  PlatformWindow *window = WindowOfDeviceContext(deviceContext);
  // SDL swaps only the window whose context is current.
  if (window == nullptr || window->pixelFormat == 0 || SDL_GL_GetCurrentWindow() != window->sdlWindow)
    return FALSE;
  SDL_GL_SwapWindow(window->sdlWindow);
  return TRUE;
}
