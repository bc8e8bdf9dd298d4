// Scene setup and projection: the objects every frame draws with, built for each rendering context.
#pragma once

// The scene references themselves (font, heightField, terrain, mainCamera, topViewCamera) are in
// core/program_state.h; all five are set between InitScene and ReleaseScene.
#include "core/program_state.h"

// Viewport and perspective for a client size in pixels; a height of 0 counts as 1.
void ResizeView(int width, int height);

// Loads the textures, sets the fixed rendering state and creates the scene objects. False when
// texture loading failed (nothing is then created) or when an object could not be allocated (those
// made before it stay set, for ReleaseScene).
bool InitScene();

// Destroys the scene objects, clearing each reference; the rendering context must still be current.
void ReleaseScene();
