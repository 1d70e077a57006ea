/*
 * Draws text from a texture that holds the characters 32 to 126 of one font. init_device_objects
 * paints the glyphs into it and keeps each cell's corners in tex_coords; restore_device_objects,
 * which needs that texture, then makes the vertex buffer and two state blocks. The draw methods
 * share one pattern: check that both steps were done, save the device's state, apply the text
 * state, write two triangles per visible glyph in batches, and put the state back.
 * invalidate_device_objects and delete_device_objects undo the two steps in the opposite order.
 */
#include "engine/render/bitmap_font.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/platform/console.h"
#include "engine/platform/font_raster.h"

namespace {

// At six vertices a glyph one batch holds 50 glyphs. The draw loops flush by this count and the
// buffer is sized from it, so both change together.
constexpr uint32_t MAX_VERTICES = 300;
constexpr uint32_t VERTEX_SLOT = 32;  // the larger of the two vertex kinds
constexpr uint32_t FVF_2D = plt::FVF_XYZRHW | plt::FVF_DIFFUSE | plt::FVF_TEX1;
constexpr uint32_t FVF_3D = plt::FVF_XYZ | plt::FVF_NORMAL | plt::FVF_TEX1;
constexpr int E_FAIL_ = plt::GPU_FAIL;

// Moves the caller's pointer on by four bytes, so the order of the put calls is the vertex layout.
void put_f(uint8_t*& p, float v) {
  std::memcpy(p, &v, 4);
  p += 4;
}
void put_u(uint8_t*& p, uint32_t v) {
  std::memcpy(p, &v, 4);
  p += 4;
}

// One pretransformed vertex (28 bytes).
void vertex_2d(uint8_t*& p, float x, float y, float z, uint32_t colour, float u, float v) {
  put_f(p, x);
  put_f(p, y);
  put_f(p, z);
  put_f(p, 1.0f);
  put_u(p, colour);
  put_f(p, u);
  put_f(p, v);
}

// One untransformed vertex (32 bytes): a position in the plane z = 0, the normal (0, 0, -1) and
// the texture coordinates, in the order of FVF_3D.
void vertex_3d(uint8_t*& p, float x, float y, float u, float v) {
  put_f(p, x);
  put_f(p, y);
  put_f(p, 0);
  put_f(p, 0);
  put_f(p, 0);
  put_f(p, -1);
  put_f(p, u);
  put_f(p, v);
}

// Keeps c - 32 from going below the start of tex_coords. The text loops skip other bytes, such as
// those of UTF-8 sequences, without any advance.
bool drawable(unsigned char c) { return c >= 32 && c < 128; }

}  // namespace

// The product is formed in 64 bits, so it cannot overflow. With a positive divisor the result is
// rounded to the nearest whole number: 11 * 96 / 72 is 14.67 and comes out as (1056 + 36) / 72 =
// 15. A zero divisor gives -1.
int32_t mul_div(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  int64_t p = int64_t{a} * b;
  int64_t q = (p >= 0) == (c > 0) ? (p + (c > 0 ? c : -c) / 2) / c : (p - (c > 0 ? c : -c) / 2) / c;
  return static_cast<int32_t>(q);
}

BitmapFont::BitmapFont(const char* name, uint32_t h, uint32_t f) : height(h), flags(f) {
  std::memset(face_name, 0, sizeof face_name);
  // The copy stops one byte short of the zeroed array, so a long name is cut but still terminated,
  // and a null name leaves it empty.
  if (name) std::strncpy(face_name, name, sizeof face_name - 1);
}

BitmapFont::~BitmapFont() {
  invalidate_device_objects();
  texture.reset();
  device = nullptr;
}

std::unique_ptr<plt::FontRaster> BitmapFont::make_raster() const {
  // The height counts points at 96 dots per inch, shrunk by text_scale: 12 gives 12 * 96 / 72 = 16
  // pixels, or 8 when text_scale is 0.5.
  int px = mul_div(static_cast<int32_t>(height), static_cast<int32_t>(96.0f * text_scale), 72);
  std::string why;
  auto raster = plt::FontRaster::open(face_name, px, flags & FONT_BOLD, flags & FONT_ITALIC, &why);
  if (!raster) plt::console_printf("Font \"%s\" is not used: %s\n", face_name, why.c_str());
  return raster;
}

