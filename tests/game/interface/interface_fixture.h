#pragma once
// The interface tests' set-up: the default asset tree as the current folder,
// the engine's file system, a platform renderer over a recording device of a
// display mode's size, scripted input over a client area of the same size,
// and a silent sound manager with the selection sound loaded.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/audio/pcgl/sound_plt.h"
#include "engine/file/file_system.h"
#include "engine/platform/audio_device.h"
#include "engine/platform/gpu_device.h"
#include "engine/platform/message_box.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/render/sprite.h"
#include "engine/system/base/engine.h"
#include "game/game_context.h"
#include "game/interface/menus.h"
#include "game/interface_sounds.h"
#include "tests/support/fake_engine.h"
#include "tests/support/scripted_input.h"

namespace interface_test {

inline constexpr DisplayMode MODES[5] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};

class Interface {
 public:
  // A renderer of its own over the given device (a recording one of the
  // size unless one is given).
  Interface(int width, int height, std::unique_ptr<plt::Device> device = nullptr)
      : engine(device ? std::move(device) : std::make_unique<plt::RecordingDevice>(width, height)),
        input(width, height) {
    old_dir = std::filesystem::current_path();
    std::filesystem::current_path(FW_ASSET_TREE);
    Engine::input = &input;
    EngineConfig::has_focus = 1;
    auto own_sound = std::make_unique<PltSoundManager>(plt::AudioDevice::open_silent(22050));
    sound = own_sound.get();
    sound->load("Select1", static_cast<int>(SOUND_SELECTION));
    old_sound = game_context.swap_sound(std::move(own_sound));
  }
  ~Interface() {
    game_context.swap_sound(std::move(old_sound));
    Engine::input = nullptr;
    std::filesystem::current_path(old_dir);
  }
  Interface(const Interface&) = delete;
  Interface& operator=(const Interface&) = delete;

  plt::RecordingDevice* recording() const {
    return dynamic_cast<plt::RecordingDevice*>(engine.renderer->device);
  }
  // Whether the selection sound started since the last call (it is stopped
  // again, so each play counts once).
  bool selection_sound_played() {
    plt::SoundBuffer* b = sound->buffer(static_cast<int>(SOUND_SELECTION));
    if (!b || !b->is_playing()) return false;
    b->stop();
    return true;
  }

  test_support::FakeEngine engine;
  test_support::ScriptedInput input;
  PltSoundManager* sound = nullptr;  // owned by the game context
  std::unique_ptr<SoundPlayer> old_sound;
  std::filesystem::path old_dir;
};

// A fresh current folder with links to folders of the tree and its own
// "textures\captures\" holding the default save picture.
class ScratchFolder {
 public:
  ScratchFolder() {
    char tmpl[] = "/tmp/fw_interface_XXXXXX";
    root = mkdtemp(tmpl);
    old = std::filesystem::current_path();
    std::filesystem::create_directories(root / "textures/captures");
    std::filesystem::copy_file(tree() / "textures/captures/defaultSave_0.tga",
                               root / "textures/captures/defaultSave_0.tga");
    std::filesystem::current_path(root);
  }
  ~ScratchFolder() {
    std::filesystem::current_path(old);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  static std::filesystem::path tree() { return FW_ASSET_TREE; }
  void link(const char* folder) { std::filesystem::create_directory_symlink(tree() / folder, root / folder); }
  // A photograph "captures\<stamped>" (a picture of another size than the
  // default one).
  void photo(const std::string& stamped) {
    std::filesystem::copy_file(tree() / "interface/MainMenu/textures/quitOn_0.tga",
                               root / "textures/captures" / (stamped + "_0.tga"));
  }
  std::filesystem::path root, old;
};

// The colours of the text quads (six pretransformed vertices each) the
// recording device drew since `from`.
inline std::vector<std::uint32_t> text_quad_colours(const plt::RecordingDevice& d, std::size_t from = 0) {
  constexpr std::size_t STRIDE = 28;
  std::vector<std::uint32_t> out;
  for (std::size_t i = from; i < d.draws.size(); ++i) {
    const auto& draw = d.draws[i];
    if (draw.stride != STRIDE) continue;
    for (std::size_t q = 0; q + 6 * STRIDE <= draw.vertices.size(); q += 6 * STRIDE) {
      std::uint32_t colour;
      std::memcpy(&colour, &draw.vertices[q + 16], 4);
      out.push_back(colour);
    }
  }
  return out;
}

// The pixel centre of a sprite's place in a client area of w x h.
inline CursorPoint at(float fx, float fy, int w, int h) {
  return {static_cast<int>(fx * static_cast<float>(w)), static_cast<int>(fy * static_cast<float>(h))};
}

}  // namespace interface_test
