/*
 * Checks the terrain mesh and the ways of drawing it against a real OpenGL context, with a
 * scripted backend that records message boxes. A test writes a height map, builds the global
 * heightField and then the global terrain from it, and reads the terrain's arrays back directly.
 * What the display list holds can't be read that way, so CallInFeedback replays it in feedback
 * mode and sums up the triangles that come out. The last tests make chosen array allocations fail
 * and check what the half-built terrain still does. Globals and GL state are shared between tests,
 * so the fixture resets them before a test and frees the objects after it.
 */
#include "terrain/terrain.h"

#include "core/key_state.h"
#include "failing_allocation.h"
#include "height_map_fixture.h"
#include "platform/scripted/scripted.h"
#include "process_gl_context.h"
#include "scene/scene.h"
#include "terrain/height_field.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kMeshVertices = kTerrainRows * kRowVertices;
// The failure tests name an allocation by its size in bytes, so these must equal what Terrain
// requests. With 256 rows of 514 vertices they come to 1579008, 1052672 and 262144, which differ,
// so a size picks out one mesh array.
constexpr std::size_t kVertexBytes = kMeshVertices * 3 * sizeof(float);
constexpr std::size_t kTexCoordBytes = kMeshVertices * 2 * sizeof(float);
constexpr std::size_t kClassBytes = kTerrainRows * kTerrainColumns * sizeof(int);

// Samples spread over all four ground classes, and not aligned with the mesh's cells.
int Sample(int i, int j) { return (i * 3 + j * 5 + (i * j) % 17) % 256; }

// Owns the globals terrain and heightField for the length of a test; a test may delete either
// early if it also sets the pointer to null.
class TerrainTest : public ::testing::Test {
protected:
  void SetUp() override {
    scripted::Reset();
    ResetProgramState();
    ASSERT_TRUE(gl_.Ok()) << gl_.Error();
    ASSERT_TRUE(gl_.MakeCurrent()); // The backend's reset releases the current context.
  }
  void TearDown() override {
    // The terrain goes while the context is still current, because its destructor deletes a
    // display list. The null pointers keep a later delete harmless.
    delete terrain;
    terrain = nullptr;
    delete heightField;
    heightField = nullptr;
  }

  // Builds the field and the mesh in the context, as scene setup does.
  void Build(const std::vector<unsigned char> *file) {
    // A null file gives a directory without a height map. The directory has to stand before
    // HeightField is constructed, and the field before the terrain that takes its heights from it.
    // A failed ASSERT here leaves just this helper, hence the ASSERT_NO_FATAL_FAILURE around the
    // calls.
    directory_ = file ? std::make_unique<HeightMapDirectory>(*file) : std::make_unique<HeightMapDirectory>();
    ASSERT_TRUE(directory_->Ok());
    heightField = new HeightField;
    terrain = new Terrain;
  }

  // One context serves the whole process; SetUp has to make it current again after the backend's
  // reset.
  HeadlessGlContext &gl_ = ProcessGlContext();
  std::unique_ptr<HeightMapDirectory> directory_;
};

// An element counts vertices, not floats: element 2 starts at float 6 here and at float 4 in
// TexCoord.
const float *Vertex(int element) { return terrain->vertices + 3 * element; }
const float *TexCoord(int element) { return terrain->texCoords + 2 * element; }