// Lays the characters out in rows and returns FONT_MOREDATA when they do not fit the current
// texture size. Measuring leaves alpha and tex_coords alone but does set spacing, which thus
// belongs to the raster passed last. A cell includes the spacing on both sides: with spacing 3 and
// a glyph 10 wide, the first cell spans 0 to 16 and the next begins at 16.
int BitmapFont::paint_alphabet(const plt::FontRaster& raster, bool measure_only) {
  int xh = 0;
  raster.extent('x', nullptr, &xh);
  spacing = static_cast<uint32_t>(std::ceil(xh * 0.3f));
  uint32_t x = spacing, y = 0;
  if (!measure_only) alpha.assign(size_t{tex_width} * tex_height, 0);
  for (int c = 32; c < 127; ++c) {
    // The backquote's cell is painted with code 169, so a backquote in a text draws that glyph.
    uint8_t code = c == 96 ? 169 : static_cast<uint8_t>(c);
    int cx = 0, cy = 0;
    raster.extent(code, &cx, &cy);
    if (x + cx + spacing > tex_width) {
      x = spacing;
      // The extra pixel row stays empty, so linear filtering at a cell's lower edge does not pick
      // up the glyphs below.
      y += cy + 1;
    }
    if (y + cy > tex_height) return FONT_MOREDATA;
    if (!measure_only) {
      raster.paint(code, static_cast<int>(x), static_cast<int>(y), alpha.data(), static_cast<int>(tex_width),
                   static_cast<int>(tex_height));
      float* t = tex_coords[c - 32];
      t[0] = static_cast<float>(x - spacing) / tex_width;
      t[1] = static_cast<float>(y) / tex_height;
      t[2] = static_cast<float>(x + cx + spacing) / tex_width;
      t[3] = static_cast<float>(y + cy) / tex_height;
    }
    x += cx + 2 * spacing;
  }
  return plt::GPU_OK;
}

int BitmapFont::init_device_objects(plt::Device* d) {
  device = d;
  // A shrink made for an earlier device must not carry over, so sizing starts again from the full
  // font.
  text_scale = 1.0f;
  if (!device) return E_FAIL_;
  auto raster = make_raster();
  if (!raster) return E_FAIL_;
  tex_width = tex_height = 128;
  while (paint_alphabet(*raster, true) == FONT_MOREDATA) {
    tex_width *= 2;
    tex_height *= 2;
    // 65536 is the largest size tried, which also keeps the doubling far from overflow.
    if (tex_width > 65536) return E_FAIL_;
  }
  uint32_t max_w = device->caps().max_texture_width;
  if (tex_width > max_w) {
    // The first guess shrinks the font as much as the texture: a layout needing 4096 on a device
    // limited to 2048 gives 0.5. If that still does not fit, the next tries use 0.45, 0.405 and so
    // on, each with a new raster.
    text_scale = static_cast<float>(max_w) / static_cast<float>(tex_width);
    tex_width = tex_height = max_w;
    bool first = true;
    do {
      if (!first) text_scale *= 0.9f;
      first = false;
      raster = make_raster();
      if (!raster) return E_FAIL_;
    } while (paint_alphabet(*raster, true) == FONT_MOREDATA);
  }
  std::memset(tex_coords, 0, sizeof tex_coords);
  if (paint_alphabet(*raster, false) != plt::GPU_OK) return E_FAIL_;
  // Four bits of coverage: white with that alpha, or nothing.
  std::vector<uint8_t> texels(size_t{tex_width} * tex_height * 4, 0);
  for (size_t i = 0; i < alpha.size(); ++i) {
    // Coverage 200 becomes 12 and then 12 * 17 = 204, while 255 becomes 15 and stays 255. Coverage
    // below 16 leaves the texel clear.
    uint8_t a = alpha[i] >> 4;
    if (a) {
      texels[i * 4 + 0] = texels[i * 4 + 1] = texels[i * 4 + 2] = 255;
      texels[i * 4 + 3] = static_cast<uint8_t>(a * 17);
    }
  }
  texture = device->create_texture(tex_width, tex_height, {texels});
  return texture ? plt::GPU_OK : E_FAIL_;
}

