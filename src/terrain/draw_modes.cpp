// The three span-culled drawing routines. They differ only in how a vertex reaches GL, which is the
// point of the bench; the row loop of modes 3 and 4 is shared. Their GL calls go through the table
// of draw_mode_calls.h, read once per frame into a local copy.
#include "terrain/terrain.h"

#include "core/program_state.h"
#include "terrain/draw_mode_calls.h"

#include <GL/gl.h>

namespace {

DrawModeCalls installedCalls = GlDrawModeCalls();

// Per-cell texture coordinates of mode 2 by vertex index mod 4: neighbouring cells are mirror images.
constexpr float kCellTexCoords[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};

bool RowDrawn(const Terrain &mesh, int row) {
  return mesh.spanVisible[row] != 0 && mesh.spanFirst[row] < mesh.spanEnd[row];
}

// One strip per drawn row from spanFirst to spanEnd, each vertex submitted by submit(element).
template <typename SubmitVertex>
void DrawRowStrips(Terrain &mesh, const DrawModeCalls &gl, SubmitVertex submit) {
  mesh.triangleCount = 0;
  if (mesh.vertices == nullptr || mesh.texCoords == nullptr || !mesh.HasSpans())
    return;
  for (int row = 0; row < kTerrainRows; ++row) {
    if (!RowDrawn(mesh, row))
      continue;
    const int base = row * kRowVertices;
    gl.begin(GL_TRIANGLE_STRIP);
    for (int j = mesh.spanFirst[row]; j < mesh.spanEnd[row]; ++j)
      submit(base + j);
    gl.end();
    mesh.triangleCount += mesh.spanEnd[row] - mesh.spanFirst[row] - 2;
  }
}

} // namespace

DrawModeCalls GlDrawModeCalls() {
  return {glBegin, glEnd, glArrayElement, glVertex3fv, glTexCoord2f, glTexCoord2fv, glBindTexture};
}

DrawModeCalls InstallDrawModeCalls(const DrawModeCalls &calls) {
  const DrawModeCalls replaced = installedCalls;
  installedCalls = calls;
  return replaced;
}

void Terrain::Kresli_ArrayElement() {
  const ClientArrays arrays(vertices, texCoords);
  const DrawModeCalls gl = installedCalls;
  DrawRowStrips(*this, gl, [&gl](int element) { gl.arrayElement(element); });
}

void Terrain::Kresli_glBegin_() {
  const DrawModeCalls gl = installedCalls;
  const float *st = texCoords;
  const float *xyz = vertices;
  DrawRowStrips(*this, gl, [&gl, st, xyz](int element) {
    gl.texCoord2fv(st + 2 * element);
    gl.vertex3fv(xyz + 3 * element);
  });
}

void Terrain::Kresli_glBegin() {
  triangleCount = 0;
  if (vertices == nullptr || groundClasses == nullptr || !HasSpans())
    return;
  const DrawModeCalls gl = installedCalls;
  auto submit = [this, &gl](int row, int j) {
    gl.texCoord2f(kCellTexCoords[j % 4][0], kCellTexCoords[j % 4][1]);
    gl.vertex3fv(vertices + 3 * (row * kRowVertices + j));
  };
  for (int groundClass = 1; groundClass <= 4; ++groundClass) {
    gl.bindTexture(GL_TEXTURE_2D, textureNames[groundClass]);
    for (int row = 0; row < kTerrainRows; ++row) {
      if (!RowDrawn(*this, row))
        continue;
      const int end = spanEnd[row];
      const int *classes = groundClasses + row * kTerrainColumns;
      // A strip per run of consecutive cells of this class; the closing pair is the run's right edge.
      for (int j = spanFirst[row]; j < end - 2; j += 2) {
        if (classes[j / 2] != groundClass)
          continue;
        gl.begin(GL_TRIANGLE_STRIP);
        for (; j < end - 2 && classes[j / 2] == groundClass; ++j) {
          submit(row, j);
          ++triangleCount;
        }
        submit(row, j);
        submit(row, j + 1);
        gl.end();
      }
    }
  }
}
