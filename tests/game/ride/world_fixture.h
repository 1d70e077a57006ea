#pragma once
// The ride's world tests: the default asset tree as the current folder, the
// engine's file system and a platform renderer over a recording device.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/file/file_system.h"
#include "engine/platform/gpu_device.h"
#include "engine/platform/message_box.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/render/pcgl/plt_texture.h"
#include "engine/render/texture.h"
#include "engine/system/base/engine.h"

namespace ride_world_test {

class WorldTest : public testing::Test {
 protected:
  void SetUp() override {
    old = std::filesystem::current_path();
    ASSERT_TRUE(std::filesystem::is_directory(FW_ASSET_TREE)) << FW_ASSET_TREE;
    std::filesystem::current_path(FW_ASSET_TREE);
    plt::force_message_box_printing(true);
    texture_load_quiet = 1;
    files = std::make_unique<PltFileSystem>();
    Engine::file_system = files.get();
    renderer = new PltRenderer(std::make_unique<plt::RecordingDevice>(64, 64));
    Engine::renderer = renderer;
  }
  void TearDown() override {
    delete renderer;
    Engine::renderer = nullptr;
    Engine::file_system = nullptr;
    texture_load_quiet = 0;
    std::filesystem::current_path(old);
  }
  plt::RecordingDevice& device() { return *static_cast<plt::RecordingDevice*>(renderer->device); }
  // The device texture of an engine texture (null when not loaded).
  static const plt::GpuTexture* gpu(const Texture* t) {
    return t ? static_cast<const PltTexture*>(t)->get_d3d_texture() : nullptr;
  }

  std::filesystem::path old;
  std::unique_ptr<PltFileSystem> files;
  PltRenderer* renderer = nullptr;
};

}  // namespace ride_world_test
