#include "terrain/terrain.h"

#include "core/program_state.h"
#include "core/startup_phases.h"
#include "platform/winapi.h"
#include "terrain/height_field.h"
#include "terrain/no_memory.h"

#include <GL/gl.h>

#include <algorithm>
#include <new>

namespace {

constexpr int kMeshVertices = kTerrainRows * kRowVertices;
constexpr int kCellCount = kTerrainRows * kTerrainColumns;

// One cell of the unit square's 256 divisions, exact in single precision.
constexpr float kCellFraction = 0.00390625f;

} // namespace

Terrain::Terrain()
    : listId(0), vertices(nullptr), texCoords(nullptr), spanFirst(nullptr), spanEnd(nullptr),
      spanVisible(nullptr), groundClasses(nullptr), triangleCount(0) {
  BuildArrays();
  MarkStartupPhase(StartupPhase::kMeshBuilt);

  spanFirst = new (std::nothrow) int[kTerrainRows];
  spanEnd = new (std::nothrow) int[kTerrainRows];
  spanVisible = new (std::nothrow) int[kTerrainRows];
  if (spanFirst == nullptr || spanEnd == nullptr || spanVisible == nullptr) {
    // The culled modes treat missing span arrays as nothing to draw.
    delete[] spanFirst;
    delete[] spanEnd;
    delete[] spanVisible;
    spanFirst = spanEnd = spanVisible = nullptr;
    ReportNoMemory();
  } else {
    // The state the span computation resets to: every row invisible with the whole row as its span.
    std::fill(spanFirst, spanFirst + kTerrainRows, 0);
    std::fill(spanEnd, spanEnd + kTerrainRows, kRowVertices);
    std::fill(spanVisible, spanVisible + kTerrainRows, 0);
  }

  listId = glGenLists(1);
  glNewList(listId, GL_COMPILE);
  CompileList();
  glEndList();
  MarkStartupPhase(StartupPhase::kDisplayListCompiled);
}

Terrain::~Terrain() {
  delete[] spanFirst;
  delete[] spanEnd;
  delete[] spanVisible;
  glDeleteLists(listId, 1);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  delete[] vertices;
  delete[] texCoords;
  delete[] groundClasses;
}

ClientArrays::ClientArrays(const void *positions, const void *texCoords) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, positions);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
}

ClientArrays::~ClientArrays() {
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void Terrain::BuildArrays() {
  vertices = new (std::nothrow) float[kMeshVertices * 3];
  texCoords = new (std::nothrow) float[kMeshVertices * 2];
  groundClasses = new (std::nothrow) int[kCellCount];
  if (vertices == nullptr || texCoords == nullptr || groundClasses == nullptr) {
    // What was allocated stays with the object, zeroed so that nothing reads unset memory; the list
    // is recorded empty and nothing draws from them.
    if (vertices != nullptr)
      std::fill(vertices, vertices + kMeshVertices * 3, 0.0f);
    if (texCoords != nullptr)
      std::fill(texCoords, texCoords + kMeshVertices * 2, 0.0f);
    if (groundClasses != nullptr)
      std::fill(groundClasses, groundClasses + kCellCount, 0);
    ReportNoMemory();
    return;
  }

  for (int row = 0; row < kTerrainRows; ++row)
    for (int column = 0; column < kTerrainColumns; ++column)
      groundClasses[row * kTerrainColumns + column] = heightField->GroundClassAt(column, row);

  const float x0 = kTerrainLeast;
  const float z0 = kTerrainLeast;
  const float cellX = kTerrainSide * kCellFraction;
  const float cellZ = kTerrainSide * kCellFraction;
  // Every vertex lies on one of 257 grid columns: place each on the sample grid once.
  HeightField::SamplePlace columns[kTerrainColumns + 1];
  for (int k = 0; k <= kTerrainColumns; ++k)
    columns[k] = HeightField::PlaceOf(x0 + static_cast<float>(k) * cellX);
  // A row's far edge is the next row's near edge: its heights are taken over when the two z agree.
  float nearHeights[kTerrainColumns + 1];
  float farHeights[kTerrainColumns + 1];
  float previousFarZ = 0.0f;
  for (int e = 0; e < kTerrainRows; ++e) {
    float z = z0 + static_cast<float>(e) * cellZ;
    float z1 = z + cellZ;
    const HeightField::SamplePlace nearEdge = HeightField::PlaceOf(z);
    const HeightField::SamplePlace farEdge = HeightField::PlaceOf(z1);
    for (int k = 0; k <= kTerrainColumns; ++k) {
      nearHeights[k] =
          e > 0 && z == previousFarZ ? farHeights[k] : heightField->HeightAt(columns[k], nearEdge);
      farHeights[k] = heightField->HeightAt(columns[k], farEdge);
    }
    previousFarZ = z1;
    float tNear = static_cast<float>(kTerrainRows - e) * kCellFraction;
    float tFar = static_cast<float>(kTerrainRows - 1 - e) * kCellFraction;
    float *vertex = vertices + e * kRowVertices * 3;
    float *texCoord = texCoords + e * kRowVertices * 2;
    for (int k = 0; k <= kTerrainColumns; ++k) {
      float x = x0 + static_cast<float>(k) * cellX;
      float s = static_cast<float>(k) * kCellFraction;
      vertex[0] = x;
      vertex[1] = nearHeights[k];
      vertex[2] = z;
      vertex[3] = x;
      vertex[4] = farHeights[k];
      vertex[5] = z1;
      texCoord[0] = s;
      texCoord[1] = tNear;
      texCoord[2] = s;
      texCoord[3] = tFar;
      vertex += 6;
      texCoord += 4;
    }
  }
}

void Terrain::CompileList() {
  // BuildArrays fills nothing unless all three arrays exist; an unbuilt mesh records an empty list.
  if (vertices == nullptr || texCoords == nullptr || groundClasses == nullptr)
    return;
  const float *vertex = vertices;
  const float *texCoord = texCoords;
  for (int e = 0; e < kTerrainRows; ++e) {
    glBegin(GL_TRIANGLE_STRIP);
    for (int j = 0; j < kRowVertices; ++j) {
      glTexCoord2fv(texCoord);
      glVertex3fv(vertex);
      texCoord += 2;
      vertex += 3;
    }
    glEnd();
  }
}

void Terrain::Kresli_display() {
  triangleCount = kTerrainTriangles;
  glCallList(listId);
}
