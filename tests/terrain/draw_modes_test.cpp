// What the span-culled drawing modes really hand to Mesa: triangles caught in feedback mode and
// images read back, for camera poses taken through the real span operations, and the dispatch.
#include "draw_modes_support.h"

#include "camera/camera.h"
#include "core/field_of_view.h"
#include "core/key_state.h"
#include "core/keys.h"
#include "platform/winapi.h"
#include "scene/frame.h"
#include "scene/scene.h"
#include "scene/textures.h"
#include "terrain/terrain.h"
#include "visibility/row_spans.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// One corner of a submitted triangle, on the grid: column k (0..256) along x and grid line l
// (0..256) along z, with its height and texture coordinates.
struct Corner {
  int column;
  int line;
  float y;
  float s;
  float t;
};

struct Submission {
  std::vector<std::array<Corner, 3>> triangles; // In the order submitted, zero-area ones left out.
  long degenerate = 0;
  bool overflow = false;
  int offGrid = 0; // Corners that lie on no grid point: not a vertex of the mesh.
};

// The model-view scales the terrain's box into the clip volume, so nothing is clipped; window
// coordinates are mapped back to world units.
constexpr double kScale = 1.0 / 64.0;
constexpr int kPerVertex = 3 + 4 + 4; // GL_3D_COLOR_TEXTURE: x, y, z, RGBA, s, t, r, q.

Submission Capture(const std::function<void()> &draw) {
  // Room for the whole mesh with slack: an overflow makes glRenderMode return -1.
  static std::vector<GLfloat> buffer(std::size_t(kTerrainTriangles * 1.1) * (2 + 3 * kPerVertex));
  const int side = 64;
  glViewport(0, 0, side, side);
  glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
  glRenderMode(GL_FEEDBACK);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glScaled(kScale, kScale, kScale);
  draw();
  const GLint values = glRenderMode(GL_RENDER);
  glLoadIdentity();

  Submission result;
  if (values < 0) {
    result.overflow = true;
    return result;
  }
  const double half = side / 2.0;
  for (GLint at = 0; at < values;) {
    if (buffer[at] != GL_POLYGON_TOKEN || buffer[at + 1] != 3) {
      ADD_FAILURE() << "feedback token " << buffer[at] << " is not a triangle";
      break;
    }
    const GLfloat *v = &buffer[at + 2];
    at += 2 + 3 * kPerVertex;
    double p[3][3];
    for (int c = 0; c < 3; ++c) {
      p[c][0] = (v[c * kPerVertex] / half - 1.0) / kScale;
      p[c][1] = (v[c * kPerVertex + 1] / half - 1.0) / kScale;
      p[c][2] = (v[c * kPerVertex + 2] * 2.0 - 1.0) / kScale;
    }
    const double ax = p[1][0] - p[0][0], az = p[1][2] - p[0][2];
    const double bx = p[2][0] - p[0][0], bz = p[2][2] - p[0][2];
    // Every cell's triangle covers 0.076 square units in plan; a join repeats a vertex.
    if (std::fabs(ax * bz - az * bx) < 1e-3) {
      ++result.degenerate;
      continue;
    }
    std::array<Corner, 3> triangle;
    for (int c = 0; c < 3; ++c) {
      const double column = (p[c][0] + 50.0) * 2.56, line = (p[c][2] + 50.0) * 2.56;
      triangle[c] = {int(std::lround(column)), int(std::lround(line)), float(p[c][1]), v[c * kPerVertex + 7],
                     v[c * kPerVertex + 8]};
      if (std::fabs(column - triangle[c].column) > 1e-3 || std::fabs(line - triangle[c].line) > 1e-3)
        ++result.offGrid;
    }
    result.triangles.push_back(triangle);
  }
  return result;
}

// A triangle by its three grid points, whatever their order: for multiset comparisons.
std::uint64_t Key(const std::array<Corner, 3> &triangle) {
  std::uint64_t points[3];
  for (int c = 0; c < 3; ++c)
    points[c] = std::uint64_t(triangle[c].line) * 257 + std::uint64_t(triangle[c].column);
  std::sort(points, points + 3);
  return (points[0] << 34) | (points[1] << 17) | points[2];
}

