#pragma once
// A DDS picture reader: DXT1, DXT3, DXT5 and uncompressed 24- and 32-bit
// pictures with their mip levels, decoded into RGBA8.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plt {

struct DdsImage {
  uint32_t width = 0;
  uint32_t height = 0;
  // Level i is max(1, width >> i) by max(1, height >> i); rows top to bottom,
  // 4 bytes a pixel (R, G, B, A).
  std::vector<std::vector<uint8_t>> levels;
};

// False, with `out` left empty, for anything damaged, truncated or of
// another kind (cube maps, volumes, other formats).
bool decode_dds(const uint8_t* data, size_t size, DdsImage& out);

// Reads a DDS file by its Windows-style name (through host_path).
bool load_dds(const std::string& name, DdsImage& out);

}  // namespace plt
