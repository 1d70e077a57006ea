// The CPU present's scaling against a double-precision bilinear filter.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/platform/frame_scale.h"

namespace {

// Channel c of the source (RGBA, rows bottom to top) filtered at the centre
// of window pixel (x, y), rows top to bottom, edges clamped.
double reference(const std::vector<uint8_t>& src, int sw, int sh, int dw, int dh, int x, int y, int c) {
  const double sx = (x + 0.5) * sw / dw - 0.5;
  const double sy = (dh - 1 - y + 0.5) * sh / dh - 0.5;
  auto texel = [&](int i, int j) {
    i = std::clamp(i, 0, sw - 1);
    j = std::clamp(j, 0, sh - 1);
    return static_cast<double>(src[(static_cast<size_t>(j) * sw + i) * 4 + c]);
  };
  const double cx = std::clamp(sx, 0.0, sw - 1.0), cy = std::clamp(sy, 0.0, sh - 1.0);
  const int i = static_cast<int>(std::floor(cx)), j = static_cast<int>(std::floor(cy));
  const double fx = cx - i, fy = cy - j;
  return (texel(i, j) * (1 - fx) + texel(i + 1, j) * fx) * (1 - fy) +
         (texel(i, j + 1) * (1 - fx) + texel(i + 1, j + 1) * fx) * fy;
}

TEST(ScaleFrame, MatchesBilinearFilteringAtEverySize) {
  struct Case {
    int sw, sh, dw, dh;
  };
  const Case cases[] = {
      {1024, 768, 1600, 1200},  // the mode on the desktop
      {1024, 768, 1440, 1080},  // the picture between bars on a wide desktop
      {1024, 768, 800, 600},    // smaller: the wide kernel's windows do not hold
      {64, 48, 64, 48},         // one to one
      {13, 9, 21, 11},          // odd sizes: the vector loops' tails
      {8, 6, 3, 2},             // smaller than the frame
      {1, 1, 3, 2},             // one texel
      {2, 5, 7, 1},
  };
  std::mt19937 rng(7);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.sw << "x" << k.sh << " to " << k.dw << "x" << k.dh);
    std::vector<uint8_t> src(static_cast<size_t>(k.sw) * k.sh * 4);
    for (auto& v : src) v = static_cast<uint8_t>(rng());
    const size_t pitch = static_cast<size_t>(k.dw) * 4 + 8;  // padding stays untouched
    std::vector<uint8_t> dst(pitch * k.dh, 0xAB), narrow(dst);
    plt::scale_frame(src.data(), k.sw, k.sh, dst.data(), k.dw, k.dh, pitch);
    plt::scale_frame(src.data(), k.sw, k.sh, narrow.data(), k.dw, k.dh, pitch, nullptr, plt::ScaleWidth::sse2);
    EXPECT_TRUE(dst == narrow) << "the vector widths disagree";
    double worst = 0;
    int padding = 0, alpha = 0;
    for (int y = 0; y < k.dh; ++y) {
      const uint8_t* row = dst.data() + y * pitch;
      for (int x = 0; x < k.dw; ++x) {
        // Words of 0x00RRGGBB in memory order: blue, green, red, then opaque.
        const uint8_t* p = row + x * 4;
        for (int c = 0; c < 3; ++c)
          worst = std::max(worst, std::abs(p[2 - c] - reference(src, k.sw, k.sh, k.dw, k.dh, x, y, c)));
        alpha += p[3] != 255;
      }
      for (size_t i = static_cast<size_t>(k.dw) * 4; i < pitch; ++i) padding += row[i] != 0xAB;
    }
    // Weights in 256ths, as 8-bit texels are filtered, and a rounding after
    // each pass: under one step per pass and half a step per rounding.
    EXPECT_LT(worst, 3.0);
    EXPECT_EQ(alpha, 0);
    EXPECT_EQ(padding, 0);
  }
}

TEST(ScaleFrame, LooksEachChannelUpInItsOwnTableBeforeScaling) {
  plt::ChannelTables tables{};
  for (int i = 0; i < 256; ++i) {
    tables[0][i] = static_cast<uint8_t>(255 - i);
    tables[1][i] = static_cast<uint8_t>(i * i / 255);  // bent: the order shows
    tables[2][i] = 7;
  }
  uint8_t px[8] = {10, 20, 30, 40, 20, 40, 60, 80};
  plt::map_channels(px, px, 2, tables);
  const uint8_t want[8] = {245, 1, 7, 40, 235, 6, 7, 80};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(px[i], want[i]) << "byte " << i;

  // Scaling with the tables is scaling the looked-up frame, at every width
  // and one to one.
  std::vector<uint8_t> src(64 * 6 * 4);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 37 + i / 7);
  std::vector<uint8_t> looked(src.size());
  plt::map_channels(src.data(), looked.data(), 64 * 6, tables);
  for (int dw : {100, 64}) {
    SCOPED_TRACE(dw);
    const size_t pitch = static_cast<size_t>(dw) * 4;
    std::vector<uint8_t> want_px(pitch * 9), got(want_px.size()), narrow(want_px.size());
    plt::scale_frame(looked.data(), 64, 6, want_px.data(), dw, 9, pitch);
    plt::scale_frame(src.data(), 64, 6, got.data(), dw, 9, pitch, &tables);
    plt::scale_frame(src.data(), 64, 6, narrow.data(), dw, 9, pitch, &tables, plt::ScaleWidth::sse2);
    EXPECT_TRUE(got == want_px);
    EXPECT_TRUE(narrow == want_px);
  }
}

}  // namespace
