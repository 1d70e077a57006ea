// Drawing: camera-facing quads streamed through the renderer's vertex ring,
// and the emitters' textures.

#include <cmath>
#include <cstring>

#include "engine/memory/block_pool.h"
#include "engine/particles/particle_manager.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/render/pcgl/plt_texture.h"
#include "engine/render/texture.h"
#include "engine/system/base/engine.h"

namespace {

// trunc(c x 255), low 8 bits; a colour that is not a number draws as 0.
uint32_t colour_byte(float c) {
  const float v = std::trunc(c * 255.0f);
  if (!(v >= -2147483648.0f && v < 2147483648.0f)) return 0;
  return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFu;
}

bool advance_ring(VertexRing& ring, uint8_t** out) {
  ring.position += ring.batch;
  if (ring.position >= ring.capacity) ring.position = 0;
  if (!ring.buffer) return false;
  *out = ring.buffer->lock(size_t{ring.position} * 144, size_t{ring.batch} * 144);
  return *out != nullptr;
}

}  // namespace

void ParticleManager::load_texture(ParticleEmitterDescriptor& d) {
  char* dot = std::strrchr(d.texture_name, '.');
  if (dot) *dot = 0;
  else d.texture_name[0] = 0;
  d.texture = Engine::renderer ? Engine::renderer->create_texture() : nullptr;
  if (d.texture) d.texture->load(d.texture_name);
}

void ParticleEmitterDescriptor::render() {
  PltRenderer* r = plt_renderer();
  if (!r || !r->device || !r->vertex_ring || !r->vertex_ring->buffer) return;
  plt::Device& dev = *r->device;
  VertexRing& ring = *r->vertex_ring;
  const Matrix4 v = draw_transform(r->get_matrix(RENDER_MATRIX_CAMERA), Matrix4());
  const Vector4 R(v.m[0][0], v.m[1][0], v.m[2][0], 0.0f);
  const Vector4 U(v.m[0][1], v.m[1][1], v.m[2][1], 0.0f);
  uint8_t* out = nullptr;
  if (!advance_ring(ring, &out)) return;
  uint32_t in_batch = 0;
  const auto* tex = dynamic_cast<PltTexture*>(texture.get());
  if (emitter_pool)
    for (void* b = emitter_pool->first(); b; b = emitter_pool->next(b)) {
      auto* e = static_cast<ParticleEmitter*>(b);
      dev.set_texture(0, tex ? tex->get_d3d_texture() : nullptr);
      BlockPool* pp = e->particle_pool;
      for (void* pb = pp ? pp->first() : nullptr; pb; pb = pp->next(pb)) {
        const auto* p = static_cast<const Particle*>(pb);
        const float c = std::cos(p->position.w), s = std::sin(p->position.w);
        const float ax = (c * R.x - s * U.x) * p->size.x, ay = (c * R.y - s * U.y) * p->size.x,
                    az = (c * R.z - s * U.z) * p->size.x;
        const float bx = (c * U.x + s * R.x) * p->size.y, by = (c * U.y + s * R.y) * p->size.y,
                    bz = (c * U.z + s * R.z) * p->size.y;
        const uint32_t argb = colour_byte(p->colour.w) << 24 | colour_byte(p->colour.x) << 16 |
                              colour_byte(p->colour.y) << 8 | colour_byte(p->colour.z);
        const float P[3] = {p->position.x, p->position.y, p->position.z};
        // (sign of A, sign of B, u, v) per vertex.
        static const float corner[6][4] = {{-1, 1, 0, 0}, {1, 1, 0, 1},   {-1, -1, 1, 0},
                                           {1, 1, 0, 1},  {-1, -1, 1, 0}, {1, -1, 1, 1}};
        uint8_t* q = out + size_t{in_batch} * 144;
        for (int k = 0; k < 6; ++k) {
          const float xyz[3] = {P[0] + corner[k][0] * ax + corner[k][1] * bx,
                                P[1] + corner[k][0] * ay + corner[k][1] * by,
                                P[2] + corner[k][0] * az + corner[k][1] * bz};
          std::memcpy(q, xyz, 12);
          std::memcpy(q + 12, &argb, 4);
          std::memcpy(q + 16, &corner[k][2], 8);
          q += 24;
        }
        if (++in_batch == ring.batch) {
          ring.buffer->unlock();
          dev.draw_primitive(plt::PT_TRIANGLELIST, ring.position * 6, 2 * ring.batch);
          in_batch = 0;
          if (!advance_ring(ring, &out)) return;
        }
      }
    }
  ring.buffer->unlock();
  if (in_batch) dev.draw_primitive(plt::PT_TRIANGLELIST, ring.position * 6, 2 * in_batch);
}

void ParticleManager::render() {
  PltRenderer* r = plt_renderer();
  if (!r || !r->device || !r->vertex_ring) return;
  plt::Device& d = *r->device;
  using namespace plt;
  d.set_transform(TS_VIEW, device_matrix(draw_transform(r->get_matrix(RENDER_MATRIX_CAMERA), Matrix4())));
  d.set_render_state(RS_ZENABLE, r->get_depth_enabled() ? 1 : 0);
  d.set_texture_stage_state(0, TSS_COLOROP, TOP_MODULATE2X);
  d.set_texture_stage_state(0, TSS_COLORARG1, TA_TEXTURE);
  d.set_texture_stage_state(0, TSS_COLORARG2, TA_DIFFUSE);
  d.set_texture_stage_state(0, TSS_ALPHAOP, TOP_MODULATE2X);
  d.set_texture_stage_state(0, TSS_ALPHAARG1, TA_TEXTURE);
  d.set_texture_stage_state(0, TSS_ALPHAARG2, TA_DIFFUSE);
  d.set_render_state(RS_LIGHTING, 0);
  d.set_render_state(RS_SHADEMODE, SHADE_FLAT);
  d.set_render_state(RS_CULLMODE, CULL_NONE);
  d.set_sampler_state(0, SAMP_ADDRESSU, TADDRESS_CLAMP);
  d.set_sampler_state(0, SAMP_ADDRESSV, TADDRESS_CLAMP);
  d.set_sampler_state(0, SAMP_MAGFILTER, TEXF_LINEAR);
  d.set_sampler_state(0, SAMP_MINFILTER, TEXF_LINEAR);
  d.set_render_state(RS_ZWRITEENABLE, 0);
  d.set_render_state(RS_ALPHABLENDENABLE, 1);
  d.set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
  d.set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
  if (r->device_caps.alpha_cmp_greater_equal) {
    d.set_render_state(RS_ALPHATESTENABLE, 1);
    d.set_render_state(RS_ALPHAREF, 8);
    d.set_render_state(RS_ALPHAFUNC, CMP_GREATEREQUAL);
  }
  d.set_stream_source(r->vertex_ring->buffer.get(), 0, 24);
  d.set_fvf(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
  if (d.begin_scene() != GPU_OK) return;
  for_each_descriptor([](ParticleEmitterDescriptor& e) { e.render(); });
  d.end_scene();
}
