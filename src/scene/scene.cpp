#include "scene/scene.h"

#include "camera/field_of_view.h"
#include "platform/winapi.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

void ResizeView(int width, int height) {
  if (height == 0)
    height = 1;
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  double aspect = static_cast<double>(width) / height;
  double fovy = kDegreesFactor * std::atan(std::tan(kHalfFieldOfView) / aspect);
  gluPerspective(fovy, aspect, 0.10000000474974513, 150.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

bool InitScene() {
  glClearColor(0.6f, 0.6f, 0.6f, 0.6f);
  ShowCursor(FALSE);
  return true;
}

void ReleaseScene() {}
