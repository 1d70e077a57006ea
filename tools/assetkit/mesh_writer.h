#pragma once
// Writer of big-endian ".ABM" skinned-mesh files. Every section is written
// from the description exactly as the mesh reader takes it in; counts come
// from the vectors, sections present or absent follow the flags.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace assetkit {

constexpr std::uint32_t ABM_MAGIC = 0x01020304u;
constexpr std::uint32_t ABM_FLAG_COLOURS = 0x1u;
constexpr std::uint32_t ABM_FLAG_NORMALS = 0x2u;
constexpr std::uint32_t ABM_FLAG_REMAP = 0x4u;
constexpr std::uint32_t ABM_FLAG_BIND_MATRICES = 0x8u;
constexpr std::uint32_t ABM_FLAG_MATERIAL_PARAM = 0x10u;
constexpr std::uint32_t ABM_FLAG_SECOND_NAME = 0x20000000u;
constexpr std::uint32_t ABM_FLAG_FOUR_BYTE_COLOURS = 0x40000000u;

// Byte offsets of header words in the file (after the u32 header size).
constexpr std::size_t ABM_OFF_HEADER_SIZE = 0;
constexpr std::size_t ABM_OFF_MAGIC = 4;
constexpr std::size_t ABM_OFF_VERSION = 8;
constexpr std::size_t ABM_OFF_NUM_MATERIALS = 4 + 116;
constexpr std::size_t ABM_OFF_NUM_VERTICES = 4 + 120;
constexpr std::size_t ABM_OFF_NUM_FACES = 4 + 124;
constexpr std::size_t ABM_OFF_NUM_INDEX_LISTS = 4 + 128;
constexpr std::size_t ABM_OFF_NUM_BONES = 4 + 136;
constexpr std::size_t ABM_OFF_FLAGS = 4 + 140;
constexpr std::size_t ABM_HEADER_END = 148;

struct MeshFileMaterial {
  std::string name;
  std::string second_name;
  float param = 0.0f;
};

struct MeshFileInfluence {
  std::uint32_t bone = 0;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float weight = 1.0f;
};

struct MeshFileBone {
  std::string name;
  std::array<float, 16> bind{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct MeshFileIndexList {
  std::uint32_t id = 0;
  std::vector<std::uint16_t> indices;
};

struct MeshFileData {
  std::uint32_t header_size = 144;
  std::uint32_t magic = ABM_MAGIC;
  std::uint32_t version = 1;
  std::array<float, 3> translation{0, 0, 0};
  std::array<float, 3> scale{1, 1, 1};
  std::array<float, 4> rotation{0, 0, 0, 1};
  std::array<float, 16> transform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::uint32_t flags = ABM_FLAG_NORMALS;

  std::vector<MeshFileMaterial> materials;
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<float, 3>> normals;         // with ABM_FLAG_NORMALS
  std::vector<std::array<std::uint8_t, 4>> colours;  // with ABM_FLAG_COLOURS
  std::vector<std::array<float, 2>> uvs;             // one per position
  std::vector<std::uint32_t> remap;                  // with ABM_FLAG_REMAP
  std::vector<std::array<std::uint32_t, 3>> faces;
  std::vector<std::uint32_t> face_materials;  // one per face
  std::vector<MeshFileIndexList> index_lists;
  std::vector<MeshFileBone> bones;
  std::vector<std::vector<MeshFileInfluence>> influences;  // one list per vertex when bones exist
};

std::vector<std::uint8_t> write_mesh_file(const MeshFileData& mesh);
bool save_mesh_file(const char* host_path, const MeshFileData& mesh);

// Big-endian word patching, for fixtures that damage a written file.
void put_be32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);

}  // namespace assetkit
