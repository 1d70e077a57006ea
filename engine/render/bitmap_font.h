#pragma once
// Text drawn as textured quads from a glyph texture of the printable ASCII
// characters, rasterised once per device.

#include <cstdint>
#include <memory>

#include "engine/platform/gpu_device.h"

namespace plt {
class FontRaster;
}

enum BitmapFontFlags : uint32_t {
  FONT_BOLD = 1,
  FONT_ITALIC = 2,
  FONT_ZENABLE = 4,
};

enum BitmapFontDrawFlags : uint32_t {
  FONT_CENTERED_X = 1,
  FONT_CENTERED_Y = 2,
  FONT_TWO_SIDED = 4,
  FONT_FILTERED = 8,
  FONT_CENTERED_ON_X = 0x10,
};

constexpr int FONT_MOREDATA = static_cast<int>(0x88760867u);

class BitmapFont {
 public:
  BitmapFont(const char* face_name, uint32_t height, uint32_t flags);
  ~BitmapFont();

  BitmapFont(const BitmapFont&) = delete;
  BitmapFont& operator=(const BitmapFont&) = delete;

  int init_device_objects(plt::Device* device);
  int restore_device_objects();
  int invalidate_device_objects();
  int delete_device_objects();

  int get_text_extent(const char* text, uint32_t* width, uint32_t* height) const;
  int draw_text(float x, float y, uint32_t colour, const char* text, uint32_t flags);
  int draw_text_scaled(float x, float y, float z, float scale_x, float scale_y, uint32_t colour,
                       const char* text, uint32_t flags);
  int draw_text_shadowed(float x, float y, float z, float scale_x, float scale_y, uint32_t colour,
                         const char* text, uint32_t flags, float dx, float dy);
  int render_3d_text(const char* text, uint32_t flags);

  // The width of the first line as draw_text_scaled measures it, in pixels,
  // for a viewport of height `viewport_height`.
  float first_line_width(const char* text, float scale_x, float viewport_height) const;

  char face_name[80];
  uint32_t height;
  uint32_t flags;
  plt::Device* device = nullptr;
  std::unique_ptr<plt::GpuTexture> texture;
  std::unique_ptr<plt::GpuBuffer> vertex_buffer;
  uint32_t tex_width = 0;
  uint32_t tex_height = 0;
  float text_scale = 1.0f;
  float tex_coords[128 - 32][4] = {};
  uint32_t spacing = 0;
  std::unique_ptr<plt::StateBlock> saved_state;
  std::unique_ptr<plt::StateBlock> draw_state;
  // Coverage of the glyph texture as painted (tests and captures).
  std::vector<uint8_t> alpha;

 private:
  int paint_alphabet(const plt::FontRaster& raster, bool measure_only);
  std::unique_ptr<plt::FontRaster> make_raster() const;
  void record_block();
  int flush(uint32_t triangles);
};

// GDI's MulDiv: a * b / c rounded to the nearest.
int32_t mul_div(int32_t a, int32_t b, int32_t c);

// The scale at which the first line of the text, drawn by draw_text_scaled
// on the font's device, spans at most `width` (a share of the viewport's
// width); never more than `scale`.
float fitted_scale(const BitmapFont& font, const char* text, float scale, float width);
