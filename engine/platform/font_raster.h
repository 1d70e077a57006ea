#pragma once
// Text rasterisation at 96 DPI with FreeType, faces found through fontconfig.
// Application fonts are added from a file and removed again; a face name
// ("Arial", "webster") is matched against the added fonts first, then
// against the fonts fontconfig knows.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plt {

// Adds or removes a font file (Windows-style name, through host_path).
// Adding returns false when the file is not a font.
bool add_font_resource(const std::string& name);
bool remove_font_resource(const std::string& name);

class FontRaster {
 public:
  ~FontRaster();
  // A face by name at an em height in pixels. Null, with the reason in error
  // when given, when no face can be found or the face found is unusable (a
  // line height that is not positive).
  static std::unique_ptr<FontRaster> open(const char* face_name, int pixel_height, bool bold, bool italic,
                                          std::string* error = nullptr);

  // The cell of one character (a Windows-1252 code): width is its advance,
  // height the font's line height (ascent plus descent).
  void extent(uint8_t code, int* width, int* height) const;
  int line_height() const { return ascent_ + descent_; }
  int ascent() const { return ascent_; }
  // Paints the character with its cell's top-left corner at (x, y) into an
  // 8-bit coverage image, clipped to it.
  void paint(uint8_t code, int x, int y, uint8_t* coverage, int width, int height) const;
  const std::string& file() const { return file_; }
  const std::string& family() const { return family_; }

 private:
  FontRaster() = default;
  struct Glyph {
    int advance = 0;
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<uint8_t> bitmap;
  };
  std::vector<Glyph> glyphs_;  // by code
  int ascent_ = 0, descent_ = 0;
  std::string file_, family_;
};

// Windows-1252 code to Unicode.
uint32_t cp1252_to_unicode(uint8_t code);

}  // namespace plt
