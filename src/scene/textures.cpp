#include "scene/textures.h"

#include "formats/bitmap_reader.h"
#include "formats/regular_file.h"
#include "platform/winapi.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>

const char texturePaths[kTextureCount][20] = {
    "data/font.bmp", "data/piesok.bmp", "data/trava.bmp", "data/hneda.bmp", "data/hneda2.bmp",
};

namespace {

// Windows-1250 bytes: 0xE8 is c with caron, 0xED i with acute, 0xE1 a with acute.
const char kLoadFailed[] = "Chyba na\xE8\xEDtania obr\xE1zka.";

void BuildMipmaps(const RgbImage &image) {
  // The reader's rows have no padding, so a row of 3 * width bytes need not end on 4 bytes (the
  // default unpack alignment); read them byte-aligned and leave the setting as it was.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gluBuild2DMipmaps(GL_TEXTURE_2D, 3, image.width, image.height, GL_RGB, GL_UNSIGNED_BYTE, image.pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

// The longest texture side the current context takes; the reader's own bound without a context
// (whose calls then change nothing).
int LargestTextureSide() {
  GLint side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
  return side > 0 ? static_cast<int>(side) : kDefaultLargestBitmapSide;
}

} // namespace

RgbImage *LoadBitmapFile(const char *path) {
  if (!path)
    return nullptr;
  // The file test opens only a regular file, which a FIFO in its place cannot block.
  RegularFileResult opened = OpenRegularFile(path, "r");
  if (!opened.file) {
    std::fprintf(stderr, "korvale: %s: %s\n", path, opened.error);
    return nullptr;
  }
  std::fclose(opened.file);
  // A picture is refused before it is read when no texture could hold it.
  return ReadBitmapImage(path, LargestTextureSide());
}

bool LoadTextures() {
  bool allLoaded = true;
  for (int index = 0; index < kTextureCount; ++index) {
    RgbImage *image = LoadBitmapFile(texturePaths[index]);
    if (!image) {
      MessageBoxA(nullptr, kLoadFailed, texturePaths[index], MB_OK | MB_ICONERROR);
      allLoaded = false;
      continue;
    }
    glGenTextures(1, &textureNames[index]);
    glBindTexture(GL_TEXTURE_2D, textureNames[index]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    BuildMipmaps(*image);
    std::free(image->pixels);
    std::free(image);
  }
  return allLoaded;
}
