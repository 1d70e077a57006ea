#pragma once
// A temporary current folder, the engine's file system and a platform
// renderer over a recording device (or a device given by the test).

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/file/file_system.h"
#include "engine/platform/gpu_device.h"
#include "engine/platform/message_box.h"
#include "engine/render/immediate.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/render/rmatrix.h"
#include "engine/render/texture.h"
#include "engine/system/base/engine.h"
#include "tests/support/fake_engine.h"
#include "tools/assetkit/materials_writer.h"

namespace robj_test {

class Scene : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/fw_robj_XXXXXX";
    root = mkdtemp(tmpl);
    old = std::filesystem::current_path();
    std::filesystem::current_path(root);
    texture_load_quiet = 1;
    engine = std::make_unique<test_support::FakeEngine>(make_device());
    files = engine->files.get();
    renderer = engine->renderer.get();
    render_matrices.reset();
    drawing_shadow = 0;
  }
  void TearDown() override {
    engine.reset();
    files = nullptr;
    renderer = nullptr;
    texture_load_quiet = 0;
    drawing_shadow = 0;
    std::filesystem::current_path(old);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  virtual std::unique_ptr<plt::Device> make_device() {
    return std::make_unique<plt::RecordingDevice>(64, 64);
  }
  plt::RecordingDevice& rec() { return engine->recording(); }

  void put(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::path p = root / name;
    std::filesystem::create_directories(p.parent_path());
    ASSERT_TRUE(assetkit::write_bytes(p.string(), bytes));
  }

  std::filesystem::path root, old;
  std::unique_ptr<test_support::FakeEngine> engine;
  PltFileSystem* files = nullptr;
  PltRenderer* renderer = nullptr;
};

// Little-endian reads of recorded vertex bytes.
inline float f32_at(const std::vector<uint8_t>& v, size_t at) {
  float f;
  std::memcpy(&f, v.data() + at, 4);
  return f;
}
inline uint32_t u32_at(const std::vector<uint8_t>& v, size_t at) {
  uint32_t u;
  std::memcpy(&u, v.data() + at, 4);
  return u;
}

// Runs `body` in a child and expects it to end through the fatal path with
// a message matching `pattern`.
#define EXPECT_FATAL(body, pattern)            \
  EXPECT_EXIT(                                 \
      {                                        \
        dup2(2, 1);                            \
        plt::force_message_box_printing(true); \
        body;                                  \
      },                                       \
      testing::ExitedWithCode(255), pattern)

}  // namespace robj_test
