// The font with its licence, the empty captures folder and the particle dictionary.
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

}  // namespace

void generate_font(const std::string& root) {
  write_asset(root, "fonts\\WEBSTER_.ttf", read_all(FONT_SOURCE));
  std::string note =
      "fonts\\WEBSTER_.ttf is a copy of DejaVuSerif-Bold.ttf from the Debian package\n"
      "fonts-dejavu-core, under the licence below.\n\n";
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
