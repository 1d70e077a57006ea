// Pixel probes of what the GL device really draws (llvmpipe under Xvfb).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../gl_engine_fixture.h"
#include "engine/platform/gpu_gl.h"
#include "engine/platform/image_io.h"
#include "engine/render/bitmap_font.h"
#include "engine/render/pcgl/plt_sprite.h"

using namespace plt;
using assetkit::Picture;

namespace {

// 36 bytes in the order the lit format expects: position, normal, colour, texture coordinates.
// Unlit draws have no normal, so their vertices are repacked to 24 bytes.
struct V {
  float x, y, z;  // engine space, Z up
  float nx, ny, nz;
  uint32_t colour;
  float u, v;
};

class GlProbe : public render_test::GlEngineTest {
 protected:
  // A fatal failure in the base SetUp returns only from that function, so it is tested for before
  // r is used.
  void SetUp() override {
    GlEngineTest::SetUp();
    if (!HasFatalFailure()) r->load_draw_transform();
  }

  std::unique_ptr<GpuTexture> solid(uint8_t cr, uint8_t cg, uint8_t cb, uint8_t ca) {
    std::vector<uint8_t> px(4 * 4 * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
      px[i] = cr;
      px[i + 1] = cg;
      px[i + 2] = cb;
      px[i + 3] = ca;
    }
    // The three levels, 4 x 4, 2 x 2 and 1 x 1 texels (64, 16 and 4 bytes), have the same colour,
    // so mip choice and filtering cannot change a probe.
    std::vector<std::vector<uint8_t>> levels = {px, std::vector<uint8_t>(px.begin(), px.begin() + 16),
                                                std::vector<uint8_t>(px.begin(), px.begin() + 4)};
    return r->device->create_texture(4, 4, levels);
  }

