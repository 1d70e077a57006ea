#pragma once
// The engine installed over fakes while the object lives: its file system
// and a platform renderer over the given device (a 64 x 64 recording device
// unless one is given), message boxes printed. The engine's pointers are
// null again afterwards. UseRenderer installs a test's own renderer alone.

#include <memory>
#include <utility>

#include "engine/file/file_system.h"
#include "engine/platform/gpu_device.h"
#include "engine/platform/message_box.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/system/base/engine.h"

namespace test_support {

class FakeEngine {
 public:
  explicit FakeEngine(std::unique_ptr<plt::Device> device = std::make_unique<plt::RecordingDevice>(64, 64)) {
    plt::force_message_box_printing(true);
    files = std::make_unique<PltFileSystem>();
    Engine::file_system = files.get();
    renderer = std::make_unique<PltRenderer>(std::move(device));
    Engine::renderer = renderer.get();
  }
  ~FakeEngine() {
    renderer.reset();
    Engine::renderer = nullptr;
    Engine::file_system = nullptr;
  }
  FakeEngine(const FakeEngine&) = delete;
  FakeEngine& operator=(const FakeEngine&) = delete;

  // The device, when it is the recording kind.
  plt::RecordingDevice& recording() { return *static_cast<plt::RecordingDevice*>(renderer->device); }

  std::unique_ptr<PltFileSystem> files;
  std::unique_ptr<PltRenderer> renderer;
};

// The given renderer is the engine's while the object lives; the one before
// it is put back afterwards.
class UseRenderer {
 public:
  explicit UseRenderer(Renderer* renderer) : previous(Engine::renderer) { Engine::renderer = renderer; }
  ~UseRenderer() { Engine::renderer = previous; }
  UseRenderer(const UseRenderer&) = delete;
  UseRenderer& operator=(const UseRenderer&) = delete;

 private:
  Renderer* previous;
};

}  // namespace test_support
