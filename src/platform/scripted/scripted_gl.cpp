// Device contexts, the pixel format and rendering contexts (real headless GL behind them when asked
// for): GetDC, ReleaseDC, ChoosePixelFormat, SetPixelFormat, wglCreateContext, wglMakeCurrent,
// wglDeleteContext, SwapBuffers.
#include "platform/scripted/scripted_backend.h"

using namespace scripted_backend;

// Models the chain from window to device context to pixel format to rendering context, each step
// refusing to work without the one before. Handles are heap objects kept in the record's sets, and
// a handle is looked up there before it is dereferenced. The expected order is GetDC,
// ChoosePixelFormat, SetPixelFormat, wglCreateContext, wglMakeCurrent and then swaps, with the
// context released and deleted before ReleaseDC. Injected failures return quietly, while misuse is
// added to the error list.
HDC GetDC(HWND window) {
  Log("GetDC");
  if (Failing(scripted::Step::GetDC) || state->windows.count(window) == 0)
    return nullptr;
  HDC deviceContext = new PlatformDeviceContext{window, 0};
  state->deviceContexts.insert(deviceContext);
  return deviceContext;
}

int ReleaseDC(HWND window, HDC deviceContext) {
  Log("ReleaseDC");
  if (state->deviceContexts.count(deviceContext) == 0 || deviceContext->window != window) {
    // An unknown handle is not reported while a release failure is due, and the check uses up one
    // count.
    if (!Failing(scripted::Step::ReleaseDC))
      Error("ReleaseDC of an unknown device context");
    return 0;
  }
  if (Failing(scripted::Step::ReleaseDC)) {
    // The object stays in the set so that DestroyWindow can free it along with its window.
    deviceContext->releaseFailed = true;
    return 0;
  }
  // Releasing under the current context is recorded as misuse, but the release still goes ahead.
  for (HGLRC context : state->contexts)
    if (context->deviceContext == deviceContext && context == state->current)
      Error("ReleaseDC while its rendering context is current");
  state->deviceContexts.erase(deviceContext);
  delete deviceContext;
  return 1;
}

int ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR *format) {
  Log("ChoosePixelFormat");
  // Stored before any check, so a test can read the request even when the call fails.
  if (format != nullptr)
    state->lastPixelFormat = *format;
  if (Failing(scripted::Step::ChoosePixelFormat) || state->deviceContexts.count(deviceContext) == 0 ||
      format == nullptr)
    return 0;
  const DWORD needed = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
  // There is one format, index 1, which SetPixelFormat expects back; 0 means no match.
  return (format->dwFlags & needed) == needed && format->iPixelType == PFD_TYPE_RGBA ? 1 : 0;
}

BOOL SetPixelFormat(HDC deviceContext, int formatIndex, const PIXELFORMATDESCRIPTOR *) {
  Log("SetPixelFormat");
  if (Failing(scripted::Step::SetPixelFormat) || state->deviceContexts.count(deviceContext) == 0 ||
      formatIndex != 1)
    return FALSE;
  if (deviceContext->pixelFormat != 0) {
    Error("SetPixelFormat twice on one device context");
    return FALSE;
  }
  deviceContext->pixelFormat = formatIndex;
  return TRUE;
}

HGLRC wglCreateContext(HDC deviceContext) {
  Log("wglCreateContext");
  if (Failing(scripted::Step::CreateContext) || state->deviceContexts.count(deviceContext) == 0 ||
      deviceContext->pixelFormat == 0)
    return nullptr;
  auto context = std::make_unique<PlatformGlContext>();
  context->deviceContext = deviceContext;
  if (state->realGl) {
    HWND window = deviceContext->window;
    context->gl = std::make_unique<HeadlessGlContext>(window->clientWidth, window->clientHeight);
    if (!context->gl->Ok()) {
      Error(std::string("headless GL context: ") + context->gl->Error());
      // The context is not yet in the set, and its unique_ptr frees it here.
      return nullptr;
    }
    // Creating a context does not make it current.
    HeadlessGlContext::ReleaseCurrent();
    // Making the new headless context displaced the one in use, so that one is made current again
    // to match state->current.
    if (state->current != nullptr && state->current->gl)
      state->current->gl->MakeCurrent();
  }
  state->contexts.insert(context.get());
  // Ownership passes to the contexts set; wglDeleteContext or Reset deletes the object.
  return context.release();
}

BOOL wglMakeCurrent(HDC deviceContext, HGLRC context) {
  if (context == nullptr) {
    Log("wglMakeCurrent(nullptr)");
    if (Failing(scripted::Step::ReleaseCurrent))
      return FALSE;
    if (state->realGl)
      HeadlessGlContext::ReleaseCurrent();
    state->current = nullptr;
    return TRUE;
  }
  Log("wglMakeCurrent");
  if (Failing(scripted::Step::MakeCurrent) || state->contexts.count(context) == 0)
    return FALSE;
  if (context->deviceContext != deviceContext) {
    Error("wglMakeCurrent on another device context than the context's own");
    return FALSE;
  }
  // If the real context cannot be made current, state->current keeps its former value.
  if (context->gl && !context->gl->MakeCurrent())
    return FALSE;
  state->current = context;
  return TRUE;
}

BOOL wglDeleteContext(HGLRC context) {
  Log("wglDeleteContext");
  if (Failing(scripted::Step::DeleteContext))
    return FALSE;
  if (state->contexts.count(context) == 0) {
    Error("wglDeleteContext of an unknown context");
    return FALSE;
  }
  // Cleared before the delete so that current does not point at freed memory.
  if (state->current == context)
    state->current = nullptr;
  state->contexts.erase(context);
  delete context;
  return TRUE;
}

BOOL SwapBuffers(HDC deviceContext) {
  Log("SwapBuffers");
  if (state->deviceContexts.count(deviceContext) == 0) {
    Error("SwapBuffers on an unknown device context");
    return FALSE;
  }
  // A swap without the right context is recorded as an error but is still counted and still runs
  // the callback.
  if (state->current == nullptr || state->current->deviceContext != deviceContext)
    Error("SwapBuffers without the device's context current");
  ++state->swaps;
  if (state->onSwap)
    state->onSwap();
  return TRUE;
}