// Lists the states that text drawing sets, and so also the ones it puts back: a draw method that
// changes a further state needs it added here, or the change outlives the text. Called only
// between begin_state_block and end_state_block.
void BitmapFont::record_block() {
  using namespace plt;
  device->set_texture(0, texture.get());
  device->set_render_state(RS_ZENABLE, (flags & FONT_ZENABLE) ? 1 : 0);
  // The back buffer can always blend.
  device->set_render_state(RS_ALPHABLENDENABLE, 1);
  device->set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
  device->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
  // Clear texels around a glyph fail this test, so they cannot write depth when FONT_ZENABLE is
  // set.
  device->set_render_state(RS_ALPHATESTENABLE, 1);
  device->set_render_state(RS_ALPHAREF, 8);
  device->set_render_state(RS_ALPHAFUNC, CMP_GREATEREQUAL);
  device->set_render_state(RS_FILLMODE, FILL_SOLID);
  device->set_render_state(RS_CULLMODE, CULL_CCW);
  device->set_render_state(RS_STENCILENABLE, 0);
  device->set_render_state(RS_CLIPPING, 1);
  device->set_render_state(RS_CLIPPLANEENABLE, 0);
  device->set_render_state(RS_VERTEXBLEND, 0);
  device->set_render_state(RS_INDEXEDVERTEXBLENDENABLE, 0);
  device->set_render_state(RS_FOGENABLE, 0);
  device->set_render_state(RS_COLORWRITEENABLE, 0xF);
  device->set_texture_stage_state(0, TSS_COLOROP, TOP_MODULATE);
  device->set_texture_stage_state(0, TSS_COLORARG1, TA_TEXTURE);
  device->set_texture_stage_state(0, TSS_COLORARG2, TA_DIFFUSE);
  device->set_texture_stage_state(0, TSS_ALPHAOP, TOP_MODULATE);
  device->set_texture_stage_state(0, TSS_ALPHAARG1, TA_TEXTURE);
  device->set_texture_stage_state(0, TSS_ALPHAARG2, TA_DIFFUSE);
  device->set_texture_stage_state(0, TSS_TEXCOORDINDEX, 0);
  device->set_texture_stage_state(0, TSS_TEXTURETRANSFORMFLAGS, 0);
  device->set_texture_stage_state(1, TSS_COLOROP, TOP_DISABLE);
  device->set_texture_stage_state(1, TSS_ALPHAOP, TOP_DISABLE);
  device->set_sampler_state(0, SAMP_MINFILTER, TEXF_POINT);
  device->set_sampler_state(0, SAMP_MAGFILTER, TEXF_POINT);
  device->set_sampler_state(0, SAMP_MIPFILTER, TEXF_NONE);
}

// Both blocks record the same list. draw_state keeps the values recorded here, while saved_state
// is refilled by capture before each use, so only its choice of states matters. The texture must
// exist by now, as its pointer is recorded too.
int BitmapFont::restore_device_objects() {
  if (!device) return E_FAIL_;
  vertex_buffer = device->create_buffer(size_t{MAX_VERTICES} * VERTEX_SLOT);
  for (int which = 0; which < 2; ++which) {
    device->begin_state_block();
    record_block();
    (which == 0 ? saved_state : draw_state) = device->end_state_block();
  }
  return plt::GPU_OK;
}

int BitmapFont::invalidate_device_objects() {
  vertex_buffer.reset();
  saved_state.reset();
  draw_state.reset();
  return plt::GPU_OK;
}

int BitmapFont::delete_device_objects() {
  texture.reset();
  device = nullptr;
  return plt::GPU_OK;
}

// Measures in texture pixels, not divided by text_scale. Height starts at one line, so an empty
// text is one line high and "a\nb" is two; width is that of the widest line, without the spacing
// outside its ends.
int BitmapFont::get_text_extent(const char* text, uint32_t* width, uint32_t* out_height) const {
  if (!text || !width || !out_height) return E_FAIL_;
  float row_width = 0, widest = 0;
  float row_height = (tex_coords[0][3] - tex_coords[0][1]) * tex_height;
  float total = row_height;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p == '\n') {
      row_width = 0;
      total += row_height;
      continue;
    }
    if (!drawable(*p)) continue;
    const float* t = tex_coords[*p - 32];
    row_width += (t[2] - t[0]) * tex_width - 2.0f * spacing;
    if (row_width > widest) widest = row_width;
  }
  *width = static_cast<uint32_t>(widest);
  *out_height = static_cast<uint32_t>(total);
  return plt::GPU_OK;
}

