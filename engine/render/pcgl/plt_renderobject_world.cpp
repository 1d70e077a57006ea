#include "engine/render/pcgl/plt_renderobject_world.h"

#include <cstring>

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
  vertex_buffer.reset();
  index_buffer.reset();
}

void PltRenderObjectWorld::load(const char* name) {
  if (!load_file_or_say_why(name, true)) return;
  IndexedWorld w;
  check_indexed_world(display_list, display_size, &w);
  batches = std::move(w.batches);
  PltRenderer* r = plt_renderer();
  Device* d = r ? r->device : nullptr;
  if (d) {
    const size_t index_bytes = size_t{6} * w.total_triangles;
    index_buffer = d->create_buffer(index_bytes);
    uint8_t* out = index_buffer ? index_buffer->lock(0, index_bytes) : nullptr;
    if (out) {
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
  free_file();
}

void PltRenderObjectWorld::render() {
  PltRenderer* r = plt_renderer();
  if (!r || !r->device) return;
  Device& d = *r->device;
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
  for (const WorldBatch& b : batches) {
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
  d.end_scene();
  // The buffers belong to this object; the device keeps no hold on them.
  d.set_stream_source(nullptr, 0, 0);
  d.set_indices(nullptr);
}
