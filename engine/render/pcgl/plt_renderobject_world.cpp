/*
 * Loading turns a world file into chunks, one bounding box per chunk, and an index and a vertex
 * buffer on the device; rendering walks the chunks and issues one indexed draw for each. The boxes
 * serve only draw_order, which sorts runs of opaque chunks when depth testing hides the change of
 * order. Batches, bounds and keys share the file's chunk numbering, so an index from the sorted
 * order is valid in all of them.
 */
#include "engine/render/pcgl/plt_renderobject_world.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "engine/render/immediate.h"
#include "engine/render/material.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/render/pcgl/plt_texture.h"
#include "engine/system/base/engine.h"

using namespace plt;

PltRenderObjectWorld::PltRenderObjectWorld() = default;

PltRenderObjectWorld::~PltRenderObjectWorld() { PltRenderObjectWorld::unload(); }

void PltRenderObjectWorld::unload() {
  RenderObjectWorld::unload();
  batches.clear();
  bounds.clear();
  vertex_buffer.reset();
  index_buffer.reset();
}

void PltRenderObjectWorld::load(const char* name) {
  if (!load_file_or_say_why(name, true)) return;
  IndexedWorld w;
  check_indexed_world(display_list, display_size, &w);
  batches = std::move(w.batches);
  bounds.assign(batches.size(), {0, 0, 0, 0, 0, 0});
  // The chunks use up the index list one after another, so `at` carries over from chunk to chunk:
  // triangle counts of 2 and 1 cover indices 0 to 5 and 6 to 8. Each box starts inside out, so
  // that its first vertex sets both the low and the high side.
  for (size_t i = 0, at = 0; i < batches.size(); ++i) {
    std::array<float, 6>& box = bounds[i];
    box = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
    const size_t end = at + size_t{3} * static_cast<uint32_t>(batches[i].header.command);
    for (; at < end; ++at) {
      float p[3];
      std::memcpy(p, w.vertices + size_t{w.indices[at]} * WORLD_VERTEX_SIZE, 12);
      for (int k = 0; k < 3; ++k) {
        box[k] = std::min(box[k], p[k]);
        box[3 + k] = std::max(box[3 + k], p[k]);
      }
    }
  }
  PltRenderer* r = plt_renderer();
  Device* d = r ? r->device : nullptr;
  if (d) {
    const size_t index_bytes = size_t{6} * w.total_triangles;
    index_buffer = d->create_buffer(index_bytes);
    uint8_t* out = index_buffer ? index_buffer->lock(0, index_bytes) : nullptr;
    if (out) {
      // Indices are written low byte first whatever the host's byte order: 0x1234 becomes 0x34,
      // 0x12.
      for (uint16_t i : w.indices) {
        out[0] = static_cast<uint8_t>(i);
        out[1] = static_cast<uint8_t>(i >> 8);
        out += 2;
      }
      index_buffer->unlock();
    }
    const size_t vertex_bytes = size_t{WORLD_VERTEX_SIZE} * w.vertex_count;
    vertex_buffer = d->create_buffer(vertex_bytes);
    out = vertex_buffer ? vertex_buffer->lock(0, vertex_bytes) : nullptr;
    if (out) {
      std::memcpy(out, w.vertices, vertex_bytes);
      vertex_buffer->unlock();
    } else {
      vertex_buffer.reset();
    }
  }
  // w was filled from display_list, so the file is kept until the bounds and both buffers have
  // been read from it.
  free_file();
}

namespace {

// Decides whether a chunk may join a sorted run. A missing material or any draw mode but the
// normal one ends the run, as does a texture that is not marked opaque.
bool opaque_material(const Material* m) {
  if (!m || m->get_draw_mode() != MATERIAL_DRAW_NORMAL) return false;
  auto* t = dynamic_cast<const PltTexture*>(m->get_texture());
  const GpuTexture* g = t ? t->get_d3d_texture() : nullptr;
  return !g || g->opaque;  // no texture draws with the white one
}

// The squared distance from the eye to the farthest corner of a box, in the
// view's space.
float farthest_corner(const std::array<float, 6>& box, const Matrix16& m) {
  float far = 0.0f;
  // The bits of c choose the low or high side on each axis: c = 5 takes high x, low y and high z.
  // The eye is the origin of view space, and squared lengths sort like lengths, so no root is
  // needed.
  for (int c = 0; c < 8; ++c) {
    const float x = box[(c & 1) ? 3 : 0], y = box[(c & 2) ? 4 : 1], z = box[(c & 4) ? 5 : 2];
    const float vx = x * m[0] + y * m[4] + z * m[8] + m[12];
    const float vy = x * m[1] + y * m[5] + z * m[9] + m[13];
    const float vz = x * m[2] + y * m[6] + z * m[10] + m[14];
    far = std::max(far, vx * vx + vy * vy + vz * vz);
  }
  return far;
}

}  // namespace

