/*
 * Keeps a material's values and raises one dirty mark when a setter changes something.
 * Construction goes through reset, which puts down defaults, and destruction through release,
 * which frees the name and both textures. The two differ on ownership: reset and the texture
 * setters drop a texture pointer without deleting it, while release deletes what is held.
 */
#include "engine/render/material.h"

#include <cstring>

#include "engine/render/texture.h"
#include "engine/system/base/fatal_error.h"

Material Material::default_material;

Material::Material() { reset(); }

// The qualified call runs this class's release; a derived override could not run here anyway, its
// part being already destroyed.
Material::~Material() { Material::release(); }

void Material::reset() {
  colour_a[0] = colour_a[1] = colour_a[2] = 0.5f;
  colour_b[0] = colour_b[1] = colour_b[2] = 0.5f;
  factor = 0.75f;
  pair_a[0] = pair_a[1] = 0;
  // The textures are let go without deleting them.
  (void)texture.release();
  (void)texture2.release();
  value_a = value_b = 0;
  value_c = 1;
  draw_mode = 0;
  pair_b[0] = pair_b[1] = 0;
  name = nullptr;
  visible = 1;
  param = 0.0f;
  dirty = 1;
}

void Material::release() {
  delete[] name;
  name = nullptr;
  texture.reset();
  texture2.reset();
}

void Material::set_name(const char* n) {
  if (!n) {
    delete[] name;
    name = nullptr;
    return;
  }
  // A name is meant to be set once; pass null first to clear it before giving another.
  if (name) fatal_error("render/material", 241, "This material already has a name\n");
  size_t len = std::strlen(n);
  name = new char[len + 1];
  std::memcpy(name, n, len + 1);
}

template <typename T>
static void change(T& field, T value, uint8_t& dirty) {
  // An equal value leaves dirty alone; a NaN never compares equal, so storing one marks the
  // material each time.
  if (field != value) {
    field = value;
    dirty = 1;
  }
}

// The previous texture stays with whoever lent it.
static void lend(std::unique_ptr<Texture>& field, Texture* t, uint8_t& dirty) {
  if (field.get() == t) return;
  (void)field.release();
  field.reset(t);
  dirty = 1;
}

void Material::set_texture(Texture* t) { lend(texture, t, dirty); }
void Material::set_texture2(Texture* t) { lend(texture2, t, dirty); }
void Material::set_draw_mode(int32_t mode) { change(draw_mode, mode, dirty); }
void Material::set_factor(float f) { change(factor, f, dirty); }
void Material::set_param(float f) { change(param, f, dirty); }
void Material::set_value_a(int32_t v) { change(value_a, v, dirty); }
void Material::set_value_b(int32_t v) { change(value_b, v, dirty); }
void Material::set_value_c(int32_t v) { change(value_c, v, dirty); }

void Material::set_colour_a(float r, float g, float b) {
  if (colour_a[0] != r || colour_a[1] != g || colour_a[2] != b) {
    colour_a[0] = r;
    colour_a[1] = g;
    colour_a[2] = b;
    dirty = 1;
  }
}

void Material::set_colour_b(float r, float g, float b) {
  if (colour_b[0] != r || colour_b[1] != g || colour_b[2] != b) {
    colour_b[0] = r;
    colour_b[1] = g;
    colour_b[2] = b;
    dirty = 1;
  }
}

void Material::set_pair_a(uint32_t first, uint32_t second) {
  // Marks the material dirty even when both values are unchanged, unlike set_pair_b.
  pair_a[0] = first;
  pair_a[1] = second;
  dirty = 1;
}

void Material::set_pair_b(uint32_t first, uint32_t second) {
  if (pair_b[0] != first || pair_b[1] != second) {
    pair_b[0] = first;
    pair_b[1] = second;
    dirty = 1;
  }
}
