/*
 * Checks where a sprite lands on the screen and what it sends to the device. Placement and colour
 * packing are tested as plain functions first; the fixture then loads small TGA files through the
 * renderer and reads the vertices back from the recording device. Its 800 x 600 viewport matches
 * the plain tests, so the same positions apply.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/render/pcgl/plt_sprite.h"
#include "engine/render/pcgl/plt_texture.h"
#include "render_fixture.h"

namespace {

TEST(SpritePlacement, FractionsOfTheViewportWithAlignment) {
  struct Case {
    int align_x, align_y;
    float scale;
    float x, y, w, h;
  } cases[] = {
      {1, 1, 1, 368, 284, 64, 32},  {0, 2, 1, 400, 268, 64, 32},  {2, 0, 1, 336, 300, 64, 32},
      {1, 1, 2, 336, 268, 128, 64}, {2, 2, 2, 272, 236, 128, 64},
  };
  // The anchor is 0.5 x 800 = 400 and 0.5 x 600 = 300. Alignment 0 starts there, 1 centres and 2
  // ends there: at scale 2 the width is 128, so x is 400 - 64 = 336 or 400 - 128 = 272.
  for (const Case& c : cases) {
    Sprite s(std::unique_ptr<Texture>(), 0.5f, 0.5f);
    s.texture_size[0] = 64;
    s.texture_size[1] = 32;
    s.align_x = c.align_x;
    s.align_y = c.align_y;
    s.scale[0] = s.scale[1] = c.scale;
    SpritePlacement p = place_sprite(s, 800, 600);
    EXPECT_FLOAT_EQ(p.x, c.x) << c.align_x << c.align_y << c.scale;
    EXPECT_FLOAT_EQ(p.y, c.y) << c.align_x << c.align_y << c.scale;
    EXPECT_FLOAT_EQ(p.width, c.w);
    EXPECT_FLOAT_EQ(p.height, c.h);
  }
  const float colour[4] = {255, 128, 0, 64};
  EXPECT_EQ(sprite_colour(colour), 0x40FF8000u);
  const float wide[4] = {256, 300, -1, 511};
  // Components are cut to their low byte, not clamped: 300 becomes 0x2C and -1 becomes 0xFF.
  EXPECT_EQ(sprite_colour(wide), 0xFF002CFFu);
}

class Sprites : public testing::Test {
 protected:
  Sprites() : engine(std::make_unique<plt::RecordingDevice>(800, 600)) {
    tree.mkdir("textures");
    write("logo", 64, 32);
    write("big", 128, 128);
  }
  void write(const char* name, int w, int h) {
    ASSERT_TRUE(assetkit::write_file(std::string("textures/") + name + "_0.tga",
                                     assetkit::encode_tga(assetkit::solid_picture(w, h, 9, 9, 9, 255), 32)));
  }
  plt::RecordingDevice& dev() { return *render_test::recording(engine.renderer); }
  // Declared before the engine, so the folder is current when the engine starts and is removed
  // after the engine is gone.
  render_test::TempTree tree;
  render_test::Engine3 engine;
};

TEST_F(Sprites, DrawsItsQuadAtThePlacement) {
  std::unique_ptr<Sprite> s = engine.renderer->create_sprite("logo", 0.5f, 0.5f);
  ASSERT_EQ(s->texture_size[0], 64u);
  s->colour[3] = 64;
  EXPECT_EQ(s->draw(), 0);
  ASSERT_EQ(dev().draws.size(), 1u);
  const plt::DrawRecord& d = dev().draws[0];
  EXPECT_EQ(d.stride, 28u);
  float first[4];
  uint32_t colour;
  std::memcpy(first, d.vertices.data(), 16);
  std::memcpy(&colour, d.vertices.data() + 16, 4);
  EXPECT_FLOAT_EQ(first[0], 368 - 0.5f);
  EXPECT_FLOAT_EQ(first[1], 284 - 0.5f);
  EXPECT_EQ(colour, 0x40FFFFFFu);
  EXPECT_FALSE(dev().in_scene());

  s->visible = 0;
  // Drawing and skipping both return 0, so the number of recorded draws is what tells them apart.
  EXPECT_EQ(s->draw(), 0);
  EXPECT_EQ(dev().draws.size(), 1u);
}

TEST_F(Sprites, WithoutAPictureDrawsNothing) {
  texture_load_quiet = 1;
  std::unique_ptr<Sprite> s = engine.renderer->create_sprite("missing", 0.5f, 0.5f);
  texture_load_quiet = 0;
  EXPECT_EQ(s->texture_size[0], 0u);
  EXPECT_EQ(s->draw(), 0);
  EXPECT_TRUE(dev().draws.empty());
}

TEST_F(Sprites, ReloadKeepsTheOnScreenSize) {
  std::unique_ptr<Sprite> s = engine.renderer->create_sprite("logo", 0.25f, 0.25f);
  s->load_texture("big");
  // The scale makes up for the new picture: 64 / 128 = 0.5 across and 32 / 128 = 0.25 down, while
  // texture_size keeps the first size.
  EXPECT_FLOAT_EQ(s->scale[0], 0.5f);
  EXPECT_FLOAT_EQ(s->scale[1], 0.25f);
  EXPECT_EQ(s->texture_size[0], 64u);
  auto* t = dynamic_cast<PltTexture*>(s->texture.get());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->image_width(), 128u);
  s->draw();
  ASSERT_EQ(dev().draws.size(), 1u);
  float last[2];
  // Vertex 5 is the last of the six and holds the right edge.
  std::memcpy(last, dev().draws[0].vertices.data() + 5 * 28, 8);
  // Drawn 128 x 0.5 wide; centred by the first size: 200 - 64 x 0.5 / 2.
  EXPECT_FLOAT_EQ(last[0], 184 + 64 - 0.5f);
}

}  // namespace
