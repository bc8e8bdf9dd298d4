#include "scene/frame.h"

#include <GL/gl.h>

void ComposeFrame() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }
