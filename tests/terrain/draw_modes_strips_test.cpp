// The strips that modes 2 to 4 issue for single rows, vertex by vertex. The fixture installs a
// table of GL calls (draw_mode_calls.h) that records each call the modes make and passes it on to
// Mesa, so the strips without triangles that feedback cannot show are seen too.
#include "draw_modes_support.h"

#include "camera/camera.h"
#include "scene/frame.h"
#include "scene/scene.h"
#include "scene/textures.h"
#include "terrain/draw_mode_calls.h"
#include "terrain/terrain.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Call {
  enum Kind { Begin, End, Element, Vertex, TexCoordPair, TexCoordArray, Bind } kind;
  long value; // Mode, element, array element, texture name.
  float s, t;
};

bool recording = false;
std::vector<Call> calls;

void Record(Call call) {
  if (recording)
    calls.push_back(call);
}

long VertexElement(const GLfloat *v) { return long(v - terrain->vertices) / 3; }

} // namespace

namespace {

// GL's own calls, which each recording call passes on to.
const DrawModeCalls gl = GlDrawModeCalls();

void APIENTRY RecordBegin(GLenum mode) {
  Record({Call::Begin, long(mode), 0, 0});
  gl.begin(mode);
}
void APIENTRY RecordEnd() {
  Record({Call::End, 0, 0, 0});
  gl.end();
}
void APIENTRY RecordArrayElement(GLint i) {
  Record({Call::Element, i, 0, 0});
  gl.arrayElement(i);
}
void APIENTRY RecordVertex3fv(const GLfloat *v) {
  if (recording)
    Record({Call::Vertex, VertexElement(v), 0, 0});
  gl.vertex3fv(v);
}
void APIENTRY RecordTexCoord2f(GLfloat s, GLfloat t) {
  Record({Call::TexCoordPair, 0, s, t});
  gl.texCoord2f(s, t);
}
void APIENTRY RecordTexCoord2fv(const GLfloat *v) {
  if (recording)
    Record({Call::TexCoordArray, long(v - terrain->texCoords) / 2, 0, 0});
  gl.texCoord2fv(v);
}
void APIENTRY RecordBindTexture(GLenum target, GLuint texture) {
  if (target == GL_TEXTURE_2D)
    Record({Call::Bind, long(texture), 0, 0});
  gl.bindTexture(target, texture);
}

constexpr DrawModeCalls kRecordingCalls = {RecordBegin,      RecordEnd,        RecordArrayElement,
                                           RecordVertex3fv,  RecordTexCoord2f, RecordTexCoord2fv,
                                           RecordBindTexture};

} // namespace

namespace {

// One triangle strip: the ground class whose texture was bound for it (0 when the mode binds
// none), its first vertex index in the row and its number of vertices.
struct Strip {
  int groundClass;
  int first;
  int count;
  bool operator==(const Strip &o) const {
    return groundClass == o.groundClass && first == o.first && count == o.count;
  }
};

std::ostream &operator<<(std::ostream &out, const Strip &s) {
  return out << "{class " << s.groundClass << ", " << s.first << " +" << s.count << "}";
}

// Mode 2's texture coordinates by vertex index mod 4.
constexpr float kCellTexCoords[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};

// Turns the recorded calls of one mode into strips of consecutive vertices of one row, checking
// how each vertex was submitted: glArrayElement alone (3), glTexCoord2fv then glVertex3fv on the
// same element (4), glTexCoord2f from the table then glVertex3fv (2).
std::vector<Strip> StripsOf(int mode, int row, std::vector<GLuint> *binds) {
  std::vector<Strip> strips;
  int boundClass = 0;
  bool inside = false;
  int expectedNext = -1;
  const Call *texCoord = nullptr;
  for (const Call &call : calls) {
    switch (call.kind) {
    case Call::Bind:
      EXPECT_FALSE(inside) << "texture bound inside a strip";
      binds->push_back(GLuint(call.value));
      boundClass =
          int(std::find(textureNames, textureNames + kTextureCount, GLuint(call.value)) - textureNames);
      break;
    case Call::Begin:
      EXPECT_FALSE(inside);
      EXPECT_EQ(call.value, GL_TRIANGLE_STRIP);
      strips.push_back({mode == 2 ? boundClass : 0, -1, 0});
      inside = true;
      break;
    case Call::End:
      EXPECT_TRUE(inside);
      inside = false;
      break;
    case Call::TexCoordPair:
    case Call::TexCoordArray:
      EXPECT_EQ(texCoord, nullptr) << "two texture coordinates for one vertex";
      EXPECT_EQ(call.kind, mode == 2 ? Call::TexCoordPair : Call::TexCoordArray) << "mode " << mode;
      texCoord = &call;
      break;
    case Call::Element:
    case Call::Vertex: {
      EXPECT_EQ(call.kind, mode == 3 ? Call::Element : Call::Vertex) << "mode " << mode;
      EXPECT_TRUE(inside);
      if (!inside)
        break;
      const int j = int(call.value - long(row) * kRowVertices);
      EXPECT_TRUE(j >= 0 && j < kRowVertices) << "element " << call.value << " outside row " << row;
      Strip &strip = strips.back();
      if (strip.first < 0)
        strip.first = j;
      else
        EXPECT_EQ(j, expectedNext) << "vertices of a strip not consecutive";
      expectedNext = j + 1;
      ++strip.count;
      if (mode == 3) {
        EXPECT_EQ(texCoord, nullptr);
      } else if (texCoord == nullptr) {
        ADD_FAILURE() << "vertex " << j << " without a texture coordinate";
      } else if (mode == 4) {
        EXPECT_EQ(texCoord->value, call.value) << "texture coordinate of another vertex";
      } else {
        EXPECT_EQ(texCoord->s, kCellTexCoords[j % 4][0]) << j;
        EXPECT_EQ(texCoord->t, kCellTexCoords[j % 4][1]) << j;
      }
      texCoord = nullptr;
      break;
    }
    }
  }
  EXPECT_FALSE(inside);
  return strips;
}

struct Run {
  int firstCell;
  int groundClass;
};

struct RowCase {
  const char *name;
  int row, first, end, visible;
  std::vector<Run> runs;          // Classes of the row's cells; cells before the first run are of class 2.
  std::vector<Strip> classStrips; // What mode 2 draws, pass by pass.
};

class DrawModesStripsTest : public DrawModesTest {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DrawModesTest::SetUp());
    std::copy_n(textureNames, kTextureCount, saved_);
    glGenTextures(4, textureNames + 1);
    calls.reserve(4 * kTerrainRows * kRowVertices);
    mainCamera->changeState = 0;
    replaced_ = InstallDrawModeCalls(kRecordingCalls);
  }
  void TearDown() override {
    InstallDrawModeCalls(replaced_);
    glDeleteTextures(4, textureNames + 1);
    std::copy_n(saved_, kTextureCount, textureNames);
    DrawModesTest::TearDown();
  }

  // Draws in the mode through the dispatch and returns its strips; binds get the textures bound.
  std::vector<Strip> Draw(int mode, int row, std::vector<GLuint> *binds) {
    calls.clear();
    drawMode = mode;
    recording = true;
    DrawTerrain();
    recording = false;
    return StripsOf(mode, row, binds);
  }

  unsigned int saved_[kTextureCount];
  DrawModeCalls replaced_{};
};

TEST_F(DrawModesStripsTest, EachModeDrawsARowsSpanAsItsStrips) {
  const std::vector<RowCase> cases = {
      {"visible with an empty span", 7, 100, 50, 1, {}, {}},
      {"visible with first equal to end", 7, 60, 60, 1, {}, {}},
      {"invisible with a full span", 7, 0, 514, 0, {}, {}},
      {"one column: a strip of two vertices, no cell", 7, 40, 42, 1, {{0, 3}}, {}},
      {"full row of one class", 7, 0, 514, 1, {}, {{2, 0, 514}}},
      {"single cells between others",
       7,
       20,
       34,
       1,
       {{10, 1}, {12, 3}, {13, 1}, {14, 4}, {16, 3}, {17, 2}},
       {{1, 20, 6}, {1, 26, 4}, {3, 24, 4}, {4, 28, 6}}},
      {"right-edge column of the run's class", 7, 0, 20, 1, {{0, 4}}, {{4, 0, 20}}},
      {"right-edge column of another class", 7, 8, 20, 1, {{0, 4}, {9, 1}}, {{4, 8, 12}}},
      {"a run across the span's first cell", 7, 8, 20, 1, {{0, 1}, {6, 3}}, {{1, 8, 6}, {3, 12, 8}}},
      {"last row full, two runs", 255, 0, 514, 1, {{0, 3}, {100, 1}}, {{1, 200, 314}, {3, 0, 202}}},
  };
  for (const RowCase &c : cases) {
    SCOPED_TRACE(c.name);
    for (int e = 0; e < kTerrainRows; ++e)
      terrain->spanVisible[e] = 0;
    terrain->spanFirst[c.row] = c.first;
    terrain->spanEnd[c.row] = c.end;
    terrain->spanVisible[c.row] = c.visible;
    int *classes = terrain->groundClasses + c.row * kTerrainColumns;
    std::fill(classes, classes + kTerrainColumns, 2);
    for (std::size_t r = 0; r < c.runs.size(); ++r) {
      const int stop = r + 1 < c.runs.size() ? c.runs[r + 1].firstCell : kTerrainColumns;
      std::fill(classes + c.runs[r].firstCell, classes + stop, c.runs[r].groundClass);
    }
    const bool drawn = c.visible != 0 && c.first < c.end;
    const int triangles = drawn ? c.end - c.first - 2 : 0;

    for (int mode = 3; mode <= 4; ++mode) {
      SCOPED_TRACE("mode " + std::to_string(mode));
      std::vector<GLuint> binds;
      std::vector<Strip> strips = Draw(mode, c.row, &binds);
      std::vector<Strip> expected;
      if (drawn)
        expected.push_back({0, c.first, c.end - c.first});
      EXPECT_EQ(strips, expected);
      EXPECT_TRUE(binds.empty());
      EXPECT_EQ(terrain->triangleCount, triangles);
    }

    std::vector<GLuint> binds;
    std::vector<Strip> strips = Draw(2, c.row, &binds);
    std::sort(strips.begin(), strips.end(), [](const Strip &a, const Strip &b) {
      return std::make_pair(a.groundClass, a.first) < std::make_pair(b.groundClass, b.first);
    });
    EXPECT_EQ(strips, c.classStrips);
    EXPECT_EQ(binds, std::vector<GLuint>(textureNames + 1, textureNames + 5));
    EXPECT_EQ(terrain->triangleCount, triangles);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DrawModesStripsTest, ClassPassesTakeTheRowsInOrder) {
  // Three rows of one class each: every pass visits the rows from 0 up, and a row of one class
  // is one strip with the same vertices as in mode 3.
  const int rows[] = {200, 3, 90};
  const int rowClass[] = {1, 4, 1};
  for (int i = 0; i < 3; ++i) {
    std::fill_n(terrain->groundClasses + rows[i] * kTerrainColumns, kTerrainColumns, rowClass[i]);
    terrain->spanVisible[rows[i]] = 1;
    terrain->spanFirst[rows[i]] = 2 * i;
    terrain->spanEnd[rows[i]] = 500 + 2 * i;
  }
  calls.clear();
  drawMode = 2;
  recording = true;
  DrawTerrain();
  recording = false;
  std::vector<long> firstElements;
  bool atStripStart = false;
  for (const Call &call : calls) {
    if (call.kind == Call::Begin)
      atStripStart = true;
    if (call.kind == Call::Vertex && atStripStart) {
      firstElements.push_back(call.value);
      atStripStart = false;
    }
  }
  const std::vector<long> expected = {90L * kRowVertices + 4, 200L * kRowVertices + 0, 3L * kRowVertices + 2};
  EXPECT_EQ(firstElements, expected);
  EXPECT_EQ(terrain->triangleCount, 3 * 498);
}

// Modes 3 and 4 draw one strip per drawn row, rows from 0 up, whatever order the spans were set in.
TEST_F(DrawModesStripsTest, ModesThreeAndFourTakeTheRowsInOrder) {
  struct Span {
    int row, first, end;
  };
  const Span spans[] = {{200, 10, 30}, {3, 0, 514}, {255, 500, 514}, {90, 100, 102}, {0, 2, 8}};
  for (int e = 0; e < kTerrainRows; ++e)
    terrain->spanVisible[e] = 0;
  for (const Span &span : spans) {
    terrain->spanVisible[span.row] = 1;
    terrain->spanFirst[span.row] = span.first;
    terrain->spanEnd[span.row] = span.end;
  }
  // Strips as (first element, vertex count), in submission order.
  const std::vector<std::pair<long, int>> expected = {{0L * kRowVertices + 2, 6},
                                                      {3L * kRowVertices + 0, 514},
                                                      {90L * kRowVertices + 100, 2},
                                                      {200L * kRowVertices + 10, 20},
                                                      {255L * kRowVertices + 500, 14}};
  for (int mode = 3; mode <= 4; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    calls.clear();
    drawMode = mode;
    recording = true;
    DrawTerrain();
    recording = false;
    std::vector<std::pair<long, int>> strips;
    for (const Call &call : calls) {
      if (call.kind == Call::Begin)
        strips.push_back({-1, 0});
      if ((call.kind == Call::Element || call.kind == Call::Vertex) && !strips.empty()) {
        if (strips.back().second == 0)
          strips.back().first = call.value;
        ++strips.back().second;
      }
    }
    EXPECT_EQ(strips, expected);
    EXPECT_EQ(terrain->triangleCount, 4 + 512 + 0 + 18 + 12);
  }
}

} // namespace
