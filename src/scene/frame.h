// Frame composition: one frame of the main loop, and the terrain draw it dispatches. The frame
// state it keeps (drawMode, the toggles, framesPerSecond) is in core/program_state.h.
#pragma once

// Draws one frame; the caller presents it.
void ComposeFrame();

// Draws terrain in drawMode, refreshing the spans first in modes 2 to 4 when mainCamera changed.
void DrawTerrain();
