// The renderer's switching operations on the GL device under Xvfb: the
// desktop full-screen window and a window of the mode's size, a device made
// again, and the pixel format asked of the window.

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/gpu_gl.h"
#include "engine/platform/window.h"
#include "engine/render/bitmap_font.h"
#include "engine/system/base/engine.h"
#include "../render_fixture.h"

using namespace plt;

namespace {

void ignore(Window*, const Message&) {}

class Switching : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tree.install_font());
    ASSERT_TRUE(init_video());
    force_message_box_printing(true);
    files = std::make_unique<PltFileSystem>();
    Engine::file_system = files.get();
    EngineConfig::resolution_index = 2;  // 1024 x 768 on the 1600 x 1200 desktop
    fullscreen = 1;
    main_window = create_window("switching", 1024, 768, ignore);
    ASSERT_NE(main_window, nullptr);
    show_window(main_window);
    renderer = std::make_unique<PltRenderer>();
    Engine::renderer = renderer.get();
    ASSERT_NE(renderer->device, nullptr);
  }
  void TearDown() override {
    renderer.reset();
    Engine::renderer = nullptr;
    Engine::file_system = nullptr;
    destroy_window(main_window);
    main_window = nullptr;
    shutdown_video();
  }

  // A blue background, an orange square and a line of text, read back.
  std::vector<uint8_t> frame() {
    Device& d = *renderer->device;
    struct Vertex {
      float x, y, z, rhw;
      uint32_t colour;
    };
    auto quad = [&](float l, float t, float r, float b, uint32_t c) {
      const Vertex v[6] = {{l, t, 0.5f, 1, c}, {r, t, 0.5f, 1, c}, {l, b, 0.5f, 1, c},
                           {l, b, 0.5f, 1, c}, {r, t, 0.5f, 1, c}, {r, b, 0.5f, 1, c}};
      d.draw_primitive_up(PT_TRIANGLELIST, 2, v, sizeof(Vertex));
    };
    renderer->apply_unlit_states();
    d.set_texture(0, nullptr);
    d.set_render_state(RS_ZENABLE, 0);
    d.set_render_state(RS_CULLMODE, CULL_NONE);
    d.set_texture_stage_state(0, TSS_COLOROP, TOP_SELECTARG2);
    d.set_texture_stage_state(0, TSS_ALPHAOP, TOP_SELECTARG2);
    d.set_fvf(FVF_XYZRHW | FVF_DIFFUSE);
    quad(0, 0, 1024, 768, 0xFF203080);
    quad(300, 200, 700, 500, 0xFFE08020);
    renderer->font->draw_text(40, 40, 0xFFFFFFFF, "Barrel 12.34", 0);
    std::vector<uint8_t> px = d.read_back_buffer(0, 0, 1024, 768);
    d.present();
    return px;
  }

  render_test::TempTree tree;
  std::unique_ptr<PltFileSystem> files;
  std::unique_ptr<PltRenderer> renderer;
};

TEST_F(Switching, ToggledTwiceTheSameFrameDrawsTheSamePixels) {
  EXPECT_FALSE(renderer->windowed);
  EXPECT_TRUE(window_is_fullscreen(main_window));
  EXPECT_TRUE(PltRenderer::confirm_device(*renderer->device));
  const std::vector<uint8_t> before = frame();
  ASSERT_EQ(before.size(), 1024u * 768u * 4u);
  EXPECT_EQ(before[(384 * 1024 + 512) * 4 + 0], 0xE0);  // the square
  EXPECT_EQ(before[(10 * 1024 + 900) * 4 + 2], 0x80);   // the background

  testing::internal::CaptureStdout();
  ASSERT_EQ(renderer->toggle_fullscreen(), GPU_OK);
  EXPECT_TRUE(renderer->windowed);
  EXPECT_FALSE(window_is_fullscreen(main_window));
  EXPECT_EQ(main_window->width, 1024);
  EXPECT_EQ(main_window->height, 768);
  ASSERT_NE(renderer->font->texture, nullptr);
  EXPECT_TRUE(frame() == before);

  ASSERT_EQ(renderer->toggle_fullscreen(), GPU_OK);
  EXPECT_FALSE(renderer->windowed);
  EXPECT_TRUE(window_is_fullscreen(main_window));
  EXPECT_EQ(main_window->width, 1600);
  EXPECT_EQ(main_window->height, 1200);
  EXPECT_TRUE(frame() == before);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // no error box
  EXPECT_EQ(EngineConfig::client_width, 1024);
}

