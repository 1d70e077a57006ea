#pragma once
// The base of the renderer's 3D models: placement, world matrix, depth-test
// switch and the object's list of materials, read from a ".materials" file.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/matrix4.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector4.h"

class Material;
class Texture;

// Bytes of one record of a ".materials" file.
constexpr uint32_t MATERIAL_RECORD_SIZE = 80;

class RenderObject {
 public:
  RenderObject();
  // Deletes the materials the subclasses have not deleted yet.
  virtual ~RenderObject();
  virtual void reset();
  virtual void release();
  virtual void update_matrix();
  // Subclasses draw; the base body is fatal.
  virtual void render() = 0;

  RenderObject(const RenderObject&) = delete;
  RenderObject& operator=(const RenderObject&) = delete;

  void set_position(float x, float y, float z);
  void set_scale(float x, float y, float z);
  void set_orientation_euler(float a, float b, float c);
  void set_orientation(const Quaternion& q);
  void set_matrix(const Matrix4& m);

  // Lookups by whole, case-sensitive name; the first match acts.
  Material* find_material(const char* name) const;
  Texture* get_material_texture(const char* name) const;
  bool set_material_texture(const char* name, Texture* texture);
  bool set_material_visible(const char* name, uint8_t value);
  uint8_t get_material_visible(const char* name) const;
  bool set_material_draw_mode(const char* name, int32_t mode);
  bool set_material_param(const char* name, float value);

  // Appends the materials of a material list; a list that cannot be opened
  // or read is fatal.
  void load_materials(const char* path);
  // Deletes every material and empties the list.
  void delete_materials();

  // The material at a list position; null when empty or out of range.
  Material* material_at(int64_t index) const;

  Matrix4 world_matrix;
  Vector4 position;
  Vector4 scale;
  Quaternion orientation;
  uint8_t matrix_valid;
  uint8_t depth_test;
  std::vector<std::unique_ptr<Material>> materials;  // an entry may be empty
};

// The names of a material list held in memory, in file order (an empty
// string for an empty record). False when the bytes are not a whole list:
// a count whose records run past the end, a record without a NUL, or a name
// that would lead its texture out of the list's folder (absolute, with a
// drive, or with a ".." component).
bool parse_material_list(const uint8_t* bytes, uint32_t size, std::vector<std::string>* names);

// The folder part of a path: up to and including its last backslash; empty
// without one.
std::string path_folder(const char* path);
