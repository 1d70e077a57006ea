#pragma once
// Writers of the little-endian skeletal animation files (AB3 and the older
// AB2 form) and of ".anim_def" animation sets.

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace assetkit {

constexpr std::uint32_t AB_MAGIC = 0x0D0C0B0Au;
constexpr std::uint32_t AB_VERSION = 1;
constexpr std::uint32_t ANIM_DEF_FILE_MAGIC = 0x45504550u;  // "PEPE"
// A count written from the lists it describes.
constexpr std::int32_t AB_AUTO = INT32_MIN;

// trunc(c * 32767) per component, as stored in AB3 files.
std::array<std::int16_t, 4> pack_rotation(float x, float y, float z, float w);

struct Ab3Node {
  std::string name;
  std::string parent;
  std::int32_t depth = 0;
  std::int32_t key_count = AB_AUTO;                    // the number of rotations
  std::vector<std::array<float, 3>> positions;         // 1 entry: one position
  std::vector<std::array<float, 3>> scales;            // 1 entry: one scale
  std::vector<std::array<std::int16_t, 4>> rotations;  // one per key
};

struct Ab2Key {
  std::array<float, 3> position{0, 0, 0};
  std::array<float, 4> rotation{0, 0, 0, 1};
};

struct Ab2Node {
  std::string name;
  std::string parent;
  std::int32_t depth = 0;
  std::vector<Ab2Key> keys;
};

struct Ab2Event {
  std::int32_t frame = 0;
  std::int32_t value = 0;
  std::array<float, 3> vector{0, 0, 0};
  std::string node;
  std::string tag;
};

struct AnimFileHeader {
  std::uint32_t magic = AB_MAGIC;
  std::uint32_t version = AB_VERSION;
  std::int32_t fps = 30;
  std::int32_t num_nodes = AB_AUTO;
  std::int32_t num_events = AB_AUTO;  // the events (0 for AB3)
};

std::vector<std::uint8_t> write_ab3(const AnimFileHeader& header, const std::vector<Ab3Node>& nodes);
std::vector<std::uint8_t> write_ab2(const AnimFileHeader& header, const std::vector<Ab2Node>& nodes,
                                    const std::vector<Ab2Event>& events);

struct AnimDefFileRecord {
  std::uint32_t id = 0;  // 0: the CRC-32 of name
  std::string name;
  std::uint32_t reserved0 = 0;
  std::string file_name;
  float rate = 1.0f;
  std::uint32_t loop = 1;
  std::uint32_t interruptible = 1;
  std::uint32_t root_motion = 1;
  std::uint32_t foot_sync = 1;
  float reserved1 = 0.0f;
  float min_speed_factor = 0.0f;
  std::uint32_t index = 0;
};

struct AnimDefFile {
  std::uint32_t magic = ANIM_DEF_FILE_MAGIC;
  std::uint32_t version = 3;
  std::int64_t count = -1;  // negative: the number of records
  std::vector<AnimDefFileRecord> records;
  // (N + 1)^2 cell ids, row-major; empty: every cell (r, c) names the record
  // of index r (of index c on row 0), cell (0, 0) holds 0.
  std::vector<std::uint32_t> cells;
};

std::uint32_t anim_name_id(const std::string& name);
std::vector<std::uint8_t> write_anim_def(const AnimDefFile& file);

bool save_bytes(const char* host_path, const std::vector<std::uint8_t>& bytes);

void put_le32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);

}  // namespace assetkit