// Gives the width in screen pixels up to the first line break. scale_x is the line height as a
// fraction of the viewport height vh: 0.05 of 720 is 36 pixels, so a texture line of 18 is
// enlarged by k = 2.
float BitmapFont::first_line_width(const char* text, float scale_x, float vh) const {
  float h = (tex_coords[0][3] - tex_coords[0][1]) * tex_height;
  if (h <= 0) return 0;
  float k = scale_x * vh / h;
  float w = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && *p != '\n'; ++p) {
    if (!drawable(*p)) continue;
    const float* t = tex_coords[*p - 32];
    w += (t[2] - t[0]) * tex_width * k - 2.0f * spacing * k;
  }
  return w;
}

// Zero triangles is a normal case: blank text, or a last batch that was flushed just as the text
// ended.
int BitmapFont::flush(uint32_t triangles) {
  if (triangles == 0) return plt::GPU_OK;
  return device->draw_primitive(plt::PT_TRIANGLELIST, 0, triangles);
}

// Positions run from -1 to 1 across the viewport with y growing downwards, so (-1, -1) is the top
// left corner. Both scales are fractions of the viewport's height, so equal values keep the
// glyphs' proportions.
int BitmapFont::draw_text_scaled(float x, float y, float z, float scale_x, float scale_y, uint32_t colour,
                                 const char* text, uint32_t draw_flags) {
  // Without a glyph texture there is no line height to lay text out by.
  if (!device || !texture || !vertex_buffer || !draw_state || !text) return E_FAIL_;
  // A scene that does not begin gives 0, the same result as text that was drawn.
  if (device->begin_scene() != plt::GPU_OK) return 0;
  saved_state->capture(*device);
  draw_state->apply(*device);
  device->set_fvf(FVF_2D);
  device->set_stream_source(vertex_buffer.get(), 0, 28);
  // This comes after draw_state, which sets point sampling. Both filters are in record_block's
  // list, so saved_state restores them.
  if (draw_flags & FONT_FILTERED) {
    device->set_sampler_state(0, plt::SAMP_MINFILTER, plt::TEXF_LINEAR);
    device->set_sampler_state(0, plt::SAMP_MAGFILTER, plt::TEXF_LINEAR);
  }
  plt::Viewport vp = device->get_viewport();
  float W = static_cast<float>(vp.width), H = static_cast<float>(vp.height);
  float line_h = (tex_coords[0][3] - tex_coords[0][1]) * tex_height;
  // The range is two units wide, so width / W is half the text: 320 pixels in 1280 give x = -0.25,
  // which becomes 480 and leaves 480 on the right. Later lines start at the same left edge.
  if (draw_flags & FONT_CENTERED_X) x = -first_line_width(text, scale_x, H) / W;
  else if (draw_flags & FONT_CENTERED_ON_X) x = x - first_line_width(text, scale_x, H) / W;
  if (draw_flags & FONT_CENTERED_Y) y = -line_h / H;
  float kx = line_h > 0 ? scale_x * H / line_h : 0;
  float ky = line_h > 0 ? scale_y * H / line_h : 0;
  // The cell begins with its spacing, so the pen starts that much further left and the glyph
  // itself lands on x.
  float sx = (x + 1.0f) * W / 2.0f - spacing * kx;
  float sy = (y + 1.0f) * H / 2.0f;
  float start_x = sx;

  uint8_t* v = vertex_buffer->lock(0, vertex_buffer->size());
  uint32_t triangles = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    unsigned char c = *p;
    if (c == '\n') {
      sx = start_x;
      sy += scale_y * H;
      continue;
    }
    if (!drawable(c)) continue;
    const float* t = tex_coords[c - 32];
    float w = (t[2] - t[0]) * tex_width * kx;
    float h = (t[3] - t[1]) * tex_height * ky;
    if (c != ' ') {
      // Under Direct3D 9's rule whole numbers are pixel centres, so the half pixel shift lines
      // texels up with pixels.
      float l = sx - 0.5f, tp = sy - 0.5f, r = sx + w - 0.5f, b = sy + h - 0.5f;
      vertex_2d(v, l, b, z, colour, t[0], t[3]);
      vertex_2d(v, l, tp, z, colour, t[0], t[1]);
      vertex_2d(v, r, b, z, colour, t[2], t[3]);
      vertex_2d(v, r, tp, z, colour, t[2], t[1]);
      vertex_2d(v, r, b, z, colour, t[2], t[3]);
      vertex_2d(v, l, tp, z, colour, t[0], t[1]);
      triangles += 2;
      // True first at 50 glyphs (300 > 294), when the buffer is full. Testing after each glyph
      // means the next one has room for its six vertices.
      if (triangles * 3 > MAX_VERTICES - 6) {
        flush(triangles);
        v = vertex_buffer->lock(0, vertex_buffer->size());
        triangles = 0;
      }
    }
    // Neighbouring cells overlap by twice the spacing, so the pen moves by the glyph's own width.
    // Spaces move it too, without a quad.
    sx += w - 2.0f * spacing * kx;
  }
  flush(triangles);
  saved_state->apply(*device);
  device->end_scene();
  return 0;
}

