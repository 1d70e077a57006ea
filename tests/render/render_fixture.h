#pragma once
// Shared set-up of the render tests: a temporary folder made current, the
// engine's file system and a platform renderer over a given device.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/file/file_system.h"
#include "engine/platform/gpu_device.h"
#include "engine/platform/message_box.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/system/base/engine.h"
#include "tools/assetkit/picture_writer.h"

namespace render_test {

// A fresh folder that is the current folder while the object lives.
class TempTree {
 public:
  TempTree() {
    char tmpl[] = "/tmp/fw_render_XXXXXX";
    root = mkdtemp(tmpl);
    old = std::filesystem::current_path();
    std::filesystem::current_path(root);
  }
  ~TempTree() {
    std::filesystem::current_path(old);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  void mkdir(const std::string& rel) { std::filesystem::create_directories(root / rel); }
  // A free font under the game's font name.
  bool install_font() {
    mkdir("fonts");
    for (const char* f : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                          "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"}) {
      std::error_code ec;
      if (std::filesystem::copy_file(f, root / "fonts/WEBSTER_.ttf", ec)) return true;
    }
    return false;
  }
  std::filesystem::path root, old;
};

// The engine's file system (with a search path) and a platform renderer.
class Engine3 {
 public:
  explicit Engine3(std::unique_ptr<plt::Device> device) {
    plt::force_message_box_printing(true);
    files = std::make_unique<PltFileSystem>();
    Engine::file_system = files.get();
    renderer = new PltRenderer(std::move(device));
    Engine::renderer = renderer;
  }
  ~Engine3() {
    delete renderer;
    Engine::renderer = nullptr;
    Engine::file_system = nullptr;
  }
  PltRenderer* renderer;
  std::unique_ptr<PltFileSystem> files;
};

inline plt::RecordingDevice* recording(PltRenderer* r) {
  return static_cast<plt::RecordingDevice*>(r->device);
}

}  // namespace render_test
