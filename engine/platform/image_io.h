#pragma once
// Reading BMP and TGA pictures into RGBA8, and writing 24-bit BMP files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plt {

// Rows top to bottom, 4 bytes a pixel (R, G, B, A).
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

enum class ImageKind { unknown, bmp, tga };

// The kind of picture held in the bytes, by their header. TGA has no magic
// number, so anything that is not a BMP is read as TGA.
ImageKind image_kind(const uint8_t* data, size_t size);

// Decodes a BMP or TGA held in memory. A BMP is loaded opaque (alpha 255);
// a TGA keeps its alpha. A damaged or truncated picture returns false and
// leaves `out` empty.
bool decode_image(const uint8_t* data, size_t size, Image& out);

// Reads a picture file by its Windows-style name (through host_path).
bool load_image(const std::string& name, Image& out);

// Encodes a 24-bit bottom-up BMP from RGBA8 rows (top to bottom; alpha is
// dropped). `stride` is the byte distance between rows, 0 meaning width * 4.
bool encode_bmp24(int width, int height, const uint8_t* rgba, size_t stride, std::vector<uint8_t>& out);

// Writes a 24-bit BMP file by its Windows-style name.
bool save_bmp24(const std::string& name, int width, int height, const uint8_t* rgba, size_t stride = 0);

}  // namespace plt
