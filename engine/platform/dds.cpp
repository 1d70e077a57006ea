/*
 * Turns DDS bytes into RGBA8 mip levels. load_dds reads the file into memory and hands it to
 * decode_dds, which checks the header, picks a pixel kind and walks the levels from the largest
 * down, moving one offset through the data. Compressed kinds are expanded 16 texels at a time by
 * the colour and alpha block helpers, uncompressed ones pixel by pixel through the channel masks.
 * The picture is built aside and moved into the caller's image only at the end, so a failure part
 * way leaves that image empty.
 */
#include "engine/platform/dds.h"

#include <cstdio>
#include <cstring>

#include "engine/platform/host_path.h"

namespace plt {
namespace {

constexpr uint32_t DDSD_MIPMAPCOUNT = 0x20000;
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_RGB = 0x40;
constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200;
constexpr uint32_t DDSCAPS2_VOLUME = 0x200000;
constexpr uint32_t MAX_SIDE = 16384;

uint32_t u32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

constexpr uint32_t fourcc(const char* s) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

void rgb565(uint16_t c, uint8_t out[4]) {
  uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  // Repeats the top bits in the low ones so the full range is reached: red 31 becomes 248 | 7 =
  // 255, and 0 stays 0.
  out[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
  out[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
  out[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
  out[3] = 255;
}

// The colour half of a block into 16 RGBA texels.
void colour_block(const uint8_t* b, bool allow_transparent, uint8_t texels[16][4]) {
  uint16_t c0 = static_cast<uint16_t>(b[0] | b[1] << 8);
  uint16_t c1 = static_cast<uint16_t>(b[2] | b[3] << 8);
  uint8_t pal[4][4];
  rgb565(c0, pal[0]);
  rgb565(c1, pal[1]);
  // The order of the endpoints selects the palette: c0 > c1 gives four opaque colours, otherwise
  // three and a transparent black. DXT3 and DXT5 pass false and get four colours in either order.
  if (c0 > c1 || !allow_transparent) {
    for (int k = 0; k < 3; ++k) {
      pal[2][k] = static_cast<uint8_t>((2 * pal[0][k] + pal[1][k]) / 3);
      pal[3][k] = static_cast<uint8_t>((pal[0][k] + 2 * pal[1][k]) / 3);
    }
    pal[2][3] = pal[3][3] = 255;
  } else {
    for (int k = 0; k < 3; ++k) pal[2][k] = static_cast<uint8_t>((pal[0][k] + pal[1][k]) / 2);
    pal[2][3] = 255;
    pal[3][0] = pal[3][1] = pal[3][2] = pal[3][3] = 0;
  }
  uint32_t bits = u32(b + 4);
  // Two bits a texel, lowest first, row by row: texel 5 uses bits 10 and 11.
  for (int i = 0; i < 16; ++i) std::memcpy(texels[i], pal[(bits >> (2 * i)) & 3], 4);
}

void alpha_block_explicit(const uint8_t* b, uint8_t texels[16][4]) {
  for (int i = 0; i < 16; ++i) {
    // Even texels take the low nibble, odd ones the high; times 17 stretches 0..15 to 0..255, so 8
    // becomes 136.
    uint8_t a = static_cast<uint8_t>((b[i / 2] >> ((i & 1) * 4)) & 0xF);
    texels[i][3] = static_cast<uint8_t>(a * 17);
  }
}

void alpha_block_interpolated(const uint8_t* b, uint8_t texels[16][4]) {
  uint32_t a[8];
  a[0] = b[0];
  a[1] = b[1];
  // Endpoint order again picks the table: six steps in between, or four plus fixed 0 and 255. With
  // 70 and 0, a[2] is 6 * 70 / 7 = 60.
  if (a[0] > a[1]) {
    for (int i = 1; i < 7; ++i) a[i + 1] = ((7 - i) * a[0] + i * a[1]) / 7;
  } else {
    for (int i = 1; i < 5; ++i) a[i + 1] = ((5 - i) * a[0] + i * a[1]) / 5;
    a[6] = 0;
    a[7] = 255;
  }
  uint64_t bits = 0;
  // The 16 three-bit indices fill 48 bits, too many for a 32-bit word.
  for (int i = 0; i < 6; ++i) bits |= uint64_t{b[2 + i]} << (8 * i);
  for (int i = 0; i < 16; ++i) texels[i][3] = static_cast<uint8_t>(a[(bits >> (3 * i)) & 7]);
}

int mask_shift(uint32_t mask) {
  if (!mask) return 0;
  int s = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

uint8_t channel(uint32_t pixel, uint32_t mask) {
  // A channel without a mask reads as full, which makes pictures without alpha opaque.
  if (!mask) return 255;
  uint32_t v = (pixel & mask) >> mask_shift(mask);
  uint32_t max = mask >> mask_shift(mask);
  // Rounds to nearest when scaling: 16 under a 5-bit mask gives (4080 + 15) / 31 = 132.
  return static_cast<uint8_t>(max == 255 ? v : (v * 255 + max / 2) / max);
}

}  // namespace

bool decode_dds(const uint8_t* data, size_t size, DdsImage& out) {
  out = DdsImage{};
  // 128 bytes are the magic plus the 124-byte header, so the fixed-offset reads below stay inside
  // the data.
  if (!data || size < 128 || std::memcmp(data, "DDS ", 4) != 0) return false;
  const uint8_t* h = data + 4;
  if (u32(h) != 124 || u32(h + 72) != 32) return false;
  uint32_t flags = u32(h + 4);
  uint32_t height = u32(h + 8), width = u32(h + 12);
  uint32_t mips = (flags & DDSD_MIPMAPCOUNT) ? u32(h + 24) : 1;
  const uint8_t* pf = h + 72;
  uint32_t pf_flags = u32(pf + 4), four = u32(pf + 8), bits = u32(pf + 12);
  uint32_t rmask = u32(pf + 16), gmask = u32(pf + 20), bmask = u32(pf + 24), amask = u32(pf + 28);
  uint32_t caps2 = u32(h + 108);
  if (width == 0 || height == 0 || width > MAX_SIDE || height > MAX_SIDE) return false;
  if (caps2 & (DDSCAPS2_CUBEMAP | DDSCAPS2_VOLUME)) return false;
  if (mips == 0) mips = 1;
  // Counts the levels down to 1 by 1: 256 by 64 allows 9. With MAX_SIDE this also keeps the level
  // shifts far below 32.
  uint32_t max_levels = 1;
  while ((width >> max_levels) || (height >> max_levels)) ++max_levels;
  if (mips > max_levels) return false;

  enum { DXT1, DXT3, DXT5, RGB } kind;
  if (pf_flags & DDPF_FOURCC) {
    if (four == fourcc("DXT1")) kind = DXT1;
    else if (four == fourcc("DXT3")) kind = DXT3;
    else if (four == fourcc("DXT5")) kind = DXT5;
    else return false;
  } else if ((pf_flags & DDPF_RGB) && (bits == 24 || bits == 32)) {
    kind = RGB;
    // Clearing the mask makes channel() return 255 for alpha.
    if (!(pf_flags & DDPF_ALPHAPIXELS)) amask = 0;
  } else {
    return false;
  }

  size_t at = 128;
  DdsImage img;
  img.width = width;
  img.height = height;
  for (uint32_t level = 0; level < mips; ++level) {
    uint32_t w = width >> level ? width >> level : 1;
    uint32_t lh = height >> level ? height >> level : 1;
    std::vector<uint8_t> px;
    if (kind == RGB) {
      size_t bpp = bits / 8;
      size_t need = size_t{w} * lh * bpp;
      // Each level is checked before it is added to the offset, so `at` never passes size and the
      // subtraction cannot wrap.
      if (need > size - at) return false;  // checked before anything is allocated
      px.resize(size_t{w} * lh * 4);
      const uint8_t* src = data + at;
      for (size_t i = 0; i < size_t{w} * lh; ++i) {
        uint32_t p = src[i * bpp] | uint32_t{src[i * bpp + 1]} << 8 | uint32_t{src[i * bpp + 2]} << 16;
        if (bpp == 4) p |= uint32_t{src[i * bpp + 3]} << 24;
        px[i * 4 + 0] = channel(p, rmask);
        px[i * 4 + 1] = channel(p, gmask);
        px[i * 4 + 2] = channel(p, bmask);
        px[i * 4 + 3] = channel(p, amask);
      }
      at += need;
    } else {
      size_t block = kind == DXT1 ? 8 : 16;
      // Partial blocks round up: a level 5 wide has 2 blocks a row, and a 1 by 1 level still takes
      // a whole block.
      size_t bw = (w + 3) / 4, bh = (lh + 3) / 4;
      size_t need = bw * bh * block;
      if (need > size - at) return false;
      px.resize(size_t{w} * lh * 4);
      const uint8_t* src = data + at;
      for (size_t by = 0; by < bh; ++by)
        for (size_t bx = 0; bx < bw; ++bx) {
          const uint8_t* b = src + (by * bw + bx) * block;
          uint8_t t[16][4];
          if (kind == DXT1) {
            colour_block(b, true, t);
          } else {
            // Alpha comes first in the block, colour in its second half. colour_block writes 255
            // into alpha, so the alpha step must run after it.
            colour_block(b + 8, false, t);
            if (kind == DXT3) alpha_block_explicit(b, t);
            else alpha_block_interpolated(b, t);
          }
          for (size_t i = 0; i < 16; ++i) {
            size_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
            // Drops the texels of edge blocks that lie outside the level.
            if (x < w && y < lh) std::memcpy(&px[(y * w + x) * 4], t[i], 4);
          }
        }
      at += need;
    }
    img.levels.push_back(std::move(px));
  }
  out = std::move(img);
  return true;
}

bool load_dds(const std::string& name, DdsImage& out) {
  out = DdsImage{};
  std::FILE* f = std::fopen(host_path(name).c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    bytes.insert(bytes.end(), buf, buf + n);
    if (bytes.size() > (size_t{1} << 30)) break;
  }
  std::fclose(f);
  return decode_dds(bytes.data(), bytes.size(), out);
}

}  // namespace plt
