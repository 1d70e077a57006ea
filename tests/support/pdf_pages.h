#pragma once
// The pages of a printed PDF rendered to RGB pixels (through pdftoppm), for
// tests of what a print put on the page.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace test_support {

// A page rendered to RGB pixels.
struct Raster {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  std::uint32_t at(int x, int y) const {
    const std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
    return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
  }
  bool dark(int x, int y) const {
    const std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
    return p[0] < 100 && p[1] < 100 && p[2] < 100;
  }
  int dark_in(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += dark(x, y);
    return n;
  }
};

inline bool read_ppm(const std::filesystem::path& path, Raster& out) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  f >> magic >> out.width >> out.height >> maxval;
  f.get();
  if (magic != "P6" || maxval != 255 || out.width <= 0 || out.height <= 0) return false;
  out.rgb.resize(std::size_t(out.width) * out.height * 3);
  f.read(reinterpret_cast<char*>(out.rgb.data()), std::streamsize(out.rgb.size()));
  return bool(f);
}

// Every page of the PDF at the given resolution, in page order.
inline std::vector<Raster> render_pdf(const std::string& pdf, int dpi) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(pdf).parent_path() / (fs::path(pdf).stem().string() + "-pages");
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string cmd = "pdftoppm -r " + std::to_string(dpi) + " '" + pdf + "' '" + (dir / "p").string() + "'";
  std::vector<Raster> pages;
  if (std::system(cmd.c_str()) != 0) return pages;
  std::vector<fs::path> files;
  for (auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (auto& p : files) {
    Raster r;
    if (read_ppm(p, r)) pages.push_back(std::move(r));
  }
  return pages;
}

// Each of red, green and blue within 24 of the wanted colour (0xRRGGBB).
inline bool near_colour(std::uint32_t got, std::uint32_t want) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int((got >> s) & 0xFF) - int((want >> s) & 0xFF)) > 24) return false;
  return true;
}

}  // namespace test_support
