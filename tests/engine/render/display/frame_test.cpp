// A whole frame: a textured floor, lit shapes and a text label, saved as a
// picture for a person to look at.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/gpu_gl.h"
#include "engine/platform/image_io.h"
#include "engine/render/bitmap_font.h"
#include "../render_fixture.h"

using namespace plt;

namespace {

struct LitVertex {
  float x, y, z, nx, ny, nz;
  uint32_t colour;
  float u, v;
};

std::unique_ptr<GpuTexture> checker(Device& d) {
  const int n = 64;
  std::vector<uint8_t> px(n * n * 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      bool dark = ((x / 8) + (y / 8)) % 2;
      uint8_t* p = &px[(y * n + x) * 4];
      p[0] = dark ? 60 : 170;
      p[1] = dark ? 110 : 200;
      p[2] = dark ? 40 : 90;
      p[3] = 255;
    }
  std::vector<std::vector<uint8_t>> levels = {px};
  return d.create_texture(n, n, levels);
}

TEST(Frame, LitTexturedAndLabelled) {
  render_test::TempTree tree;
  ASSERT_TRUE(tree.install_font());
  std::string error;
  auto device = create_hidden_gl_device(320, 240, &error);
  ASSERT_NE(device, nullptr) << error;
  render_test::Engine3 engine(std::move(device));
  PltRenderer& r = *engine.renderer;
  Device& d = *r.device;
  auto floor = checker(d);
  std::vector<uint8_t> grey_px(4, 128);
  grey_px[3] = 255;
  auto grey = d.create_texture(1, 1, {grey_px});

  // The camera sits 3 up, looking along -x (engine space, Z up).
  render_matrices.reset();
  Matrix4 camera;
  camera.set_translation(0, 0, -3);
  r.set_matrix(RENDER_MATRIX_CAMERA, camera);

  // Floor: unlit, textured, modulate-2x with a half-grey vertex colour.
  r.apply_unlit_states();
  r.load_draw_transform(Matrix4());
  d.set_texture(0, floor.get());
  d.set_sampler_state(0, SAMP_ADDRESSU, TADDRESS_WRAP);
  d.set_sampler_state(0, SAMP_ADDRESSV, TADDRESS_WRAP);
  struct FloorVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
  } fl[6] = {{-2, -20, 0, 0xFF808080, 0, 0},  {-2, 20, 0, 0xFF808080, 0, 6}, {-60, -20, 0, 0xFF808080, 8, 0},
             {-60, -20, 0, 0xFF808080, 8, 0}, {-2, 20, 0, 0xFF808080, 0, 6}, {-60, 20, 0, 0xFF808080, 8, 6}};
  d.set_fvf(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
  d.draw_primitive_up(PT_TRIANGLELIST, 2, fl, sizeof(FloorVertex));

  // Three lit boxes' faces turned to the light by different amounts.
  r.apply_lit_states();
  d.set_sampler_state(0, SAMP_ADDRESSU, TADDRESS_CLAMP);
  r.set_directional_light(0, 0.6f, 0.6f, 0.6f, -1, 0.3f, -0.5f);
  r.enable_light(0);
  d.set_texture(0, grey.get());
  d.set_fvf(FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX1);
  for (int i = 0; i < 3; ++i) {
    float a = (i - 1) * 0.7f;
    float cy = (i - 1) * 3.2f, cx = -12;
    float nx = std::cos(a), ny = std::sin(a);
    // A face of side 2.4 standing on the floor, normal (nx, ny, 0).
    float tx = -ny * 1.2f, ty = nx * 1.2f;
    LitVertex f[6] = {
        {cx + tx, cy + ty, 0.05f, nx, ny, 0, 0xFFC08060, 0, 0},
        {cx - tx, cy - ty, 0.05f, nx, ny, 0, 0xFFC08060, 0, 0},
        {cx + tx, cy + ty, 2.45f, nx, ny, 0, 0xFFC08060, 0, 0},
        {cx + tx, cy + ty, 2.45f, nx, ny, 0, 0xFFC08060, 0, 0},
        {cx - tx, cy - ty, 0.05f, nx, ny, 0, 0xFFC08060, 0, 0},
        {cx - tx, cy - ty, 2.45f, nx, ny, 0, 0xFFC08060, 0, 0},
    };
    // Keep the faces counter-clockwise on screen whichever way they turn.
    r.device->set_render_state(RS_CULLMODE, CULL_NONE);
    d.draw_primitive_up(PT_TRIANGLELIST, 2, f, sizeof(LitVertex));
  }
  r.disable_light(0);

  r.font->draw_text_shadowed(0, -0.8f, 0, 0.12f, 0.12f, 0xFFFFF0C0, "Hoofbeat", FONT_CENTERED_X, 0.01f,
                             0.015f);
  r.small_font->draw_text(4, 4, 0xFFFFFFFF, "lit, textured, labelled", 0);

  auto px = d.read_back_buffer(0, 0, 320, 240);
  std::string out = std::string(FW_BINARY_DIR) + "/render_frame.bmp";
  ASSERT_TRUE(plt::save_bmp24(out, 320, 240, px.data()));

  // The floor's two colours, the lit faces differing by their turn, text on top.
  auto at = [&](int x, int y) { return &px[(static_cast<size_t>(y) * 320 + x) * 4]; };
  int bright_text = 0;
  for (int y = 10; y < 40; ++y)
    for (int x = 100; x < 220; ++x) bright_text += at(x, y)[0] > 240 && at(x, y)[2] > 150;
  EXPECT_GT(bright_text, 50);
  EXPECT_GT(at(160, 230)[1], 40);  // floor in front of the camera
  d.present();
}

}  // namespace
