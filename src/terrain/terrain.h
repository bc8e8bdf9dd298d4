// The terrain mesh: 256 row strips of 514 vertices, their texture coordinates and ground classes,
// the per-row spans the culled drawing modes use, and one display list of the whole mesh.
#pragma once

#include "core/vector3.h"

constexpr int kTerrainRows = 256;          // Rows of cells along z.
constexpr int kTerrainColumns = 256;       // Cells per row along x.
constexpr int kRowVertices = 514;          // Two vertices per grid column, 257 columns.
constexpr int kTerrainTriangles = 0x20000; // 512 per row.

// The square the mesh covers, the same along x and z: from kTerrainLeast, kTerrainSide units wide.
constexpr float kTerrainLeast = -50.0f;
constexpr float kTerrainSide = 100.0f;

// The vertex and texture-coordinate client arrays enabled at the given pointers (or offsets into the
// bound buffer) for as long as the object lives, and disabled again after: only the routines that
// draw from client arrays hold them, so no other drawing sees them.
class ClientArrays {
public:
  ClientArrays(const void *positions, const void *texCoords);
  ~ClientArrays();
  ClientArrays(const ClientArrays &) = delete;
  ClientArrays &operator=(const ClientArrays &) = delete;
};

class Terrain {
public:
  // Needs heightField and a current rendering context; builds the arrays and records the list.
  Terrain();
  // Needs the same rendering context.
  ~Terrain();
  Terrain(const Terrain &) = delete;
  Terrain &operator=(const Terrain &) = delete;

  // Fills vertices, texCoords and groundClasses for the terrain's square. Sets no GL state: the
  // routines that draw from the arrays hand them to GL themselves (ClientArrays).
  void BuildArrays();
  // Issues the whole mesh in immediate mode; used only while the display list is recorded.
  void CompileList();

  // The four ways of drawing the mesh; each leaves the triangles it submitted in triangleCount.
  void Kresli_display();      // Mode 1: the display list of the whole mesh.
  void Kresli_glBegin();      // Mode 2: immediate mode, regrouped by ground class.
  void Kresli_ArrayElement(); // Mode 3: glArrayElement on the client arrays.
  void Kresli_glBegin_();     // Mode 4: immediate mode fed from the arrays.

  // The row spans from the view wedge of an eye, then cut to a disc around it plus the disc under it.
  void ComputeRowSpans(Vector3 position, Vector3 direction);
  void TrimRowSpans(float radius, Vector3 position, Vector3 direction);

  // The span arrays exist; they are missing only after a failed allocation, already reported, and
  // the culled modes then draw nothing.
  bool HasSpans() const { return spanFirst != nullptr && spanEnd != nullptr && spanVisible != nullptr; }

  unsigned int listId; // Display list of the whole mesh.
  float *vertices;     // 256 x 514 x 3: x, y, z of vertex j of row e at element e * 514 + j.
  float *texCoords;    // 256 x 514 x 2: s, t.
  int *spanFirst;      // 256: first vertex index of each row's span (even).
  int *spanEnd;        // 256: end vertex index, exclusive (even, at most 514).
  int *spanVisible;    // 256: non-zero when the row is drawn in modes 2 to 4.
  int *groundClasses;  // 256 x 256: GroundClass of cell k of row e at e * 256 + k.
  int triangleCount;   // Triangles submitted by the last draw.
  // The main camera changed since the spans were last refreshed: a change seen in a frame of
  // another mode waits here for the next frame of modes 2 to 4.
  bool spansBehindCamera = false;
};
