/*
 * Turns BMP and TGA bytes into top-down RGBA8 and writes such pixels out as 24-bit BMP. Loading
 * goes from host_path through a whole-file read to decode_image, which tries a direct reader for
 * plain TGA first and hands everything else to stb_image. Saving encodes the complete file in
 * memory before it opens the target. Sizes are checked against the side limit both ways, before
 * any pixel buffer is made.
 */
#include "engine/platform/image_io.h"

#include "engine/platform/host_path.h"

#include <climits>
#include <cstdio>
#include <cstring>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#if __has_include(<stb/stb_image.h>)
#include <stb/stb_image.h>
#else
#include <stb_image.h>
#endif
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace plt {

namespace {

// Largest picture accepted, in pixels a side.
constexpr int max_side = 16384;
// No BMP or TGA packs more pixels into a byte than this (a run-length packet
// of 8-bit pixels: 2 bytes for 128 pixels), so a header that claims more
// pixels than the bytes can hold is refused before anything is allocated.
constexpr size_t max_pixels_per_byte = 128;

bool read_whole_file(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes.clear();
  // One read of the size the file has; a file that grows meanwhile is read on.
  long size = -1;
  // When the file can't seek, size stays -1 and the block loop below reads everything.
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  std::rewind(f);
  if (size > 0) {
    bytes.resize(static_cast<size_t>(size));
    // Shrinks to the bytes really read, so a short read leaves no zero tail.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  }
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// An uncompressed true-colour TGA of 24 or 32 bits without a colour map,
// read straight into RGBA8 as the general reader reads it. False for any
// other TGA or one whose pixels are not all there.
bool decode_plain_tga(const uint8_t* data, size_t size, Image& out) {
  if (size < 18) return false;
  const uint32_t id_length = data[0], map_type = data[1], type = data[2];
  const int w = data[12] | data[13] << 8, h = data[14] | data[15] << 8;
  const uint32_t bits = data[16], descriptor = data[17];
  // Refused here means left to the general reader, not damaged: run-length, colour-mapped and grey
  // pictures return false too.
  if (map_type != 0 || type != 2 || (bits != 24 && bits != 32) || (descriptor & 0xC0)) return false;
  if (w <= 0 || h <= 0 || w > max_side || h > max_side) return false;
  const size_t bpp = bits / 8, row = size_t(w) * bpp;
  // The header check above keeps size - 18 from wrapping, and dividing avoids a product. A 2 by 2
  // picture of 24 bits has rows of 6 bytes: 11 pixel bytes give 1 whole row, less than 2, and are
  // refused.
  if (size - 18 < id_length || (size - 18 - id_length) / row < size_t(h)) return false;
  const uint8_t* pixels = data + 18 + id_length;
  const bool top_down = descriptor & 0x20;
  out.width = w;
  out.height = h;
  out.rgba.resize(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y) {
    // Without the top-down bit the file's first row is the bottom one, so output row 0 comes from
    // row h - 1.
    const uint8_t* src = pixels + size_t(top_down ? y : h - 1 - y) * row;
    uint8_t* dst = out.rgba.data() + size_t(y) * size_t(w) * 4;
    if (bpp == 4) {
      for (int x = 0; x < w; ++x) {
        uint32_t p;  // B, G, R, A
        std::memcpy(&p, src + size_t(x) * 4, 4);
        // Green and alpha stay while red and blue change places. On a little-endian machine the
        // bytes 10 20 30 40 (hex) load as 0x40302010, become 0x40102030 and are stored as 30 20 10
        // 40.
        p = (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
        std::memcpy(dst + size_t(x) * 4, &p, 4);
      }
    } else {
      for (int x = 0; x < w; ++x) {
        dst[x * 4 + 0] = src[x * 3 + 2];
        dst[x * 4 + 1] = src[x * 3 + 1];
        dst[x * 4 + 2] = src[x * 3 + 0];
        dst[x * 4 + 3] = 255;
      }
    }
  }
  return true;
}

// Low byte first, as BMP stores its numbers, whatever the byte order of the host.
void put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}

void put32(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}

}  // namespace

ImageKind image_kind(const uint8_t* data, size_t size) {
  if (!data || size < 2) return ImageKind::unknown;
  if (data[0] == 'B' && data[1] == 'M') return ImageKind::bmp;
  return ImageKind::tga;
}

bool decode_image(const uint8_t* data, size_t size, Image& out) {
  out = Image{};
  ImageKind kind = image_kind(data, size);
  // stb_image takes the length as an int, so a larger size can't be passed on.
  if (kind == ImageKind::unknown || size > size_t(INT_MAX)) return false;
  if (kind == ImageKind::tga && decode_plain_tga(data, size, out)) return true;
  out = Image{};
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(data, int(size), &w, &h, &comp)) return false;
  if (w <= 0 || h <= 0 || w > max_side || h > max_side) return false;
  // The header alone has been read so far. A file of 1000 bytes may claim up to 128000 pixels: 300
  // by 300 goes on, 400 by 400 is refused.
  if (size_t(w) * size_t(h) > size * max_pixels_per_byte) return false;
  // Asking for 4 channels makes stb_image return RGBA whatever the file holds; comp still reports
  // the file's own count.
  stbi_uc* px = stbi_load_from_memory(data, int(size), &w, &h, &comp, 4);
  if (!px) return false;
  // The load wrote w and h again, so they are checked again before they size the copy. From here
  // each return must free px.
  if (w <= 0 || h <= 0 || w > max_side || h > max_side) {
    stbi_image_free(px);
    return false;
  }
  out.width = w;
  out.height = h;
  out.rgba.assign(px, px + size_t(w) * size_t(h) * 4);
  stbi_image_free(px);
  if (kind == ImageKind::bmp) {
    for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  }
  return true;
}

bool load_image(const std::string& name, Image& out) {
  out = Image{};
  std::vector<uint8_t> bytes;
  if (!read_whole_file(host_path(name), bytes)) return false;
  // An empty file gets this far and is refused by image_kind, which wants at least two bytes.
  return decode_image(bytes.data(), bytes.size(), out);
}

bool encode_bmp24(int width, int height, const uint8_t* rgba, size_t stride, std::vector<uint8_t>& out) {
  out.clear();
  if (width <= 0 || height <= 0 || width > max_side || height > max_side || !rgba) return false;
  if (stride == 0) stride = size_t(width) * 4;
  if (stride < size_t(width) * 4) return false;
  // BMP rows are padded to a multiple of 4 bytes: width 3 needs 9 and takes 12, width 4 takes
  // exactly 12.
  const size_t row = (size_t(width) * 3 + 3) & ~size_t(3);
  const size_t pixels = row * size_t(height);
  const size_t header = 14 + 40;
  out.reserve(header + pixels);
  out.push_back('B');
  out.push_back('M');
  // The side limit keeps this within 32 bits, at most 16384 rows of 49152 bytes plus the 54 of the
  // headers. A 2 by 2 picture has rows of 8 and a file of 70.
  put32(out, uint32_t(header + pixels));
  put32(out, 0);
  put32(out, uint32_t(header));
  put32(out, 40);
  put32(out, uint32_t(width));
  // A positive height declares the rows bottom-up, which is why the loop below starts at the last
  // one.
  put32(out, uint32_t(height));
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);  // no compression
  put32(out, uint32_t(pixels));
  put32(out, 2835);  // 72 dpi
  put32(out, 2835);
  put32(out, 0);
  put32(out, 0);
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* src = rgba + size_t(y) * stride;
    for (int x = 0; x < width; ++x) {
      out.push_back(src[x * 4 + 2]);
      out.push_back(src[x * 4 + 1]);
      out.push_back(src[x * 4 + 0]);
    }
    for (size_t pad = size_t(width) * 3; pad < row; ++pad) out.push_back(0);
  }
  return true;
}

bool save_bmp24(const std::string& name, int width, int height, const uint8_t* rgba, size_t stride) {
  std::vector<uint8_t> bytes;
  // Encoding comes before fopen, which truncates, so refused arguments leave an existing file as
  // it was.
  if (!encode_bmp24(width, height, rgba, stride, bytes)) return false;
  FILE* f = std::fopen(host_path(name).c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may fail only on closing, so the result counts. fclose stands first so that it
  // runs after a failed write too.
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

}  // namespace plt
