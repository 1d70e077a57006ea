/*
 * Manages the arrays of a skinned mesh, splits its faces into submeshes, computes smooth normals
 * and looks up joints and attachment points. The mesh owns its arrays through raw pointers: the
 * alloc methods create them, release frees them and reset puts every count and pointer back to
 * empty. Loading therefore starts with release, then allocates, then fills. Normals are built from
 * positions, faces and the optional vertex remap, so those must be present first.
 */
#include "engine/animation/mesh.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/render/material.h"

namespace {

// Deleter for the untyped list nodes; indices is null for an empty list, which delete[] accepts.
void delete_index_list(void* data) {
  auto* list = static_cast<MeshIndexList*>(data);
  delete[] list->indices;
  delete list;
}

void delete_name(void* data) { delete[] static_cast<char*>(data); }

// Names of the attachment kinds 1 to 13; kind 14 is any name starting with
// the 8-character prefix below.
const char* const ATTACH_NODE_NAMES[13] = {
    "Head",   "Neck",       "Spine",      "Pelvis", "LtHand", "RtHand", "LtFoot",
    "RtFoot", "LtShoulder", "RtShoulder", "Saddle", "Bridle", "Tail",
};
// attach_node_type compares exactly 8 characters, so a change of this text must change that length
// too.
const char ATTACH_NODE_PREFIX[] = "Attach__";

}  // namespace

Mesh::Mesh() {
  // Set here because reset leaves the attachment array alone and only zeroes its count.
  for (MeshAttachment& a : attachments) a.rotation = Quaternion::IDENTITY;
  rotation = Quaternion::IDENTITY;
  reset();
}

Mesh::~Mesh() { release(); }

// Drops the pointers without freeing them, so on a mesh that holds arrays it may run only at the
// end of release.
void Mesh::reset() {
  bbox_centre = Vector3();
  translation = Vector3();
  rotation = Quaternion::IDENTITY;
  scale = Vector3(1.0f, 1.0f, 1.0f);
  transform = Matrix4::IDENTITY;
  std::memset(options, 0, sizeof(options));
  num_materials = 0;
  materials = nullptr;
  submeshes = nullptr;
  num_submeshes = 0;
  num_vertices = 0;
  std::memset(reserved_a, 0, sizeof(reserved_a));
  positions = nullptr;
  skin = nullptr;
  normals = nullptr;
  colours = nullptr;
  uvs = nullptr;
  vertex_remap = nullptr;
  num_faces = 0;
  material_indices = nullptr;
  face_vertices = nullptr;
  half_size = Vector3();
  bbox_min = Vector3();
  bbox_max = Vector3();
  num_attachments = 0;
  std::memset(reserved_b, 0, sizeof(reserved_b));
  bind_poses = nullptr;
}

void Mesh::release() {
  delete[] materials;
  delete[] submeshes;
  delete[] positions;
  delete[] skin;
  delete[] normals;
  delete[] colours;
  delete[] uvs;
  delete[] vertex_remap;
  delete[] material_indices;
  delete[] face_vertices;
  delete[] bind_poses;
  // The nodes hold untyped pointers, so each list needs the deleter that matches how its data was
  // allocated.
  index_lists.clear(delete_index_list);
  skeleton_node_names.clear(delete_name);
  reset();
}

bool Mesh::alloc_materials(int n) {
  delete[] materials;
  materials = nullptr;
  num_materials = 0;
  // No materials is a valid mesh: the array stays null and the call succeeds.
  if (n < 1) return true;
  materials = new (std::nothrow) MeshMaterial[static_cast<std::size_t>(n)];
  if (!materials) return false;
  std::memset(materials, 0, sizeof(MeshMaterial) * static_cast<std::size_t>(n));
  num_materials = n;
  return true;
}

// Overwrites the array pointers without freeing them, so call release first. After a failed
// allocation the arrays that were made stay in the mesh for release to free.
bool Mesh::alloc_vertices(int n) {
  if (n < 1) {
    num_vertices = 0;
    return true;
  }
  const auto count = static_cast<std::size_t>(n);
  positions = new (std::nothrow) Vector3[count];
  uvs = new (std::nothrow) float[count * 2];
  normals = new (std::nothrow) Vector3[count];
  skin = new (std::nothrow) SkinInfluences[count];
  if (!positions || !uvs || !normals || !skin) return false;
  std::memset(uvs, 0, sizeof(float) * count * 2);
  // Each vertex starts fully bound to bone 0, which is a valid weighting until real influences are
  // read.
  for (std::size_t i = 0; i < count; ++i) {
    SkinInfluences& s = skin[i];
    s = SkinInfluences{};
    s.count = 1;
    s.bone[0] = 0;
    s.weight[0] = 1.0f;
    s.rotation = Quaternion::IDENTITY;
  }
  num_vertices = n;
  return true;
}

