#pragma once
// A named render material: texture, draw mode, visibility and values.

#include <cstdint>
#include <memory>

class Texture;

enum MaterialDrawMode : int32_t {
  MATERIAL_DRAW_NORMAL = 0,
  MATERIAL_DRAW_NO_DEPTH_WRITE = 1,
  MATERIAL_DRAW_NO_CULL = 4
};

class Material {
 public:
  Material();
  virtual ~Material();
  virtual void reset();
  virtual void release();

  Material(const Material&) = delete;
  Material& operator=(const Material&) = delete;

  void set_name(const char* name);
  const char* get_name() const { return name; }

  // The material deletes the texture it holds when it is released or
  // deleted. A texture replaced here is neither deleted nor returned: a
  // caller that lends one takes it back before the material goes.
  void set_texture(Texture* t);
  void set_texture2(Texture* t);
  void set_draw_mode(int32_t mode);
  void set_colour_a(float r, float g, float b);
  void set_colour_b(float r, float g, float b);
  void set_factor(float f);
  void set_param(float f);
  void set_value_a(int32_t v);
  void set_value_b(int32_t v);
  void set_value_c(int32_t v);
  void set_pair_a(uint32_t first, uint32_t second);
  void set_pair_b(uint32_t first, uint32_t second);

  Texture* get_texture() const { return texture.get(); }
  Texture* get_texture2() const { return texture2.get(); }
  uint8_t get_visible() const { return visible; }
  int32_t get_draw_mode() const { return draw_mode; }

  float colour_a[3];
  float colour_b[3];
  float factor;
  uint32_t pair_a[2];
  std::unique_ptr<Texture> texture;
  std::unique_ptr<Texture> texture2;
  int32_t value_a;
  int32_t value_b;
  int32_t value_c;
  int32_t draw_mode;
  uint32_t pair_b[2];
  char* name = nullptr;
  uint8_t visible;
  float param;
  uint8_t dirty;

  static Material default_material;
};
