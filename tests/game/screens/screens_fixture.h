#pragma once
// The screens' tests: the whole game started over the default asset tree in
// a scratch folder of its own, with a platform renderer over a recording
// device, scripted input that the frame's poll steps, the engine's particle
// and decal managers, a fixed clock (one frame = frame_ms) and a silent
// sound device. frame() runs one game frame with the staged input.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/audio/pcgl/sound_plt.h"
#include "engine/file/file_system.h"
#include "engine/memory/block_pool.h"
#include "engine/memory/mem_heap.h"
#include "engine/particles/particle_manager.h"
#include "engine/platform/audio_device.h"
#include "engine/platform/clock.h"
#include "engine/platform/gpu_device.h"
#include "engine/platform/message_box.h"
#include "engine/platform/window.h"
#include "engine/render/decal.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/system/base/engine.h"
#include "game/game.h"
#include "game/game_context.h"
#include "game/ride/particle_presets.h"
#include "tests/support/fake_engine.h"
#include "tests/support/fake_time.h"
#include "tests/support/scripted_input.h"

namespace screens_test {

using test_support::fake_clock;
using test_support::FakeTime;

// The context's sound manager as the platform one the fixture installs.
inline PltSoundManager* context_sound() { return static_cast<PltSoundManager*>(game_context.sound.get()); }

// A fresh current folder: links to the tree's folders, with "textures\" a
// folder of its own (links inside) whose "captures\" holds copies, so that
// saves, pictures and settings written by the game stay in the scratch.
class ScratchTree {
 public:
  ScratchTree() {
    char tmpl[] = "/tmp/fw_screens_XXXXXX";
    root = mkdtemp(tmpl);
    old = std::filesystem::current_path();
    const std::filesystem::path tree = FW_ASSET_TREE;
    for (const auto& e : std::filesystem::directory_iterator(tree)) {
      const auto name = e.path().filename();
      if (name == "textures") continue;
      if (e.is_directory()) std::filesystem::create_directory_symlink(e.path(), root / name);
      else std::filesystem::copy_file(e.path(), root / name);
    }
    std::filesystem::create_directories(root / "textures");
    for (const auto& e : std::filesystem::directory_iterator(tree / "textures")) {
      const auto name = e.path().filename();
      if (name == "captures") {
        std::filesystem::copy(e.path(), root / "textures" / name, std::filesystem::copy_options::recursive);
      } else if (e.is_directory()) {
        std::filesystem::create_directory_symlink(e.path(), root / "textures" / name);
      } else {
        std::filesystem::create_symlink(e.path(), root / "textures" / name);
      }
    }
    std::filesystem::current_path(root);
  }
  ~ScratchTree() {
    std::filesystem::current_path(old);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  ScratchTree(const ScratchTree&) = delete;
  ScratchTree& operator=(const ScratchTree&) = delete;

  std::filesystem::path root, old;
};

class Game {
 public:
  // A recording device of the caller's own (a subclass that keeps more) may
  // stand in for the plain one.
  explicit Game(int width = 1024, int height = 768, std::unique_ptr<plt::RecordingDevice> device = nullptr)
      : input(width, height) {
    plt::force_message_box_printing(true);
    heap_create_if_absent();
    FakeTime::ms = 1000;
    plt::set_clock_source(&fake_clock);
    if (!device) device = std::make_unique<plt::RecordingDevice>(width, height);
    engine = std::make_unique<test_support::FakeEngine>(std::move(device));
    input.step_on_poll = true;
    Engine::input = &input;
    EngineConfig::has_focus = 1;
    EngineConfig::client_width = width;
    EngineConfig::client_height = height;
    particles = std::make_unique<ParticleManager>();
    Engine::particles = particles.get();
    decals = std::make_unique<DecalManager>();
    Engine::decals = decals.get();
    in_game_frame = 0;
    quit_requested = 0;
    game_init();
    // The context's sound manager on a silent device, with what init loaded.
    game_context.sound = std::make_unique<PltSoundManager>(plt::AudioDevice::open_silent(22050));
    game_context.sound->load("Hoofbeat2", 0);
  }
  ~Game() {
    game_shutdown();
    // The particle manager leaves the presets' emitter pools behind.
    Engine::particles = nullptr;
    particles.reset();
    for (ParticleEmitterDescriptor& d : EFFECT_PRESET_EMITTERS) {
      delete d.emitter_pool;
      d.emitter_pool = nullptr;
    }
    Engine::decals = nullptr;
    decals.reset();
    Engine::input = nullptr;
    engine.reset();
    plt::set_clock_source(nullptr);
    developer_mode = 0;
    quit_requested = 0;
    plt::clear_messages();  // the quit message a quit screen posts
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // One game frame frame_ms after the last, with f's input.
  void frame(const test_support::InputFrame& f = {}) {
    input.stage(f);
    FakeTime::ms += frame_ms;
    update_game_frame();
  }
  std::uint32_t state() const { return game_context.screen_state; }
  plt::RecordingDevice& device() const { return engine->recording(); }

  std::int64_t frame_ms = 16;
  ScratchTree scratch;
  test_support::ScriptedInput input;
  std::unique_ptr<test_support::FakeEngine> engine;
  std::unique_ptr<ParticleManager> particles;
  std::unique_ptr<DecalManager> decals;
};

}  // namespace screens_test