// Takes x and y in pixels from the top left corner and draws at a fixed depth of 0.9.
int BitmapFont::draw_text(float x, float y, uint32_t colour, const char* text, uint32_t draw_flags) {
  // Without a glyph texture there is no line height to lay text out by.
  if (!device || !texture || !vertex_buffer || !draw_state || !text) return E_FAIL_;
  if (device->begin_scene() != plt::GPU_OK) return 0;
  saved_state->capture(*device);
  draw_state->apply(*device);
  device->set_fvf(FVF_2D);
  device->set_stream_source(vertex_buffer.get(), 0, 28);
  if (draw_flags & FONT_FILTERED) {
    device->set_sampler_state(0, plt::SAMP_MINFILTER, plt::TEXF_LINEAR);
    device->set_sampler_state(0, plt::SAMP_MAGFILTER, plt::TEXF_LINEAR);
  }
  plt::Viewport vp = device->get_viewport();
  float line_h = (tex_coords[0][3] - tex_coords[0][1]) * tex_height / text_scale;
  // Centring replaces the position passed in and goes by the first line alone; further lines hang
  // below it from the same left edge.
  if (draw_flags & (FONT_CENTERED_X | FONT_CENTERED_Y)) {
    float lw = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && *p != '\n'; ++p) {
      if (!drawable(*p)) continue;
      const float* t = tex_coords[*p - 32];
      lw += (t[2] - t[0]) * tex_width / text_scale - 2.0f * spacing;
    }
    if (draw_flags & FONT_CENTERED_X) x = (vp.width - lw) / 2.0f;
    if (draw_flags & FONT_CENTERED_Y) y = (vp.height - line_h) / 2.0f;
  }
  float sx = x - spacing, sy = y, start_x = sx;
  uint8_t* v = vertex_buffer->lock(0, vertex_buffer->size());
  uint32_t triangles = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    unsigned char c = *p;
    if (c == '\n') {
      sx = start_x;
      sy += line_h;
      continue;
    }
    if (!drawable(c)) continue;
    const float* t = tex_coords[c - 32];
    float w = (t[2] - t[0]) * tex_width / text_scale;
    float h = (t[3] - t[1]) * tex_height / text_scale;
    if (c != ' ') {
      float l = sx - 0.5f, tp = sy - 0.5f, r = sx + w - 0.5f, b = sy + h - 0.5f;
      vertex_2d(v, l, b, 0.9f, colour, t[0], t[3]);
      vertex_2d(v, l, tp, 0.9f, colour, t[0], t[1]);
      vertex_2d(v, r, b, 0.9f, colour, t[2], t[3]);
      vertex_2d(v, r, tp, 0.9f, colour, t[2], t[1]);
      vertex_2d(v, r, b, 0.9f, colour, t[2], t[3]);
      vertex_2d(v, l, tp, 0.9f, colour, t[0], t[1]);
      triangles += 2;
      if (triangles * 3 > MAX_VERTICES - 6) {
        flush(triangles);
        v = vertex_buffer->lock(0, vertex_buffer->size());
        triangles = 0;
      }
    }
    sx += w - 2.0f * spacing;
  }
  flush(triangles);
  saved_state->apply(*device);
  device->end_scene();
  return 0;
}

int BitmapFont::draw_text_shadowed(float x, float y, float z, float scale_x, float scale_y, uint32_t colour,
                                   const char* text, uint32_t draw_flags, float dx, float dy) {
  // The shadow goes first so that the text covers it. It is black at alpha 160 of 255 whatever the
  // text's own alpha, and dx and dy are in the same -1 to 1 units as x and y.
  int hr = draw_text_scaled(x + dx, y + dy, z, scale_x, scale_y, 0xA0000000u, text, draw_flags);
  if (hr != 0) return hr;
  return draw_text_scaled(x, y, z, scale_x, scale_y, colour, text, draw_flags);
}