// Like alloc_vertices, this expects the old arrays to be gone. Faces start as corner 0, 0, 0 with
// material 0.
bool Mesh::alloc_faces(int n) {
  if (n < 1) {
    num_faces = 0;
    return true;
  }
  const auto count = static_cast<std::size_t>(n);
  face_vertices = new (std::nothrow) std::uint16_t[count * 3];
  material_indices = new (std::nothrow) std::int32_t[count];
  if (!face_vertices || !material_indices) return false;
  std::memset(face_vertices, 0, sizeof(std::uint16_t) * count * 3);
  std::memset(material_indices, 0, sizeof(std::int32_t) * count);
  num_faces = n;
  return true;
}

void Mesh::bind_materials(const char* const* names, int count) {
  delete[] submeshes;
  submeshes = nullptr;
  num_submeshes = 0;
  if (num_materials < 1) return;
  submeshes = new SubmeshRange[static_cast<std::size_t>(num_materials)];
  // The zero fill matters: materials without a run keep count 0, and unmatched names keep material
  // 0.
  std::memset(submeshes, 0, sizeof(SubmeshRange) * static_cast<std::size_t>(num_materials));
  num_submeshes = num_materials;

  // Runs of equal material in face order. Faces out of material order would
  // make more runs than materials: the last submesh then takes the rest.
  int run = 0;
  submeshes[0].first = 0;
  for (int j = 1; j < num_faces; ++j) {
    // Material indices 0 0 1 1 1 with two materials give the runs (first 0, count 2) and (first 2,
    // count 3).
    if (material_indices[j] != material_indices[j - 1] && run + 1 < num_materials) {
      submeshes[run].count = j - submeshes[run].first;
      ++run;
      submeshes[run].first = j;
    }
  }
  // The last run has no following change to close it, so it is closed here; a mesh without faces
  // gets count 0.
  submeshes[run].count = num_faces - submeshes[run].first;

  for (int j = 0; j < num_materials; ++j) {
    MeshMaterial& m = materials[j];
    m.index = 0;
    // The name is shortened in place, so "wood.001" stays "wood" afterwards.
    char* dot = std::strchr(m.name, '.');
    if (dot) *dot = '\0';
    for (int k = 0; k < count; ++k) {
      if (names[k] && std::strcmp(names[k], m.name) == 0) {
        // The first equal name wins. Run j is paired with material j by position, which relies on
        // faces sorted by material with one run for each.
        m.index = k;
        submeshes[j].material = k;
        break;
      }
    }
  }
}

void Mesh::bind_materials(std::span<const std::unique_ptr<Material>> list) {
  // Empty slots stay null rather than being left out, so k remains the position in the caller's
  // list.
  std::vector<const char*> names(list.size(), nullptr);
  for (std::size_t k = 0; k < list.size(); ++k)
    if (list[k]) names[k] = list[k]->get_name();
  bind_materials(names.data(), static_cast<int>(list.size()));
}

void Mesh::compute_normals() {
  if (!normals || !positions) return;
  for (int i = 0; i < num_vertices; ++i) normals[i] = Vector3();
  for (int f = 0; f < num_faces; ++f) {
    int c[3];
    for (int k = 0; k < 3; ++k) {
      c[k] = face_vertices[f * 3 + k];
      // Corners that share a position add to one common vertex, which smooths the normal across
      // texture seams.
      if (vertex_remap) c[k] = vertex_remap[c[k]];
    }
    // The cross product is left unnormalized: its length is twice the triangle's area, so larger
    // faces weigh more in the sum.
    const Vector3 n = (positions[c[1]] - positions[c[0]]).cross(positions[c[2]] - positions[c[0]]);
    for (int k = 0; k < 3; ++k) normals[c[k]] += n;
  }
  // Normalizing comes before the copy below, so the copies are already of unit length.
  for (int i = 0; i < num_vertices; ++i) normals[i].normalize(1e-6f);
  // A vertex sharing an earlier one's position shares its normal too.
  if (vertex_remap)
    for (int i = 0; i < num_vertices; ++i)
      if (vertex_remap[i] != i) normals[i] = normals[vertex_remap[i]];
}

int Mesh::find_skeleton_node(const char* name) const {
  if (!name) return -1;
  int i = 0;
  // The result is the place in the list, which the loader fills in bone order, so it matches the
  // bone numbers in the skin influences.
  for (ListNode* n = skeleton_node_names.head(); n; n = n->next, ++i)
    if (std::strcmp(static_cast<const char*>(n->data), name) == 0) return i;
  return -1;
}

bool Mesh::find_attachment(std::uint32_t kind, MeshAttachment& out) const {
  // The count is clamped to the array's size before it is used as a loop bound.
  const int n = num_attachments < MESH_MAX_ATTACHMENTS ? num_attachments : MESH_MAX_ATTACHMENTS;
  for (int i = 0; i < n; ++i) {
    if (attachments[i].kind == kind) {
      out = attachments[i];
      return true;
    }
  }
  return false;
}

// Case-sensitive: "Neck" gives 2, "Attach__Sword" gives 14, and null or an unknown name gives 0.
std::uint32_t attach_node_type(const char* name) {
  if (!name) return 0;
  for (std::uint32_t i = 0; i < 13; ++i)
    if (std::strcmp(name, ATTACH_NODE_NAMES[i]) == 0) return i + 1;
  if (std::strncmp(name, ATTACH_NODE_PREFIX, 8) == 0) return 14;
  return 0;
}
