// Reading of big-endian ".ABM" mesh files.

#include <cstring>
#include <new>
#include <unordered_map>

#include "engine/animation/mesh.h"
#include "engine/platform/console.h"
#include "engine/platform/refuse.h"
#include "engine/util/byte_order.h"
#include "engine/util/mem_stream.h"

namespace {

// Largest number of 4-byte entries taken in one read, 32768 bytes, for the vertex remap and the
// face materials.
constexpr std::uint32_t REMAP_PIECE = 8192;

// The count of bytes is compared, so a short read is reported as false.
bool read_u32(MemStream& s, std::uint32_t& v) { return read_swapped(s, &v, 4, 1) == 4; }

bool read_f32(MemStream& s, float& v) { return read_swapped(s, &v, 4, 1) == 4; }

// Reads one 12-byte element, whose three words are swapped separately; v is set only when all of
// it was read.
bool read_vector3(MemStream& s, Vector3& v) {
  float f[3];
  if (read_swapped(s, f, 12, 1) != 12) return false;
  v.set(f[0], f[1], f[2]);
  return true;
}

// A fixed 32-byte name, always terminated in the 32-byte destination.
bool read_name32(MemStream& s, char* out) {
  // Text goes through the plain byte read, because read_swapped would reverse each group of four
  // characters.
  if (mem_stream_read_bytes(s, out, 32) != 32) return false;
  out[31] = '\0';
  return true;
}

// Reinterprets the bits instead of converting the number: 0x3F800000 becomes 1.0. The word must
// already be in host byte order.
float word_to_float(std::uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

// Exact float equality of positions as a hash key: -0 and +0 are equal, a
// NaN equals nothing (the caller does not look those up).
struct PositionKey {
  std::uint32_t bits[3];
  bool operator==(const PositionKey& o) const {
    return bits[0] == o.bits[0] && bits[1] == o.bits[1] && bits[2] == o.bits[2];
  }
};
// Built from the same three words that equality compares, so equal keys hash alike, as the map
// requires.
struct PositionKeyHash {
  std::size_t operator()(const PositionKey& k) const {
    std::size_t h = k.bits[0];
    h = h * 0x9E3779B1u ^ k.bits[1];
    h = h * 0x9E3779B1u ^ k.bits[2];
    return h;
  }
};

bool make_key(const Vector3& p, PositionKey& key) {
  for (int k = 0; k < 3; ++k) {
    const float f = p[k];
    // Only a NaN differs from itself.
    if (f != f) return false;
    // Negative zero has the bits 0x80000000 and would otherwise differ from plain zero in the
    // bitwise comparison.
    const float c = (f == 0.0f) ? 0.0f : f;
    std::memcpy(&key.bits[k], &c, 4);
  }
  return true;
}

}  // namespace

// Only the elements actually read are swapped. The element size decides the grouping: the bytes 00
// 05 read as one 2-byte element become 5 on a little-endian host.
std::uint32_t read_swapped(MemStream& stream, void* buffer, std::uint32_t element_size, std::uint32_t count) {
  const std::uint32_t got = stream.read(buffer, count, element_size);
  auto* p = static_cast<unsigned char*>(buffer);
  for (std::uint32_t i = 0; i < got; ++i)
    swap_element_bytes(p + static_cast<std::size_t>(i) * element_size, element_size);
  return got * element_size;
}

bool load_mesh(const char* path, Mesh& mesh, std::string* error) {
  MemStream stream;
  // The mesh is not touched when the file cannot be loaded.
  if (!load_file_to_stream(path, stream)) return plt::refuse(error, "the file is missing or cannot be read");
  return read_mesh(stream, mesh, error);
}

// Sections are read strictly in file order: header, materials, positions, normals, colours,
// texture coordinates, remap, faces, face materials, index lists, bones, influences. Optional ones
// depend on flags, and a section skipped or read at the wrong length shifts everything after it. A
// refusal before the release call leaves the old mesh intact; a later one leaves a partly filled
// mesh, whose arrays its destructor frees.
bool read_mesh(MemStream& s, Mesh& mesh, std::string* error) {
  std::uint32_t header_size = 0;
  // The size does not count its own 4 bytes, so the smallest valid value is 36 words of 4 bytes,
  // 144.
  if (!read_u32(s, header_size) || header_size < static_cast<std::uint32_t>(MESH_HEADER_SIZE))
    return plt::refuse(error, "the header size is too small");
  std::uint32_t w[36];
  if (read_swapped(s, w, 4, 36) != 144) return plt::refuse(error, "the file ends inside its header");
  // A longer header is accepted and its tail passed over: a size of 160 skips 16 bytes.
  if (header_size > 144u) {
    if (s.remaining() < header_size - 144u) return plt::refuse(error, "the file ends inside its header");
    s.skip(header_size - 144u);
  }
  Mesh_File_Header h;
  h.magic = w[0];
  h.version = w[1];
  h.reserved0 = w[2];
  // The floats take 3 + 3 + 4 + 16 words from word 3 on, which puts the first count at word 29.
  for (int i = 0; i < 3; ++i) h.translation[i] = word_to_float(w[3 + i]);
  for (int i = 0; i < 3; ++i) h.scale[i] = word_to_float(w[6 + i]);
  for (int i = 0; i < 4; ++i) h.rotation[i] = word_to_float(w[9 + i]);
  for (int i = 0; i < 16; ++i) h.transform[i] = word_to_float(w[13 + i]);
  h.num_materials = w[29];
  h.num_vertices = w[30];
  h.num_faces = w[31];
  h.num_index_lists = w[32];
  h.reserved1 = w[33];
  h.num_bones = w[34];
  h.flags = w[35];
  if (h.magic != MESH_FILE_MAGIC || h.version != MESH_FILE_VERSION)
    return plt::refuse(error, "not a mesh file of this version");

  // Every count must fit the bytes that are left before anything is made.
  const std::uint32_t flags = h.flags;
  const bool has_bones = h.num_bones > 0;
  if (h.num_bones > static_cast<std::uint32_t>(MESH_MAX_BONES)) return plt::refuse(error, "too many bones");
  // Summed in 64 bits, because a 32-bit count times its element size can exceed 32 bits.
  std::uint64_t need = 0;
  need += std::uint64_t(h.num_materials) * (32u + ((flags & MESH_FLAG_SECOND_NAME) ? 32u : 0u) +
                                            ((flags & MESH_FLAG_MATERIAL_PARAM) ? 4u : 0u));
  // Position and texture coordinates are present for every vertex. With normals and bones added, a
  // vertex needs at least 20 + 12 + 24 = 56 bytes.
  std::uint64_t per_vertex = 12u + 8u;
  if (flags & MESH_FLAG_NORMALS) per_vertex += 12u;
  if (flags & MESH_FLAG_COLOURS) per_vertex += (flags & MESH_FLAG_FOUR_BYTE_COLOURS) ? 4u : 3u;
  if (flags & MESH_FLAG_REMAP) per_vertex += 4u;
  // The least a skinned vertex can take: its influence count and one 20-byte influence.
  if (has_bones) per_vertex += 4u + 20u;
  need += std::uint64_t(h.num_vertices) * per_vertex;
  // Three 4-byte corners and one 4-byte material index.
  need += std::uint64_t(h.num_faces) * 16u;
  // Just the id and count of each list; the indices are checked when the list is reached.
  need += std::uint64_t(h.num_index_lists) * 8u;
  need += std::uint64_t(h.num_bones) * (32u + ((flags & MESH_FLAG_BIND_MATRICES) ? 64u : 0u));
  if (need > s.remaining()) return plt::refuse(error, "the counts need more bytes than the file holds");
  const int nv = static_cast<int>(h.num_vertices);
  const int nf = static_cast<int>(h.num_faces);
  const int nm = static_cast<int>(h.num_materials);

  // Frees the previous contents, which the alloc methods below would otherwise overwrite and leak.
  mesh.release();
  mesh.translation.set(h.translation[0], h.translation[1], h.translation[2]);
  mesh.scale.set(h.scale[0], h.scale[1], h.scale[2]);
  mesh.rotation.set(h.rotation[0], h.rotation[1], h.rotation[2], h.rotation[3]);
  // The file stores the matrix row by row, so m[1][2] comes from element 6.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) mesh.transform.m[r][c] = h.transform[r * 4 + c];
  if (!mesh.alloc_materials(nm) || !mesh.alloc_vertices(nv)) return plt::refuse(error, "out of memory");
  // alloc_vertices makes skin data for every mesh; without bones it is dropped, so a null skin
  // marks an unskinned mesh.
  if (!has_bones) {
    delete[] mesh.skin;
    mesh.skin = nullptr;
  }
  if (!mesh.alloc_faces(nf)) return plt::refuse(error, "out of memory");

  for (int i = 0; i < nm; ++i) {
    MeshMaterial& m = mesh.materials[i];
    if (!read_name32(s, m.name)) return plt::refuse(error, "the file ends inside a material");
    if ((flags & MESH_FLAG_SECOND_NAME) && !read_name32(s, m.second_name))
      return plt::refuse(error, "the file ends inside a material");
    m.value0 = 0;
    m.param = 0.0f;
    if ((flags & MESH_FLAG_MATERIAL_PARAM) && !read_f32(s, m.param))
      return plt::refuse(error, "the file ends inside a material");
  }

  // The corners start crossed over, so the first position within that range sets both. For x from
  // -2 to 4 the half size is 3 and the centre 1.
  Vector3 lo(1e6f, 1e6f, 1e6f), hi(-1e6f, -1e6f, -1e6f);
  for (int i = 0; i < nv; ++i) {
    Vector3& p = mesh.positions[i];
    if (!read_vector3(s, p)) return plt::refuse(error, "the file ends inside the positions");
    if (p.x < lo.x) lo.x = p.x;
    if (p.y < lo.y) lo.y = p.y;
    if (p.z < lo.z) lo.z = p.z;
    if (p.x > hi.x) hi.x = p.x;
    if (p.y > hi.y) hi.y = p.y;
    if (p.z > hi.z) hi.z = p.z;
  }
  mesh.bbox_min = lo;
  mesh.bbox_max = hi;
  mesh.half_size = (hi - lo) * 0.5f;
  mesh.bbox_centre = lo + mesh.half_size;

  if (flags & MESH_FLAG_NORMALS) {
    for (int i = 0; i < nv; ++i)
      if (!read_vector3(s, mesh.normals[i])) return plt::refuse(error, "the file ends inside the normals");
  }

  // The colour bytes lie before the texture coordinates, so they have to be consumed for the next
  // section to line up.
  if ((flags & MESH_FLAG_COLOURS) && nv > 0) {
    const std::uint32_t bytes = (flags & MESH_FLAG_FOUR_BYTE_COLOURS) ? 4u : 3u;
    mesh.colours = new (std::nothrow) std::uint32_t[static_cast<std::size_t>(nv)];
    if (!mesh.colours) return plt::refuse(error, "out of memory");
    for (int i = 0; i < nv; ++i) {
      unsigned char b[4];
      if (mem_stream_read_bytes(s, b, bytes) != bytes)
        return plt::refuse(error, "the file ends inside the colours");
      // Alpha is set to 255 and a fourth byte, if stored, is ignored: 12 34 56 becomes 0xFF123456.
      mesh.colours[i] = 0xFF000000u | (std::uint32_t(b[0]) << 16) | (std::uint32_t(b[1]) << 8) | b[2];
    }
    delete[] mesh.colours;
    mesh.colours = nullptr;
  }

  // Each element is a pair of floats, swapped as two separate words. Without vertices there is no
  // array to read into.
  if (nv > 0 &&
      read_swapped(s, mesh.uvs, 8, static_cast<std::uint32_t>(nv)) != 8u * static_cast<std::uint32_t>(nv))
    return plt::refuse(error, "the file ends inside the texture coordinates");

  if (nv > 0) {
    // Made whether or not the file has a remap, so a loaded mesh with vertices has one entry for
    // each of them.
    mesh.vertex_remap = new (std::nothrow) std::int32_t[static_cast<std::size_t>(nv)];
    if (!mesh.vertex_remap) return plt::refuse(error, "out of memory");
    if (flags & MESH_FLAG_REMAP) {
      std::uint32_t done = 0;
      // Read in pieces: 20000 entries arrive as 8192, 8192 and 3616.
      while (done < h.num_vertices) {
        std::uint32_t piece = h.num_vertices - done;
        if (piece > REMAP_PIECE) piece = REMAP_PIECE;
        if (read_swapped(s, mesh.vertex_remap + done, 4, piece) != piece * 4u)
          return plt::refuse(error, "the file ends inside the vertex remap");
        done += piece;
      }
      // The unsigned cast turns a negative entry into a huge one, so one comparison covers both
      // ends. compute_normals indexes with these values unchecked.
      for (int i = 0; i < nv; ++i)
        if (static_cast<std::uint32_t>(mesh.vertex_remap[i]) >= h.num_vertices)
          return plt::refuse(error, "a vertex remap entry is past the last vertex");
    } else {
      // Maps each distinct position to the first vertex that has it. If vertices 0 and 5 coincide,
      // entry 5 becomes 0.
      std::unordered_map<PositionKey, std::int32_t, PositionKeyHash> first;
      first.reserve(static_cast<std::size_t>(nv));
      for (int i = 0; i < nv; ++i) {
        PositionKey key;
        // A vertex stands for itself unless an earlier twin is found; one with a NaN coordinate
        // keeps this value.
        mesh.vertex_remap[i] = i;
        if (!make_key(mesh.positions[i], key)) continue;
        // emplace leaves an existing entry alone and returns it, so the lowest vertex number is
        // kept.
        auto it = first.emplace(key, i).first;
        mesh.vertex_remap[i] = it->second;
      }
    }
  }

  if (nf > 0) {
    for (int f = 0; f < nf; ++f) {
      std::uint32_t v[3];
      if (read_swapped(s, v, 12, 1) != 12) return plt::refuse(error, "the file ends inside the faces");
      for (int k = 0; k < 3; ++k) {
        // Corners are 32-bit in the file but 16-bit in the mesh, so faces can reach only the first
        // 65536 vertices.
        if (v[k] >= h.num_vertices || v[k] > 65535u)
          return plt::refuse(error, "a face names a vertex past the last one");
        mesh.face_vertices[f * 3 + k] = static_cast<std::uint16_t>(v[k]);
      }
    }
    // The material indices follow as one block after the corners of all faces.
    std::uint32_t done = 0;
    while (done < h.num_faces) {
      std::uint32_t piece = h.num_faces - done;
      if (piece > REMAP_PIECE) piece = REMAP_PIECE;
      if (read_swapped(s, mesh.material_indices + done, 4, piece) != piece * 4u)
        return plt::refuse(error, "the file ends inside the face materials");
      done += piece;
    }
    // With no materials in the header, any face at all is refused here.
    for (int f = 0; f < nf; ++f)
      if (static_cast<std::uint32_t>(mesh.material_indices[f]) >= h.num_materials)
        return plt::refuse(error, "a face names a material past the last one");
  }

  for (std::uint32_t l = 0; l < h.num_index_lists; ++l) {
    std::uint32_t id = 0, count = 0;
    if (!read_u32(s, id) || !read_u32(s, count))
      return plt::refuse(error, "the file ends inside an index list");
    // The list's length is known only now, so it is checked against the bytes left before memory
    // is requested.
    if (std::uint64_t(count) * 2u > s.remaining())
      return plt::refuse(error, "an index list is longer than the file");
    auto* list = new (std::nothrow) MeshIndexList{id, count, nullptr};
    if (!list) return plt::refuse(error, "out of memory");
    if (count > 0) {
      list->indices = new (std::nothrow) std::uint16_t[count];
      // The list is not yet in the mesh, so a failure has to free it here; after push_back,
      // release takes care of it.
      if (!list->indices || read_swapped(s, list->indices, 2, count) != count * 2u) {
        delete[] list->indices;
        delete list;
        return plt::refuse(error, "the file ends inside an index list");
      }
    }
    mesh.index_lists.push_back(list);
  }

  plt::console_printf("fheader.num_bones = %d\n", static_cast<int>(h.num_bones));
  if (has_bones) {
    const bool bind = (flags & MESH_FLAG_BIND_MATRICES) != 0;
    if (bind) {
      mesh.bind_poses = new (std::nothrow) BindPose[h.num_bones];
      if (!mesh.bind_poses) return plt::refuse(error, "out of memory");
    }
    for (std::uint32_t b = 0; b < h.num_bones; ++b) {
      // Allocated with new[] because the mesh frees these names with delete[].
      char* name = new (std::nothrow) char[32];
      if (!name) return plt::refuse(error, "out of memory");
      if (!read_name32(s, name)) {
        delete[] name;
        return plt::refuse(error, "the file ends inside a bone name");
      }
      plt::console_printf("joint_name = %s\n", name);
      // Bones are numbered by their order in this list. The name is handed over before the matrix
      // is read, so a failure there does not leak it.
      mesh.skeleton_node_names.push_back(name);
      if (bind) {
        float m[16];
        if (read_swapped(s, m, 64, 1) != 64) return plt::refuse(error, "the file ends inside a bind matrix");
        Matrix4 bm;
        for (int r = 0; r < 4; ++r)
          for (int c = 0; c < 4; ++c) bm.m[r][c] = m[r * 4 + c];
        // The pose keeps only the rotation and translation of the matrix.
        bm.to_quaternion(mesh.bind_poses[b].rotation);
        mesh.bind_poses[b].position = bm.get_translation();
      }
    }
    // Influences come after all the bones, one variable-length group for each vertex, and replace
    // the default binding from alloc_vertices.
    for (int i = 0; i < nv; ++i) {
      SkinInfluences& inf = mesh.skin[i];
      std::uint32_t count = 0;
      if (!read_u32(s, count) || count < 1 || count > static_cast<std::uint32_t>(MESH_MAX_INFLUENCES))
        return plt::refuse(error, "a vertex has no influences or more than the most");
      inf.count = static_cast<std::int32_t>(count);
      for (std::uint32_t k = 0; k < count; ++k) {
        std::uint32_t rec[5];
        if (read_swapped(s, rec, 20, 1) != 20) return plt::refuse(error, "the file ends inside an influence");
        // Bone numbers are used below to index the bind poses, so they must be in range.
        if (rec[0] >= h.num_bones) return plt::refuse(error, "an influence names a bone past the last one");
        inf.bone[k] = static_cast<std::int32_t>(rec[0]);
        // An influence is 20 bytes: the bone number, three floats of offset and the weight.
        inf.offset[k].set(word_to_float(rec[1]), word_to_float(rec[2]), word_to_float(rec[3]));
        inf.weight[k] = word_to_float(rec[4]);
      }
    }
    if (bind) {
      for (int i = 0; i < nv; ++i) {
        SkinInfluences& inf = mesh.skin[i];
        for (int k = 0; k < inf.count; ++k) {
          // Each offset goes through the bind pose of its own bone, so a vertex with three
          // influences uses up to three poses.
          const BindPose& bp = mesh.bind_poses[inf.bone[k]];
          Matrix4 m;
          m.set_rotation(bp.rotation);
          m.set_translation(bp.position);
          m.transform_point(inf.offset[k]);
        }
      }
      // The poses serve only this conversion, so bind_poses is null again once loading succeeds.
      delete[] mesh.bind_poses;
      mesh.bind_poses = nullptr;
    }
  }

  // Has to come after the remap and faces are read and before the positions are freed, because it
  // uses all three.
  if (!(flags & MESH_FLAG_NORMALS)) mesh.compute_normals();
  // A loaded mesh has no positions array, so a later compute_normals returns at once and keeps the
  // normals as they are.
  delete[] mesh.positions;
  mesh.positions = nullptr;
  return true;
}