std::vector<std::uint64_t> SortedKeys(const Submission &submission) {
  std::vector<std::uint64_t> keys;
  for (const auto &triangle : submission.triangles)
    keys.push_back(Key(triangle));
  std::sort(keys.begin(), keys.end());
  return keys;
}

// The mesh's triangles in the current spans: vertices j, j + 1, j + 2 of each drawn row's span.
std::vector<std::uint64_t> TrianglesInSpans() {
  std::vector<std::uint64_t> keys;
  for (int e = 0; e < kTerrainRows; ++e) {
    if (terrain->spanVisible[e] == 0)
      continue;
    for (int j = terrain->spanFirst[e]; j + 2 < terrain->spanEnd[e]; ++j) {
      std::array<Corner, 3> triangle;
      for (int c = 0; c < 3; ++c)
        triangle[c] = {(j + c) / 2, e + (j + c) % 2, 0, 0, 0};
      keys.push_back(Key(triangle));
    }
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Height of the mesh at a grid point: the near edge of row l, or the far edge of the last row.
float MeshHeight(int column, int line) {
  const int element = line < kTerrainRows ? line * kRowVertices + 2 * column
                                          : (kTerrainRows - 1) * kRowVertices + 2 * column + 1;
  return terrain->vertices[3 * element + 1];
}

// Checks what the mode submits for every triangle besides its place: heights from the mesh, the
// texture coordinates of the mode, and in mode 2 the passes in class order.
void ExpectCornersOfMode(int mode, const Submission &submission) {
  int wrong = 0;
  int previousClass = 1;
  for (const auto &triangle : submission.triangles) {
    int row = std::min({triangle[0].line, triangle[1].line, triangle[2].line});
    int cell = std::min({triangle[0].column, triangle[1].column, triangle[2].column});
    for (const Corner &c : triangle) {
      bool ok = std::fabs(c.y - MeshHeight(c.column, c.line)) < 1e-3;
      if (mode == 2) {
        ok = ok && c.s == float(c.column % 2) && c.t == (c.line == row ? 1.0f : 0.0f);
      } else {
        ok = ok && std::fabs(c.s - c.column / 256.0) < 1e-6 && std::fabs(c.t - (256 - c.line) / 256.0) < 1e-6;
      }
      if (!ok && ++wrong <= 3)
        ADD_FAILURE() << "mode " << mode << ": corner (" << c.column << ", " << c.line << ") y " << c.y
                      << " st (" << c.s << ", " << c.t << ")";
    }
    if (mode == 2) {
      const int groundClass = terrain->groundClasses[row * kTerrainColumns + cell];
      if (groundClass < previousClass && ++wrong <= 3)
        ADD_FAILURE() << "cell of class " << groundClass << " drawn after the pass of class "
                      << previousClass;
      previousClass = std::max(previousClass, groundClass);
    }
  }
  EXPECT_EQ(wrong, 0);
}

Submission DrawInFeedback(int mode) {
  drawMode = mode;
  return Capture(DrawTerrain);
}

TEST_F(DrawModesTest, ModesTwoToFourSubmitTheSameTrianglesTheyCountForEveryPose) {
  for (const CameraPose &pose : TestPoses()) {
    SCOPED_TRACE(pose.name);
    ApplyPose(pose);
    std::vector<std::uint64_t> first;
    for (int mode = 2; mode <= 4; ++mode) {
      SCOPED_TRACE("mode " + std::to_string(mode));
      terrain->triangleCount = -1;
      Submission submitted = DrawInFeedback(mode);
      mainCamera->changeState = 0;
      ASSERT_FALSE(submitted.overflow);
      EXPECT_EQ(submitted.offGrid, 0);
      EXPECT_EQ(long(submitted.triangles.size()), terrain->triangleCount);
      std::vector<std::uint64_t> keys = SortedKeys(submitted);
      EXPECT_TRUE(std::adjacent_find(keys.begin(), keys.end()) == keys.end()) << "a triangle submitted twice";
      if (mode == 2) {
        EXPECT_TRUE(keys == TrianglesInSpans()) << "not the triangles of the spans";
        first = keys;
      } else {
        EXPECT_TRUE(keys == first) << "not the triangles of mode 2";
      }
      ExpectCornersOfMode(mode, submitted);
    }
  }
}

TEST_F(DrawModesTest, PosesReachEveryKindOfSpan) {
  // Keeps the pose table honest: among the poses there are culled views, a straight-down view
  // drawn from the near circle alone, and views drawn in full.
  int culled = 0, full = 0, nearCircleOnly = 0;
  for (const CameraPose &pose : TestPoses()) {
    ApplyPose(pose);
    drawMode = 3;
    DrawTerrain();
    culled += terrain->triangleCount > 0 && terrain->triangleCount < kTerrainTriangles / 4;
    full += terrain->triangleCount == kTerrainTriangles;
    nearCircleOnly += mainCamera->direction.y == -1.0f && terrain->triangleCount > 0;
  }
  EXPECT_GE(culled, 8);
  EXPECT_GE(full, 2);
  EXPECT_EQ(nearCircleOnly, 2);
}

TEST_F(DrawModesTest, EveryRowFullSubmitsTheWholeMeshInEachMode) {
  mainCamera->changeState = 0;
  SetAllSpans(0, kRowVertices);
  std::vector<std::uint64_t> wholeMesh = TrianglesInSpans();
  ASSERT_EQ(wholeMesh.size(), std::size_t(kTerrainTriangles));
  for (int mode = 1; mode <= 4; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    terrain->triangleCount = -1;
    Submission submitted = DrawInFeedback(mode);
    ASSERT_FALSE(submitted.overflow);
    EXPECT_EQ(terrain->triangleCount, kTerrainTriangles);
    EXPECT_TRUE(SortedKeys(submitted) == wholeMesh);
    ExpectCornersOfMode(mode, submitted);
  }
}

TEST_F(DrawModesTest, BeforeAnySpanComputationNothingIsDrawn) {
  mainCamera->changeState = 0;
  for (int mode = 2; mode <= 4; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    terrain->Kresli_display();
    Submission submitted = DrawInFeedback(mode);
    EXPECT_EQ(terrain->triangleCount, 0);
    EXPECT_EQ(submitted.triangles.size() + submitted.degenerate, 0u);
  }
}

// --- Images ---

// Images are drawn in tiles of the context's size, so a 64 x 64 context gives tiles x 64 pixels
// a side; each tile narrows the projection to its part of the screen.
constexpr int kTileSide = 64;

struct Image {
  int side;
  std::vector<unsigned char> rgba;
  const unsigned char *At(int x, int y) const { return &rgba[4 * (std::size_t(y) * side + x)]; }
};

Image Render(int tiles, const std::function<void()> &loadProjection, const std::function<void()> &loadView,
             const std::function<void()> &draw) {
  Image image{tiles * kTileSide, {}};
  image.rgba.resize(std::size_t(image.side) * image.side * 4);
  std::vector<unsigned char> tile(kTileSide * kTileSide * 4);
  glViewport(0, 0, kTileSide, kTileSide);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (int ty = 0; ty < tiles; ++ty) {
    for (int tx = 0; tx < tiles; ++tx) {
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      glTranslated(tiles - 1 - 2 * tx, tiles - 1 - 2 * ty, 0.0);
      glScaled(tiles, tiles, 1.0);
      loadProjection();
      glMatrixMode(GL_MODELVIEW);
      loadView();
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      draw();
      glFinish();
      glReadPixels(0, 0, kTileSide, kTileSide, GL_RGBA, GL_UNSIGNED_BYTE, tile.data());
      for (int y = 0; y < kTileSide; ++y)
        std::copy_n(&tile[std::size_t(y) * kTileSide * 4], kTileSide * 4,
                    &image.rgba[4 * ((std::size_t(ty) * kTileSide + y) * image.side + tx * kTileSide)]);
    }
  }
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  return image;
}

int DifferingPixels(const Image &a, const Image &b) {
  int count = 0;
  for (std::size_t i = 0; i < a.rgba.size(); i += 4)
    count += !std::equal(&a.rgba[i], &a.rgba[i] + 4, &b.rgba[i]);
  return count;
}

int PixelsOfColour(const Image &image, const unsigned char *rgba) {
  int count = 0;
  for (std::size_t i = 0; i < image.rgba.size(); i += 4)
    count += std::equal(rgba, rgba + 4, &image.rgba[i]);
  return count;
}

// The screen's projection for a square window, as the viewer sets it.
void LoadPerspective() {
  gluPerspective(kDegreesFactor * std::atan(std::tan(kHalfFieldOfView)), 1.0, 0.1, 150.0);
}

void LoadMainCameraView() {
  const Vector3 &p = mainCamera->position;
  const Vector3 &d = mainCamera->direction;
  const bool vertical = std::fabs(d.y) > 0.999f; // The world's up is then no use as the view's up.
  glLoadIdentity();
  gluLookAt(p.x, p.y, p.z, p.x + d.x, p.y + d.y, p.z + d.z, 0.0, vertical ? 0.0 : 1.0, vertical ? -1.0 : 0.0);
}

// A texture whose every texel differs from its neighbours, so that a wrong texture coordinate
// shows; nearest filtering keeps the image exact.
GLuint MakeTexture(int side, const std::function<void(int, int, unsigned char *)> &texel) {
  std::vector<unsigned char> pixels(std::size_t(side) * side * 3);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      texel(x, y, &pixels[3 * (std::size_t(y) * side + x)]);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, side, side, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  return name;
}

class DrawModesImageTest : public DrawModesTest {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DrawModesTest::SetUp());
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    pattern_ = MakeTexture(64, [](int x, int y, unsigned char *rgb) {
      rgb[0] = static_cast<unsigned char>(x * 4);
      rgb[1] = static_cast<unsigned char>(y * 4);
      rgb[2] = static_cast<unsigned char>(((x ^ y) & 7) * 32);
    });
  }
  void TearDown() override {
    glDeleteTextures(1, &pattern_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    DrawModesTest::TearDown();
  }

  Image RenderMode(int mode) {
    drawMode = mode;
    return Render(4, LoadPerspective, LoadMainCameraView, [this] {
      glBindTexture(GL_TEXTURE_2D, pattern_);
      DrawTerrain();
    });
  }

  GLuint pattern_ = 0;
};

TEST_F(DrawModesImageTest, ArrayElementsAndImmediateModeFromTheArraysGiveTheSameImage) {
  const unsigned char background[4] = {0, 0, 0, 0};
  for (const CameraPose &pose : TestPoses()) {
    SCOPED_TRACE(pose.name);
    ApplyPose(pose);
    drawMode = 3;
    DrawTerrain(); // Refreshes the spans once; both images are drawn from them.
    mainCamera->changeState = 0;
    Image arrayElements = RenderMode(3);
    Image fromArrays = RenderMode(4);
    EXPECT_EQ(DifferingPixels(arrayElements, fromArrays), 0);
    if (terrain->triangleCount > 0) {
      EXPECT_LT(PixelsOfColour(arrayElements, background), int(arrayElements.rgba.size() / 4));
    }
  }
}

TEST_F(DrawModesImageTest, WithEveryRowFullArrayElementsDrawWhatTheDisplayListDraws) {
  const char *poses[] = {"start pose", "looking down at 45 degrees", "oblique, slightly down"};
  for (const char *name : poses) {
    SCOPED_TRACE(name);
    auto pose = std::find_if(TestPoses().begin(), TestPoses().end(),
                             [name](const CameraPose &p) { return std::string(p.name) == name; });
    ASSERT_NE(pose, TestPoses().end());
    ApplyPose(*pose);
    mainCamera->changeState = 0;
    SetAllSpans(0, kRowVertices);
    Image list = RenderMode(1);
    Image arrayElements = RenderMode(3);
    EXPECT_EQ(DifferingPixels(list, arrayElements), 0);
  }
}

// Mode 2 from straight above, orthographic, one cell to every 2 x 2 pixels: each pixel shows one
// quarter of one cell. Each class has its own 2 x 2 texture, so a pixel tells the class and the
// texel that the cell's texture coordinates put there.
TEST_F(DrawModesImageTest, GlBeginShowsTheTextureOfEachCellsClassOnceInEveryCell) {
  GLuint classTextures[5] = {};
  unsigned int saved[kTextureCount];
  std::copy_n(textureNames, kTextureCount, saved);
  for (int groundClass = 1; groundClass <= 4; ++groundClass) {
    classTextures[groundClass] = MakeTexture(2, [groundClass](int s, int t, unsigned char *rgb) {
      rgb[0] = static_cast<unsigned char>(60 * groundClass);
      rgb[1] = static_cast<unsigned char>(100 + 100 * s);
      rgb[2] = static_cast<unsigned char>(100 + 100 * t);
    });
    textureNames[groundClass] = classTextures[groundClass];
  }
  glBindTexture(GL_TEXTURE_2D, 0);

  // Rows cut in assorted ways, some empty, one a single column, some invisible.
  for (int e = 0; e < kTerrainRows; ++e) {
    terrain->spanFirst[e] = 2 * ((e * 7) % 9);
    terrain->spanEnd[e] = kRowVertices - 2 * ((e * 5) % 13);
    terrain->spanVisible[e] = e % 11 != 5;
  }
  terrain->spanFirst[40] = 300, terrain->spanEnd[40] = 200;
  terrain->spanFirst[41] = 300, terrain->spanEnd[41] = 302;
  mainCamera->changeState = 0;
  drawMode = 2;
  constexpr int kTiles = 8;
  Image image = Render(
      kTiles, [] { glOrtho(-50.0, 50.0, -50.0, 50.0, 1.0, 300.0); },
      [] {
        glLoadIdentity();
        gluLookAt(0.0, 150.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -1.0); // Screen up is -z.
      },
      DrawTerrain);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(GLuint(bound), classTextures[4]);

  int wrong = 0;
  for (int e = 0; e < kTerrainRows; ++e) {
    const bool drawn = terrain->spanVisible[e] != 0;
    for (int k = 0; k < kTerrainColumns; ++k) {
      const bool inSpan = drawn && k >= terrain->spanFirst[e] / 2 && k <= terrain->spanEnd[e] / 2 - 2;
      for (int quarter = 0; quarter < 4; ++quarter) {
        const int qx = quarter % 2, qz = quarter / 2; // Toward +x, toward +z (the far edge).
        const unsigned char *pixel = image.At(2 * k + qx, 2 * (255 - e) + (1 - qz));
        unsigned char expected[3] = {0, 0, 0};
        if (inSpan) {
          const int s = (k % 2 == 0) ? qx : 1 - qx; // Odd cells are mirrored.
          const int t = 1 - qz;                     // t is 1 on the near edge.
          expected[0] = static_cast<unsigned char>(60 * TestClass(k, e));
          expected[1] = static_cast<unsigned char>(100 + 100 * s);
          expected[2] = static_cast<unsigned char>(100 + 100 * t);
        }
        if (!std::equal(expected, expected + 3, pixel) && ++wrong <= 5)
          ADD_FAILURE() << "row " << e << " cell " << k << " quarter " << quarter << ": " << int(pixel[0])
                        << " " << int(pixel[1]) << " " << int(pixel[2]);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  glDeleteTextures(4, classTextures + 1);
  std::copy_n(saved, kTextureCount, textureNames);
}

// --- The dispatch ---

struct Spans {
  int first[kTerrainRows];
  int end[kTerrainRows];
  int visible[kTerrainRows];
};

Spans TerrainSpans() {
  Spans spans;
  std::copy_n(terrain->spanFirst, kTerrainRows, spans.first);
  std::copy_n(terrain->spanEnd, kTerrainRows, spans.end);
  std::copy_n(terrain->spanVisible, kTerrainRows, spans.visible);
  return spans;
}

bool operator==(const Spans &a, const Spans &b) {
  return std::equal(a.first, a.first + kTerrainRows, b.first) &&
         std::equal(a.end, a.end + kTerrainRows, b.end) &&
         std::equal(a.visible, a.visible + kTerrainRows, b.visible);
}

// The spans of the two operations for the main camera as it stands, with radius 40.
Spans SpansOfMainCamera() {
  Spans spans;
  const RowSpanArrays arrays{spans.first, spans.end, spans.visible};
  const bool s = KeyState[kKeyS] != 0, shift = KeyState[VK_SHIFT] != 0;
  ComputeRowSpans(arrays, mainCamera->position, mainCamera->direction, s, shift);
  TrimRowSpans(arrays, 40.0f, mainCamera->position, mainCamera->direction, s, shift);
  return spans;
}

const CameraPose &Pose(int index) { return TestPoses()[std::size_t(index)]; }

TEST_F(DrawModesTest, SpansAreRefreshedOnlyWhenTheMainCameraChanged) {
  ApplyPose(Pose(0));
  mainCamera->changeState = 2; // As after a reset.
  drawMode = 4;
  DrawTerrain();
  const Spans startSpans = SpansOfMainCamera();
  ASSERT_TRUE(TerrainSpans() == startSpans);
  const int startCount = terrain->triangleCount;
  ASSERT_GT(startCount, 0);

  // The camera moves but reports no change: neither a mode change nor any mode refreshes.
  ApplyPose(Pose(4));
  mainCamera->changeState = 0;
  ASSERT_FALSE(SpansOfMainCamera() == startSpans);
  for (int mode : {2, 3, 4, 1, 3}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    drawMode = mode;
    DrawTerrain();
    EXPECT_TRUE(TerrainSpans() == startSpans);
    EXPECT_EQ(terrain->triangleCount, mode == 1 ? kTerrainTriangles : startCount);
  }

  for (int mode = 2; mode <= 4; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    ApplyPose(Pose(mode + 2));
    DrawTerrain();
    EXPECT_TRUE(TerrainSpans() == SpansOfMainCamera());
  }
}

// The program may start in mode 1, or walk in it, before a culled mode is chosen: the change that
// a frame of another mode saw is not lost, the first culled frame draws the pose of the camera.
TEST_F(DrawModesTest, ACameraChangeSeenInAnotherModeRefreshesTheSpansAtTheNextCulledFrame) {
  for (int other : {1, 0, 7}) {
    for (int culled = 2; culled <= 4; ++culled) {
      SCOPED_TRACE("mode " + std::to_string(other) + ", then mode " + std::to_string(culled));
      ApplyPose(Pose(0));
      drawMode = culled;
      DrawTerrain();
      const Spans before = TerrainSpans();

      ApplyPose(Pose(4)); // Reports the change.
      drawMode = other;
      DrawTerrain();
      mainCamera->changeState = 0; // The passes after it see the camera still.
      DrawTerrain();
      ASSERT_TRUE(TerrainSpans() == before);

      drawMode = culled;
      DrawTerrain();
      const Spans now = SpansOfMainCamera();
      ASSERT_FALSE(now == before);
      EXPECT_TRUE(TerrainSpans() == now);

      // Caught up once: a camera that then moves without reporting it keeps these spans.
      ApplyPose(Pose(5));
      mainCamera->changeState = 0;
      DrawTerrain();
      EXPECT_TRUE(TerrainSpans() == now);
    }
  }
}

TEST_F(DrawModesTest, OtherModesDrawNothingAndKeepTheCountAndTheSpans) {
  ApplyPose(Pose(1));
  SetAllSpans(10, 20);
  const Spans marked = TerrainSpans();
  for (int mode : {0, 5, 6, 7, 8, 9, 10, 1}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    terrain->triangleCount = 4321;
    mainCamera->changeState = 1;
    Submission submitted = DrawInFeedback(mode);
    EXPECT_TRUE(TerrainSpans() == marked);
    if (mode == 1) {
      EXPECT_EQ(terrain->triangleCount, kTerrainTriangles);
      EXPECT_EQ(long(submitted.triangles.size()), kTerrainTriangles);
    } else {
      EXPECT_EQ(terrain->triangleCount, 4321);
      EXPECT_EQ(submitted.triangles.size() + submitted.degenerate, 0u);
    }
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
