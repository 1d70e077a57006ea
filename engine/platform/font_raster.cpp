/*
 * Turns a face name and pixel height into a set of ready-made 8-bit glyph bitmaps for the
 * Windows-1252 codes, then measures and paints characters from them. Added font files go into a
 * process-wide list that open() searches before it asks fontconfig, so a font must be added before
 * the open() that is to find it. open() renders the printable codes up front and closes the face,
 * which leaves extent() and paint() to work from memory alone. A raster already open is unaffected
 * when its font is removed from the list.
 */
#include "engine/platform/font_raster.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "engine/platform/host_path.h"

namespace plt {
namespace {

struct AppFont {
  std::string name;  // as added
  std::string path;  // host path
  std::string family;
};

std::vector<AppFont>& app_fonts() {
  static std::vector<AppFont> fonts;
  return fonts;
}

FT_Library library() {
  // Runs once, on the first call; a failed start is kept as null and not retried, so callers test
  // the result.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

// Folds ASCII letters only, whatever the locale; bytes of 0x80 and above pass through unchanged.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A configuration of our own, freed at exit.
FcConfig* font_config() {
  static FcConfig* config = [] {
    FcConfig* c = FcInitLoadConfigAndFonts();
    // The handler captures nothing, as atexit takes a plain function pointer; it gets the finished
    // configuration by calling font_config() again.
    if (c) std::atexit([] { FcConfigDestroy(font_config()); });
    return c;
  }();
  return config;
}

// Fontconfig's best match for a family, or "" when it knows none.
std::string fontconfig_match(const char* family, bool bold, bool italic) {
  FcConfig* config = font_config();
  if (!config) return {};
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // The configuration's rules and then the defaults must be filled in before FcFontMatch. The
  // match is the nearest font available, which may belong to another family than the one asked
  // for.
  FcConfigSubstitute(config, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* match = FcFontMatch(config, pat, &result);
  std::string path;
  if (match) {
    FcChar8* file = nullptr;
    // The string belongs to the match pattern, so it is copied into path before the pattern is
    // destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
      path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return path;
}

}  // namespace

uint32_t cp1252_to_unicode(uint8_t c) {
  static const uint16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  // Only 0x80 to 0x9F differ from Latin-1: 0x80 reads high[0], 0x20AC, while 0xE9 stays 0xE9. A
  // zero in the table marks a code with no character.
  if (c >= 0x80 && c < 0xA0) return high[c - 0x80];
  return c;
}

bool add_font_resource(const std::string& name) {
  FT_Library lib = library();
  if (!lib) return false;
  // Kept absolute, so later changes of the current folder do not lose it.
  std::error_code ec;
  std::string path = std::filesystem::absolute(host_path(name), ec).string();
  if (ec) return false;
  FT_Face face = nullptr;
  // Opening the face proves the file is a font and yields its family name; only the path is kept,
  // and open() loads the file again.
  if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) return false;
  AppFont f{name, path, face->family_name ? face->family_name : ""};
  FT_Done_Face(face);
  app_fonts().push_back(f);
  return true;
}

bool remove_font_resource(const std::string& name) {
  auto& fonts = app_fonts();
  for (auto it = fonts.begin(); it != fonts.end(); ++it) {
    // Erases the oldest entry of that exact name, so a font added twice stays listed until removed
    // twice.
    if (it->name == name) {
      fonts.erase(it);
      return true;
    }
  }
  return false;
}

FontRaster::~FontRaster() = default;

std::unique_ptr<FontRaster> FontRaster::open(const char* face_name, int pixel_height, bool bold, bool italic,
                                             std::string* error) {
  auto refuse = [error](std::string why) {
    if (error) *error = std::move(why);
    return nullptr;
  };
  FT_Library lib = library();
  if (!lib) return refuse("no font library");
  if (!face_name) return refuse("no face name");
  if (pixel_height <= 0 || pixel_height > 4096)
    return refuse("a pixel height of " + std::to_string(pixel_height) + " is out of range");
  // An added font of that family first; the file's own name ("WEBSTER_.ttf")
  // also names it, as its face may carry another family name.
  std::string path;
  std::string want = lower(face_name);
  // No break, so the latest added font wins among equal families. Bold and italic play no part in
  // this choice.
  for (const auto& f : app_fonts())
    if (lower(f.family) == want) path = f.path;
  if (path.empty()) {
    for (const auto& f : app_fonts()) {
      std::string base = lower(f.name.substr(f.name.find_last_of("\\/") + 1));
      // A prefix is enough: "webster" finds "webster_.ttf".
      if (base.rfind(want, 0) == 0) path = f.path;
    }
  }
  if (path.empty()) path = fontconfig_match(face_name, bold, italic);
  if (path.empty()) return refuse("no face is found");

  FT_Face face = nullptr;
  if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) return refuse("\"" + path + "\" is not a font");
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_height)) != 0) {
    FT_Done_Face(face);
    return refuse("\"" + path + "\" has no size " + std::to_string(pixel_height));
  }
  // Metrics are in 64ths of a pixel and round up, so no part is cut off: an ascender of 705 gives
  // 768 >> 6 = 12. The descender is negative below the baseline, hence the sign change: -150 gives
  // 213 >> 6 = 3.
  const long ascent = (face->size->metrics.ascender + 63) >> 6;
  const long descent = (-face->size->metrics.descender + 63) >> 6;
  // The cells are laid out one line height apart: a damaged header that
  // gives no positive height is refused.
  if (ascent + descent <= 0) {
    FT_Done_Face(face);
    return refuse("\"" + path + "\" gives a line height of " + std::to_string(ascent + descent) +
                  " pixels (ascent " + std::to_string(ascent) + ", descent " + std::to_string(descent) + ")");
  }
  std::unique_ptr<FontRaster> r(new FontRaster);
  r->file_ = path;
  r->family_ = face->family_name ? face->family_name : "";
  r->ascent_ = static_cast<int>(ascent);
  r->descent_ = static_cast<int>(descent);
  // One entry for each possible uint8_t, so a code indexes without a check. Codes skipped or
  // failing below keep an empty bitmap and a zero advance.
  r->glyphs_.resize(256);
  for (int code = 32; code < 256; ++code) {
    uint32_t u = cp1252_to_unicode(static_cast<uint8_t>(code));
    if (!u) continue;
    FT_UInt index = FT_Get_Char_Index(face, u);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) continue;
    // Both styles alter the outline, so they come before rendering; the slant is added only where
    // the face is not italic already.
    if (bold) FT_GlyphSlot_Embolden(face->glyph);
    if (italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC)) FT_GlyphSlot_Oblique(face->glyph);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
    Glyph& g = r->glyphs_[code];
    // The slot is overwritten by the next load, so its bitmap is copied out.
    FT_GlyphSlot s = face->glyph;
    // The advance rounds to the nearest pixel: 480 64ths, or 7.5, gives 512 >> 6 = 8.
    g.advance = static_cast<int>((s->advance.x + 32) >> 6);
    g.left = s->bitmap_left;
    g.top = s->bitmap_top;
    g.width = static_cast<int>(s->bitmap.width);
    g.rows = static_cast<int>(s->bitmap.rows);
    g.bitmap.resize(static_cast<size_t>(g.width) * g.rows);
    // Copied row by row, as the source pitch may differ from the width while the stored rows are
    // tightly packed.
    for (int y = 0; y < g.rows; ++y)
      std::memcpy(&g.bitmap[static_cast<size_t>(y) * g.width],
                  s->bitmap.buffer + static_cast<ptrdiff_t>(y) * s->bitmap.pitch,
                  static_cast<size_t>(g.width));
  }
  FT_Done_Face(face);
  return r;
}

void FontRaster::extent(uint8_t code, int* width, int* height) const {
  if (width) *width = glyphs_[code].advance;
  if (height) *height = line_height();
}

void FontRaster::paint(uint8_t code, int x, int y, uint8_t* coverage, int width, int height) const {
  const Glyph& g = glyphs_[code];
  // The baseline lies ascent_ below the cell's top and g.top counts upward from it: y = 10, ascent
  // 12 and top 9 start the bitmap at row 13.
  int ox = x + g.left, oy = y + ascent_ - g.top;
  for (int row = 0; row < g.rows; ++row) {
    int ty = oy + row;
    if (ty < 0 || ty >= height) continue;
    for (int col = 0; col < g.width; ++col) {
      int tx = ox + col;
      if (tx < 0 || tx >= width) continue;
      uint8_t& dst = coverage[static_cast<size_t>(ty) * width + tx];
      // Keeps the larger coverage, so a glyph that overlaps its neighbour does not erase it.
      dst = std::max(dst, g.bitmap[static_cast<size_t>(row) * g.width + col]);
    }
  }
}

}  // namespace plt
