/*
 * Turns RGBA8 pictures into TGA, BMP and DDS file images in memory, and writes bytes to disk as a
 * separate step. The DDS path emits a 128-byte header, then alternates between encoding a level
 * and halving it, so each smaller level is averaged from the one before. Uncompressed pixels are
 * reordered to blue, green, red; compressed ones go through stb_dxt in 4 x 4 blocks.
 */
#include "tools/assetkit/picture_writer.h"

#include <algorithm>
#include <cstring>

#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>

#include "engine/file/file_system.h"
#include "engine/platform/host_path.h"
#include "engine/platform/image_io.h"
#include "engine/util/byte_writer.h"

namespace assetkit {
namespace {

// Averages 2 x 2 source pixels per channel. Sides are halved rounding down but never below 1, so a
// width of 5 gives 2 and the fifth column is not sampled.
Picture half(const Picture& p) {
  Picture h;
  h.width = std::max(1, p.width / 2);
  h.height = std::max(1, p.height / 2);
  h.rgba.resize(size_t(h.width) * h.height * 4);
  for (int y = 0; y < h.height; ++y)
    for (int x = 0; x < h.width; ++x)
      for (int c = 0; c < 4; ++c) {
        // The clamp matters when a side is already 1: both samples then fall on the same row or
        // column instead of past the end.
        int x0 = std::min(2 * x, p.width - 1), x1 = std::min(2 * x + 1, p.width - 1);
        int y0 = std::min(2 * y, p.height - 1), y1 = std::min(2 * y + 1, p.height - 1);
        auto at = [&](int xx, int yy) { return p.rgba[(size_t(yy) * p.width + xx) * 4 + c]; };
        // Adding 2 before the division rounds to nearest: 0, 0, 1, 1 gives 1, not 0.
        h.rgba[(size_t(y) * h.width + x) * 4 + c] =
            static_cast<uint8_t>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
      }
  return h;
}

// Appends one level to the output, so levels must be encoded from largest to smallest.
void encode_level(const Picture& p, DdsFormat f, std::vector<uint8_t>& o) {
  if (f == DdsFormat::rgb24 || f == DdsFormat::rgba32) {
    for (size_t i = 0; i < size_t(p.width) * p.height; ++i) {
      const uint8_t* s = &p.rgba[i * 4];
      o.push_back(s[2]);
      o.push_back(s[1]);
      o.push_back(s[0]);
      if (f == DdsFormat::rgba32) o.push_back(s[3]);
    }
    return;
  }
  // Block counts round up: a width of 5 takes two blocks, and a 1 x 1 level still takes a whole
  // one.
  for (int by = 0; by < (p.height + 3) / 4; ++by)
    for (int bx = 0; bx < (p.width + 3) / 4; ++bx) {
      uint8_t block[64];
      for (int i = 0; i < 16; ++i) {
        // Pixels past the right or bottom edge repeat the last column or row, which fills a
        // partial block without bringing in foreign colours.
        int x = std::min(bx * 4 + i % 4, p.width - 1), y = std::min(by * 4 + i / 4, p.height - 1);
        std::memcpy(block + i * 4, &p.rgba[(size_t(y) * p.width + x) * 4], 4);
      }
      uint8_t out[16];
      if (f == DdsFormat::dxt1) {
        stb_compress_dxt_block(out, block, 0, STB_DXT_HIGHQUAL);
        o.insert(o.end(), out, out + 8);
      } else if (f == DdsFormat::dxt5) {
        // With the alpha argument set, stb_dxt writes 16 bytes, the alpha block before the colour
        // block.
        stb_compress_dxt_block(out, block, 1, STB_DXT_HIGHQUAL);
        o.insert(o.end(), out, out + 16);
      } else {
        // Explicit 4-bit alpha, then the colour block.
        for (int i = 0; i < 16; i += 2)
          o.push_back(static_cast<uint8_t>((block[i * 4 + 3] >> 4) | (block[i * 4 + 7] & 0xF0)));
        // The loop above has already added 8 alpha bytes, with the earlier pixel in the low half:
        // alphas 0x80 and 0xFF give 0xF8. The 8 colour bytes complete the 16-byte block.
        stb_compress_dxt_block(out, block, 0, STB_DXT_HIGHQUAL);
        o.insert(o.end(), out, out + 8);
      }
    }
}

}  // namespace

Picture solid_picture(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  Picture p;
  p.width = w;
  p.height = h;
  p.rgba.resize(size_t(w) * h * 4);
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    p.rgba[i * 4] = r;
    p.rgba[i * 4 + 1] = g;
    p.rgba[i * 4 + 2] = b;
    p.rgba[i * 4 + 3] = a;
  }
  return p;
}

