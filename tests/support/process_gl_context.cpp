// One headless GL context for the whole test process; see process_gl_context.h.
#include "process_gl_context.h"

HeadlessGlContext &ProcessGlContext(int width, int height) {
  // Never destroyed: it lives, reachable, until the process ends.
  static HeadlessGlContext *context = new HeadlessGlContext(width, height);
  context->MakeCurrent();
  return *context;
}
