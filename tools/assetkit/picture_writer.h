#pragma once
// Writers for the pictures the texture loader reads: TGA, BMP and DDS
// (uncompressed 24 and 32 bit, DXT1, DXT3 and DXT5). Pixels are RGBA8, rows
// top to bottom.

#include <cstdint>
#include <string>
#include <vector>

namespace assetkit {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

// A picture of one colour.
Picture solid_picture(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

// Uncompressed TGA, 24 or 32 bit, rows stored top first.
std::vector<uint8_t> encode_tga(const Picture& p, int bits);
// 24-bit BMP.
std::vector<uint8_t> encode_bmp(const Picture& p);

enum class DdsFormat { rgb24, rgba32, dxt1, dxt3, dxt5 };
// A DDS file; with `mips`, every level down to 1 x 1 (box filtered).
std::vector<uint8_t> encode_dds(const Picture& p, DdsFormat format, bool mips);

// Writes bytes to a file by its Windows-style name.
bool write_file(const std::string& name, const std::vector<uint8_t>& bytes);

}  // namespace assetkit
