#include "tools/assetkit/materials_writer.h"

#include <cstdio>
#include <cstring>

#include "engine/platform/host_path.h"
#include "engine/util/version.h"

namespace assetkit {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_f32(std::vector<std::uint8_t>& out, float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  put_u32(out, u);
}

void put_stamp(std::vector<std::uint8_t>& out) {
  put_u32(out, VERSION_STAMP_MAGIC);
  put_u32(out, 1);
  put_u32(out, 0);
  put_f32(out, 1.0f);
}

bool write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(plt::host_path(path).c_str(), "wb");
  if (!f) return false;
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

std::vector<std::uint8_t> encode_materials(const std::vector<std::string>& names, bool stamp) {
  std::vector<std::uint8_t> out;
  if (stamp) put_stamp(out);
  put_u32(out, static_cast<std::uint32_t>(names.size()));
  for (const std::string& name : names) {
    const size_t start = out.size();
    out.resize(start + 80, 0);
    std::memcpy(out.data() + start, name.data(), name.size() < 79 ? name.size() : 79);
  }
  return out;
}

bool write_materials(const std::string& path, const std::vector<std::string>& names, bool stamp) {
  return write_bytes(path, encode_materials(names, stamp));
}

}  // namespace assetkit
