// The font with its licence, the empty captures folder and the particle dictionary.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/assetgen/assetgen.h"

namespace {

const char* const FONT_SOURCE = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
const char* const FONT_LICENCE = "/usr/share/doc/fonts-dejavu-core/copyright";

std::vector<unsigned char> read_all(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "assetgen: cannot read %s (is fonts-dejavu-core installed?)\n", path);
    std::exit(1);
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put_u32(std::vector<unsigned char>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// The game lays the normal font's lines out closer than its cells are tall
// and lines up columns with runs of spaces: its face has a tall cell around
// small glyphs and wide spaces. The copy gets both by its line metrics (hhea
// and OS/2 ascent and descent) and the space's advance.
constexpr double CELL_GROWTH = 1.4;
constexpr double SPACE_EM = 0.5;

[[noreturn]] void bad_font(const char* why) {
  std::fprintf(stderr, "assetgen: %s: %s\n", FONT_SOURCE, why);
  std::exit(1);
}

class FontBytes {
 public:
  explicit FontBytes(std::vector<unsigned char>& b) : b_(b) {}
  std::size_t u16(std::size_t at) const {
    need(at, 2);
    return std::size_t(b_[at]) << 8 | b_[at + 1];
  }
  std::size_t u32(std::size_t at) const { return u16(at) << 16 | u16(at + 2); }
  void set16(std::size_t at, long v) {
    need(at, 2);
    b_[at] = static_cast<unsigned char>((v >> 8) & 0xFF);
    b_[at + 1] = static_cast<unsigned char>(v & 0xFF);
  }
  long s16(std::size_t at) const { return static_cast<std::int16_t>(static_cast<std::uint16_t>(u16(at))); }
  // Offset of a table by its tag.
  std::size_t table(const char* tag) const {
    const std::size_t count = u16(4);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t rec = 12 + 16 * i;
      need(rec, 16);
      if (std::equal(tag, tag + 4, b_.begin() + static_cast<std::ptrdiff_t>(rec))) return u32(rec + 8);
    }
    bad_font("a table is missing");
  }
  void scale16(std::size_t at, double k) { set16(at, std::lround(double(s16(at)) * k)); }
  void scale_u16(std::size_t at, double k) { set16(at, std::lround(double(u16(at)) * k)); }

 private:
  void need(std::size_t at, std::size_t n) const {
    if (at > b_.size() || n > b_.size() - at) bad_font("the file is shorter than its tables say");
  }
  std::vector<unsigned char>& b_;
};

// The glyph of a character code through the Windows Unicode cmap (format 4).
std::size_t glyph_of(const FontBytes& f, std::size_t code) {
  const std::size_t cmap = f.table("cmap");
  const std::size_t count = f.u16(cmap + 2);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t rec = cmap + 4 + 8 * i;
    if (f.u16(rec) != 3 || f.u16(rec + 2) != 1) continue;
    const std::size_t sub = cmap + f.u32(rec + 4);
    if (f.u16(sub) != 4) continue;
    const std::size_t segs = f.u16(sub + 6) / 2;
    const std::size_t ends = sub + 14, starts = ends + 2 * segs + 2, deltas = starts + 2 * segs,
                      ranges = deltas + 2 * segs;
    for (std::size_t k = 0; k < segs; ++k) {
      if (f.u16(starts + 2 * k) > code || code > f.u16(ends + 2 * k)) continue;
      const std::size_t range = f.u16(ranges + 2 * k);
      if (range == 0) return (code + f.u16(deltas + 2 * k)) & 0xFFFF;
      const std::size_t g = f.u16(ranges + 2 * k + range + 2 * (code - f.u16(starts + 2 * k)));
      return g == 0 ? 0 : (g + f.u16(deltas + 2 * k)) & 0xFFFF;
    }
  }
  bad_font("no Unicode cmap maps the space");
}

void reshape_font(std::vector<unsigned char>& bytes) {
  FontBytes f(bytes);
  const std::size_t em = f.u16(f.table("head") + 18);
  const std::size_t hhea = f.table("hhea");
  f.scale16(hhea + 4, CELL_GROWTH);  // ascender
  f.scale16(hhea + 6, CELL_GROWTH);  // descender
  const std::size_t os2 = f.table("OS/2");
  f.scale16(os2 + 68, CELL_GROWTH);    // typographic ascender
  f.scale16(os2 + 70, CELL_GROWTH);    // typographic descender
  f.scale_u16(os2 + 74, CELL_GROWTH);  // Windows ascent
  f.scale_u16(os2 + 76, CELL_GROWTH);  // Windows descent
  const std::size_t space = glyph_of(f, 0x20), metrics = f.u16(hhea + 34);
  if (space >= metrics) bad_font("the space has no advance of its own");
  f.set16(f.table("hmtx") + 4 * space, std::lround(SPACE_EM * double(em)));
}

}  // namespace

void generate_font(const std::string& root) {
  std::vector<unsigned char> font = read_all(FONT_SOURCE);
  reshape_font(font);
  write_asset(root, "fonts\\WEBSTER_.ttf", font);
  std::string note =
      "fonts\\WEBSTER_.ttf is DejaVuSerif-Bold.ttf from the Debian package fonts-dejavu-core,\n"
      "with taller line metrics and a wider space, under the licence below.\n\n";
  std::vector<unsigned char> text(note.begin(), note.end());
  std::vector<unsigned char> licence = read_all(FONT_LICENCE);
  text.insert(text.end(), licence.begin(), licence.end());
  write_asset(root, "fonts\\WEBSTER_-LICENSE.txt", text);
}

void generate_folders(const std::string& root) {
  std::error_code ec;
  std::filesystem::create_directories(asset_path(root, "textures\\captures"), ec);
  if (ec) {
    std::fprintf(stderr, "assetgen: cannot create textures/captures: %s\n", ec.message().c_str());
    std::exit(1);
  }
}

void generate_particles(const std::string& root) {
  // An empty dictionary: no descriptors, the record sizes the reader checks.
  std::vector<unsigned char> bytes;
  put_u32(bytes, 0);
  put_u32(bytes, 528);
  put_u32(bytes, 0);
  put_u32(bytes, 104);
  write_asset(root, "particles\\global.dvfx", bytes);
}
