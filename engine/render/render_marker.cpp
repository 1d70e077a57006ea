/*
 * Draws a single coloured triangle through the immediate path, with the world matrix set to
 * identity so the corners count as world coordinates.
 */
#include "engine/render/immediate.h"
#include "engine/render/render.h"
#include "engine/system/base/engine.h"

void draw_marker(const Vector3& p, float s, const float colour[4]) {
  Matrix4 identity;
  if (Engine::renderer) Engine::renderer->set_matrix(RENDER_MATRIX_WORLD, identity);
  else render_matrices.set(RENDER_MATRIX_WORLD, identity);
  // Positions, then colours, then texture coordinates.
  float data[3 * 4 + 3 * 4 + 3 * 2] = {
      p.x,     p.y,     p.z,     1.0f,  //
      p.x + s, p.y - s, p.z + s, 1.0f,  //
      p.x - s, p.y - s, p.z - s, 1.0f,
  };
  // Corner i's colour starts at float 12 + 4i; floats 24 to 29 stay zero.
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 4; ++k) data[12 + i * 4 + k] = colour[k];
  draw_triangles(data, nullptr, 1);
}
