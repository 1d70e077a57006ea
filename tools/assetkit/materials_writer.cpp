/*
 * Encodes material names as an optional version stamp, a count and fixed-size name fields, and
 * writes the bytes to a host file. The put helpers append to the vector they are given, so the
 * order of calls sets the layout.
 */
#include "tools/assetkit/materials_writer.h"

#include "engine/file/file_system.h"
#include "engine/platform/host_path.h"
#include "engine/util/byte_writer.h"
#include "engine/util/version.h"

namespace assetkit {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) { LittleEndianWriter(out).u32(v); }

void put_f32(std::vector<std::uint8_t>& out, float f) { LittleEndianWriter(out).f32(f); }

void put_stamp(std::vector<std::uint8_t>& out) {
  LittleEndianWriter w(out);
  w.u32(VERSION_STAMP_MAGIC);
  w.u32(1);
  w.u32(0);
  w.f32(1.0f);
}

bool write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return write_host_file(plt::host_path(path).c_str(), bytes);
}

std::vector<std::uint8_t> encode_materials(const std::vector<std::string>& names, bool stamp) {
  std::vector<std::uint8_t> out;
  if (stamp) put_stamp(out);
  LittleEndianWriter w(out);
  w.u32(static_cast<std::uint32_t>(names.size()));
  // Cutting to 79 characters keeps one byte of the 80-byte field spare; an 85-character name loses
  // its last six.
  for (const std::string& name : names) w.name(name.substr(0, 79), 80);
  return out;
}

bool write_materials(const std::string& path, const std::vector<std::string>& names, bool stamp) {
  return write_bytes(path, encode_materials(names, stamp));
}

}  // namespace assetkit
