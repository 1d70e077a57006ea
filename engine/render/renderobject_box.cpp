/*
 * Draws a unit cube from constant geometry shared by the boxes, as 12 filled triangles or as 12
 * lines, depending on `wireframe` at the time of the call. Placement comes solely from
 * world_matrix, which render hands over as it stands. After reset or a change of position,
 * orientation or scale, update_matrix therefore has to run before the box is drawn in its new
 * place.
 */
#include "engine/render/renderobject_box.h"

#include "engine/render/immediate.h"
#include "engine/render/render.h"
#include "engine/system/base/engine.h"

// render passes the struct as one block, so positions, colours and texture pairs must follow each
// other without padding: 40 bytes a corner, 1440 in all.
static_assert(sizeof(BoxTriangles) == 36 * (16 + 16 + 8), "triangle arrays are packed");

const Vector4 BOX_EDGES[24] = {
    {-0.5f, -0.5f, 0.5f, 1},  {-0.5f, 0.5f, 0.5f, 1},   {-0.5f, 0.5f, 0.5f, 1},  {0.5f, 0.5f, 0.5f, 1},
    {0.5f, 0.5f, 0.5f, 1},    {0.5f, -0.5f, 0.5f, 1},   {0.5f, -0.5f, 0.5f, 1},  {-0.5f, -0.5f, 0.5f, 1},
    {-0.5f, -0.5f, -0.5f, 1}, {-0.5f, 0.5f, -0.5f, 1},  {-0.5f, 0.5f, -0.5f, 1}, {0.5f, 0.5f, -0.5f, 1},
    {0.5f, 0.5f, -0.5f, 1},   {0.5f, -0.5f, -0.5f, 1},  {0.5f, -0.5f, -0.5f, 1}, {-0.5f, -0.5f, -0.5f, 1},
    {0.5f, 0.5f, 0.5f, 1},    {0.5f, 0.5f, -0.5f, 1},   {0.5f, -0.5f, 0.5f, 1},  {0.5f, -0.5f, -0.5f, 1},
    {-0.5f, -0.5f, 0.5f, 1},  {-0.5f, -0.5f, -0.5f, 1}, {-0.5f, 0.5f, 0.5f, 1},  {-0.5f, 0.5f, -0.5f, 1},
};

namespace {

BoxTriangles make_box_triangles() {
  constexpr float h = 0.5f;
  const float corners[36][3] = {
      {-h, h, -h},  {-h, h, h},  {h, h, -h},  {h, h, -h},  {-h, h, h},  {h, h, h},
      {-h, -h, -h}, {-h, -h, h}, {h, -h, -h}, {h, -h, -h}, {-h, -h, h}, {h, -h, h},
      {-h, -h, h},  {-h, h, h},  {h, -h, h},  {h, -h, h},  {-h, h, h},  {h, h, h},
      {-h, -h, -h}, {-h, h, -h}, {h, -h, -h}, {h, -h, -h}, {-h, h, -h}, {h, h, -h},
      {h, -h, -h},  {h, -h, h},  {h, h, -h},  {h, h, -h},  {h, -h, h},  {h, h, h},
      {-h, -h, -h}, {-h, -h, h}, {-h, h, -h}, {-h, h, -h}, {-h, -h, h}, {-h, h, h},
  };
  // red, black, yellow, green, magenta, blue, white, cyan
  const float palette[8][3] = {{255, 0, 0},   {0, 0, 0},   {255, 255, 0},   {0, 255, 0},
                               {255, 0, 255}, {0, 0, 255}, {255, 255, 255}, {0, 255, 255}};
  BoxTriangles t{};
  for (int i = 0; i < 36; ++i) {
    t.positions[i] = Vector4(corners[i][0], corners[i][1], corners[i][2], 1);
    // The colour follows the index in the list, not the cube corner. Entries 2 and 3 are the same
    // point (h, h, -h) but get yellow and green, and entry 10 wraps round to yellow again.
    for (int c = 0; c < 3; ++c) t.colours[i][c] = palette[i % 8][c];
    t.colours[i][3] = 127;
    t.uvs[i][0] = t.uvs[i][1] = 0;
  }
  return t;
}

}  // namespace

const BoxTriangles BOX_TRIANGLES = make_box_triangles();

RenderObjectBox::RenderObjectBox() { RenderObjectBox::reset(); }

RenderObjectBox::~RenderObjectBox() = default;

void RenderObjectBox::reset() {
  RenderObject::reset();
  set_position(0, 0, 0);
  set_orientation_euler(0, 0, 0);
  set_scale(1, 1, 1);
  wireframe = 0;
}

void RenderObjectBox::release() {}

void RenderObjectBox::render() {
  if (Engine::renderer) Engine::renderer->set_matrix(RENDER_MATRIX_WORLD, world_matrix);
  else render_matrices.set(RENDER_MATRIX_WORLD, world_matrix);
  if (wireframe) draw_lines(BOX_EDGES, 12, nullptr);
  else draw_triangles(&BOX_TRIANGLES, nullptr, 12);
}