TEST_F(TerrainTest, VerticesFollowTheGridAndTheHeightField) {
  std::vector<unsigned char> map = MakeHeightMap(Sample);
  ASSERT_NO_FATAL_FAILURE(Build(&map));
  ASSERT_NE(terrain->vertices, nullptr);
  ASSERT_NE(terrain->texCoords, nullptr);
  EXPECT_TRUE(scripted::MessageBoxes().empty());
  EXPECT_EQ(KeyState[VK_ESCAPE], 0);

  // Element 1 is the far edge of column 0, one cell on: z = -50 + 100/256 = -49.609375, while t
  // falls from 1 to 255/256. These fractions are exact in binary, so the comparisons need no
  // tolerance.
  struct Corner {
    int element;
    float x, z, s, t;
  } corners[] = {
      {0, -50.0f, -50.0f, 0.0f, 1.0f},
      {1, -50.0f, -49.609375f, 0.0f, 255.0f / 256.0f},
      {kMeshVertices - 1, 50.0f, 50.0f, 1.0f, 0.0f},
  };
  for (const Corner &c : corners) {
    SCOPED_TRACE(c.element);
    EXPECT_EQ(Vertex(c.element)[0], c.x);
    EXPECT_EQ(Vertex(c.element)[1], heightField->HeightAt(c.x, c.z));
    EXPECT_EQ(Vertex(c.element)[2], c.z);
    EXPECT_EQ(TexCoord(c.element)[0], c.s);
    EXPECT_EQ(TexCoord(c.element)[1], c.t);
  }
  // Ties heights to the samples themselves, not just to HeightAt. There are 257 vertex columns but
  // 256 samples, so the last corner takes the last sample: (765 + 1275 + 0) % 256 = 248, a height
  // of 24.8.
  EXPECT_EQ(Vertex(0)[1], Sample(0, 0) * 0.1f);
  EXPECT_EQ(Vertex(kMeshVertices - 1)[1], Sample(255, 255) * 0.1f);

  // Every vertex: column k of row e, near edge for even j and far edge for odd j.
  int wrong = 0;
  for (int e = 0; e < kTerrainRows; ++e) {
    for (int j = 0; j < kRowVertices; ++j) {
      // Vertices zigzag between the two edges of a row: j = 5 gives column 2 on the far edge,
      // which in row 0 is x = -49.21875, z = -49.609375.
      int k = j / 2;
      int edge = j % 2;
      double x = -50.0 + k * 100.0 / 256.0;
      double z = -50.0 + (e + edge) * 100.0 / 256.0;
      const float *v = Vertex(e * kRowVertices + j);
      const float *t = TexCoord(e * kRowVertices + j);
      bool ok = v[0] == x && v[2] == z && v[1] == heightField->HeightAt(v[0], v[2]) && t[0] == k / 256.0 &&
                t[1] == (256 - e - edge) / 256.0;
      // Counts each wrong vertex but reports the first five, so a broken mesh doesn't flood the
      // log with over a hundred thousand failures.
      if (!ok && ++wrong <= 5)
        ADD_FAILURE() << "row " << e << " vertex " << j;
    }
  }
  EXPECT_EQ(wrong, 0);

  // Rows share no vertices, but each far edge repeats the next row's near edge exactly.
  for (int e = 0; e + 1 < kTerrainRows; ++e) {
    for (int k = 0; k <= kTerrainColumns; ++k) {
      // For row 2, column 3 the far vertex is 2 * 514 + 7 = 1035 and its twin 3 * 514 + 6 = 1548.
      // They are compared byte by byte, since any difference in position could open a crack
      // between rows.
      int far = e * kRowVertices + 2 * k + 1;
      int near = (e + 1) * kRowVertices + 2 * k;
      ASSERT_EQ(std::memcmp(Vertex(far), Vertex(near), 3 * sizeof(float)), 0) << e << ", " << k;
      ASSERT_EQ(std::memcmp(TexCoord(far), TexCoord(near), 2 * sizeof(float)), 0) << e << ", " << k;
    }
  }
}

TEST_F(TerrainTest, CellsTakeTheGroundClassOfTheirOwnColumnAndRow) {
  std::vector<unsigned char> map = MakeHeightMap(Sample);
  map[7 * 256 + 5] = 120;   // Cell 5 of row 7: class 1.
  map[200 * 256 + 9] = 180; // Cell 9 of row 200: class 3.
  map[3 * 256 + 250] = 230; // Cell 250 of row 3: class 4.
  map[0] = 40;              // Cell 0 of row 0: class 2.
  ASSERT_NO_FATAL_FAILURE(Build(&map));
  ASSERT_NE(terrain->groundClasses, nullptr);
  // The cells lie off the diagonal, so swapping row and column would read another cell: 7 * 256 +
  // 5 is not 5 * 256 + 7.
  EXPECT_EQ(terrain->groundClasses[7 * 256 + 5], 1);
  EXPECT_EQ(terrain->groundClasses[200 * 256 + 9], 3);
  EXPECT_EQ(terrain->groundClasses[3 * 256 + 250], 4);
  EXPECT_EQ(terrain->groundClasses[0], 2);
  // Classes run from 1 to 4 and index this directly; slot 0 stays unused.
  int seen[5] = {};
  for (int e = 0; e < kTerrainRows; ++e) {
    for (int k = 0; k < kTerrainColumns; ++k) {
      int groundClass = terrain->groundClasses[e * 256 + k];
      ASSERT_EQ(groundClass, heightField->GroundClassAt(k, e)) << e << ", " << k;
      ++seen[groundClass];
    }
  }
  for (int groundClass = 1; groundClass <= 4; ++groundClass)
    EXPECT_GT(seen[groundClass], 0) << groundClass;
}

