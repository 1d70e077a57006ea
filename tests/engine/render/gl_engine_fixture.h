#pragma once
// A whole engine over a hidden 64 x 64 GL device of its own (llvmpipe under
// Xvfb), with the test font installed.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/gpu_gl.h"
#include "tests/engine/render/render_fixture.h"

namespace render_test {

class GlEngineTest : public testing::Test {
 protected:
  static constexpr uint32_t W = 64, H = 64;

  void SetUp() override {
    ASSERT_TRUE(tree.install_font());
    std::string error;
    auto d = plt::create_hidden_gl_device(W, H, &error);
    ASSERT_NE(d, nullptr) << error;
    engine = std::make_unique<Engine3>(std::move(d));
    r = engine->renderer.get();
    render_matrices.reset();
  }
  void TearDown() override { engine.reset(); }

  std::vector<uint8_t> pixel(int x, int y) { return r->device->read_back_buffer(x, y, 1, 1); }

  TempTree tree;
  std::unique_ptr<Engine3> engine;
  PltRenderer* r = nullptr;
};

}  // namespace render_test