  // A square facing the camera at engine x = -5 covering the centre of the
  // view: half side s, counter-clockwise on screen unless `reversed`.
  void square(float s, uint32_t colour, bool lit, bool reversed = false, float depth = -5) {
    V q[6];
    const float c[6][2] = {{-s, -s}, {s, -s}, {-s, s}, {-s, s}, {s, -s}, {s, s}};
    for (int i = 0; i < 6; ++i) {
      // Reading the six corners backwards turns the winding of both triangles round without moving
      // them.
      int k = reversed ? 5 - i : i;
      q[i] = {depth, c[k][0], c[k][1], 1, 0, 0, colour, 0.5f, 0.5f};
    }
    Device& d = *r->device;
    d.set_fvf(lit ? (FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX1) : (FVF_XYZ | FVF_DIFFUSE | FVF_TEX1));
    if (lit) {
      ASSERT_EQ(d.draw_primitive_up(PT_TRIANGLELIST, 2, q, sizeof(V)), GPU_OK);
    } else {
      uint8_t packed[6 * 24];
      for (int i = 0; i < 6; ++i) {
        // Position is copied first, then 12 bytes from colour on, which take in u and v; the 12
        // bytes of normal between them are skipped.
        std::memcpy(packed + i * 24, &q[i].x, 12);
        std::memcpy(packed + i * 24 + 12, &q[i].colour, 12);
      }
      ASSERT_EQ(d.draw_primitive_up(PT_TRIANGLELIST, 2, packed, 24), GPU_OK);
    }
  }

};

void expect_rgb(const std::vector<uint8_t>& p, int cr, int cg, int cb, int tol, const char* what) {
  ASSERT_EQ(p.size(), 4u);
  EXPECT_NEAR(p[0], cr, tol) << what;
  EXPECT_NEAR(p[1], cg, tol) << what;
  EXPECT_NEAR(p[2], cb, tol) << what;
}

TEST_F(GlProbe, ShadedQuadsThroughTheBlocks) {
  auto tex = solid(200, 100, 50, 255);
  auto grey = solid(128, 128, 128, 255);
  auto opaque_red = solid(255, 0, 0, 255);
  auto half_red = solid(255, 0, 0, 128);
  auto alpha7 = solid(0, 255, 0, 7);
  auto alpha8 = solid(0, 255, 0, 8);
  std::vector<uint8_t> one_texel = {60, 120, 90, 255};
  auto one_level = r->device->create_texture(1, 1, {one_texel});
  // The blocks multiply texture and vertex colour and double the result. With the default 0x80
  // (128), 200 gives 200 * 128 / 255 * 2 = 201; 0x40 in the red byte over white gives 128. The
  // alpha test has reference 8, so alpha 7 leaves the red below and alpha 8 shows green. Blending
  // red of alpha 128 over blue gives 128 red and 255 - 128 = 127 blue.
  struct Case {
    const char* what;
    const GpuTexture* under;  // drawn first, opaque, when set
    const GpuTexture* texture;
    bool lit;
    bool blend;
    int cr, cg, cb;
    uint32_t colour = 0xFF808080;
  } cases[] = {
      {"unlit modulate-2x", nullptr, tex.get(), false, true, 201, 100, 50},
      {"lit", nullptr, grey.get(), true, true, 147, 147, 147},
      {"alpha 7 discarded", opaque_red.get(), alpha7.get(), false, false, 255, 0, 0},
      {"alpha 8 kept", opaque_red.get(), alpha8.get(), false, false, 0, 255, 0},
      {"blended", solid(0, 0, 255, 255).release(), half_red.get(), false, true, 128, 0, 127},
      {"no picture samples white", nullptr, nullptr, false, true, 255, 255, 255},
      {"vertex colour is ARGB", nullptr, nullptr, false, true, 128, 0, 0, 0xFF400000},
      {"one level under a mip filter", nullptr, one_level.get(), false, true, 60, 120, 90},
  };
  for (const Case& c : cases) {
    if (c.under) {
      r->apply_unlit_states();
      r->device->set_texture(0, c.under);
      // Blending is switched off after the block is applied, because the block turns it on; the
      // case's own draw below keeps the same order.
      r->device->set_render_state(RS_ALPHABLENDENABLE, 0);
      square(10, 0xFF808080, false);
    }
    r->set_directional_light(0, 0.4f, 0.4f, 0.4f, -1, 0, 0);
    if (c.lit) {
      r->apply_lit_states();
      r->enable_light(0);
    } else {
      r->apply_unlit_states();
      r->disable_light(0);
    }
    r->device->set_texture(0, c.texture);
    if (!c.blend) r->device->set_render_state(RS_ALPHABLENDENABLE, 0);
    // Both squares lie at x = -5, so the depth left by the one underneath is cleared first and
    // cannot decide the result.
    r->device->clear_depth(1.0f);
    square(10, c.colour, c.lit);
    expect_rgb(pixel(32, 32), c.cr, c.cg, c.cb, 4, c.what);
  }
  // Row 4 took its blue texture out of the owning pointer with release(), so it is freed here by
  // row number; inserting a row before it means changing this index.
  delete cases[4].under;
}

TEST_F(GlProbe, CullingFollowsTheAxisChange) {
  auto white = solid(255, 255, 255, 255);
  auto black = solid(0, 0, 0, 255);
  r->apply_unlit_states();
  r->device->set_render_state(RS_ZENABLE, 0);
  r->device->set_texture(0, black.get());
  r->device->set_render_state(RS_CULLMODE, CULL_NONE);
  square(10, 0xFF808080, false);
  // Applying the block brings back CULL_CW, and also the depth test, which is why that is turned
  // off again.
  r->apply_unlit_states();
  r->device->set_render_state(RS_ZENABLE, 0);
  r->device->set_texture(0, white.get());
  square(3, 0xFF808080, false, /*reversed=*/true);  // clockwise on screen: culled
  expect_rgb(pixel(32, 32), 0, 0, 0, 2, "clockwise culled");
  square(3, 0xFF808080, false);
  expect_rgb(pixel(32, 32), 255, 255, 255, 2, "counter-clockwise kept");
  // Engine +z is up on screen: a square above the centre lands in the top half.
  r->device->set_texture(0, black.get());
  square(10, 0xFF808080, false);
  V up[3] = {{-5, -1, 1, 1, 0, 0, 0xFF808080, 0, 0},
             {-5, 1, 1, 1, 0, 0, 0xFF808080, 0, 0},
             {-5, 0, 2.5f, 1, 0, 0, 0xFF808080, 0, 0}};
  uint8_t packed[3 * 24];
  for (int i = 0; i < 3; ++i) {
    std::memcpy(packed + i * 24, &up[i].x, 12);
    std::memcpy(packed + i * 24 + 12, &up[i].colour, 12);
  }
  r->device->set_texture(0, white.get());
  r->device->draw_primitive_up(PT_TRIANGLELIST, 1, packed, 24);
  expect_rgb(pixel(32, 32 - 12), 255, 255, 255, 2, "above");
  expect_rgb(pixel(32, 32 + 12), 0, 0, 0, 2, "below");
}

TEST_F(GlProbe, IndexedDrawsReadTheirBuffers) {
  auto white = solid(255, 255, 255, 255);
  // Four corners of a square at x = -5; the second triangle pair is drawn
  // from index 6 on with a base vertex of 1.
  const float corners[5][2] = {{0, 0}, {-10, -10}, {10, -10}, {-10, 10}, {10, 10}};
  auto vb = r->device->create_buffer(5 * 24);
  for (int i = 0; i < 5; ++i) {
    float p[3] = {-5, corners[i][0], corners[i][1]};
    uint32_t colour = i == 0 ? 0 : 0xFF804020;
    float uv[2] = {0.5f, 0.5f};
    uint8_t* v = vb->lock(i * 24, 24);
    std::memcpy(v, p, 12);
    std::memcpy(v + 12, &colour, 4);
    std::memcpy(v + 16, uv, 8);
  }
  // The first six indices all name one vertex, so a draw that ignored the start index would have
  // no area. From 6 on, with base vertex 1 added, they are 1, 2, 3, 3, 2, 4: the four outer
  // corners. Without the base, vertex 0 with its colour 0 would come in.
  const uint16_t idx[12] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 2, 1, 3};
  auto ib = r->device->create_buffer(sizeof idx);
  std::memcpy(ib->lock(0, sizeof idx), idx, sizeof idx);
  r->apply_unlit_states();
  r->device->set_texture(0, white.get());
  r->device->set_fvf(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
  r->device->set_stream_source(vb.get(), 0, 24);
  r->device->set_indices(ib.get());
  ASSERT_EQ(r->device->draw_indexed_primitive(PT_TRIANGLELIST, 1, 0, 4, 6, 2), GPU_OK);
  // 0x804020 over white, doubled: 128 * 2 is held at 255, 64 gives 128 and 32 gives 64.
  expect_rgb(pixel(32, 32), 255, 128, 64, 3, "indexed square");
}

TEST_F(GlProbe, DepthClearWorksAfterDepthWritesWereTurnedOff) {
  auto red = solid(255, 0, 0, 255);
  auto green = solid(0, 255, 0, 255);
  r->apply_unlit_states();
  r->device->set_texture(0, red.get());
  square(10, 0xFF808080, false, false, -2);  // near, depth written
  // An OpenGL depth clear obeys the depth write mask, so clear_depth_buffer has to lift it. If it
  // did not, the depth at x = -2 would stay and the green square at -8 would be rejected.
  r->device->set_render_state(RS_ZWRITEENABLE, 0);
  clear_depth_buffer();
  r->device->set_render_state(RS_ZWRITEENABLE, 1);
  r->device->set_texture(0, green.get());
  square(10, 0xFF808080, false, false, -8);  // far: passes only against a cleared buffer
  expect_rgb(pixel(32, 32), 0, 255, 0, 2, "far quad after the clear");
}

// A red and blue checker of single texels drawn much smaller than it is:
// through a mip filter it shows the box-filtered mean of both, whether the
// chain came with the picture or is made at its first such draw; without
// one, a texel of level 0.
TEST_F(GlProbe, MipChainIsDrawnWhereThePictureIsMinified) {
  const uint32_t n = 256;
  std::vector<uint8_t> px(size_t{n} * n * 4, 0);
  for (uint32_t y = 0; y < n; ++y)
    for (uint32_t x = 0; x < n; ++x) {
      uint8_t* t = &px[(size_t{y} * n + x) * 4];
      // Odd x + y gives red and even gives blue, so any 2 x 2 block averages to half of each.
      t[(x + y) % 2 ? 0 : 2] = 255;
      t[3] = 255;
    }
  struct Case {
    const char* what;
    std::unique_ptr<GpuTexture> texture;
  } cases[] = {
      {"chain given", r->device->create_texture(n, n, box_mip_chain(n, n, px))},
      {"chain made when drawn", r->device->create_mipmapped_texture(n, n, px)},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.texture, nullptr) << c.what;
    EXPECT_EQ(c.texture->levels, 9u) << c.what;
    EXPECT_TRUE(c.texture->opaque) << c.what;
    // Point sampling within a level mixes no texels, so a purple result can come only from a
    // smaller level. TEXF_NONE keeps to level 0; TEXF_POINT takes the nearest level.
    for (uint32_t filter : {TEXF_NONE, TEXF_POINT}) {
      r->apply_unlit_states();
      r->device->set_render_state(RS_ALPHABLENDENABLE, 0);
      r->device->set_sampler_state(0, SAMP_MINFILTER, TEXF_POINT);
      r->device->set_sampler_state(0, SAMP_MIPFILTER, filter);
      r->device->set_texture(0, c.texture.get());
      r->device->clear_depth(1.0f);
      // The whole picture on a few pixels about the centre.
      V q[6];
      const float c6[6][2] = {{-1, -1}, {1, -1}, {-1, 1}, {-1, 1}, {1, -1}, {1, 1}};
      uint8_t packed[6 * 24];
      for (int i = 0; i < 6; ++i) {
        q[i] = {-5,
                c6[i][0],
                c6[i][1],
                1,
                0,
                0,
                0xFF808080,
                c6[i][0] > 0 ? 1.0f : 0.0f,
                c6[i][1] > 0 ? 0.0f : 1.0f};
        std::memcpy(packed + i * 24, &q[i].x, 12);
        std::memcpy(packed + i * 24 + 12, &q[i].colour, 12);
      }
      r->device->set_fvf(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
      ASSERT_EQ(r->device->draw_primitive_up(PT_TRIANGLELIST, 2, packed, 24), GPU_OK);
      std::vector<uint8_t> p = pixel(32, 32);
      ASSERT_EQ(p.size(), 4u);
      if (filter == TEXF_NONE) {
        EXPECT_TRUE(p[0] + p[2] > 250 && (p[0] < 5 || p[2] < 5))
            << c.what << ": a texel of level 0, not " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
      } else {
        // The mean of 255 and 0 is about 128, and doubling with the 0x80 vertex colour takes it to
        // 129.
        expect_rgb(p, 129, 0, 129, 3, c.what);
      }
    }
  }
}

TEST_F(GlProbe, PictureWithClearMarginsDrawsItsTexelsAndLeavesLaterClearsWhole) {
  // A 16 x 16 picture whose texels 6..9 both ways are seen, the rest clear:
  // the device keeps the rasteriser to the seen part for that draw alone.
  std::vector<uint8_t> px(16 * 16 * 4, 0);
  for (int y = 6; y < 10; ++y)
    for (int x = 6; x < 10; ++x) {
      uint8_t* t = &px[(y * 16 + x) * 4];
      t[0] = 20, t[1] = 40, t[2] = 240, t[3] = 255;
    }
  auto picture = r->device->create_texture(16, 16, {px});
  ASSERT_NE(picture, nullptr);
  auto red = solid(255, 0, 0, 255);
  auto green = solid(0, 255, 0, 255);
  r->apply_unlit_states();
  r->device->set_texture(0, red.get());
  square(10, 0xFF808080, false, false, -2);  // near, depth written
  // At scale 1 and position 0, 0 texel (x, y) lands on pixel (x, y), so the seen part is pixels 6
  // to 9 both ways and (9, 6) is its top right corner.
  r->sprite_batch.draw(*r->device, picture.get(), 1, 1, 8, 8, 0, 0, 0, 0xFFFFFFFF);
  expect_rgb(pixel(7, 7), 20, 40, 240, 2, "a seen texel");
  expect_rgb(pixel(9, 6), 20, 40, 240, 2, "the seen part's corner");
  // An OpenGL clear is cut to the scissor rectangle. Had the sprite's limit stayed on, only pixels
  // 6 to 9 would be cleared and the green square would fail at (32, 32) and (2, 2).
  clear_depth_buffer();
  r->apply_unlit_states();
  r->device->set_texture(0, green.get());
  square(10, 0xFF808080, false, false, -8);  // far: passes only against a cleared buffer
  expect_rgb(pixel(32, 32), 0, 255, 0, 2, "far quad after the clear");
  expect_rgb(pixel(2, 2), 0, 255, 0, 2, "far quad where the picture is clear");
}

TEST_F(GlProbe, SpriteLandsAtItsFractionOfTheViewport) {
  tree.mkdir("textures");
  // Top half yellow, bottom half cyan: the first row of a picture is its top.
  Picture pic = assetkit::solid_picture(16, 16, 250, 240, 10, 0);
  for (int i = 16 * 8; i < 16 * 16; ++i) {
    pic.rgba[i * 4] = 10;
    pic.rgba[i * 4 + 2] = 250;
  }
  ASSERT_TRUE(assetkit::write_file("textures/dot_0.bmp", assetkit::encode_bmp(pic)));
  // The fractions place the sprite's centre: 0.25 of the 64 pixel viewport is 16, and taking off
  // half of the 16 pixel picture leaves 8 as the first pixel and 23 as the last.
  std::unique_ptr<Sprite> s = r->create_sprite("dot", 0.25f, 0.25f);
  ASSERT_EQ(s->texture_size[0], 16u);
  EXPECT_EQ(s->draw(), 0);
  // Covers pixels 8..23 both ways; the BMP's alpha is opaque.
  expect_rgb(pixel(8, 8), 250, 240, 10, 2, "top-left texel");
  expect_rgb(pixel(23, 23), 10, 240, 250, 2, "bottom-right texel");
  expect_rgb(pixel(24, 16), 0, 0, 0, 2, "right of it");
  expect_rgb(pixel(7, 16), 0, 0, 0, 2, "left of it");
  expect_rgb(pixel(16, 7), 0, 0, 0, 2, "above it");
}

TEST_F(GlProbe, ShadowedTextLiesOverItsShadow) {
  auto grey = solid(100, 100, 100, 255);
  r->apply_unlit_states();
  r->device->set_texture(0, grey.get());
  square(10, 0xFF808080, false);  // background 200 grey
  r->font->draw_text_shadowed(-0.9f, -0.6f, 0, 0.4f, 0.4f, 0xFFFFFFFF, "HI", 0, 0.08f, 0.08f);
  auto px = r->device->read_back_buffer(0, 0, W, H);
  int text = 0, shadow = 0;
  // Sums of pixel columns (i % W), divided by the counts at the end to give mean columns. As
  // doubles they give NaN for an empty count, which fails the comparison.
  double tx = 0, sx = 0;
  for (uint32_t i = 0; i < W * H; ++i) {
    int v = px[i * 4];
    if (v > 240) {
      ++text;
      tx += i % W;
    } else if (v < 150) {
      ++shadow;
      sx += i % W;
    }
  }
  EXPECT_GT(text, 20);
  EXPECT_GT(shadow, 20);
  EXPECT_GT(sx / shadow, tx / text);  // the shadow is offset to the right
}

TEST_F(GlProbe, GammaAppliedAtPresentButAbsentFromTheBackBuffer) {
  auto grey = solid(128, 128, 128, 255);
  r->apply_unlit_states();
  r->device->set_texture(0, grey.get());
  square(10, 0xFF808080, false);
  uint16_t ramp[256];
  // The factor 257 spreads 0 to 255 over 0 to 65535. This ramp is inverted: entry 128 holds 127 *
  // 257 and comes out as 127.
  for (int i = 0; i < 256; ++i) ramp[i] = static_cast<uint16_t>((255 - i) * 257);
  r->device->set_gamma_ramp(ramp, ramp, ramp);
  gl_keep_presented(*r->device, true);
  r->device->present();
  int w = 0, h = 0;
  auto shown = gl_presented(*r->device, &w, &h);
  ASSERT_GT(w, 0);
  // The shown picture has its own size, w x h, so the centre is worked out from that. The pointer
  // goes into shown, which is replaced after the second present; the later check therefore indexes
  // it anew.
  const uint8_t* centre = &shown[(static_cast<size_t>(h / 2) * w + w / 2) * 4];
  EXPECT_NEAR(centre[0], 255 - 128, 3);
  expect_rgb(pixel(32, 32), 128, 128, 128, 2, "back buffer keeps the frame");
  // An identity ramp leaves the picture; the colour buffer is not cleared.
  for (int i = 0; i < 256; ++i) ramp[i] = static_cast<uint16_t>(i * 257);
  r->device->set_gamma_ramp(ramp, ramp, ramp);
  // Nothing is redrawn between the two presents, so the grey can only be the frame left from
  // before.
  r->device->present();
  shown = gl_presented(*r->device, &w, &h);
  EXPECT_NEAR(shown[(static_cast<size_t>(h / 2) * w + w / 2) * 4], 128, 3);
  expect_rgb(pixel(32, 32), 128, 128, 128, 2, "after present");
}

TEST_F(GlProbe, ReadsOutsideTheBackBufferAreBlack) {
  auto white = solid(255, 255, 255, 255);
  r->apply_unlit_states();
  r->device->set_texture(0, white.get());
  square(10, 0xFF808080, false);
  // A block 4 wide and 8 high from (-2, 60), read as rows of 4 pixels: column 2 is x = 0 and row 7
  // is y = 67, below the last row, 63. Pixels outside come back black with alpha 255.
  auto px = r->device->read_back_buffer(-2, 60, 4, 8);
  ASSERT_EQ(px.size(), 4u * 8 * 4);
  EXPECT_EQ(px[0], 0);                  // (-2, 60): outside
  EXPECT_EQ(px[(0 * 4 + 2) * 4], 255);  // (0, 60): inside
  EXPECT_EQ(px[(7 * 4 + 2) * 4], 0);    // (0, 67): below
  EXPECT_EQ(px[3], 255);
}

}  // namespace