TEST_F(TerrainTest, StartsWithEveryRowInvisibleAndLeavesTheClientArraysOff) {
  std::vector<unsigned char> map = MakeHeightMap(Sample);
  ASSERT_NO_FATAL_FAILURE(Build(&map));
  ASSERT_NE(terrain->spanFirst, nullptr);
  ASSERT_NE(terrain->spanEnd, nullptr);
  ASSERT_NE(terrain->spanVisible, nullptr);
  for (int e = 0; e < kTerrainRows; ++e) {
    EXPECT_EQ(terrain->spanFirst[e], 0) << e;
    // 514 is one past the last vertex of a row, two for each of its 257 columns: the span is whole
    // although the row is invisible.
    EXPECT_EQ(terrain->spanEnd[e], 514) << e;
    EXPECT_EQ(terrain->spanVisible[e], 0) << e;
  }
  EXPECT_EQ(terrain->triangleCount, 0);
  EXPECT_NE(terrain->listId, 0u);
  EXPECT_TRUE(glIsList(terrain->listId));

  // Only the routines that draw from client arrays turn them on, so nothing else draws with them.
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));

  // Copied first, because the member is gone once the terrain is deleted and the list must then be
  // gone too.
  GLuint list = terrain->listId;
  delete terrain;
  terrain = nullptr;
  EXPECT_FALSE(glIsList(list));
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TerrainTest, ClientArraysHoldTheGivenArraysWhileTheyLiveAndTurnThemOffAfter) {
  std::vector<float> positions(9), texCoords(6);
  {
    // The inner block ends this object's life, and with it the enabled state, before the checks
    // below. Nothing is drawn from the two small buffers.
    const ClientArrays arrays(positions.data(), texCoords.data());
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    void *pointer = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, positions.data());
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, texCoords.data());
    GLint size = 0, type = 0, stride = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_SIZE, &size);
    glGetIntegerv(GL_VERTEX_ARRAY_TYPE, &type);
    glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &stride);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(type, GL_FLOAT);
    EXPECT_EQ(stride, 0);
    glGetIntegerv(GL_TEXTURE_COORD_ARRAY_SIZE, &size);
    glGetIntegerv(GL_TEXTURE_COORD_ARRAY_TYPE, &type);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(type, GL_FLOAT);
  }
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // The array-element mode draws the whole mesh through them and leaves them off again.
  std::vector<unsigned char> map = MakeHeightMap(Sample);
  ASSERT_NO_FATAL_FAILURE(Build(&map));
  // Construction leaves the rows invisible with full spans, so setting the flags is enough to have
  // 256 * 512 = 131072 triangles drawn.
  std::fill(terrain->spanVisible, terrain->spanVisible + kTerrainRows, 1);
  terrain->Kresli_ArrayElement();
  EXPECT_EQ(terrain->triangleCount, kTerrainTriangles);
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Moments of the corners of a set of triangles: enough to tell one mesh from another, not only
// their number. x, y, z in world units; s, t texture coordinates.
constexpr int kMoments = 8;
// Adds one corner to the running sums, which don't depend on the order of triangles or corners.
// The products tie coordinates together: swapping two heights keeps the sum of y but changes that
// of x * y. The magnitude, skipped when null, gives the scale for a rounding tolerance.
void AddMoments(double x, double y, double z, double s, double t, double *sum, double *magnitude) {
  const double terms[kMoments] = {x, y, z, x * y, y * z, x * z, x * s, z * t};
  for (int i = 0; i < kMoments; ++i) {
    sum[i] += terms[i];
    if (magnitude != nullptr)
      magnitude[i] += std::fabs(terms[i]);
  }
}

// Triangles that a display list submits, caught in feedback mode.
struct Submitted {
  long triangles = 0;  // With an area.
  long degenerate = 0; // Zero area: Mesa's joins between the strips of a list.
  double moments[kMoments] = {};
  // The feedback buffer was too small; the counts and moments then stay zero and mean nothing.
  bool overflow = false;
};

// The model-view scales the terrain's box into the clip volume, so nothing is clipped; window
// coordinates are then mapped back to world units.
constexpr double kScale = 1.0 / 64.0;

