/*
 * Serializes a MeshFileData in one forward pass: header, materials, per-vertex arrays, faces,
 * index lists, then bones with their influences. The header's counts come from the vectors before
 * any section is written, so sections must follow in this order for the counts and flags to
 * describe them. Positions set the vertex count: a shorter per-vertex vector is filled out with
 * defaults and the surplus of a longer one is ignored. Saving runs the same pass and hands the
 * bytes to the file layer.
 */
#include "tools/assetkit/mesh_writer.h"

#include "engine/file/file_system.h"
#include "engine/util/byte_writer.h"

namespace assetkit {

void put_be32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  overwrite32<ByteOrder::big>(bytes, offset, value);
}

std::vector<std::uint8_t> write_mesh_file(const MeshFileData& m) {
  std::vector<std::uint8_t> out;
  BigEndianWriter w(out);
  const std::uint32_t flags = m.flags;
  const std::size_t nv = m.positions.size();

  // The size word does not count itself. With the default 144 the header runs from byte 4 to byte
  // 148, where the materials begin.
  w.u32(m.header_size);
  const std::size_t header_start = out.size();
  w.u32(m.magic);
  w.u32(m.version);
  // The zero words here and before the bone count hold their places, so that the counts and flags
  // land on the ABM_OFF offsets.
  w.u32(0);
  for (float f : m.translation) w.f32(f);
  for (float f : m.scale) w.f32(f);
  for (float f : m.rotation) w.f32(f);
  for (float f : m.transform) w.f32(f);
  w.u32(static_cast<std::uint32_t>(m.materials.size()));
  w.u32(static_cast<std::uint32_t>(nv));
  w.u32(static_cast<std::uint32_t>(m.faces.size()));
  w.u32(static_cast<std::uint32_t>(m.index_lists.size()));
  w.u32(0);
  w.u32(static_cast<std::uint32_t>(m.bones.size()));
  w.u32(flags);
  // A header size other than 144 pads (or cuts) the header to that size.
  out.resize(header_start + m.header_size, 0);

  for (const MeshFileMaterial& mat : m.materials) {
    w.name(mat.name, 32);
    if (flags & ABM_FLAG_SECOND_NAME) w.name(mat.second_name, 32);
    if (flags & ABM_FLAG_MATERIAL_PARAM) w.f32(mat.param);
  }
  for (const auto& p : m.positions)
    for (float f : p) w.f32(f);
  if (flags & ABM_FLAG_NORMALS)
    for (std::size_t i = 0; i < nv; ++i)
      for (int k = 0; k < 3; ++k) w.f32(i < m.normals.size() ? m.normals[i][k] : 0.0f);
  // The four-byte flag only widens colours that are present; without ABM_FLAG_COLOURS it adds
  // nothing.
  if (flags & ABM_FLAG_COLOURS) {
    const int bytes = (flags & ABM_FLAG_FOUR_BYTE_COLOURS) ? 4 : 3;
    for (std::size_t i = 0; i < nv; ++i)
      for (int k = 0; k < bytes; ++k) w.u8(i < m.colours.size() ? m.colours[i][k] : 0);
  }
  for (std::size_t i = 0; i < nv; ++i)
    for (int k = 0; k < 2; ++k) w.f32(i < m.uvs.size() ? m.uvs[i][k] : 0.0f);
  // A vertex without a remap entry maps to itself.
  if (flags & ABM_FLAG_REMAP)
    for (std::size_t i = 0; i < nv; ++i)
      w.u32(i < m.remap.size() ? m.remap[i] : static_cast<std::uint32_t>(i));
  if (!m.faces.empty()) {
    for (const auto& f : m.faces)
      for (std::uint32_t v : f) w.u32(v);
    // Material indices follow as a block of their own: two faces give 24 bytes of vertex indices,
    // then 8 bytes of materials.
    for (std::size_t i = 0; i < m.faces.size(); ++i)
      w.u32(i < m.face_materials.size() ? m.face_materials[i] : 0);
  }
  for (const MeshFileIndexList& list : m.index_lists) {
    w.u32(list.id);
    w.u32(static_cast<std::uint32_t>(list.indices.size()));
    for (std::uint16_t v : list.indices) w.u16(v);
  }
  if (!m.bones.empty()) {
    for (const MeshFileBone& bone : m.bones) {
      w.name(bone.name, 32);
      if (flags & ABM_FLAG_BIND_MATRICES)
        for (float f : bone.bind) w.f32(f);
    }
    // A vertex beyond the influence lists is bound fully to bone 0 with a zero offset. A list that
    // exists but is empty is different: it writes a count of 0 and no influence.
    for (std::size_t i = 0; i < nv; ++i) {
      if (i >= m.influences.size()) {
        w.u32(1);
        w.u32(0);
        w.f32(0);
        w.f32(0);
        w.f32(0);
        w.f32(1);
        continue;
      }
      w.u32(static_cast<std::uint32_t>(m.influences[i].size()));
      for (const MeshFileInfluence& inf : m.influences[i]) {
        w.u32(inf.bone);
        w.f32(inf.x);
        w.f32(inf.y);
        w.f32(inf.z);
        w.f32(inf.weight);
      }
    }
  }
  return out;
}

bool save_mesh_file(const char* host_path, const MeshFileData& mesh) {
  const std::vector<std::uint8_t> bytes = write_mesh_file(mesh);
  return write_host_file(host_path, bytes);
}

}  // namespace assetkit