std::vector<uint8_t> encode_tga(const Picture& p, int bits) {
  // Uncompressed true colour, no identifier, no colour map, origin (0, 0).
  std::vector<uint8_t> o = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  o.reserve(18 + size_t(p.width) * p.height * 4);
  LittleEndianWriter w(o);
  w.u16(static_cast<uint32_t>(p.width));
  w.u16(static_cast<uint32_t>(p.height));
  o.push_back(static_cast<uint8_t>(bits));
  // Gives 0x28 for 32 bits and 0x20 otherwise. Without the 0x20 bit a reader would take the rows
  // as bottom first.
  o.push_back(static_cast<uint8_t>(0x20 | (bits == 32 ? 8 : 0)));  // top first, alpha bits
  for (size_t i = 0; i < size_t(p.width) * p.height; ++i) {
    const uint8_t* s = &p.rgba[i * 4];
    o.push_back(s[2]);
    o.push_back(s[1]);
    o.push_back(s[0]);
    if (bits == 32) o.push_back(s[3]);
  }
  return o;
}

std::vector<uint8_t> encode_bmp(const Picture& p) {
  std::vector<uint8_t> o;
  plt::encode_bmp24(p.width, p.height, p.rgba.data(), 0, o);
  return o;
}

std::vector<uint8_t> encode_dds(const Picture& p, DdsFormat f, bool mips) {
  std::vector<uint8_t> o = {'D', 'D', 'S', ' '};
  uint32_t levels = 1;
  // Counts until both sides shift to zero, matching the sizes half() produces: 8 x 2 gives 4
  // levels, 8 x 2, 4 x 1, 2 x 1 and 1 x 1.
  if (mips)
    while ((p.width >> levels) || (p.height >> levels)) ++levels;
  bool compressed = f != DdsFormat::rgb24 && f != DdsFormat::rgba32;
  LittleEndianWriter w(o);
  w.u32(124);
  // The last choice tells how to read the size word below: 0x80000 marks the byte size of the
  // whole top level, 0x8 the bytes of one row.
  w.u32(0x1007 | (mips ? 0x20000u : 0u) | (compressed ? 0x80000u : 0x8u));
  w.u32(static_cast<uint32_t>(p.height));
  w.u32(static_cast<uint32_t>(p.width));
  uint32_t bpp = f == DdsFormat::rgb24 ? 3 : 4;
  // A 5 x 5 DXT1 picture has 2 x 2 blocks of 8 bytes, so 32; a 5-pixel rgb24 row has 15, with no
  // row padding.
  uint32_t pitch =
      compressed ? uint32_t((p.width + 3) / 4) * ((p.height + 3) / 4) * (f == DdsFormat::dxt1 ? 8u : 16u)
                 : uint32_t(p.width) * bpp;
  w.u32(pitch);
  w.u32(0);
  w.u32(levels);
  for (int i = 0; i < 11; ++i) w.u32(0);
  w.u32(32);
  if (compressed) {
    w.u32(0x4);
    w.tag(f == DdsFormat::dxt1 ? "DXT1" : f == DdsFormat::dxt3 ? "DXT3" : "DXT5");
    for (int i = 0; i < 5; ++i) w.u32(0);
  } else {
    w.u32(f == DdsFormat::rgba32 ? 0x41u : 0x40u);
    w.u32(0);
    w.u32(bpp * 8);
    // The masks describe the blue, green, red byte order of encode_level as a little-endian word,
    // so the two must change together.
    w.u32(0x00FF0000);
    w.u32(0x0000FF00);
    w.u32(0x000000FF);
    w.u32(f == DdsFormat::rgba32 ? 0xFF000000u : 0u);
  }
  w.u32(0x1000 | (mips ? 0x400008u : 0u));
  for (int i = 0; i < 4; ++i) w.u32(0);
  Picture level = p;
  for (uint32_t i = 0; i < levels; ++i) {
    encode_level(level, f, o);
    level = half(level);
  }
  return o;
}

bool write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
  return write_host_file(plt::host_path(name).c_str(), bytes);
}

}  // namespace assetkit
