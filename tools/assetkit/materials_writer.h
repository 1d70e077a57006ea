#pragma once
// Writer of ".materials" lists: an optional version stamp, a count and one
// 80-byte record per material name (an empty name for an empty entry).

#include <cstdint>
#include <string>
#include <vector>

namespace assetkit {

// Names longer than 79 bytes are cut to 79 so every record keeps its NUL.
std::vector<std::uint8_t> encode_materials(const std::vector<std::string>& names, bool stamp);

// Writes the file (a Windows-style or host name); false when it cannot.
bool write_materials(const std::string& path, const std::vector<std::string>& names, bool stamp);

// Bytes appended to a file, little-endian.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v);
void put_f32(std::vector<std::uint8_t>& out, float f);
void put_stamp(std::vector<std::uint8_t>& out);
bool write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace assetkit
