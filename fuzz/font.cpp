// Font files, raw or a damaged copy of a free font: added as the game adds
// its font, opened by name and laid out as the renderer's glyph texture over
// a recording device. A refused file is the ordinary missing-font path.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/platform/font_raster.h"
#include "engine/platform/gpu_device.h"
#include "engine/render/bitmap_font.h"
#include "fuzz/fuzz_input.h"

namespace {

// A scratch folder of its own, named absolutely: the current folder stays,
// so a run over relative corpus paths keeps reading them.
const std::string& font_path() {
  static const std::string path = [] {
    char folder[] = "/tmp/fuzz_font_XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    return std::string(folder) + "/FUZZ_.ttf";
  }();
  return path;
}

const std::vector<std::uint8_t>& valid_font() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> file = fuzz_file_bytes(data, size, valid_font());
  const std::string& path = font_path();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (!file.empty() && std::fwrite(file.data(), 1, file.size(), f) != file.size()) std::abort();
  std::fclose(f);
  if (!plt::add_font_resource(path)) return 0;
  {
    plt::RecordingDevice device(64, 64);
    device.set_max_texture_width(1024);
    BitmapFont font("fuzz", 12, 0);
    if (font.init_device_objects(&device) == 0) {
      if (!font.texture) __builtin_trap();
      std::uint32_t w = 0, h = 0;
      font.get_text_extent("Barrel 12.34", &w, &h);
    }
  }
  plt::remove_font_resource(path);
  return 0;
}
