/*
 * Turns animation data in memory into little-endian byte vectors. write_ab3 and write_ab2 start
 * with the same header, then write the nodes in list order with their keys; write_ab2 puts the
 * events after the last node. write_anim_def writes a record table followed by a square grid of
 * ids and names. Nothing reaches the disk until save_bytes gets the result, so put_le32 can change
 * a finished buffer before that.
 */
#include "tools/assetkit/anim_writer.h"

#include <zlib.h>

#include <cmath>

#include "engine/file/file_system.h"
#include "engine/util/byte_writer.h"

namespace assetkit {
namespace {

void write_header(LittleEndianWriter& w, const AnimFileHeader& h, std::int32_t nodes, std::int32_t events) {
  w.u32(h.magic);
  w.u32(h.version);
  w.s32(h.fps);
  w.u32(0);
  // A count set by the caller is written as it stands, with no check against the lists, so a
  // header can disagree with the data behind it.
  w.s32(h.num_nodes != AB_AUTO ? h.num_nodes : nodes);
  w.u32(0);
  w.u32(0);
  w.s32(h.num_events != AB_AUTO ? h.num_events : events);
  for (int i = 0; i < 4; ++i) w.u32(0);
}

}  // namespace

std::array<std::int16_t, 4> pack_rotation(float x, float y, float z, float w) {
  const float c[4] = {x, y, z, w};
  std::array<std::int16_t, 4> out{};
  // Inputs must lie within -1 to 1 for the product to fit 16 bits. Truncation goes toward zero:
  // 0.5 gives 16383.5, stored as 16383, and -1 gives -32767.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::int16_t>(std::trunc(c[i] * 32767.0f));
  return out;
}

std::vector<std::uint8_t> write_ab3(const AnimFileHeader& header, const std::vector<Ab3Node>& nodes) {
  std::vector<std::uint8_t> out;
  LittleEndianWriter w(out);
  write_header(w, header, static_cast<std::int32_t>(nodes.size()), 0);
  for (const Ab3Node& n : nodes) {
    w.name(n.name, 32);
    w.name(n.parent, 32);
    w.s32(n.key_count != AB_AUTO ? n.key_count : static_cast<std::int32_t>(n.rotations.size()));
    w.s32(n.depth);
    // Bit 0 marks a single position and bit 1 a single scale, so a node with one of each gets 3.
    // The flags follow the list sizes, not key_count.
    std::uint32_t key_flags = 0;
    if (n.positions.size() == 1) key_flags |= 1;
    if (n.scales.size() == 1) key_flags |= 2;
    w.u32(key_flags);
    for (const auto& p : n.positions)
      for (float f : p) w.f32(f);
    for (const auto& s : n.scales)
      for (float f : s) w.f32(f);
    for (const auto& r : n.rotations)
      for (std::int16_t v : r) w.s16(v);
  }
  return out;
}

std::vector<std::uint8_t> write_ab2(const AnimFileHeader& header, const std::vector<Ab2Node>& nodes,
                                    const std::vector<Ab2Event>& events) {
  std::vector<std::uint8_t> out;
  LittleEndianWriter w(out);
  write_header(w, header, static_cast<std::int32_t>(nodes.size()), static_cast<std::int32_t>(events.size()));
  for (const Ab2Node& n : nodes) {
    w.name(n.name, 32);
    w.name(n.parent, 32);
    w.s32(static_cast<std::int32_t>(n.keys.size()));
    w.s32(n.depth);
    for (const Ab2Key& k : n.keys) {
      for (float f : k.position) w.f32(f);
      for (float f : k.rotation) w.f32(f);
    }
  }
  for (const Ab2Event& e : events) {
    w.s32(e.frame);
    w.s32(e.value);
    for (float f : e.vector) w.f32(f);
    w.name(e.node, 32);
    w.name(e.tag, 32);
  }
  return out;
}

std::uint32_t anim_name_id(const std::string& name) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size())));
}

std::vector<std::uint8_t> write_anim_def(const AnimDefFile& file) {
  std::vector<std::uint8_t> out;
  LittleEndianWriter w(out);
  const std::size_t n = file.records.size();
  w.u32(file.magic);
  w.u32(file.version);
  w.u32(static_cast<std::uint32_t>(file.count >= 0 ? file.count : static_cast<std::int64_t>(n)));
  std::vector<std::uint32_t> ids;
  for (const AnimDefFileRecord& r : file.records) {
    const std::uint32_t id = r.id ? r.id : anim_name_id(r.name);
    // Keeps the resolved ids in record order, because the grid lookups below need them and r.id
    // itself may be 0.
    ids.push_back(id);
    w.u32(id);
    w.name(r.name, 64);
    w.u32(r.reserved0);
    w.name(r.file_name, 64);
    w.f32(r.rate);
    w.u32(r.loop);
    w.u32(r.interruptible);
    w.u32(r.root_motion);
    w.u32(r.foot_sync);
    w.f32(r.reserved1);
    w.f32(r.min_speed_factor);
    w.u32(r.index);
  }
  auto id_of_index = [&](std::size_t index) -> std::uint32_t {
    for (std::size_t i = 0; i < n; ++i)
      if (file.records[i].index == index) return ids[i];
    // An index that no record carries falls back to the first record's id.
    return n ? ids[0] : 0;
  };
  auto name_of_id = [&](std::uint32_t id) -> std::string {
    for (std::size_t i = 0; i < n; ++i)
      if (ids[i] == id) return file.records[i].name;
    return std::string();
  };
  // One row and column more than there are records. Without explicit cells, two records with index
  // 1 and 2 give three rows: 0, id1, id2, then id1 three times, then id2 three times.
  const std::size_t side = n + 1;
  for (std::size_t r = 0; r < side; ++r) {
    for (std::size_t c = 0; c < side; ++c) {
      std::uint32_t id;
      const std::size_t cell = r * side + c;
      // An explicit list that is too short is filled up with 0, and surplus cells are ignored.
      if (!file.cells.empty()) id = cell < file.cells.size() ? file.cells[cell] : 0;
      else if (r == 0 && c == 0) id = 0;
      else id = id_of_index(r ? r : c);
      w.u32(id);
      w.name(name_of_id(id), 64);
    }
  }
  return out;
}

bool save_bytes(const char* host_path, const std::vector<std::uint8_t>& bytes) {
  return write_host_file(host_path, bytes);
}

void put_le32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  overwrite32<ByteOrder::little>(bytes, offset, value);
}

}  // namespace assetkit
