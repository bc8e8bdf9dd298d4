// The state the subsystems share, in the lowest program layer so that every layer can read it
// without including one above it. KeyState and its latch are in core/key_state.h.
#pragma once

class BitmapFont;
class HeightField;
class Terrain;
class Camera;

// Start-up display settings, read from data/init.txt (app/settings.h); also the screen point the
// cursor is held at and the text projection's size.
struct DisplaySettingsRecord {
  int width = 800;    // Pixels.
  int height = 600;   // Pixels.
  int colorBits = 16; // Bits per pixel of the full-screen display mode.
  bool fullscreen = true;
};
extern DisplaySettingsRecord DisplaySettings;

// Frame state kept for the whole process, through every window rebuild.
extern int drawMode;          // 1..4 select a drawing routine; 0 and 5..10 draw no terrain.
extern bool lightingOn;       // GL_LIGHTING during the terrain draw.
extern bool wireframeOn;      // Terrain polygons drawn as lines.
extern bool texturingOn;      // Terrain textured.
extern bool fogOn;            // Fog during the terrain draw (always off while K is held).
extern bool flyingOn;         // Camera::Move has no ground clamp and no bounds.
extern float framesPerSecond; // 1 / duration of the last frame; 0 before the first.

// The scene objects, made by InitScene and released by ReleaseScene (scene/scene.h) for each
// rendering context. Each is null while its object does not exist.
extern BitmapFont *font;
extern HeightField *heightField;
extern Terrain *terrain;
extern Camera *mainCamera;
extern Camera *topViewCamera;

// Texture names, index 0 the font sheet and 1..4 the ground textures of GroundClass 1..4; they go
// with the rendering context (scene/textures.h loads them).
constexpr int kTextureCount = 5;
extern unsigned int textureNames[kTextureCount];

// For tests: KeyState with its latch and the failure flag, the window's input focus, DisplaySettings and the
// frame state back to their values at start. The scene references and texture names are left to InitScene and
// ReleaseScene.
void ResetProgramState();
