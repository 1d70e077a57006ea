#pragma once
// A 2D picture drawn over the scene, placed in fractions of the viewport.

#include <cstdint>
#include <memory>

class Texture;

enum SpriteAlign : int32_t { SPRITE_ALIGN_START = 0, SPRITE_ALIGN_CENTRE = 1, SPRITE_ALIGN_END = 2 };

class Sprite {
 public:
  Sprite();  // only the alpha is set (to 0)
  Sprite(const char* name, float x, float y);
  Sprite(std::unique_ptr<Texture> texture, float x, float y);
  // Deletes the texture. Virtual, so deleting a platform sprite through
  // this class is well defined; the platform sprite adds nothing to free.
  virtual ~Sprite();

  Sprite(const Sprite&) = delete;
  Sprite& operator=(const Sprite&) = delete;

  virtual int draw();
  virtual void load_texture(const char* name);

  float x = 0;
  float y = 0;
  float rotation = 0;
  float pivot[2] = {0.5f, 0.5f};
  std::unique_ptr<Texture> texture;
  uint8_t visible = 1;
  float colour[4] = {255, 255, 255, 255};
  float scale[2] = {1, 1};
  int32_t align_x = SPRITE_ALIGN_CENTRE;
  int32_t align_y = SPRITE_ALIGN_CENTRE;
  uint32_t texture_size[2] = {0, 0};

 protected:
  void init_defaults(float x, float y);
};

// Where a sprite's top-left corner lands, in pixels of a viewport.
struct SpritePlacement {
  float x, y, width, height;
};
SpritePlacement place_sprite(const Sprite& s, uint32_t viewport_width, uint32_t viewport_height);

// The sprite colour as an ARGB word, each component kept to 8 bits.
uint32_t sprite_colour(const float colour[4]);
