#include "process_gl_context.h"

HeadlessGlContext &ProcessGlContext() {
  // Never destroyed: it lives, reachable, until the process ends.
  static HeadlessGlContext *context = new HeadlessGlContext(64, 64);
  context->MakeCurrent();
  return *context;
}
