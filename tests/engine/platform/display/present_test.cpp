// The GL device's present on the CPU (llvmpipe under Xvfb) shows what the
// GL present shows: the same scaling into the window, the gamma ramp, and
// a new size after the window changes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/platform/gpu_device.h"
#include "engine/platform/gpu_gl.h"
#include "engine/platform/window.h"

using namespace plt;

namespace {

void ignore(Window*, const Message&) {}

struct Shown {
  int w = 0, h = 0;
  std::vector<uint8_t> px;  // RGBA rows top to bottom
  const uint8_t* at(int x, int y) const { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
};

class CpuPresent : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(init_video());
    window = create_window("present", 1024, 768, ignore);
    ASSERT_NE(window, nullptr);
    std::string error;
    device = create_gl_device(window, 1024, 768, &error);
    ASSERT_NE(device, nullptr) << error;
    show_window(window);
    gl_keep_presented(*device, true);
  }
  void TearDown() override {
    device.reset();
    if (window) destroy_window(window);
    shutdown_video();
  }

  // A smooth background of four corner colours, a bright one-pixel line and
  // a small block: the filter's edges and its blending both show.
  void draw() {
    Device& d = *device;
    struct Vertex {
      float x, y, z, rhw;
      uint32_t colour;
    };
    d.set_texture(0, nullptr);
    d.set_render_state(RS_LIGHTING, 0);
    d.set_render_state(RS_ZENABLE, 0);
    d.set_render_state(RS_ALPHABLENDENABLE, 0);
    d.set_render_state(RS_CULLMODE, CULL_NONE);
    d.set_texture_stage_state(0, TSS_COLOROP, TOP_SELECTARG2);
    d.set_texture_stage_state(0, TSS_COLORARG2, TA_DIFFUSE);
    d.set_texture_stage_state(0, TSS_ALPHAOP, TOP_SELECTARG2);
    d.set_texture_stage_state(0, TSS_ALPHAARG2, TA_DIFFUSE);
    d.set_fvf(FVF_XYZRHW | FVF_DIFFUSE);
    auto quad = [&](float l, float t, float r, float b, uint32_t lt, uint32_t rt, uint32_t lb, uint32_t rb) {
      const Vertex v[6] = {{l, t, 0.5f, 1, lt}, {r, t, 0.5f, 1, rt}, {l, b, 0.5f, 1, lb},
                           {l, b, 0.5f, 1, lb}, {r, t, 0.5f, 1, rt}, {r, b, 0.5f, 1, rb}};
      ASSERT_EQ(d.draw_primitive_up(PT_TRIANGLELIST, 2, v, sizeof(Vertex)), GPU_OK);
    };
    quad(0, 0, 1024, 768, 0xFF102030, 0xFFF04010, 0xFF20C040, 0xFF8080F0);
    quad(511, 0, 512, 768, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    quad(100, 600, 107, 605, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000);
  }

  // The next present at the window's new size (the server may take a
  // moment to resize it).
  Shown present_at(bool cpu, int w) {
    Shown s;
    for (int tries = 0; tries < 100 && s.w != w; ++tries) {
      Message m;
      while (peek_message(&m)) {
      }
      s = present(cpu);
    }
    return s;
  }

  Shown present(bool cpu) {
    gl_allow_cpu_present(*device, cpu);
    EXPECT_EQ(device->present(), GPU_OK);
    EXPECT_EQ(gl_last_present_on_cpu(*device), cpu);
    Shown s;
    s.px = gl_presented(*device, &s.w, &s.h);
    return s;
  }

  // Both presents of the same frame, pixel by pixel.
  void expect_same(const Shown& gl, const Shown& cpu, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_GT(gl.w, 0);
    ASSERT_EQ(cpu.w, gl.w);
    ASSERT_EQ(cpu.h, gl.h);
    int worst = 0;
    size_t off = 0;
    for (size_t i = 0; i < gl.px.size(); i += 4)
      for (size_t c = 0; c < 3; ++c) {
        int e = std::abs(gl.px[i + c] - cpu.px[i + c]);
        if (e > 2) ++off;
        worst = std::max(worst, e);
      }
    EXPECT_LE(worst, 3);
    EXPECT_EQ(off, 0u);
  }

  bool software() const { return device->description().find("llvmpipe") != std::string::npos; }

  Window* window = nullptr;
  std::unique_ptr<Device> device;
};

TEST_F(CpuPresent, ShowsTheGlPictureWithAndWithoutARamp) {
  if (!software()) GTEST_SKIP() << "presents on the CPU only on a software rasteriser";
  draw();
  Shown gl = present(false), cpu = present(true);
  expect_same(gl, cpu, "identity ramp");
  ASSERT_EQ(cpu.w, 1600);
  ASSERT_EQ(cpu.h, 1200);
  // Probes: the corners keep their colours, the line is blended across two
  // or three window columns, the block shows dark.
  const uint8_t* tl = cpu.at(4, 4);
  EXPECT_NEAR(tl[0], 0x10, 2);
  EXPECT_NEAR(tl[1], 0x20, 2);
  EXPECT_NEAR(tl[2], 0x30, 2);
  const uint8_t* br = cpu.at(1595, 1195);
  EXPECT_NEAR(br[0], 0x80, 3);
  EXPECT_NEAR(br[2], 0xF0, 3);
  int bright = 0;
  for (int x = 790; x < 810; ++x) bright += cpu.at(x, 600)[1] > 200;
  EXPECT_GE(bright, 1);
  EXPECT_LE(bright, 2);
  EXPECT_LT(cpu.at(162, 941)[1], 40);

  uint16_t curve[256], flat[256];
  for (int i = 0; i < 256; ++i) {
    curve[i] = static_cast<uint16_t>(std::lround(65535.0 * std::pow(i / 255.0, 1.0 / 1.4)));
    flat[i] = static_cast<uint16_t>((255 - i) * 257);
  }
  device->set_gamma_ramp(curve, flat, curve);
  gl = present(false);
  cpu = present(true);
  expect_same(gl, cpu, "ramp set");
  const uint8_t* tl2 = cpu.at(4, 4);
  EXPECT_NEAR(tl2[0], std::lround(255 * std::pow(0x10 / 255.0, 1.0 / 1.4)), 2);
  EXPECT_NEAR(tl2[1], 255 - 0x20, 2);
  // The back buffer never carries the ramp.
  std::vector<uint8_t> back = device->read_back_buffer(2, 2, 1, 1);
  EXPECT_NEAR(back[0], 0x10, 1);
  EXPECT_NEAR(back[1], 0x20, 1);
}

TEST_F(CpuPresent, FollowsTheWindowSize) {
  if (!software()) GTEST_SKIP() << "presents on the CPU only on a software rasteriser";
  draw();
  present(true);
  // A window of the mode's size: the frame is shown one to one.
  ASSERT_TRUE(set_window_fullscreen(window, false));
  Shown cpu = present_at(true, 1024), gl = present_at(false, 1024);
  expect_same(gl, cpu, "mode-size window");
  ASSERT_EQ(cpu.w, 1024);
  ASSERT_EQ(cpu.h, 768);
  std::vector<uint8_t> back = device->read_back_buffer(0, 0, 1024, 768);
  int off = 0;
  for (int y = 0; y < 768; y += 7)
    for (int x = 0; x < 1024; x += 5)
      off += std::abs(cpu.at(x, y)[0] - back[(static_cast<size_t>(y) * 1024 + x) * 4]) > 0;
  EXPECT_EQ(off, 0);
  // Back to the desktop size: with no window manager the server may keep
  // the small window, and an image larger than the window is clipped.
  ASSERT_TRUE(set_window_fullscreen(window, true));
  for (int i = 0; i < 3; ++i) present(true);
}

TEST_F(CpuPresent, KeepsTheModesShapeInAWiderWindowBothWays) {
  if (!software()) GTEST_SKIP() << "presents on the CPU only on a software rasteriser";
  draw();
  present(true);
  // A window twice as wide as high: a 4:3 picture of 800 x 600 centred,
  // black bars of 200 columns either side.
  ASSERT_TRUE(set_window_fullscreen(window, false));
  SDL_SetWindowSize(window->sdl, 1200, 600);
  Shown cpu = present_at(true, 1200), gl = present_at(false, 1200);
  ASSERT_EQ(cpu.w, 1200);
  ASSERT_EQ(cpu.h, 600);
  expect_same(gl, cpu, "wide window");
  for (const Shown* s : {&cpu, &gl}) {
    int lit_bars = 0;
    for (int y = 0; y < 600; y += 5)
      for (int x : {0, 100, 199, 1000, 1100, 1199}) lit_bars += s->at(x, y)[0] + s->at(x, y)[1] + s->at(x, y)[2] != 0;
    EXPECT_EQ(lit_bars, 0);
    // The frame's corners sit at the picture's corners.
    EXPECT_NEAR(s->at(202, 2)[0], 0x10, 3);
    EXPECT_NEAR(s->at(202, 2)[2], 0x30, 3);
    EXPECT_NEAR(s->at(997, 597)[2], 0xF0, 3);
  }
  ASSERT_TRUE(set_window_fullscreen(window, true));
  for (int i = 0; i < 3; ++i) present(true);
}

}  // namespace
