// Process-wide state shared by the scene's subsystems; kept free of GL so that portable code
// (camera, culling) can read it.
#include "scene/frame.h"
#include "scene/scene.h"

BitmapFont *font = nullptr;
HeightField *heightField = nullptr;
Terrain *terrain = nullptr;
Camera *mainCamera = nullptr;
Camera *topViewCamera = nullptr;

int drawMode = 2;
bool lightingOn = false;
bool wireframeOn = false;
bool texturingOn = true;
bool fogOn = true;
bool flyingOn = false;
float framesPerSecond = 0.0f;
