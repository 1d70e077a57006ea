/*
 * Draws a run of stored points as separate line segments. A draw sets the world matrix, takes its
 * count from drawn_segments, writes both ends of each segment to a static buffer and hands that to
 * draw_lines.
 */
#include "engine/render/renderobject_linestrip.h"

#include "engine/render/immediate.h"
#include "engine/render/material.h"
#include "engine/render/render.h"
#include "engine/system/base/engine.h"

RenderObjectLineStrip::RenderObjectLineStrip() { RenderObjectLineStrip::reset(); }

RenderObjectLineStrip::~RenderObjectLineStrip() = default;

void RenderObjectLineStrip::reset() {
  RenderObject::reset();
  set_position(0, 0, 0);
  set_orientation_euler(0, 0, 0);
  counters[0] = counters[1] = 0;
  num_segments = 0;
  // A second reset replaces the material rather than losing it.
  material = Engine::renderer ? Engine::renderer->create_material("goo2") : nullptr;
}

void RenderObjectLineStrip::release() {}

int32_t RenderObjectLineStrip::drawn_segments() const {
  int32_t n = num_segments;
  if (n < 0) n = 0;
  // n segments need n + 1 points, so a num_segments of 200 becomes 126 and the last segment reads
  // points[125] and points[126].
  if (n > LINE_STRIP_MAX_POINTS - 1) n = LINE_STRIP_MAX_POINTS - 1;
  return n;
}

void RenderObjectLineStrip::render() {
  if (Engine::renderer) Engine::renderer->set_matrix(RENDER_MATRIX_WORLD, world_matrix);
  else render_matrices.set(RENDER_MATRIX_WORLD, world_matrix);
  static Vector4 buffer[2 * LINE_STRIP_MAX_SEGMENTS];  // zeroed before the first draw
  const int32_t n = drawn_segments();
  for (int32_t i = 0; i < n; ++i) {
    const LineStripPoint& a = points[i];
    const LineStripPoint& b = points[i + 1];
    // Inner points are written twice: points 0, 1, 2 fill the buffer as 0, 1, 1, 2.
    buffer[2 * i] = Vector4(a.x, a.y, a.z, 1);
    buffer[2 * i + 1] = Vector4(b.x, b.y, b.z, 1);
  }
  draw_lines(buffer, static_cast<uint32_t>(n), nullptr);
}
