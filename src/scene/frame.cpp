#include "scene/frame.h"

#include "camera/camera.h"
#include "scene/bitmap_font.h"
#include "scene/scene.h"
#include "scene/textures.h"
#include "terrain/terrain.h"

#include <GL/gl.h>

// The whole mesh from the main camera's pose, with the fog and texturing of scene setup, and the
// name of the drawing routine over it.
void ComposeFrame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  mainCamera->Look();
  glBindTexture(GL_TEXTURE_2D, textureNames[1]);
  terrain->Kresli_display();
  font->Begin();
  font->Print(0, 0, "Kresli_display", 0);
  font->End();
}
