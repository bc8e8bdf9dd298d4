// The five bitmaps of data/ as mipmapped OpenGL textures.
#pragma once

// The texture names, index for index, are textureNames in core/program_state.h.
#include "core/program_state.h"

struct RgbImage;

// Index 0 is the font sheet, 1..4 the ground textures of GroundClass 1..4.
extern const char texturePaths[kTextureCount][20];

// True when all five textures were created; each file that fails gets its own message box.
bool LoadTextures();

// The image of one file, or null (no message box) when it cannot be opened or read, or when its picture
// is larger than the current context takes as a texture (bitmap_reader.h). The caller frees the
// pixels and then the record with free().
RgbImage *LoadBitmapFile(const char *path);
