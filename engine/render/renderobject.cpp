/*
 * Holds what the render objects share: placement, world matrix and an owned list of materials. The
 * placement setters just store their values, and update_matrix has to run before they show in
 * world_matrix, while set_matrix writes that matrix directly. The per-name material calls go
 * through find_material. load_materials reads a list whole, has parse_material_list check it, and
 * then creates the materials while the file system's top path points at the list's folder.
 */
#include "engine/render/renderobject.h"

#include <cstring>
#include <memory>
#include <new>

#include "engine/file/file.h"
#include "engine/file/file_system.h"
#include "engine/math/matrix3.h"
#include "engine/platform/console.h"
#include "engine/render/material.h"
#include "engine/render/render.h"
#include "engine/system/base/engine.h"
#include "engine/system/base/fatal_error.h"
#include "engine/util/byte_order.h"
#include "engine/util/version.h"

namespace {

// A name stays inside the textures folder: not absolute, no drive, and no
// ".." component.
bool name_stays_inside(const std::string& name) {
  if (!name.empty() && (name[0] == '\\' || name[0] == '/')) return false;
  if (name.find(':') != std::string::npos) return false;
  // Checks one component at a time, split at either kind of slash. The component must equal ".."
  // to fail: "a/../b" is refused, while "a..b" passes.
  size_t start = 0;
  for (;;) {
    const size_t end = name.find_first_of("\\/", start);
    const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

}  // namespace

RenderObject::RenderObject() : position(0, 0, 0, 0), scale(1, 1, 1, 1), matrix_valid(1), depth_test(1) {}

RenderObject::~RenderObject() = default;

void RenderObject::reset() { scale.set(1, 1, 1, 1); }

void RenderObject::release() {}

// Composes translation * rotation * scale for column vectors. Each scale factor multiplies a whole
// column, so it acts along the object's own axes before the rotation: a scale of (2, 1, 1) doubles
// column 0 alone. The translation goes into column 3 unscaled.
void RenderObject::update_matrix() {
  Matrix3 r = orientation.to_matrix3();
  const float s[3] = {scale.x, scale.y, scale.z};
  const float t[3] = {position.x, position.y, position.z};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) world_matrix.m[row][col] = r.m[row][col] * s[col];
    world_matrix.m[row][3] = t[row];
  }
  world_matrix.m[3][0] = world_matrix.m[3][1] = world_matrix.m[3][2] = 0.0f;
  world_matrix.m[3][3] = 1.0f;
  matrix_valid = 1;
}

void RenderObject::render() {
  fatal_error("render/renderobject", 87, "Sub-classed render object must provide own render function");
}

void RenderObject::set_position(float x, float y, float z) { position.set(x, y, z); }
void RenderObject::set_scale(float x, float y, float z) { scale.set(x, y, z); }

void RenderObject::set_orientation_euler(float a, float b, float c) {
  Matrix3 m;
  m.from_euler_xyz(a, b, c);
  orientation.from_matrix3(m);
}

void RenderObject::set_orientation(const Quaternion& q) { orientation = q; }

void RenderObject::set_matrix(const Matrix4& m) {
  world_matrix = m;
  // 0 marks a matrix that was not derived from position, orientation and scale; the next
  // update_matrix overwrites it and sets the flag back to 1.
  matrix_valid = 0;
}

Material* RenderObject::find_material(const char* name) const {
  if (!name) return nullptr;
  // Entries may be null, from empty records or failed creation, so each is tested before its name
  // is compared.
  for (const std::unique_ptr<Material>& m : materials)
    if (m && m->get_name() && std::strcmp(m->get_name(), name) == 0) return m.get();
  return nullptr;
}

Texture* RenderObject::get_material_texture(const char* name) const {
  Material* m = find_material(name);
  return m ? m->get_texture() : nullptr;
}

bool RenderObject::set_material_texture(const char* name, Texture* texture) {
  Material* m = find_material(name);
  if (!m) return false;
  m->set_texture(texture);
  return true;
}

bool RenderObject::set_material_visible(const char* name, uint8_t value) {
  Material* m = find_material(name);
  if (!m) return false;
  m->visible = value;
  return true;
}

