// The frame's place in the window and the cursor's way through it.

#include "engine/platform/frame_fit.h"

#include <gtest/gtest.h>

namespace {

using plt::FrameRect;

TEST(FrameFit, KeepsTheModesShapeCentredOnAnyDesktop) {
  struct Case {
    int ww, wh, fw, fh;
    FrameRect want;
  };
  const Case cases[] = {
      {1600, 1200, 1024, 768, {0, 0, 1600, 1200}},  // the same shape: no bars
      {1920, 1080, 1024, 768, {240, 0, 1440, 1080}},  // bars at the sides
      {1920, 1080, 640, 480, {240, 0, 1440, 1080}},
      {1920, 1080, 1280, 1024, {285, 0, 1350, 1080}},  // 5:4
      {1280, 1024, 1024, 768, {0, 32, 1280, 960}},     // bars above and below
      {1024, 768, 1024, 768, {0, 0, 1024, 768}},       // one to one
      {1366, 768, 800, 600, {171, 0, 1024, 768}},
      {801, 600, 800, 600, {0, 0, 800, 600}},  // a half pixel either side rounds away
      {3, 1000, 4, 3, {0, 499, 3, 2}},
      {0, 1080, 1024, 768, {0, 0, 0, 0}},  // nothing to fit into
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.fw << "x" << k.fh << " in " << k.ww << "x" << k.wh);
    const FrameRect r = plt::fit_frame(k.ww, k.wh, k.fw, k.fh);
    EXPECT_EQ(r.x, k.want.x);
    EXPECT_EQ(r.y, k.want.y);
    EXPECT_EQ(r.width, k.want.width);
    EXPECT_EQ(r.height, k.want.height);
  }
}

TEST(FrameFit, MapsTheCursorThroughTheSameFit) {
  struct Case {
    int ww, wh, fw, fh;
  };
  for (const Case& k : {Case{1920, 1080, 1024, 768}, Case{1600, 1200, 1024, 768}, Case{1280, 1024, 800, 600},
                        Case{1024, 768, 1024, 768}}) {
    SCOPED_TRACE(testing::Message() << k.fw << "x" << k.fh << " in " << k.ww << "x" << k.wh);
    const FrameRect r = plt::fit_frame(k.ww, k.wh, k.fw, k.fh);
    // Every frame pixel warped to the window comes back as itself.
    int wrong = 0;
    for (int f = 0; f < k.fw; ++f) {
      int wx = 0, wy = 0, fx = 0, fy = 0;
      plt::frame_to_window(r, k.fw, k.fh, f, f % k.fh, &wx, &wy);
      plt::window_to_frame(r, k.fw, k.fh, wx, wy, &fx, &fy);
      wrong += fx != f || fy != f % k.fh;
    }
    EXPECT_EQ(wrong, 0);
    // The picture's corners are the frame's; the bars lie outside it.
    int fx = 0, fy = 0;
    plt::window_to_frame(r, k.fw, k.fh, r.x, r.y, &fx, &fy);
    EXPECT_EQ(fx, 0);
    EXPECT_EQ(fy, 0);
    plt::window_to_frame(r, k.fw, k.fh, r.x + r.width - 1, r.y + r.height - 1, &fx, &fy);
    EXPECT_EQ(fx, k.fw - 1);
    EXPECT_EQ(fy, k.fh - 1);
    EXPECT_TRUE(plt::on_picture(r, r.x, r.y + r.height / 2));
    if (r.x > 0) {
      plt::window_to_frame(r, k.fw, k.fh, r.x - 1, r.y, &fx, &fy);
      EXPECT_LT(fx, 0);
      plt::window_to_frame(r, k.fw, k.fh, r.x + r.width + 1, r.y, &fx, &fy);
      EXPECT_GE(fx, k.fw);
      EXPECT_FALSE(plt::on_picture(r, r.x - 1, r.y));
      EXPECT_FALSE(plt::on_picture(r, r.x + r.width + 1, r.y));
    }
  }
}

}  // namespace