// Replays the list without rasterizing it and parses the records it leaves. Assumes a square
// viewport at the origin and the default depth range. Leaves the projection at identity and the
// scale on the model-view matrix, so a caller that draws afterwards must reload the latter.
Submitted CallInFeedback(GLuint list, int viewport) {
  constexpr int kPerVertex = 3 + 4 + 4;            // GL_3D_COLOR_TEXTURE: x, y, z, RGBA, s, t, r, q.
  constexpr int kPerTriangle = 2 + 3 * kPerVertex; // Token, vertex count, vertices.
  // A triangle takes 35 floats. The spare 5% has room for about 6500 joins, above the 4096 that
  // the display list test allows.
  std::vector<GLfloat> buffer(static_cast<std::size_t>(kTerrainTriangles * 1.05) * kPerTriangle);
  // GL wants the buffer set before feedback mode is entered.
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
  glRenderMode(GL_FEEDBACK);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Takes -50..50 to -0.78..0.78; with an identity projection, z has to fit as well as x and y.
  glScaled(kScale, kScale, kScale);
  glCallList(list);
  // Leaving feedback mode returns the number of floats written, or a negative number if they
  // didn't fit.
  GLint values = glRenderMode(GL_RENDER);

  Submitted result;
  if (values < 0) {
    result.overflow = true;
    return result;
  }
  double half = viewport / 2.0;
  for (GLint at = 0; at < values;) {
    if (buffer[at] != GL_POLYGON_TOKEN) {
      ADD_FAILURE() << "unexpected feedback token " << buffer[at];
      break;
    }
    int count = static_cast<int>(buffer[at + 1]);
    const GLfloat *corner = &buffer[at + 2];
    // Steps to the next record before the checks below, so that a continue can't read the same one
    // again.
    at += 2 + count * kPerVertex;
    if (count != 3) {
      ADD_FAILURE() << "polygon of " << count << " vertices";
      continue;
    }
    double p[3][3];
    for (int c = 0; c < 3; ++c) {
      const GLfloat *v = corner + c * kPerVertex;
      // Undoes viewport and scale: with a viewport of 64, window x = 7 gives (7 / 32 - 1) * 64 =
      // -50. Depth runs from 0 to 1, hence the different formula for z.
      p[c][0] = (v[0] / half - 1.0) / kScale;
      p[c][1] = (v[1] / half - 1.0) / kScale;
      p[c][2] = (v[2] * 2.0 - 1.0) / kScale;
    }
    double a[3], b[3];
    for (int i = 0; i < 3; ++i) {
      a[i] = p[1][i] - p[0][i];
      b[i] = p[2][i] - p[0][i];
    }
    // The length of the cross product is twice the area. Half of a flat cell gives 0.390625
    // squared, about 0.153, far above the limit.
    double cross =
        std::hypot(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
    // A real cell's triangle spans half of 0.39 x 0.39 at least; a join repeats a vertex.
    if (cross < 1e-3) {
      ++result.degenerate;
      continue;
    }
    ++result.triangles;
    for (int c = 0; c < 3; ++c) {
      const GLfloat *v = corner + c * kPerVertex;
      // Texture s and t follow three coordinates and four colour values, hence 7 and 8.
      AddMoments(p[c][0], p[c][1], p[c][2], v[7], v[8], result.moments, nullptr);
    }
  }
  return result;
}

TEST_F(TerrainTest, DisplayListSubmitsEveryTriangleOfTheMesh) {
  std::vector<unsigned char> map = MakeHeightMap(Sample);
  ASSERT_NO_FATAL_FAILURE(Build(&map));
  ASSERT_NE(terrain->vertices, nullptr);

  Submitted submitted = CallInFeedback(terrain->listId, gl_.Width());
  ASSERT_FALSE(submitted.overflow);
  EXPECT_EQ(submitted.triangles, kTerrainTriangles);
  EXPECT_LT(submitted.degenerate, 4096);

  // The strips' triangles are vertices t, t + 1, t + 2 of each row; their corners' moments must
  // match what came back, so the list holds this mesh and not just as many triangles.
  double expected[kMoments] = {};
  double magnitude[kMoments] = {};
  for (int e = 0; e < kTerrainRows; ++e) {
    // A strip of 514 vertices makes 512 triangles. Every other one has reversed winding, which the
    // moments ignore.
    for (int t = 0; t < 2 * kTerrainColumns; ++t) {
      for (int c = 0; c < 3; ++c) {
        const float *v = Vertex(e * kRowVertices + t + c);
        const float *uv = TexCoord(e * kRowVertices + t + c);
        AddMoments(v[0], v[1], v[2], uv[0], uv[1], expected, magnitude);
      }
    }
  }
  for (int i = 0; i < kMoments; ++i) {
    // Window coordinates are single precision: about 1e-7 of the viewport per corner.
    EXPECT_NEAR(submitted.moments[i], expected[i], 1e-5 * magnitude[i]) << "moment " << i;
  }

  // Empty spans and hidden rows must make no difference: the display list mode draws the whole
  // mesh whatever they say. The count is cleared first so that the call has to set it.
  terrain->triangleCount = 0;
  for (int e = 0; e < kTerrainRows; ++e) {
    terrain->spanVisible[e] = e % 2;
    terrain->spanFirst[e] = 100;
    terrain->spanEnd[e] = 50;
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  terrain->Kresli_display();
  EXPECT_EQ(terrain->triangleCount, 131072);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TerrainTest, MissingHeightFileStillBuildsAFlatMesh) {
  ASSERT_NO_FATAL_FAILURE(Build(nullptr));
  ASSERT_EQ(scripted::MessageBoxes().size(), 1u);
  EXPECT_EQ(scripted::MessageBoxes()[0].caption, "Chyba");
  ASSERT_NE(terrain->vertices, nullptr);
  for (int element = 0; element < kMeshVertices; ++element)
    ASSERT_EQ(Vertex(element)[1], 0.0f) << element;
  // Height 0 falls in class 2, so the flat ground has a single class.
  for (int cell = 0; cell < kTerrainRows * kTerrainColumns; ++cell)
    ASSERT_EQ(terrain->groundClasses[cell], 2) << cell;
  EXPECT_EQ(CallInFeedback(terrain->listId, gl_.Width()).triangles, kTerrainTriangles);
}

TEST_F(TerrainTest, NoMemoryForAMeshArrayLeavesAnEmptyListAndNoClientArrays) {
  struct Case {
    const char *what;
    std::vector<std::size_t> failing;
  } cases[] = {
      {"vertices", {kVertexBytes}},
      {"texture coordinates", {kTexCoordBytes}},
      {"ground classes", {kClassBytes}},
      {"all three", {kVertexBytes, kTexCoordBytes, kClassBytes}},
  };
  std::vector<unsigned char> map = MakeHeightMap(Sample);
  HeightMapDirectory directory(map);
  ASSERT_TRUE(directory.Ok());
  // Built before any failure is armed, so that the failures hit the terrain's arrays. Build can't
  // be used here because it constructs both objects in one go.
  heightField = new HeightField;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Also clears the recorded message boxes, so that each case can expect exactly one.
    scripted::Reset();
    ASSERT_TRUE(gl_.MakeCurrent()); // The backend's reset releases the current context.
    ResetProgramState();
    FailArrayAllocations(c.failing);
    terrain = new Terrain;
    // Nothing pending means that the constructor asked for each failing size. In the last case it
    // therefore goes on after the first failure, yet shows one box.
    EXPECT_EQ(PendingAllocationFailures(), 0);

    ASSERT_EQ(scripted::MessageBoxes().size(), 1u);
    EXPECT_EQ(scripted::MessageBoxes()[0].text, "Chyba");
    EXPECT_EQ(scripted::MessageBoxes()[0].caption, "Malo pamete");
    EXPECT_EQ(scripted::MessageBoxes()[0].type, MB_OK | MB_ICONERROR);
    EXPECT_EQ(KeyState[VK_ESCAPE], 1);

    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    ASSERT_NE(terrain->spanVisible, nullptr);
    EXPECT_EQ(terrain->spanVisible[0], 0);
    EXPECT_TRUE(glIsList(terrain->listId));
    Submitted submitted = CallInFeedback(terrain->listId, gl_.Width());
    EXPECT_EQ(submitted.triangles + submitted.degenerate, 0);

    glLoadIdentity();
    terrain->Kresli_display();
    // The count is the full mesh even though the list is empty: this mode reports a fixed number,
    // not a tally of what was drawn.
    EXPECT_EQ(terrain->triangleCount, 131072);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    delete terrain;
    terrain = nullptr;
  }
}

TEST_F(TerrainTest, NoMemoryForTheSpansLeavesTheMeshWhole) {
  std::vector<unsigned char> map = MakeHeightMap(Sample);
  HeightMapDirectory directory(map);
  ASSERT_TRUE(directory.Ok());
  heightField = new HeightField;
  // 1024 bytes, one int per row, is the size of a span array. Failing it must leave the three
  // pointers null together, so that no partial set is left to use.
  FailArrayAllocations({kTerrainRows * sizeof(int)});
  terrain = new Terrain;

  ASSERT_EQ(scripted::MessageBoxes().size(), 1u);
  EXPECT_EQ(scripted::MessageBoxes()[0].caption, "Malo pamete");
  EXPECT_EQ(KeyState[VK_ESCAPE], 1);
  EXPECT_EQ(terrain->spanFirst, nullptr);
  EXPECT_EQ(terrain->spanEnd, nullptr);
  EXPECT_EQ(terrain->spanVisible, nullptr);
  // The list is built from the mesh arrays alone and stays complete without spans.
  EXPECT_EQ(CallInFeedback(terrain->listId, gl_.Width()).triangles, kTerrainTriangles);
}

} // namespace
