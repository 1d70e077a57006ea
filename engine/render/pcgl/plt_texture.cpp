/*
 * A texture load builds one base path, tries three file extensions on it in turn, and keeps the
 * first picture the device accepts. Each attempt records its own result code, and these are shown
 * together only when all three have failed. The device is borrowed from the platform renderer at
 * the time of the load.
 */
#include "engine/render/pcgl/plt_texture.h"

#include <cstdio>

#include "engine/file/file_system.h"
#include "engine/file/missing_assets.h"
#include "engine/platform/dds.h"
#include "engine/platform/host_path.h"
#include "engine/platform/image_io.h"
#include "engine/platform/message_box.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/system/base/engine.h"

namespace {

constexpr int LOAD_FAILED = static_cast<int>(0x88760B59u);  // not a picture it can read
constexpr int NOT_FOUND = static_cast<int>(0x80070002u);    // file not found

bool file_exists(const std::string& path) {
  std::FILE* f = std::fopen(plt::host_path(path).c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

}  // namespace

plt::Device* texture_device() {
  PltRenderer* r = plt_renderer();
  return r ? r->device : nullptr;
}

PltTexture::PltTexture() = default;
PltTexture::~PltTexture() = default;

void PltTexture::release() { gpu.reset(); }

// Joins the parts without adding a separator after `top`, so the prefix must bring its own:
// "data\" and "wall" give "data\textures\wall_0.", ready for an extension. Null arguments count as
// empty text.
std::string PltTexture::base_path(const char* top, const char* name) {
  std::string path = top ? top : "";
  path += "textures\\";
  path += name ? name : "";
  path += "_0.";
  return path;
}

bool PltTexture::load(const char* name) {
  const char* top = Engine::file_system ? Engine::file_system->top_path() : nullptr;
  std::string base = base_path(top, name);
  plt::Device* device = texture_device();
  // One slot each for DDS, TGA and BMP. A slot changes from not found to load failed once its file
  // exists, before decoding is tried, so a missing device also shows up as a failed load.
  int hr[3] = {NOT_FOUND, NOT_FOUND, NOT_FOUND};
  gpu.reset();

  std::string path = base + "dds";
  if (file_exists(path)) {
    plt::DdsImage dds;
    hr[0] = LOAD_FAILED;
    if (device && plt::load_dds(path, dds)) {
      if (base_level_only && dds.levels.size() > 1) dds.levels.resize(1);
      gpu = device->create_texture(dds.width, dds.height, dds.levels);
      if (gpu) return true;
    }
  }
  // The attempt number is also the slot in hr, since slot 0 belongs to the DDS try.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    path = base + (attempt == 1 ? "tga" : "bmp");
    if (!file_exists(path)) continue;
    hr[attempt] = LOAD_FAILED;
    plt::Image img;
    if (!plt::load_image(path, img) || !device) continue;
    // A BMP is loaded opaque by the reader; a TGA keeps its alpha.
    uint32_t w = static_cast<uint32_t>(img.width), h = static_cast<uint32_t>(img.height);
    if (base_level_only) gpu = device->create_texture(w, h, {std::move(img.rgba)});
    else gpu = device->create_mipmapped_texture(w, h, std::move(img.rgba));
    if (gpu) return true;
  }

  gpu.reset();
  if (!texture_load_quiet) {
    // After three failures `path` holds the last one tried, so both the note and the message name
    // the .bmp file.
    note_missing_asset(path.c_str(), true);
    char text[512];
    std::snprintf(text, sizeof text,
                  "Unable to find or load texture %s. hr = 0x%08X hr2 = 0x%08X hr3 = 0x%08X", path.c_str(),
                  static_cast<unsigned>(hr[0]), static_cast<unsigned>(hr[1]), static_cast<unsigned>(hr[2]));
    // Once a file the game cannot go without is missing, the program ends
    // after this load: the picture is only reported with it.
    if (missing_assets().files == 0)
      plt::message_box(nullptr, text, "Texture Load Error", plt::MessageBoxKind::warning);
  }
  return false;
}
