// Frame composition and the process-wide frame state that survives window rebuilds.
#pragma once

extern int drawMode;          // 1..4 select a drawing routine; 0 and 5..10 draw no terrain.
extern bool lightingOn;       // GL_LIGHTING during the terrain draw.
extern bool wireframeOn;      // Terrain polygons drawn as lines.
extern bool texturingOn;      // Terrain textured.
extern bool fogOn;            // Fog during the terrain draw (always off while K is held).
extern bool flyingOn;         // Camera::Move has no ground clamp and no bounds.
extern float framesPerSecond; // 1 / duration of the last frame; 0 before the first.

// Draws one frame; the caller presents it.
void ComposeFrame();
