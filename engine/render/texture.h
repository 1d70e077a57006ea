#pragma once
// A texture: a nominal size and loading by name.

#include <cstdint>

class Texture {
 public:
  Texture();
  virtual ~Texture();
  virtual void reset();
  virtual void release();
  virtual bool load(const char* name);
  virtual bool reserved(uint32_t a, uint32_t b, uint32_t c, uint32_t d);

  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  void set_size(uint16_t width, uint16_t height);
  void set_count(int32_t count) { this->count = count; }
  void set_data(void* first, void* second) {
    data[0] = first;
    data[1] = second;
  }

  uint8_t flag;
  uint16_t width;
  uint16_t height;
  uint16_t width_log2;
  uint16_t height_log2;
  int32_t count;
  uint16_t short_value;
  void* data[2];
  // Loads hold level 0 alone, for a picture that is never drawn with a mip
  // filter (a sprite's): the same pixels without the memory of the chain.
  bool base_level_only = false;

  static Texture default_texture;
};

// While set, a failed platform texture load shows no message box.
extern uint8_t texture_load_quiet;

// The index of the lowest set bit of a 16-bit value; 0 when none is set.
uint16_t lowest_set_bit(uint16_t v);
