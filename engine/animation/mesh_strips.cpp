/*
 * Joins triangle strips that continue one another, cuts file extensions, and reorders or searches
 * a mesh's triangles. Strip merging works in place: a strip that starts on another's last two
 * indices is appended to it and then removed from the set. The mesh methods read three vertex
 * indices per face from one flat array, with a parallel array of material indices, so both must be
 * reordered together.
 */
#include <cstring>
#include <new>

#include "engine/animation/anim_check.h"
#include "engine/animation/mesh.h"

namespace {

const char SOURCE[] = "mesh";

// True when next begins with the last two indices of strip, in either order.
bool continues(const MeshStrip& strip, const MeshStrip& next) {
  if (strip.size() < 2 || next.size() < 2) return false;
  const std::uint16_t a = strip[strip.size() - 2], b = strip[strip.size() - 1];
  return (next[0] == a && next[1] == b) || (next[0] == b && next[1] == a);
}

}  // namespace

bool remove_strip(MeshStripSet& strip_set, const MeshStrip* strip) {
  for (auto it = strip_set.begin(); it != strip_set.end(); ++it)
    if (&*it == strip) {
      strip_set.erase(it);
      return true;
    }
  return false;
}

void merge_strips(MeshStripSet& strip_set) {
  for (std::size_t i = 0; i < strip_set.size(); ++i) {
    for (std::size_t j = 0; j < strip_set.size();) {
      if (j == i || !continues(strip_set[i], strip_set[j])) {
        ++j;
        continue;
      }
      MeshStrip& strip = strip_set[i];
      const MeshStrip& next_strip = strip_set[j];
      // The first two indices are already the end of strip, so only the rest is appended: 1 2 3 4
      // and 4 3 5 give 1 2 3 4 5.
      strip.insert(strip.end(), next_strip.begin() + 2, next_strip.end());
      // Removal goes by address, so an equal strip elsewhere stays. The erase may shift elements,
      // so neither reference is used after it.
      if (!ANIM_CHECK(SOURCE, remove_strip(strip_set, &next_strip), "strip_set.remove(next_strip)")) return;
      // With i = 3 and j = 1, the grown strip now sits at 2.
      if (j < i) --i;
      j = 0;  // the strip has a new end: look again from the start
    }
  }
}

void strip_extension(char* name) {
  if (!name) return;
  if (char* dot = std::strrchr(name, '.')) *dot = '\0';
}

// Stable within a material: materials 1, 0, 1 put the faces in order 1, 0, 2. If either allocation
// fails, the mesh keeps its old arrays.
void Mesh::regroup_faces_by_material() {
  const int nfaces = num_faces;
  if (nfaces < 1 || !face_vertices || !material_indices) return;
  const auto count = static_cast<std::size_t>(nfaces);
  auto* vertices = new (std::nothrow) std::uint16_t[count * 3];
  auto* materials_of = new (std::nothrow) std::int32_t[count];
  if (!vertices || !materials_of) {
    delete[] vertices;
    delete[] materials_of;
    return;
  }
  int k = 0;
  auto take = [&](int f) {
    std::memcpy(vertices + 3 * k, face_vertices + 3 * f, 3 * sizeof(std::uint16_t));
    materials_of[k] = material_indices[f];
    ++k;
  };
  for (int m = 0; m < num_materials; ++m)
    for (int f = 0; f < nfaces; ++f)
      if (material_indices[f] == m) take(f);
  if (!ANIM_CHECK(SOURCE, k == nfaces, "k == nfaces")) {
    // Faces naming no material keep their place after the others.
    for (int f = 0; f < nfaces; ++f)
      if (material_indices[f] < 0 || material_indices[f] >= num_materials) take(f);
  }
  delete[] face_vertices;
  delete[] material_indices;
  face_vertices = vertices;
  material_indices = materials_of;
}

int Mesh::third_corner(int f, int v0, int v1) const {
  if (!ANIM_CHECK(SOURCE, v0 != v1, "v0 != v1")) return -1;
  if (f < 0 || f >= num_faces || !face_vertices) return -1;
  const std::uint16_t* corner = face_vertices + 3 * static_cast<std::size_t>(f);
  bool has0 = false, has1 = false;
  int other = -1;
  // Each of v0 and v1 claims one corner at most, so face 5 5 7 asked for 5 and 7 returns the
  // second 5.
  for (int c = 0; c < 3; ++c) {
    if (corner[c] == v0 && !has0) has0 = true;
    else if (corner[c] == v1 && !has1) has1 = true;
    else other = corner[c];
  }
  return has0 && has1 ? other : -1;
}
