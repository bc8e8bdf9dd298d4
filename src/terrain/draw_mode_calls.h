// The GL calls through which the span-culled routines (modes 2 to 4) submit their strips: one table,
// GL's own functions unless a test installs others, so that a test can see every call the routines
// make, strips without triangles included, and pass it on to GL.
#pragma once

#include <GL/gl.h>

struct DrawModeCalls {
  decltype(&::glBegin) begin;
  decltype(&::glEnd) end;
  decltype(&::glArrayElement) arrayElement;
  decltype(&::glVertex3fv) vertex3fv;
  decltype(&::glTexCoord2f) texCoord2f;
  decltype(&::glTexCoord2fv) texCoord2fv;
  decltype(&::glBindTexture) bindTexture;
};

// GL's own entry points.
DrawModeCalls GlDrawModeCalls();

// The table the routines use from their next call on; returns the one it replaces.
DrawModeCalls InstallDrawModeCalls(const DrawModeCalls &calls);
