/*
 * A texture with no picture behind it: it keeps sizes and their logarithms, and load reports
 * failure.
 */
#include "engine/render/texture.h"

Texture Texture::default_texture;
uint8_t texture_load_quiet = 0;

uint16_t lowest_set_bit(uint16_t v) {
  for (uint16_t i = 0; i < 16; ++i)
    if (v & (1u << i)) return i;
  return 0;
}

Texture::Texture() { reset(); }
Texture::~Texture() = default;

void Texture::reset() {
  flag = 0;
  width = height = 32;
  width_log2 = height_log2 = 5;
  count = 1;
  short_value = 0;
  data[0] = data[1] = nullptr;
}

void Texture::release() {}
bool Texture::load(const char*) { return false; }
bool Texture::reserved(uint32_t, uint32_t, uint32_t, uint32_t) { return true; }

void Texture::set_size(uint16_t w, uint16_t h) {
  width = w;
  height = h;
  // The lowest set bit equals the logarithm only for powers of two: 256 gives 8, but 96 gives 5.
  width_log2 = lowest_set_bit(w);
  height_log2 = lowest_set_bit(h);
}
