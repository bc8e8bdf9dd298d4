// One headless GL context for the whole test process. Destroying the last context makes SDL unload
// Mesa's driver, after which the leak checker can no longer name the module of the allocations that
// Mesa keeps until exit, and the suppressions of those by module name stop matching.
#pragma once

#include "platform/headless_gl.h"

// Creates the context on first use, of the size that call gives, and makes it current; check Ok() on
// the result.
HeadlessGlContext &ProcessGlContext(int width = 64, int height = 64);