// 0 means either hidden or not found; callers that must tell the two apart need find_material.
uint8_t RenderObject::get_material_visible(const char* name) const {
  Material* m = find_material(name);
  return m ? m->visible : 0;
}

bool RenderObject::set_material_draw_mode(const char* name, int32_t mode) {
  Material* m = find_material(name);
  if (!m) return false;
  m->set_draw_mode(mode);
  return true;
}

bool RenderObject::set_material_param(const char* name, float value) {
  Material* m = find_material(name);
  if (!m) return false;
  m->set_param(value);
  return true;
}

Material* RenderObject::material_at(int64_t index) const {
  if (index < 0 || static_cast<uint64_t>(index) >= materials.size()) return nullptr;
  return materials[static_cast<size_t>(index)].get();
}

void RenderObject::delete_materials() {
  materials.clear();
  materials.shrink_to_fit();
}

bool parse_material_list(const uint8_t* bytes, uint32_t size, std::vector<std::string>* names) {
  names->clear();
  if (!bytes && size) return false;
  VersionStamp stamp;
  const uint32_t start = stamp.read(bytes, size);
  // The first test keeps size - start from wrapping around before the four count bytes are read.
  if (size < start || size - start < 4) return false;
  const uint32_t count = read_le32(bytes + start);
  const uint32_t left = size - start - 4;
  // Dividing avoids the overflow that count * MATERIAL_RECORD_SIZE could have. With 200 bytes left
  // and 80 per record, a count of 2 passes and 3 fails. It also bounds the reserve below.
  if (count > left / MATERIAL_RECORD_SIZE) return false;
  names->reserve(count);
  const uint8_t* record = bytes + start + 4;
  for (uint32_t i = 0; i < count; ++i, record += MATERIAL_RECORD_SIZE) {
    // The search stops at the record's end, so a name without a NUL cannot run into the next
    // record. On failure the names parsed so far stay in the vector.
    const void* end = std::memchr(record, 0, MATERIAL_RECORD_SIZE);
    if (!end) return false;
    names->emplace_back(reinterpret_cast<const char*>(record), static_cast<const uint8_t*>(end) - record);
    // The name becomes a texture path: it may not lead out of the folder.
    if (!name_stays_inside(names->back())) return false;
  }
  return true;
}

std::string path_folder(const char* path) {
  if (!path) return {};
  const char* last = std::strrchr(path, '\\');
  return last ? std::string(path, last + 1) : std::string();
}

void RenderObject::load_materials(const char* path) {
  FileSystem* fs = Engine::file_system;
  File* file = fs && path ? fs->open(path, "rb") : nullptr;
  if (!file) fatal_error("render/renderobject", 109, "Unable to open material database");
  const uint32_t size = file->size();
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size ? size : 1]);
  const bool read = buffer && (size == 0 || file->read(buffer.get(), size) == size);
  fs->close(file);
  std::vector<std::string> names;
  // A list that cannot be read whole is treated as one that cannot be opened.
  if (!read || !parse_material_list(buffer.get(), size, &names))
    fatal_error("render/renderobject", 109, "Unable to open material database");

  // Textures are looked for beside the list. A path without a folder keeps
  // the folder it was opened from.
  std::string folder = path_folder(path);
  // The current top path must be copied before push_path and set_top_path change it; pop_path at
  // the end undoes the change.
  if (folder.empty() && fs->top_path()) folder = fs->top_path();
  fs->push_path();
  fs->set_top_path(folder.c_str());

  materials.reserve(materials.size() + names.size());
  for (const std::string& name : names) {
    if (name.empty()) {
      // The null keeps its slot, because material_at looks materials up by position and a dropped
      // record would shift the later ones.
      materials.push_back(nullptr);
      continue;
    }
    std::unique_ptr<Material> m;
    if (Engine::renderer) {
      m = Engine::renderer->create_material(name.c_str());
    } else {
      m.reset(new (std::nothrow) Material);
      if (m) m->set_name(name.c_str());
    }
    plt::console_printf("Adding material: %s\n", name.c_str());
    materials.push_back(std::move(m));
  }
  fs->pop_path();
  plt::console_write("Done loading materials\n");
}
