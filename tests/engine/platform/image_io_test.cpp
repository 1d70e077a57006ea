/*
 * Checks that BMP and TGA bytes decode to RGBA rows, top row first, and that damaged input leaves
 * an empty image. Pictures come from checker() by way of the BMP encoder, or are laid out byte by
 * byte where the encoder has no such format. All of it happens in memory except the file name
 * test, which writes under the build folder.
 */
#include "engine/platform/image_io.h"
#include "tests/support/cuts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// The colour differs from pixel to pixel, so a swapped channel, row or column shows: (1, 1) is 40,
// 60, 8. Alpha is 77 and not 255, so a loader that forces opaque can be told from one that keeps
// alpha.
std::vector<uint8_t> checker(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(x * 40);
      p[1] = uint8_t(y * 60);
      p[2] = uint8_t(x + y * 7);
      p[3] = 77;
    }
  return px;
}

// A 2x1 uncompressed 32-bit TGA, bottom-up, with alpha.
std::vector<uint8_t> tga_2x1() {
  // An 18-byte header and two pixels of 4 bytes. Type 2 is uncompressed true colour, and the 8 in
  // byte 17 gives the alpha bits while leaving the top-down bit 0x20 clear.
  std::vector<uint8_t> t(18 + 8, 0);
  t[2] = 2;
  t[12] = 2;
  t[14] = 1;
  t[16] = 32;
  t[17] = 8;
  const uint8_t px[] = {10, 20, 30, 40, 50, 60, 70, 80};  // B G R A
  for (int i = 0; i < 8; ++i) t[18 + i] = px[i];
  return t;
}

}  // namespace

TEST(ImageIo, Bmp24RoundTripKeepsColoursAndOrientation) {
  // Odd widths exercise row padding.
  for (int w : {1, 3, 5}) {
    const int h = 3;
    auto px = checker(w, h);
    std::vector<uint8_t> bmp;
    ASSERT_TRUE(plt::encode_bmp24(w, h, px.data(), 0, bmp));
    // 54 bytes of headers, then rows rounded up to a multiple of 4. Width 1 needs 3 bytes and
    // takes 4, width 3 takes 12 for 9, and width 5 takes 16 for 15.
    EXPECT_EQ(bmp.size(), 54 + size_t((w * 3 + 3) & ~3) * h);
    plt::Image img;
    ASSERT_TRUE(plt::decode_image(bmp.data(), bmp.size(), img));
    ASSERT_EQ(img.width, w);
    ASSERT_EQ(img.height, h);
    for (size_t i = 0; i < px.size(); i += 4) {
      EXPECT_EQ(img.rgba[i + 0], px[i + 0]) << i;
      EXPECT_EQ(img.rgba[i + 1], px[i + 1]) << i;
      EXPECT_EQ(img.rgba[i + 2], px[i + 2]) << i;
      EXPECT_EQ(img.rgba[i + 3], 255) << "BMP loads opaque";
    }
  }
}

TEST(ImageIo, StrideSkipsRowPadding) {
  auto px = checker(2, 2);
  // Two rows of 8 pixel bytes, each followed by 4 bytes of 0xEE. Reading the padding as pixels
  // would make b differ from a, which is encoded with stride 0 for tightly packed rows.
  std::vector<uint8_t> padded(2 * 12, 0xEE);
  std::memcpy(&padded[0], &px[0], 8);
  std::memcpy(&padded[12], &px[8], 8);
  std::vector<uint8_t> a, b;
  ASSERT_TRUE(plt::encode_bmp24(2, 2, px.data(), 0, a));
  ASSERT_TRUE(plt::encode_bmp24(2, 2, padded.data(), 12, b));
  EXPECT_EQ(a, b);
  EXPECT_FALSE(plt::encode_bmp24(2, 2, padded.data(), 4, b)) << "stride shorter than a row";
}

TEST(ImageIo, TgaKeepsAlpha) {
  auto t = tga_2x1();
  EXPECT_EQ(plt::image_kind(t.data(), t.size()), plt::ImageKind::tga);
  plt::Image img;
  ASSERT_TRUE(plt::decode_image(t.data(), t.size(), img));
  ASSERT_EQ(img.width, 2);
  ASSERT_EQ(img.height, 1);
  const std::vector<uint8_t> want = {30, 20, 10, 40, 70, 60, 50, 80};
  EXPECT_EQ(img.rgba, want);
}

// Every TGA layout of true colour reads to the same rows: 24 and 32 bits,
// either row order, an id field, run-length packets.
TEST(ImageIo, TgaLayoutsReadAlike) {
  const int w = 3, h = 2;
  const std::vector<uint8_t> want = checker(w, h);
  struct Case {
    const char* what;
    int bits;
    bool top_down;
    int id_length;
    bool runs;
  } cases[] = {
      {"32 bits bottom-up", 32, false, 0, false}, {"32 bits top-down", 32, true, 0, false},
      {"24 bits bottom-up", 24, false, 0, false}, {"24 bits top-down", 24, true, 0, false},
      {"32 bits with an id", 32, true, 5, false}, {"32 bits in runs", 32, false, 0, true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> t(18, 0);
    t[0] = uint8_t(c.id_length);
    // Type 10 is run-length true colour, type 2 the same pixels without packets.
    t[2] = c.runs ? 10 : 2;
    // Only the low bytes of the 16-bit sizes are set, which holds for sizes below 256.
    t[12] = w;
    t[14] = h;
    t[16] = uint8_t(c.bits);
    t[17] = uint8_t((c.bits == 32 ? 8 : 0) | (c.top_down ? 0x20 : 0));
    t.insert(t.end(), size_t(c.id_length), 'i');
    for (int r = 0; r < h; ++r) {
      // Maps the row's place in the file to its row in the picture: bottom-up with h = 2, file row
      // 0 is picture row 1.
      const int y = c.top_down ? r : h - 1 - r;
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = &want[(size_t(y) * w + x) * 4];
        if (c.runs) t.push_back(0);  // a raw packet of one pixel
        t.insert(t.end(), {p[2], p[1], p[0]});
        if (c.bits == 32) t.push_back(p[3]);
      }
    }
    plt::Image img;
    ASSERT_TRUE(plt::decode_image(t.data(), t.size(), img)) << c.what;
    ASSERT_EQ(img.width, w) << c.what;
    ASSERT_EQ(img.height, h) << c.what;
    std::vector<uint8_t> expected = want;
    // A 24-bit file carries no alpha, so the 77 from checker() must come back as 255.
    if (c.bits == 24)
      for (size_t i = 3; i < expected.size(); i += 4) expected[i] = 255;
    EXPECT_EQ(img.rgba, expected) << c.what;
  }
}

