#pragma once
// Skinned mesh: vertices with up to six bone influences, normals, texture
// coordinates, material-sorted triangles, joint names and a bounding box,
// read from big-endian ".ABM" files.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math/matrix4.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/util/linked_list.h"

class Material;
class MemStream;

constexpr std::uint32_t MESH_FILE_MAGIC = 0x01020304u;
constexpr std::uint32_t MESH_FILE_VERSION = 1;
constexpr int MESH_HEADER_SIZE = 144;
constexpr int MESH_MAX_INFLUENCES = 6;
constexpr int MESH_MAX_ATTACHMENTS = 8;
constexpr int MESH_MAX_BONES = 75;

constexpr std::uint32_t MESH_FLAG_COLOURS = 0x1u;
constexpr std::uint32_t MESH_FLAG_NORMALS = 0x2u;
constexpr std::uint32_t MESH_FLAG_REMAP = 0x4u;
constexpr std::uint32_t MESH_FLAG_BIND_MATRICES = 0x8u;
constexpr std::uint32_t MESH_FLAG_MATERIAL_PARAM = 0x10u;
constexpr std::uint32_t MESH_FLAG_SECOND_NAME = 0x20000000u;
constexpr std::uint32_t MESH_FLAG_FOUR_BYTE_COLOURS = 0x40000000u;

struct Mesh_File_Header {
  std::uint32_t magic;
  std::uint32_t version;
  std::uint32_t reserved0;
  float translation[3];
  float scale[3];
  float rotation[4];
  float transform[16];
  std::uint32_t num_materials;
  std::uint32_t num_vertices;
  std::uint32_t num_faces;
  std::uint32_t num_index_lists;
  std::uint32_t reserved1;
  std::uint32_t num_bones;
  std::uint32_t flags;
};

struct MeshMaterial {
  char name[32];
  char second_name[32];
  std::uint32_t value0;
  float param;
  std::int32_t index;
};

struct SubmeshRange {
  std::int32_t first;
  std::int32_t count;
  std::int32_t material;
  std::int32_t reserved;
};

struct SkinInfluences {
  std::int32_t count;
  std::int32_t bone[MESH_MAX_INFLUENCES];
  Vector3 offset[MESH_MAX_INFLUENCES];
  float weight[MESH_MAX_INFLUENCES];
  Quaternion rotation;
};

struct MeshAttachment {
  char name[32];
  std::uint32_t kind;
  Vector3 position;
  Quaternion rotation;
  std::uint32_t reserved[3];
};

struct MeshIndexList {
  std::uint32_t id;
  std::uint32_t count;
  std::uint16_t* indices;
};

struct BindPose {
  Vector3 position;
  Quaternion rotation;
};

class Mesh {
 public:
  Mesh();
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  void reset();
  void release();

  bool alloc_materials(int n);
  bool alloc_vertices(int n);
  bool alloc_faces(int n);

  // Cuts the faces into runs of equal material and matches each material's
  // name (cut at its first ".") against the given names, null entries
  // skipped.
  void bind_materials(const char* const* names, int count);
  // The same against a render object's material list.
  void bind_materials(std::span<const std::unique_ptr<Material>> list);
  void compute_normals();
  // Rebuilds the face arrays in material order, faces of one material in
  // their old order; faces whose material index is out of range follow all
  // the others.
  void regroup_faces_by_material();
  // The corner of face f other than v0 and v1; -1 when v0 equals v1, f is
  // out of range or the face lacks one of them.
  int third_corner(int f, int v0, int v1) const;
  int find_skeleton_node(const char* name) const;
  bool find_attachment(std::uint32_t kind, MeshAttachment& out) const;

  Vector3 bbox_centre;
  Vector3 translation;
  Quaternion rotation;
  Vector3 scale{1.0f, 1.0f, 1.0f};
  Matrix4 transform;
  std::uint8_t options[13];

  std::int32_t num_materials;
  MeshMaterial* materials;
  SubmeshRange* submeshes;
  std::int32_t num_submeshes;
  std::int32_t num_vertices;
  std::uint32_t reserved_a[5];
  Vector3* positions;
  SkinInfluences* skin;
  Vector3* normals;
  std::uint32_t* colours;
  float* uvs;
  std::int32_t* vertex_remap;
  std::int32_t num_faces;
  std::int32_t* material_indices;
  std::uint16_t* face_vertices;
  Vector3 half_size;
  Vector3 bbox_min;
  Vector3 bbox_max;
  std::int32_t num_attachments;
  MeshAttachment attachments[MESH_MAX_ATTACHMENTS];
  LinkedList index_lists;          // of MeshIndexList*
  LinkedList skeleton_node_names;  // of char* (new[])
  std::uint32_t reserved_b[2];
  BindPose* bind_poses;
};

// A triangle strip: each index after the first two makes a triangle with the
// two before it.
using MeshStrip = std::vector<std::uint16_t>;
using MeshStripSet = std::vector<MeshStrip>;

// Joins strips while one begins with the last two indices of another, in
// either order: the second's indices after those two are appended to the
// first and the second leaves the set.
void merge_strips(MeshStripSet& strip_set);
// Removes the strip at that address; false when it is not in the set.
bool remove_strip(MeshStripSet& strip_set, const MeshStrip* strip);
// Cuts a name at its last ".".
void strip_extension(char* name);

bool load_mesh(const char* path, Mesh& mesh, std::string* error = nullptr);
bool read_mesh(MemStream& stream, Mesh& mesh, std::string* error = nullptr);
// Reads count elements and reverses the bytes of each 32-bit word (and of a
// trailing 16-bit half) of every element; returns the bytes read.
std::uint32_t read_swapped(MemStream& stream, void* buffer, std::uint32_t element_size, std::uint32_t count);
std::uint32_t attach_node_type(const char* name);