const std::vector<uint32_t>& PltRenderObjectWorld::draw_order(const Matrix16& view, bool may_reorder) {
  order.resize(batches.size());
  std::iota(order.begin(), order.end(), 0u);
  if (!may_reorder || bounds.size() != batches.size()) return order;
  // Opaque chunks in a row share every state but the texture, and with
  // depth writes the nearest fragment wins whatever their order; a chunk of
  // any other kind stays where it is, and nothing moves across it.
  keys.resize(batches.size());
  // Finds each run [i, j) of opaque chunks and sorts only inside it. With chunks opaque, opaque,
  // blended, opaque, the first pass sorts 0 and 1, the second steps over 2, and the third finds 3
  // alone and leaves it.
  for (size_t i = 0; i < batches.size();) {
    size_t j = i;
    while (j < batches.size() && opaque_material(material_at(batches[j].header.material))) {
      keys[j] = farthest_corner(bounds[j], view);
      ++j;
    }
    if (j > i + 1)
      std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(i),
                       order.begin() + static_cast<std::ptrdiff_t>(j),
                       [this](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    i = j == i ? i + 1 : j;
  }
  return order;
}

void PltRenderObjectWorld::render() {
  PltRenderer* r = plt_renderer();
  if (!r || !r->device) return;
  Device& d = *r->device;
  // The world matrix is stored first because the view below is built from the renderer's stored
  // matrices.
  r->set_matrix(RENDER_MATRIX_WORLD, world_matrix);
  const Matrix16 view =
      device_matrix(draw_transform(r->get_matrix(RENDER_MATRIX_CAMERA), r->get_matrix(RENDER_MATRIX_WORLD)));
  r->disable_light(0);
  if (d.begin_scene() != GPU_OK) return;
  r->apply_unlit_states();
  d.set_render_state(RS_ZFUNC, depth_test ? CMP_LESSEQUAL : CMP_ALWAYS);
  d.set_transform(TS_VIEW, view);
  d.set_stream_source(vertex_buffer.get(), 0, WORLD_VERTEX_SIZE);
  d.set_fvf(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
  d.set_indices(index_buffer.get());
  // Read after the unlit states and the depth function are set, since it asks the device for the
  // states now in force. Shadow drawing turns depth writes off, so the order of chunks would then
  // show.
  const bool may_reorder = depth_test && !drawing_shadow && !r->is_wireframe() &&
                           d.get_render_state(RS_ZENABLE) && d.get_render_state(RS_ZWRITEENABLE);
  for (uint32_t index : draw_order(view, may_reorder)) {
    const WorldBatch& b = batches[index];
    const Material* m = material_at(b.header.material);
    if (m) {
      d.set_texture_stage_state(0, TSS_COLOROP, TOP_MODULATE2X);
      d.set_texture_stage_state(0, TSS_ALPHAOP, TOP_SELECTARG1);
      auto* t = dynamic_cast<const PltTexture*>(m->get_texture());
      d.set_texture(0, t ? t->get_d3d_texture() : nullptr);
      if (m->get_draw_mode() == MATERIAL_DRAW_NO_DEPTH_WRITE || drawing_shadow)
        d.set_render_state(RS_ZWRITEENABLE, 0);
      else if (m->get_draw_mode() == MATERIAL_DRAW_NO_CULL) d.set_render_state(RS_CULLMODE, CULL_NONE);
    } else {
      d.set_texture_stage_state(0, TSS_ALPHAOP, TOP_DISABLE);
      d.set_texture_stage_state(0, TSS_COLOROP, TOP_SELECTARG2);
      if (drawing_shadow) d.set_render_state(RS_ZWRITEENABLE, 0);
    }
    d.set_render_state(RS_FILLMODE, r->is_wireframe() ? FILL_WIREFRAME : FILL_SOLID);
    d.draw_indexed_primitive(PT_TRIANGLELIST, 0, b.lowest, b.range, b.first,
                             static_cast<uint32_t>(b.header.command));
  }
  // The texture the last chunk leaves bound is the one it would have left
  // in the file's order.
  if (!order.empty() && order.back() != order.size() - 1) {
    // Runs only when the last chunk was moved, which means it was in an opaque run and has a
    // material. With three chunks drawn as 2, 0, 1, chunk 1 comes last and the texture of chunk 2
    // is bound again.
    auto* t = dynamic_cast<const PltTexture*>(material_at(batches.back().header.material)->get_texture());
    d.set_texture(0, t ? t->get_d3d_texture() : nullptr);
  }
  d.end_scene();
  // The buffers belong to this object; the device keeps no hold on them.
  d.set_stream_source(nullptr, 0, 0);
  d.set_indices(nullptr);
}
