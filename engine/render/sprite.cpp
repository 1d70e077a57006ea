/*
 * Sets up a 2D picture and works out its pixel rectangle and packed colour. The base draw and
 * load_texture do nothing, leaving both to a derived class.
 */
#include "engine/render/sprite.h"

#include "engine/render/render.h"
#include "engine/render/texture.h"
#include "engine/system/base/engine.h"

Sprite::Sprite() { colour[3] = 0; }

void Sprite::init_defaults(float ax, float ay) {
  x = ax;
  y = ay;
  rotation = 0;
  pivot[0] = pivot[1] = 0.5f;
  visible = 1;
  for (float& c : colour) c = 255;
  scale[0] = scale[1] = 1;
  align_x = align_y = SPRITE_ALIGN_CENTRE;
}

Sprite::Sprite(const char* name, float ax, float ay) {
  init_defaults(ax, ay);
  texture = Engine::renderer ? Engine::renderer->create_texture() : std::make_unique<Texture>();
  // Sprites draw without mip filtering: their pictures need no chain.
  if (texture) {
    texture->base_level_only = true;
    texture->load(name);
  }
}

Sprite::Sprite(std::unique_ptr<Texture> t, float ax, float ay) : texture(std::move(t)) {
  init_defaults(ax, ay);
}

Sprite::~Sprite() = default;

int Sprite::draw() { return 0; }
void Sprite::load_texture(const char*) {}

// In a viewport 640 wide, x = 0.5 gives 320; a 100-pixel texture at scale 2 is 200 wide, so the
// left edge is 320 for start, 220 for centre and 120 for end.
SpritePlacement place_sprite(const Sprite& s, uint32_t vw, uint32_t vh) {
  float px = s.x * static_cast<float>(vw);
  float py = s.y * static_cast<float>(vh);
  float w = static_cast<float>(s.texture_size[0]) * s.scale[0];
  float h = static_cast<float>(s.texture_size[1]) * s.scale[1];
  if (s.align_y == SPRITE_ALIGN_CENTRE) py -= h / 2;
  else if (s.align_y == SPRITE_ALIGN_END) py -= h;
  if (s.align_x == SPRITE_ALIGN_CENTRE) px -= w / 2;
  else if (s.align_x == SPRITE_ALIGN_END) px -= w;
  return {px, py, w, h};
}

uint32_t sprite_colour(const float c[4]) {
  // Values are masked, not clamped: 300 becomes 44. Going through int32_t keeps small negative
  // values defined, so -1 gives 255.
  auto b = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFF; };
  return b(c[3]) << 24 | b(c[0]) << 16 | b(c[1]) << 8 | b(c[2]);
}