// Builds the text in the plane z = 0, downwards from y = 0 unless centred. It sets no transforms,
// so the device's current ones place it.
int BitmapFont::render_3d_text(const char* text, uint32_t draw_flags) {
  // Without a glyph texture there is no line height to lay text out by.
  if (!device || !texture || !vertex_buffer || !draw_state || !text) return E_FAIL_;
  if (device->begin_scene() != plt::GPU_OK) return 0;
  saved_state->capture(*device);
  draw_state->apply(*device);
  device->set_fvf(FVF_3D);
  device->set_stream_source(vertex_buffer.get(), 0, 32);
  if (draw_flags & FONT_FILTERED) {
    device->set_sampler_state(0, plt::SAMP_MINFILTER, plt::TEXF_LINEAR);
    device->set_sampler_state(0, plt::SAMP_MAGFILTER, plt::TEXF_LINEAR);
  }
  // The quads face one way and culling would hide them from behind. The cull mode is in
  // record_block's list, so it is restored.
  if (draw_flags & FONT_TWO_SIDED) device->set_render_state(plt::RS_CULLMODE, plt::CULL_NONE);
  // World units: one unit per line height.
  float line_h = (tex_coords[0][3] - tex_coords[0][1]) * tex_height;
  float k = line_h > 0 ? 1.0f / line_h : 0;
  float x = 0, y = 0;
  // This flag centres the whole block in both directions: with k = 0.05, a text 100 wide and 40
  // high starts at x = -2.5, y = 1.
  if (draw_flags & FONT_CENTERED_X) {
    uint32_t w = 0, h = 0;
    get_text_extent(text, &w, &h);
    x = -(w * k) / 2.0f;
    y = (h * k) / 2.0f;
  }
  float start_x = x - spacing * k;
  x = start_x;
  uint8_t* v = vertex_buffer->lock(0, vertex_buffer->size());
  uint32_t triangles = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    unsigned char c = *p;
    if (c == '\n') {
      x = start_x;
      y -= 1.0f;
      continue;
    }
    if (!drawable(c)) continue;
    const float* t = tex_coords[c - 32];
    float w = (t[2] - t[0]) * tex_width * k;
    float h = (t[3] - t[1]) * tex_height * k;
    if (c != ' ') {
      vertex_3d(v, x, y - h, t[0], t[3]);
      vertex_3d(v, x, y, t[0], t[1]);
      vertex_3d(v, x + w, y - h, t[2], t[3]);
      vertex_3d(v, x + w, y, t[2], t[1]);
      vertex_3d(v, x + w, y - h, t[2], t[3]);
      vertex_3d(v, x, y, t[0], t[1]);
      triangles += 2;
      if (triangles * 3 > MAX_VERTICES - 6) {
        flush(triangles);
        v = vertex_buffer->lock(0, vertex_buffer->size());
        triangles = 0;
      }
    }
    x += w - 2.0f * spacing * k;
  }
  flush(triangles);
  saved_state->apply(*device);
  device->end_scene();
  return 0;
}

// Returns the scale, lowered if needed so that the first line fits into the given fraction of the
// viewport's width. It is never raised, and it comes back unchanged when there is no text, device
// or glyph layout to measure by.
float fitted_scale(const BitmapFont& font, const char* text, float scale, float width) {
  if (!text || !font.device || scale <= 0.0f) return scale;
  const plt::Viewport vp = font.device->get_viewport();
  const auto w = static_cast<float>(vp.width);
  const auto h = static_cast<float>(vp.height);
  const float line_h = (font.tex_coords[0][3] - font.tex_coords[0][1]) * static_cast<float>(font.tex_height);
  if (w <= 0.0f || line_h <= 0.0f) return scale;
  // The drawn extent: the advances plus the glyph cell's spacing either side.
  const float spacing = 2.0f * static_cast<float>(font.spacing) * scale * h / line_h;
  const float extent = font.first_line_width(text, scale, h) + spacing;
  const float room = width * w;
  // The extent grows in proportion to the scale, so one step is enough: an extent of 800 in a room
  // of 640 turns 0.1 into 0.08.
  return extent > room && extent > 0.0f ? scale * room / extent : scale;
}