TEST(ImageIo, DamagedPicturesFail) {
  auto px = checker(4, 4);
  std::vector<uint8_t> bmp;
  ASSERT_TRUE(plt::encode_bmp24(4, 4, px.data(), 0, bmp));
  auto tga = tga_2x1();
  auto huge = tga;  // claims 16000 x 16000 pixels in 26 bytes
  // Sizes are little-endian: 0x80 then 0x3E is 0x3E80, or 16000. As RGBA that would be
  // 1,024,000,000 bytes, so the decoder has to refuse it by comparing the claim with the 8 pixel
  // bytes present.
  huge[12] = huge[14] = 0x80;
  huge[13] = huge[15] = 0x3E;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"one byte", {'B'}},
      {"bmp header only", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 20)},
      {"tga header only", std::vector<uint8_t>(tga.begin(), tga.begin() + 10)},
      {"more pixels than bytes", huge},
  };
  for (auto& c : cases) {
    plt::Image img;
    // A stale width, so the check below proves that a failed decode clears the image and doesn't
    // just leave it alone.
    img.width = 9;
    EXPECT_FALSE(plt::decode_image(c.bytes.data(), c.bytes.size(), img)) << c.what;
    EXPECT_EQ(img.width, 0) << c.what;
    EXPECT_TRUE(img.rgba.empty()) << c.what;
  }
}

TEST(ImageIo, FilesByWindowsStyleName) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(FW_BINARY_DIR) / "image_io_test";
  fs::create_directories(dir / "Pics");
  auto px = checker(3, 2);
  // Only the last separator is a backslash. The file must land inside Pics, not beside it under a
  // name that contains a backslash.
  std::string name = (dir / "Pics").string() + "\\Shot.bmp";
  ASSERT_TRUE(plt::save_bmp24(name, 3, 2, px.data()));
  EXPECT_TRUE(fs::exists(dir / "Pics" / "Shot.bmp"));
  plt::Image img;
  // Loading goes through the same name lookup, here with both the folder and the file in the wrong
  // case.
  ASSERT_TRUE(plt::load_image((dir / "pics").string() + "\\SHOT.BMP", img));
  EXPECT_EQ(img.width, 3);
  EXPECT_EQ(img.height, 2);
  EXPECT_FALSE(plt::load_image((dir / "missing.bmp").string(), img));
  fs::remove_all(dir);
}

TEST(ImageIo, PalettedBmpReadsThroughItsColourTable) {
  // 2x2, 8 bits a pixel, two palette entries, bottom-up rows padded to 4.
  std::vector<uint8_t>
      b = {'B', 'M', 0,    0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40,   0, 0, 0, 2, 0,
           0,   0,   2,    0, 0, 0, 1, 0, 8, 0, 0,  0, 0, 0, 8,    0, 0, 0, 0, 0,
           0,   0,   0,    0, 0, 0, 2, 0, 0, 0, 0,  0, 0, 0, 0xFF, 0, 0, 0,  // entry 0: blue (B G R x)
           0,   0,   0xFF, 0,                                                // entry 1: red
           1,   0,   0,    0,                                                // bottom row: red, blue
           0,   1,   0,    0};                                               // top row: blue, red
  // The whole file is 70 bytes: 14 and 40 of headers, 8 of palette, which puts the pixels at
  // offset 62, and two rows of 4. That fits the low byte of the size field.
  b[2] = uint8_t(b.size());
  plt::Image img;
  ASSERT_TRUE(plt::decode_image(b.data(), b.size(), img));
  ASSERT_EQ(img.width, 2);
  const std::vector<uint8_t> want = {0, 0, 255, 255, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255};
  EXPECT_EQ(img.rgba, want);
}

TEST(ImageIo, EveryCutOfAValidFileIsHandled) {
  auto px = checker(5, 3);
  std::vector<uint8_t> bmp;
  ASSERT_TRUE(plt::encode_bmp24(5, 3, px.data(), 0, bmp));
  for (const auto& file : {bmp, tga_2x1()}) {
    test_support::for_each_cut(file, [&](const std::vector<uint8_t>& cut, size_t n) {
      plt::Image img;
      // A cut may still decode, but then the image must hold every pixel it claims; a partly
      // filled buffer is never a valid result.
      if (plt::decode_image(cut.data(), cut.size(), img)) {
        EXPECT_EQ(img.rgba.size(), size_t(img.width) * img.height * 4) << n;
      } else {
        EXPECT_TRUE(img.rgba.empty()) << n;
      }
    });
  }
}
