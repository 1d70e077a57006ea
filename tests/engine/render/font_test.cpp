/*
 * Draws text through a recording device and reads back the vertices, render states and glyph
 * coverage, so the font code can be checked without a window. The Fonts fixture installs a font in
 * a temporary tree, then builds an engine whose renderer holds the BitmapFont under test. A
 * typical test draws, then passes the device to quads(), which turns the recorded vertices into
 * pixel rectangles. Calling start() again replaces the whole engine, so references taken earlier
 * from dev() or font() no longer hold. The last test writes altered copies of a system font to
 * reach the refusal path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/platform/font_raster.h"
#include "engine/render/bitmap_font.h"
#include "render_fixture.h"

namespace {

struct Quad {
  float left, top, right, bottom;
  uint32_t colour;
};

// The quads of the recorded text draws (six pretransformed vertices each).
std::vector<Quad> quads(const plt::RecordingDevice& d) {
  std::vector<Quad> out;
  for (const auto& draw : d.draws) {
    // A character takes 6 vertices of 28 bytes, 168 bytes in all, and a shorter remainder is not
    // read. The position opens a vertex and the colour lies at byte 16, behind x, y, z and w.
    // Vertices 0, 1 and 2 are the bottom left, top left and bottom right corners, which together
    // give all four edges.
    for (size_t q = 0; q + 6 * 28 <= draw.vertices.size(); q += 6 * 28) {
      float lb[2], lt[2], rb[2];
      uint32_t colour;
      std::memcpy(lb, &draw.vertices[q], 8);
      std::memcpy(&colour, &draw.vertices[q + 16], 4);
      std::memcpy(lt, &draw.vertices[q + 28], 8);
      std::memcpy(rb, &draw.vertices[q + 56], 8);
      out.push_back({lt[0], lt[1], rb[0], lb[1], colour});
    }
  }
  return out;
}

// Halves go away from zero on both sides: 5 x 1 / 2 = 2.5 gives 3 and -7 x 3 / 2 = -10.5 gives
// -11, while 10 x 96 / 72 = 13.33 gives 13. A zero divisor yields -1 instead of dividing.
TEST(MulDiv, RoundsToNearestAwayFromZero) {
  struct Case {
    int a, b, c, want;
  } cases[] = {{24, 96, 72, 32}, {10, 96, 72, 13}, {5, 1, 2, 3}, {-7, 3, 2, -11}, {1, 1, 0, -1}};
  for (const Case& c : cases) EXPECT_EQ(mul_div(c.a, c.b, c.c), c.want) << c.a << " " << c.b;
}

class Fonts : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tree.install_font());
    start(2048);
  }
  void start(uint32_t max_texture_width) {
    // The old engine has to go first: the assignment below would otherwise destroy it only after
    // the new one was built, and two would exist at once.
    engine.reset();
    auto d = std::make_unique<plt::RecordingDevice>(800, 600);
    // Set before the device is moved into the engine, because the glyph texture is already sized
    // against this limit when the engine has started.
    d->set_max_texture_width(max_texture_width);
    engine = std::make_unique<render_test::Engine3>(std::move(d));
  }
  plt::RecordingDevice& dev() { return *render_test::recording(engine->renderer); }
  BitmapFont& font() { return *engine->renderer->font; }
  std::unique_ptr<plt::FontRaster> raster() { return plt::FontRaster::open("webster", 32, false, false); }
  render_test::TempTree tree;
  // Declared after tree, so it is destroyed before it and the font's folder outlives the engine.
  std::unique_ptr<render_test::Engine3> engine;
};

TEST_F(Fonts, BundledFontIsAddedForTheRendererAndRemovedAfter) {
  auto r = raster();
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r->file().find(tree.root.string()), std::string::npos) << r->file();
  engine.reset();
  auto after = raster();
  // The name may still resolve to another installed face, so a null raster and a file outside the
  // tree both count as removed.
  EXPECT_TRUE(!after || after->file().find(tree.root.string()) == std::string::npos);
}

TEST_F(Fonts, FaceNamesResolveThroughFontconfig) {
  // "Arial" has a metric-compatible face among the installed fonts.
  auto arial = plt::FontRaster::open("Arial", 13, false, false);
  ASSERT_NE(arial, nullptr);
  EXPECT_EQ(arial->family(), "Liberation Sans");
  EXPECT_EQ(arial->line_height(), 15);  // ascent 12 + descent 3 at 13 pixels
  EXPECT_EQ(plt::FontRaster::open("Arial", 0, false, false), nullptr);
}

TEST_F(Fonts, ExtentsFollowTheFontsAdvances) {
  auto r = raster();
  int a = 0, b = 0, line = 0;
  r->extent('A', &a, &line);
  r->extent('B', &b, nullptr);
  // Width is that of the widest line and height counts lines, so "AB\nA" is as wide as "AB" and
  // two lines high. Characters 0x01 and 0xC8 add no width, and an empty string still has one line
  // of height. The literal is split before B because a hex escape would swallow it as another
  // digit.
  struct Case {
    const char* text;
    uint32_t width, height;
  } cases[] = {{"AB", uint32_t(a + b), uint32_t(line)},
               {"AB\nA", uint32_t(a + b), uint32_t(2 * line)},
               {"A\x01\xC8"
                "B",
                uint32_t(a + b), uint32_t(line)},
               {"", 0, uint32_t(line)}};
  for (const Case& c : cases) {
    uint32_t w = 0, h = 0;
    ASSERT_EQ(font().get_text_extent(c.text, &w, &h), 0);
    EXPECT_EQ(w, c.width) << c.text;
    EXPECT_EQ(h, c.height) << c.text;
  }
  uint32_t w;
  EXPECT_NE(font().get_text_extent(nullptr, &w, &w), 0);
  // Spacing is 0.3 of the line height, rounded up: a line of 32 pixels would give ceil(9.6) = 10.
  EXPECT_EQ(font().spacing, static_cast<uint32_t>(std::ceil(line * 0.3f)));
}

TEST_F(Fonts, NewlineMovesDownByTheScaledHeight) {
  // Scaled positions run from -1 to 1 over the 800 x 600 target, so y -0.5 lands at (-0.5 + 1) x
  // 300 = 150, less the half pixel shift of the vertices. The height is 0.05 x 600 = 30 pixels,
  // which is also the distance between lines.
  font().draw_text_scaled(-0.5f, -0.5f, 0, 0.05f, 0.05f, 0xFFFFFFFF, "A\nB", 0);
  auto q = quads(dev());
  ASSERT_EQ(q.size(), 2u);
  EXPECT_NEAR(q[1].top - q[0].top, 30.0f, 1e-3f);
  EXPECT_NEAR(q[0].bottom - q[0].top, 30.0f, 1e-3f);  // a character is scale y x H high
  EXPECT_NEAR(q[0].top, 150.0f - 0.5f, 1e-3f);
  EXPECT_FALSE(dev().in_scene());
}

TEST_F(Fonts, CentringOnTheViewportAndOnAGivenX) {
  // FONT_CENTERED_ON_X centres on the given x: (0.5 + 1) x 400 = 600. FONT_CENTERED_X ignores x
  // and uses the middle, 400, and it wins when both flags are set, since x -0.5 would have given
  // 200.
  struct Case {
    float x;
    uint32_t flags;
    float centre;
  } cases[] = {{0.5f, FONT_CENTERED_ON_X, 600.0f},
               {0.3f, FONT_CENTERED_X, 400.0f},
               {-0.5f, FONT_CENTERED_X | FONT_CENTERED_ON_X, 400.0f}};
  for (const Case& c : cases) {
    dev().draws.clear();
    font().draw_text_scaled(c.x, 0, 0, 0.05f, 0.05f, 0xFFFFFFFF, "Hoofbeat", c.flags);
    auto q = quads(dev());
    ASSERT_EQ(q.size(), 8u);
    // The outer quads carry the spacing on both sides, so their span is
    // centred on the line.
    EXPECT_NEAR((q.front().left + q.back().right) / 2.0f + 0.5f, c.centre, 1e-2f) << c.flags;
  }
}

TEST_F(Fonts, ShadowFirstInTranslucentBlackThenTheText) {
  font().draw_text_shadowed(0, 0, 0, 0.05f, 0.05f, 0xFFFF8000, "Go", 0, 0.01f, 0.02f);
  auto q = quads(dev());
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(q[0].colour, 0xA0000000u);
  EXPECT_EQ(q[2].colour, 0xFFFF8000u);
  // The offset is in scaled units, half the target to a unit: 0.01 moves the shadow 4 pixels right
  // and 0.02 moves it 6 pixels down.
  EXPECT_NEAR(q[0].left - q[2].left, 0.01f * 400, 1e-3f);
  EXPECT_NEAR(q[0].top - q[2].top, 0.02f * 300, 1e-3f);
}

TEST_F(Fonts, WithoutAGlyphTextureNothingIsDrawnAndTheDrawFails) {
  start(0);  // no texture can hold the alphabet
  ASSERT_EQ(font().texture, nullptr);
  dev().draws.clear();
  // Every entry point has to report failure by a nonzero result, and none may leave a scene open
  // or a draw recorded on its way out.
  EXPECT_NE(font().draw_text_scaled(0, 0, 0, 0.05f, 0.05f, 0xFFFFFFFF, "Go", 0), 0);
  EXPECT_NE(font().draw_text_shadowed(0, 0, 0, 0.05f, 0.05f, 0xFFFFFFFF, "Go", 0, 0.01f, 0.01f), 0);
  EXPECT_NE(font().draw_text(10, 10, 0xFFFFFFFF, "Go", 0), 0);
  EXPECT_NE(font().render_3d_text("Go", 0), 0);
  EXPECT_TRUE(dev().draws.empty());
  EXPECT_FALSE(dev().in_scene());
}

TEST_F(Fonts, ControlAndHighCharactersDrawNothingAndGraveShowsCopyright) {
  // Only A and B give quads; the space draws nothing either, though it ends the hex escape before
  // B.
  font().draw_text_scaled(0, 0, 0, 0.05f, 0.05f, 0xFFFFFFFF, "A\x01\x09\xC0 B", 0);
  EXPECT_EQ(quads(dev()).size(), 2u);

  // The grave accent's cell holds the painted copyright sign.
  BitmapFont& f = font();
  // The table starts at character 32 and holds left, top, right and bottom as fractions of the
  // texture. Adding 0.5 before the cast rounds back to whole texels, and the spacing is added
  // because the glyph is painted that far inside its cell.
  const float* t = f.tex_coords['`' - 32];
  int x = static_cast<int>(t[0] * f.tex_width + 0.5f) + static_cast<int>(f.spacing);
  int y = static_cast<int>(t[1] * f.tex_height + 0.5f);
  std::vector<uint8_t> painted(f.alpha.size(), 0);
  // Character 169 is painted alone into a blank buffer at the same place, so the cell can be
  // compared texel by texel with what the font holds for the grave accent.
  raster()->paint(169, x, y, painted.data(), static_cast<int>(f.tex_width), static_cast<int>(f.tex_height));
  int x1 = static_cast<int>(t[2] * f.tex_width + 0.5f), y1 = static_cast<int>(t[3] * f.tex_height + 0.5f);
  int lit = 0;
  for (int yy = y; yy < y1; ++yy)
    for (int xx = x - static_cast<int>(f.spacing); xx < x1; ++xx) {
      size_t i = static_cast<size_t>(yy) * f.tex_width + xx;
      EXPECT_EQ(f.alpha[i], painted[i]);
      lit += painted[i] > 0;
    }
  // Without this, two blank cells would compare equal and the test would pass with no sign
  // painted.
  EXPECT_GT(lit, 20);
  // DEL, the last entry looked at here, has a cell of no width.
  const float* del = f.tex_coords[127 - 32];
  EXPECT_EQ(del[2] - del[0], 0.0f);
}

TEST_F(Fonts, TooLargeForTheTextureLimitIsRasterisedSmallerAndDrawnAtSize) {
  start(128);
  BitmapFont& f = font();
  EXPECT_EQ(f.tex_width, 128u);
  EXPECT_LT(f.text_scale, 1.0f);
  // The smaller raster must not show in the result: 0.1 x 600 is still 60 pixels high, whatever
  // text_scale came out as.
  f.draw_text_scaled(0, 0, 0, 0.1f, 0.1f, 0xFFFFFFFF, "M", 0);
  auto q = quads(dev());
  ASSERT_EQ(q.size(), 1u);
  EXPECT_NEAR(q[0].bottom - q[0].top, 60.0f, 1e-3f);
}

TEST_F(Fonts, DrawingStatesAndTheirRestoration) {
  plt::RecordingDevice& d = dev();
  // Both values differ from what the font sets for its own draw, so a missing restore would show
  // afterwards.
  d.set_render_state(plt::RS_CULLMODE, plt::CULL_CW);
  d.set_render_state(plt::RS_ZENABLE, 1);
  font().draw_text(10, 20, 0xFFFFFFFF, "T", FONT_FILTERED);
  ASSERT_EQ(d.draws.size(), 1u);
  const plt::DeviceState& s = d.draws[0].state;
  EXPECT_EQ(s.render[plt::RS_CULLMODE], plt::CULL_CCW);
  EXPECT_EQ(s.render[plt::RS_ZENABLE], 0u);
  EXPECT_EQ(s.render[plt::RS_ALPHAREF], 8u);
  EXPECT_EQ(s.render[plt::RS_ALPHAFUNC], plt::CMP_GREATEREQUAL);
  EXPECT_EQ(s.stage[0][plt::TSS_COLOROP], plt::TOP_MODULATE);
  EXPECT_EQ(s.stage[0][plt::TSS_ALPHAOP], plt::TOP_MODULATE);
  EXPECT_EQ(s.sampler[plt::SAMP_MAGFILTER], plt::TEXF_LINEAR);
  EXPECT_EQ(s.texture, font().texture.get());
  // The state kept with the draw shows what the font used; the device's current state shows what
  // it put back, including the point filter that FONT_FILTERED had replaced.
  EXPECT_EQ(d.state().render[plt::RS_CULLMODE], plt::CULL_CW);
  EXPECT_EQ(d.state().render[plt::RS_ZENABLE], 1u);
  EXPECT_EQ(d.state().sampler[plt::SAMP_MAGFILTER], plt::TEXF_POINT);
  auto q = quads(d);
  ASSERT_EQ(q.size(), 1u);
  // The cell starts one spacing left of the given corner.
  EXPECT_NEAR(q[0].left, 10.0f - font().spacing - 0.5f, 1e-4f);
  EXPECT_NEAR(q[0].top, 20.0f - 0.5f, 1e-4f);
}

}  // namespace

namespace {

// A copy of a free font whose hhea ascender and descender are replaced.
std::string font_with_line_metrics(const std::string& name, int16_t ascender, int16_t descender) {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  std::vector<char> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (f.size() < 12) return "";
  // TrueType numbers are big-endian. The bytes go through uint8_t first because a signed char of
  // 0x80 or more would spread its sign over the upper bits.
  auto u16 = [&](size_t at) {
    return static_cast<unsigned>(static_cast<uint8_t>(f[at]) << 8 | static_cast<uint8_t>(f[at + 1]));
  };
  auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
  // The value is made unsigned before the shift so that negative metrics split cleanly: -400 is
  // 0xFE70 and is stored as FE 70.
  auto put16 = [&](size_t at, int16_t v) {
    f[at] = static_cast<char>(static_cast<uint16_t>(v) >> 8);
    f[at + 1] = static_cast<char>(v & 0xFF);
  };
  // The table count is at byte 4 and the 16-byte records start at byte 12, each with its tag first
  // and the table's offset at byte 8. The loop bound keeps a whole record inside the file before
  // it is read.
  const unsigned tables = u16(4);
  for (unsigned i = 0; i < tables && 12 + 16 * (i + 1) <= f.size(); ++i) {
    const size_t record = 12 + 16 * i;
    if (std::memcmp(&f[record], "hhea", 4) != 0) continue;
    const size_t at = u32(record + 8);
    // The two metrics occupy bytes 4 to 7 of the table, so 8 bytes have to be there.
    if (at + 8 > f.size()) return "";
    put16(at + 4, ascender);
    put16(at + 6, descender);
    std::ofstream(name, std::ios::binary).write(f.data(), static_cast<std::streamsize>(f.size()));
    return name;
  }
  return "";
}

}  // namespace

TEST_F(Fonts, AFaceWithoutAPositiveLineHeightIsRefusedWithAReason) {
  // Ascender minus descender is -400 - 300 = -700 for the first face and -200 + 100 = -100 for the
  // second, so neither has a usable line height.
  struct Case {
    const char* face;
    int16_t ascender, descender;
  } cases[] = {{"negline", -400, 300}, {"upline", -200, -100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    const std::string file =
        font_with_line_metrics(std::string("fonts/") + c.face + ".ttf", c.ascender, c.descender);
    // An empty name means that the source font was absent or could not be altered; the test is
    // then skipped, not failed.
    if (file.empty()) GTEST_SKIP() << "no DejaVu Sans to damage";
    ASSERT_TRUE(plt::add_font_resource(file));
    std::string why;
    // The face is asked for by the base name of the file just added. Checking the reason as well
    // tells this refusal apart from a face that was simply not found.
    EXPECT_EQ(plt::FontRaster::open(c.face, 24, false, false, &why), nullptr);
    EXPECT_NE(why.find("line height"), std::string::npos) << why;

    // The renderer's font takes the missing-font path: no texture, a line
    // that says why, and text that draws nothing.
    BitmapFont font(c.face, 24, 0);
    testing::internal::CaptureStdout();
    EXPECT_NE(font.init_device_objects(&dev()), 0);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find(std::string("Font \"") + c.face + "\" is not used"), std::string::npos) << said;
    EXPECT_EQ(font.texture, nullptr);
    EXPECT_TRUE(plt::remove_font_resource(file));
  }
}
