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
#include "tests/support/fake_engine.h"

namespace ride_world_test {

class WorldTest : public testing::Test {
 protected:
  void SetUp() override {
    old = std::filesystem::current_path();
    ASSERT_TRUE(std::filesystem::is_directory(FW_ASSET_TREE)) << FW_ASSET_TREE;
    std::filesystem::current_path(FW_ASSET_TREE);
    texture_load_quiet = 1;
    engine = std::make_unique<test_support::FakeEngine>();
    files = engine->files.get();
    renderer = engine->renderer.get();
  }
  void TearDown() override {
    engine.reset();
    files = nullptr;
    renderer = nullptr;
    texture_load_quiet = 0;
    std::filesystem::current_path(old);
  }
  plt::RecordingDevice& device() { return engine->recording(); }
  // The device texture of an engine texture (null when not loaded).
  static const plt::GpuTexture* gpu(const Texture* t) {
    return t ? static_cast<const PltTexture*>(t)->get_d3d_texture() : nullptr;
  }

  std::filesystem::path old;
  std::unique_ptr<test_support::FakeEngine> engine;
  PltFileSystem* files = nullptr;
  PltRenderer* renderer = nullptr;
};

}  // namespace ride_world_test