TEST_F(Switching, DevicesMadeAgainDrawTheSameAndReportObjectsLeftOnTheOldOne) {
  const std::vector<uint8_t> before = frame();

  ASSERT_EQ(renderer->force_windowed(), GPU_OK);
  EXPECT_TRUE(renderer->windowed);
  EXPECT_FALSE(window_is_fullscreen(main_window));
  EXPECT_TRUE(frame() == before);

  // A texture someone still holds when the device goes is reported, and
  // outlives its device harmlessly.
  const uint8_t white[4] = {255, 255, 255, 255};
  auto held = renderer->device->create_texture(1, 1, {std::vector<uint8_t>(white, white + 4)});
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(gl_live_textures(*renderer->device), 3u);  // the two fonts' and this one
  testing::internal::CaptureStdout();
  ASSERT_EQ(renderer->select_new_device(), GPU_OK);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("non-zero reference count"), std::string::npos) << said;
  held.reset();
  EXPECT_TRUE(renderer->windowed);  // the mode it was in
  EXPECT_TRUE(frame() == before);

  renderer->release_device();
  EXPECT_EQ(renderer->device, nullptr);
}

TEST_F(Switching, ThePixelFormatAskedForIsTheWindows) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(PltRenderer::set_gl_pixel_format(main_window), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Without the video layer no format can be chosen.
  renderer.reset();
  Engine::renderer = nullptr;
  destroy_window(main_window);
  main_window = nullptr;
  shutdown_video();
  testing::internal::CaptureStdout();
  EXPECT_EQ(PltRenderer::set_gl_pixel_format(nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Error] ChoosePixelFormat failed\n");
}

// The toggle over a device that refuses the reset: back to windowed play,
// with the device objects made again and the reset error shown; once the
// device takes resets again the toggle reaches full screen.
TEST(SwitchingFallBack, ARefusedResetReturnsToWindowedPlayAndSaysSo) {
  render_test::TempTree tree;
  ASSERT_TRUE(tree.install_font());
  ASSERT_TRUE(init_video());
  main_window = create_window("fall-back", 1024, 768, ignore);
  ASSERT_NE(main_window, nullptr);
  show_window(main_window);
  {
    auto owned = std::make_unique<RecordingDevice>(1024, 768);
    RecordingDevice& dev = *owned;
    render_test::Engine3 engine(std::move(owned));
    PltRenderer& r = *engine.renderer;
    ASSERT_TRUE(set_window_fullscreen(main_window, false));
    r.windowed = true;
    dev.refuse_reset = true;

    testing::internal::CaptureStdout();
    EXPECT_EQ(r.toggle_fullscreen(), GPU_FAIL);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find(DEVICE_RESET_FAILED), std::string::npos) << said;
    EXPECT_TRUE(r.windowed);
    EXPECT_FALSE(window_is_fullscreen(main_window));
    EXPECT_EQ(main_window->width, 1024);
    EXPECT_EQ(main_window->height, 768);
    EXPECT_NE(r.lit_states, nullptr);
    EXPECT_NE(r.vertex_ring->buffer, nullptr);
    EXPECT_NE(r.font->texture, nullptr);

    dev.refuse_reset = false;
    testing::internal::CaptureStdout();
    EXPECT_EQ(r.toggle_fullscreen(), GPU_OK);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(r.windowed);
    EXPECT_TRUE(window_is_fullscreen(main_window));
  }
  destroy_window(main_window);
  main_window = nullptr;
  shutdown_video();
}

// A first device that cannot be made on the window: the device error box
// with its reason and the exit line, and the program ends.
TEST(SwitchingDeathTest, AFailedFirstDeviceSaysWhyAndEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(init_video());
  force_message_box_printing(true);
  main_window = create_headless_window(1024, 768, ignore);
  ASSERT_NE(main_window, nullptr);
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the box's printed line where the death test reads
        PltRenderer r;
      },
      testing::ExitedWithCode(255),
      "\\[D3D9 Application\\] The display device could not be made: No window to draw in\n\nThis sample will "
      "now exit\\.");
  destroy_window(main_window);
  main_window = nullptr;
  shutdown_video();
}

}  // namespace
