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
#include "tests/support/fake_engine.h"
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
using Engine3 = test_support::FakeEngine;

inline plt::RecordingDevice* recording(PltRenderer* r) {
  return static_cast<plt::RecordingDevice*>(r->device);
}
inline plt::RecordingDevice* recording(const std::unique_ptr<PltRenderer>& r) { return recording(r.get()); }

}  // namespace render_test
