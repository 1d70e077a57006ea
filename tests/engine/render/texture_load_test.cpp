/*
 * Checks how a texture finds its picture and how the DDS reader treats good, odd and damaged data.
 * Loading tries one extension after another under the top search path, and pictures of different
 * widths reveal which try succeeded. The reader tests work on byte buffers built by the encoder
 * and then altered, so each refusal follows from one known change. The fixture keeps the files in
 * a temporary folder and resets the global quiet switch around each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/platform/dds.h"
#include "engine/platform/image_io.h"
#include "engine/render/pcgl/plt_texture.h"
#include "render_fixture.h"
#include "tests/support/cuts.h"

using assetkit::DdsFormat;
using assetkit::Picture;

namespace {

class TextureLoad : public testing::Test {
 protected:
  TextureLoad() : engine(std::make_unique<plt::RecordingDevice>()) {
    tree.mkdir("data/textures");
    texture_load_quiet = 0;
  }
  // The switch is global and some tests leave it at 1, so it is put back here for whatever runs
  // next.
  ~TextureLoad() override { texture_load_quiet = 0; }
  // Pictures of different widths tell the tries apart.
  void write(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(assetkit::write_file(name, bytes));
  }
  // Returns 0 when loading fails, which no picture written here has as its width.
  uint32_t loaded_width(const char* name) {
    PltTexture t;
    return t.load(name) ? t.image_width() : 0;
  }
  render_test::TempTree tree;
  render_test::Engine3 engine;
};

TEST_F(TextureLoad, TriesDdsThenTgaThenBmpUnderTheTopPath) {
  engine.files->push_path();
  engine.files->set_top_path("data\\");
  write("data/textures/a_0.dds",
        assetkit::encode_dds(assetkit::solid_picture(8, 4, 1, 2, 3, 4), DdsFormat::rgba32, true));
  write("data/textures/a_0.tga", assetkit::encode_tga(assetkit::solid_picture(16, 4, 1, 2, 3, 4), 32));
  write("data/textures/a_0.bmp", assetkit::encode_bmp(assetkit::solid_picture(32, 4, 1, 2, 3, 4)));
  write("data/textures/b_0.tga", assetkit::encode_tga(assetkit::solid_picture(16, 4, 1, 2, 3, 4), 24));
  write("data/textures/b_0.bmp", assetkit::encode_bmp(assetkit::solid_picture(32, 4, 1, 2, 3, 4)));
  write("data/textures/c_0.bmp", assetkit::encode_bmp(assetkit::solid_picture(32, 4, 1, 2, 3, 4)));
  // A damaged DDS falls through to the next try.
  auto bad = assetkit::encode_dds(assetkit::solid_picture(8, 4, 1, 2, 3, 4), DdsFormat::dxt1, false);
  // One missing byte is enough to spoil the DDS, so d must come from its 16-wide TGA.
  bad.resize(bad.size() - 1);
  write("data/textures/d_0.dds", bad);
  write("data/textures/d_0.tga", assetkit::encode_tga(assetkit::solid_picture(16, 4, 1, 2, 3, 4), 32));
  struct Case {
    const char* name;
    uint32_t width;
  } cases[] = {{"a", 8}, {"b", 16}, {"c", 32}, {"d", 16}};
  // a has all three files and takes the DDS; b lacks the DDS and takes the TGA; c has the BMP
  // alone.
  for (const Case& c : cases) EXPECT_EQ(loaded_width(c.name), c.width) << c.name;
  auto& dev = *render_test::recording(engine.renderer);
  // One texture for each of the four names: the refused DDS of d must not have created one as
  // well.
  EXPECT_EQ(dev.textures_created, 4u + 2u);  // the two fonts made theirs first
}

TEST_F(TextureLoad, EmptyStackStartsAtTextures) {
  tree.mkdir("textures");
  write("textures/e_0.tga", assetkit::encode_tga(assetkit::solid_picture(4, 4, 1, 2, 3, 4), 32));
  EXPECT_EQ(loaded_width("e"), 4u);
  // The path keeps its final dot because the extension of each try is added to it. A null top path
  // simply adds no prefix.
  EXPECT_EQ(PltTexture::base_path(nullptr, "e"), "textures\\e_0.");
  EXPECT_EQ(PltTexture::base_path("F\\", "N"), "F\\textures\\N_0.");
}

TEST_F(TextureLoad, MissingPictureQuietOrWithItsMessage) {
  engine.files->push_path();
  engine.files->set_top_path("data\\");
  texture_load_quiet = 1;
  testing::internal::CaptureStdout();
  PltTexture quiet;
  EXPECT_FALSE(quiet.load("nothing"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(quiet.get_d3d_texture(), nullptr);

  texture_load_quiet = 0;
  // This file exists but is only five bytes long, so the third try fails for another reason than
  // the first two. That is why hr3 differs in the message while hr and hr2 are equal.
  write("data/textures/half_0.bmp", {'B', 'M', 1, 2, 3});
  testing::internal::CaptureStdout();
  PltTexture loud;
  EXPECT_FALSE(loud.load("half"));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Texture Load Error"), std::string::npos) << out;
  EXPECT_NE(out.find("Unable to find or load texture data\\textures\\half_0.bmp. hr = 0x80070002 "
                     "hr2 = 0x80070002 hr3 = 0x88760B59"),
            std::string::npos)
      << out;
}

TEST(DdsReader, DecodesEachFormat) {
  Picture p = assetkit::solid_picture(8, 8, 255, 0, 0, 255);
  // A second colour and a transparent corner.
  for (int y = 4; y < 8; ++y)
    for (int x = 0; x < 4; ++x) {
      // The blue, fully transparent area is 4 x 4 texels in the bottom left, exactly one DXT
      // block, so no block has to mix two colours.
      uint8_t* t = &p.rgba[(y * 8 + x) * 4];
      t[0] = 0;
      t[1] = 0;
      t[2] = 255;
      t[3] = 0;
    }
  struct Case {
    DdsFormat f;
    bool mips;
    int tolerance;
    bool keeps_alpha;
  } cases[] = {{DdsFormat::rgba32, true, 0, true},
               {DdsFormat::rgb24, false, 0, false},
               {DdsFormat::dxt1, true, 8, false},
               {DdsFormat::dxt3, false, 8, true},
               {DdsFormat::dxt5, false, 8, true}};
  for (const Case& c : cases) {
    auto bytes = assetkit::encode_dds(p, c.f, c.mips);
    plt::DdsImage img;
    ASSERT_TRUE(plt::decode_dds(bytes.data(), bytes.size(), img)) << int(c.f);
    EXPECT_EQ(img.width, 8u);
    // A full chain for 8 x 8 is 8, 4, 2 and 1, hence four levels.
    EXPECT_EQ(img.levels.size(), c.mips ? 4u : 1u);
    const uint8_t* red = &img.levels[0][0];
    // Row 7, column 0 lies inside the blue block.
    const uint8_t* corner = &img.levels[0][(7 * 8 + 0) * 4];
    // The DXT formats store colours with fewer bits, so they get a tolerance of 8; the
    // uncompressed ones must match exactly.
    EXPECT_NEAR(red[0], 255, c.tolerance) << int(c.f);
    EXPECT_NEAR(red[2], 0, c.tolerance) << int(c.f);
    EXPECT_EQ(red[3], 255) << int(c.f);
    EXPECT_NEAR(corner[2], 255, c.tolerance) << int(c.f);
    // Formats tested without alpha must read as opaque, not as the 0 in the source picture.
    EXPECT_EQ(corner[3], c.keeps_alpha ? 0 : 255) << int(c.f);
  }
}

TEST(DdsReader, ThreeColourBlockGivesTransparentBlack) {
  // colour0 <= colour1: index 3 is transparent black.
  std::vector<uint8_t> bytes =
      assetkit::encode_dds(assetkit::solid_picture(4, 4, 0, 0, 0, 255), DdsFormat::dxt1, false);
  // Little-endian colours 0x0000 and 0x001F, then index 3 for all sixteen texels. The first colour
  // is not above the second, which selects the three-colour mode; read as four colours, index 3
  // would be an opaque mix with some blue.
  const uint8_t block[8] = {0x00, 0x00, 0x1F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
  // A 4 x 4 picture without mips holds a single 8-byte block, so it is the end of the file.
  std::copy(block, block + 8, bytes.end() - 8);
  plt::DdsImage img;
  ASSERT_TRUE(plt::decode_dds(bytes.data(), bytes.size(), img));
  EXPECT_EQ(img.levels[0][3], 0);
  EXPECT_EQ(img.levels[0][2], 0);
}

TEST(DdsReader, RefusesBadHeaders) {
  auto good = assetkit::encode_dds(assetkit::solid_picture(4, 4, 1, 2, 3, 4), DdsFormat::rgba32, true);
  // Writes v in little-endian order at a byte offset into a copy, counted from the start of the
  // file with the magic included; good itself stays whole for the next case.
  auto patch = [&](size_t at, uint32_t v) {
    auto b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  // The size cases fail in different ways. At 4 bytes a texel a width of 2^30 gives 2^32 bytes in
  // one row, which no longer fits 32 bits; 16384 x 16384 gives 2^30 bytes, which does fit and has
  // to be compared with the file's length. Nine levels are too many because 4 x 4 has three at
  // most.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"magic", patch(0, 0x20534444 + 1)},
      {"header size", patch(4, 100)},
      {"zero height", patch(12, 0)},
      {"huge width", patch(16, 1u << 30)},
      {"more than the file holds",
       [&] {
         auto b = patch(16, 16384);  // 16384 x 16384 from a few bytes
         for (int i = 0; i < 4; ++i) b[12 + i] = static_cast<uint8_t>(16384u >> (8 * i));
         return b;
       }()},
      {"too many levels", patch(28, 9)},
      {"other four-cc",
       [&] {
         auto b = patch(80, 0x4);
         b[84] = 'A';
         return b;
       }()},
      {"16-bit", patch(88, 16)},
      {"cube map", patch(112, 0x200)},
  };
  for (const Case& c : cases) {
    plt::DdsImage img;
    EXPECT_FALSE(plt::decode_dds(c.bytes.data(), c.bytes.size(), img)) << c.what;
    // A refused file must leave no partly filled levels behind.
    EXPECT_TRUE(img.levels.empty()) << c.what;
  }
}

TEST(DamagedPictures, DdsCutAtEveryLengthIsRefused) {
  // 5 x 3 is not a multiple of the 4 x 4 block, so partial blocks and the small mip levels are cut
  // too.
  Picture p = assetkit::solid_picture(5, 3, 10, 20, 30, 40);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"dds 32", assetkit::encode_dds(p, DdsFormat::rgba32, true)},
      {"dds 24", assetkit::encode_dds(p, DdsFormat::rgb24, true)},
      {"dds dxt1", assetkit::encode_dds(p, DdsFormat::dxt1, true)},
      {"dds dxt3", assetkit::encode_dds(p, DdsFormat::dxt3, true)},
      {"dds dxt5", assetkit::encode_dds(p, DdsFormat::dxt5, false)},
  };
  for (const Case& c : cases) {
    test_support::for_each_cut(c.bytes, [&](const std::vector<uint8_t>& cut, size_t n) {
      plt::DdsImage img;
      EXPECT_FALSE(plt::decode_dds(cut.data(), cut.size(), img)) << c.what << " cut at " << n;
    });
    // The uncut bytes must decode, or the refusals above would prove nothing about the cuts.
    plt::DdsImage whole;
    EXPECT_TRUE(plt::decode_dds(c.bytes.data(), c.bytes.size(), whole)) << c.what;
  }
}

// Every cut picture either fails to load or loads whole; none reads past
// its bytes (the sanitizer build checks that).
TEST_F(TextureLoad, CutPicturesNeverLoadPartly) {
  tree.mkdir("textures");
  Picture p = assetkit::solid_picture(5, 3, 10, 20, 30, 40);
  struct Case {
    const char* ext;
    std::vector<uint8_t> bytes;
  } cases[] = {{"dds", assetkit::encode_dds(p, DdsFormat::dxt1, true)},
               {"tga", assetkit::encode_tga(p, 32)},
               {"bmp", assetkit::encode_bmp(p)}};
  texture_load_quiet = 1;
  for (const Case& c : cases) {
    test_support::for_each_cut(c.bytes, [&](const std::vector<uint8_t>& cut, size_t n) {
      std::string name = std::string("textures/cut_0.") + c.ext;
      write(name, cut);
      PltTexture t;
      if (t.load("cut")) {
        EXPECT_EQ(t.image_width(), 5u) << c.ext << " " << n;
        EXPECT_EQ(t.image_height(), 3u) << c.ext << " " << n;
      }
      // Removed before the next round, so only one extension exists at a time and the loader
      // cannot fall through to another format's file.
      std::remove(name.c_str());
    });
  }
}

}  // namespace
