// The Windows build has no headless GL context: its tests that use the scripted backend need none,
// and any that asks gets a context that reports why it is missing.
#include "platform/headless_gl.h"

HeadlessGlContext::HeadlessGlContext(int width, int height) : width_(width), height_(height) {
  error_ = "no headless GL context in the Windows build";
}

HeadlessGlContext::~HeadlessGlContext() = default;

bool HeadlessGlContext::MakeCurrent() { return false; }

void HeadlessGlContext::ReleaseCurrent() {}
