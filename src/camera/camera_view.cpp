/*
 * Replaces the current matrix with the camera's view, aimed one direction vector past the eye.
 */
#include "camera/camera.h"

#include <GL/gl.h>
#include <GL/glu.h>

void Camera::Look() const {
  double eyeX = position.x, eyeY = position.y, eyeZ = position.z;
  glLoadIdentity();
  gluLookAt(eyeX, eyeY, eyeZ, eyeX + direction.x, eyeY + direction.y, eyeZ + direction.z, up.x, up.y, up.z);
}
