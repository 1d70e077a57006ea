/*
 * Draws geometry handed over in memory, or already in device buffers, through the current
 * renderer's device. The triangle and line draws share one path: fetch the renderer, fold world
 * and camera into one matrix, set render states and texture stage 0, then issue one draw inside
 * its own begin and end of scene. Draws from memory first repack the caller's arrays into an
 * interleaved buffer that lives for that call. Circles and rectangles are turned into point lists
 * for draw_lines.
 */
#include "engine/render/immediate.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/platform/gpu_device.h"
#include "engine/render/bitmap_font.h"
#include "engine/render/material.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/render/pcgl/plt_texture.h"
#include "engine/system/base/engine.h"

using namespace plt;

uint8_t drawing_shadow = 0;

namespace {

constexpr uint32_t FVF_COLOURED = FVF_XYZ | FVF_DIFFUSE | FVF_TEX1;          // 24 bytes
constexpr uint32_t FVF_LIT = FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX1;  // 36 bytes
constexpr uint32_t FVF_LINE = FVF_XYZ | FVF_DIFFUSE;                         // 16 bytes

// The renderer keeps the device's world transform at identity, so world and camera go together
// into the view transform.
Matrix16 current_draw_transform(PltRenderer& r) {
  const Matrix4& camera = r.get_matrix(RENDER_MATRIX_CAMERA);
  const Matrix4& world = r.get_matrix(RENDER_MATRIX_WORLD);
  return device_matrix(draw_transform(camera, world));
}

// Null when the material has no texture or holds one that is not a PltTexture: dynamic_cast gives
// null in both cases, and stage 0 is then set to no texture.
const GpuTexture* device_texture(const Material* m) {
  auto* t = dynamic_cast<const PltTexture*>(m->get_texture());
  return t ? t->get_d3d_texture() : nullptr;
}

// Stage 0 by material; `alpha_op` is what a material's alpha becomes.
void set_stage(Device& d, const Material* m, uint32_t alpha_op) {
  // TOP_SELECTARG1 takes the texture's alpha alone, while TOP_MODULATE multiplies it by the vertex
  // alpha: 200 and 128 out of 255 give about 100.
  if (m) {
    d.set_texture_stage_state(0, TSS_COLOROP, TOP_MODULATE2X);
    d.set_texture_stage_state(0, TSS_ALPHAOP, alpha_op);
    d.set_texture(0, device_texture(m));
  } else {
    d.set_texture_stage_state(0, TSS_ALPHAOP, TOP_DISABLE);
    d.set_texture_stage_state(0, TSS_COLOROP, TOP_SELECTARG2);
  }
}

bool depth_writes_off(const Material* m) {
  return drawing_shadow || (m && m->get_draw_mode() == MATERIAL_DRAW_NO_DEPTH_WRITE);
}

// One draw of a vertex buffer in a scene of its own.
void draw_in_scene(Device& d, const Matrix16& view, const GpuBuffer* vb, uint32_t stride, uint32_t fvf,
                   Primitive type, uint32_t count) {
  if (d.begin_scene() != GPU_OK) return;
  d.set_transform(TS_VIEW, view);
  d.set_stream_source(vb, 0, stride);
  d.set_fvf(fvf);
  d.draw_primitive(type, 0, count);
  d.end_scene();
}

// Draws a buffer made for this call and lets go of it.
void draw_owned(Device& d, const Matrix16& view, std::unique_ptr<GpuBuffer> vb, uint32_t stride, uint32_t fvf,
                Primitive type, uint32_t count) {
  draw_in_scene(d, view, vb.get(), stride, fvf, type, count);
  // The device must not keep pointing at this buffer, because vb is destroyed when the function
  // returns.
  d.set_stream_source(nullptr, 0, 0);
}

void put_f32(uint8_t* p, float f) { std::memcpy(p, &f, 4); }
void put_u32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
float get_f32(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

uint32_t colour_at(const uint8_t* p) {
  return pack_colour(get_f32(p), get_f32(p + 4), get_f32(p + 8), get_f32(p + 12));
}

// The negated test also catches NaN, whose conversion to an integer would be undefined like that
// of an out-of-range value. Inside the range the low 8 bits wrap and do not clamp: 300.7 becomes
// 300 and then 44, and -1 becomes 255.
uint8_t low_byte(float f) {
  // Truncation to a 32-bit integer; values out of its range give 0.
  if (!(f > -2147483648.0f && f < 2147483648.0f)) return 0;
  return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(f)) & 0xFF);
}

}  // namespace

uint32_t pack_colour(float r, float g, float b, float a) {
  return uint32_t{low_byte(a)} << 24 | uint32_t{low_byte(r)} << 16 | uint32_t{low_byte(g)} << 8 |
         uint32_t{low_byte(b)};
}

void draw_triangles(const void* triangles, const Material* m, uint32_t n) {
  PltRenderer* r = drawing_renderer();
  if (!r || !triangles || n == 0) return;
  Device& d = *r->device;
  const Matrix16 view = current_draw_transform(*r);
  r->apply_unlit_states();
  r->disable_light(0);
  set_stage(d, m, TOP_SELECTARG1);
  // Has to follow apply_unlit_states, whose block switches depth writes back on.
  if (depth_writes_off(m)) d.set_render_state(RS_ZWRITEENABLE, 0);
  const size_t k = size_t{3} * n;
  auto vb = d.create_buffer(k * 24);
  uint8_t* out = vb ? vb->lock(0, k * 24) : nullptr;
  if (!out) return;
  const auto* in = static_cast<const uint8_t*>(triangles);
  // With n = 2 there are 6 vertices: positions fill bytes 0 to 95, colours start at 96 and texture
  // pairs at 192, ending at 240.
  const uint8_t* colours = in + k * 16;
  const uint8_t* uvs = colours + k * 16;
  for (size_t i = 0; i < k; ++i, out += 24) {
    std::memcpy(out, in + i * 16, 12);
    put_u32(out + 12, colour_at(colours + i * 16));
    put_f32(out + 16, get_f32(uvs + i * 8));
    put_f32(out + 20, 1.0f - get_f32(uvs + i * 8 + 4));
  }
  vb->unlock();
  draw_owned(d, view, std::move(vb), 24, FVF_COLOURED, PT_TRIANGLELIST, n);
}

void draw_triangle_list_buffer(const GpuBuffer* buffer, const Material* m, uint32_t n) {
  PltRenderer* r = drawing_renderer();
  if (!r) return;
  Device& d = *r->device;
  const Matrix16 view = current_draw_transform(*r);
  r->apply_unlit_states();
  r->disable_light(0);
  set_stage(d, m, TOP_SELECTARG1);
  if (depth_writes_off(m)) d.set_render_state(RS_ZWRITEENABLE, 0);
  d.set_render_state(RS_FILLMODE, r->is_wireframe() ? FILL_WIREFRAME : FILL_SOLID);
  draw_in_scene(d, view, buffer, 24, FVF_COLOURED, PT_TRIANGLELIST, n);
}

// n counts triangles, not vertices: the buffer must hold n + 2 vertices in the 24-byte layout.
void draw_triangle_strip_buffer(const GpuBuffer* buffer, const Material* m, uint32_t n) {
  PltRenderer* r = drawing_renderer();
  if (!r) return;
  Device& d = *r->device;
  const Matrix16 view = current_draw_transform(*r);
  r->apply_unlit_states();
  r->disable_light(0);
  set_stage(d, m, TOP_SELECTARG1);
  if (depth_writes_off(m)) d.set_render_state(RS_ZWRITEENABLE, 0);
  draw_in_scene(d, view, buffer, 24, FVF_COLOURED, PT_TRIANGLESTRIP, n);
}

void draw_lines(const Vector4* points, uint32_t n, const Vector4* colour) {
  PltRenderer* r = drawing_renderer();
  if (!r || !points || n == 0) return;
  Device& d = *r->device;
  const uint32_t packed =
      colour ? pack_colour(colour->x, colour->y, colour->z, colour->w) : DEFAULT_LINE_COLOUR;
  const Matrix16 view = current_draw_transform(*r);
  const size_t k = size_t{2} * n;
  auto vb = d.create_buffer(k * 16);
  uint8_t* out = vb ? vb->lock(0, k * 16) : nullptr;
  if (!out) return;
  for (size_t i = 0; i < k; ++i, out += 16) {
    put_f32(out, points[i].x);
    put_f32(out + 4, points[i].y);
    put_f32(out + 8, points[i].z);
    put_u32(out + 12, packed);
  }
  vb->unlock();
  // States change only once the buffer is filled, so a failed allocation leaves the device's
  // states as they were.
  r->apply_unlit_states();
  d.set_texture_stage_state(0, TSS_ALPHAOP, TOP_DISABLE);
  d.set_texture_stage_state(0, TSS_COLOROP, TOP_SELECTARG2);
  draw_owned(d, view, std::move(vb), 16, FVF_LINE, PT_LINELIST, n);
}

// Loads no state block, so depth test, blending and fill mode are whatever the previous draw left;
// just light 0 and stage 0 are set here.
void draw_line_buffer(const GpuBuffer* buffer, uint32_t n) {
  PltRenderer* r = drawing_renderer();
  if (!r) return;
  Device& d = *r->device;
  const Matrix16 view = current_draw_transform(*r);
  r->disable_light(0);
  d.set_texture_stage_state(0, TSS_ALPHAOP, TOP_DISABLE);
  d.set_texture_stage_state(0, TSS_COLOROP, TOP_SELECTARG2);
  draw_in_scene(d, view, buffer, 16, FVF_LINE, PT_LINELIST, n);
}

void draw_triangle_batch(const void* batch, const Material* m, uint32_t n, bool black) {
  PltRenderer* r = drawing_renderer();
  if (!r || !batch || n == 0) return;
  Device& d = *r->device;
  r->enable_light(0);
  const Matrix16 view = current_draw_transform(*r);
  r->apply_lit_states();
  set_stage(d, m, TOP_SELECTARG1);
  const size_t k = size_t{3} * n;
  auto vb = d.create_buffer(k * 36);
  uint8_t* out = vb ? vb->lock(0, k * 36) : nullptr;
  if (!out) return;
  const auto* in = static_cast<const uint8_t*>(batch);
  // Same layout as in draw_triangles with normals added: for n = 1 normals start at byte 48,
  // colours at 96 and texture pairs at 144, ending at 168.
  const uint8_t* normals = in + k * 16;
  const uint8_t* colours = normals + k * 16;
  const uint8_t* uvs = colours + k * 16;
  for (size_t i = 0; i < k; ++i, out += 36) {
    std::memcpy(out, in + i * 16, 12);
    std::memcpy(out + 12, normals + i * 16, 12);
    put_u32(out + 24, black ? 0xff000000u : colour_at(colours + i * 16));
    put_f32(out + 28, get_f32(uvs + i * 8));
    put_f32(out + 32, 1.0f - get_f32(uvs + i * 8 + 4));
  }
  vb->unlock();
  draw_owned(d, view, std::move(vb), 36, FVF_LIT, PT_TRIANGLELIST, n);
}

void draw_triangle_strip(const void* vertices, const Material* m, uint32_t v) {
  PltRenderer* r = drawing_renderer();
  // Fewer than three vertices make no triangle.
  if (!r || !vertices || v < 3) return;
  Device& d = *r->device;
  const Matrix16 view = current_draw_transform(*r);
  r->apply_unlit_states();
  r->disable_light(0);
  set_stage(d, m, TOP_MODULATE);
  if (depth_writes_off(m)) {
    d.set_render_state(RS_ZWRITEENABLE, 0);
    d.set_render_state(RS_CULLMODE, CULL_NONE);
  }
  const size_t bytes = size_t{24} * v;
  auto vb = d.create_buffer(bytes);
  uint8_t* out = vb ? vb->lock(0, bytes) : nullptr;
  if (!out) return;
  // The vertices already have the device layout, so they go over unchanged and v is not flipped,
  // unlike in draw_triangles.
  std::memcpy(out, vertices, bytes);
  vb->unlock();
  draw_owned(d, view, std::move(vb), 24, FVF_COLOURED, PT_TRIANGLESTRIP, v - 2);
}

void draw_debug_text(const char* text, uint32_t x, uint32_t y) {
  PltRenderer* r = drawing_renderer();
  if (!r || !r->font || !text) return;
  r->font->draw_text(static_cast<float>(x), static_cast<float>(y), 0xffffffff, text, 0);
}

void draw_circle(const Vector4& c, float radius, const Vector4* colour) {
  Vector4 points[80];
  // Each of 20 steps is a tenth of the radius wide and adds one line to the upper half and one to
  // the lower, 80 points in all. With radius 10 the first step runs x from -10 to -9 and y from 0
  // to sqrt(19), about 4.36.
  const float s = 2.0f * radius * 0.05f;
  float x0 = -radius, x1 = s - radius, y0 = 0.0f;
  for (int i = 0; i < 20; ++i) {
    float y1;
    // The last step is pinned to the exact end, because the summed x1 may overshoot the radius and
    // make the square root NaN.
    if (i == 19) {
      x1 = radius;
      y1 = 0.0f;
    } else {
      y1 = std::sqrt(radius * radius - x1 * x1);
    }
    points[i * 4 + 0] = Vector4(c.x + x0, c.y + y0, c.z, 0);
    points[i * 4 + 1] = Vector4(c.x + x1, c.y + y1, c.z, 0);
    points[i * 4 + 2] = Vector4(c.x + x0, c.y - y0, c.z, 0);
    points[i * 4 + 3] = Vector4(c.x + x1, c.y - y1, c.z, 0);
    x0 = x1;
    x1 = x1 + s;
    y0 = y1;
  }
  draw_lines(points, 40, colour);
}

void draw_rectangle(const Vector4& a, const Vector4& b, const Vector4* colour) {
  // a and b are opposite corners; the other two get the mean z. From (0, 0, 0) to (4, 2, 6) they
  // are (0, 2, 3) and (4, 0, 3).
  const float m = (a.z + b.z) / 2.0f;
  const Vector4 points[8] = {{a.x, a.y, a.z, 0}, {a.x, b.y, m, 0}, {a.x, b.y, m, 0}, {b.x, b.y, b.z, 0},
                             {b.x, b.y, b.z, 0}, {b.x, a.y, m, 0}, {b.x, a.y, m, 0}, {a.x, a.y, a.z, 0}};
  draw_lines(points, 4, colour);
}
