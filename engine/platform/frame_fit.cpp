#include "engine/platform/frame_fit.h"

#include <algorithm>
#include <cstdint>

namespace plt {
namespace {

// Floor of a / b for b > 0.
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The frame's index under the centre of picture pixel p (of n showing m).
int to_frame(int p, int n, int m) { return static_cast<int>(floor_div((2 * int64_t{p} + 1) * m, 2 * int64_t{n})); }

// The picture pixel nearest the centre of frame index f.
int to_picture(int f, int n, int m) { return static_cast<int>(floor_div((2 * int64_t{f} + 1) * n, 2 * int64_t{m})); }

}  // namespace

FrameRect fit_frame(int ww, int wh, int fw, int fh) {
  FrameRect r;
  if (ww <= 0 || wh <= 0 || fw <= 0 || fh <= 0) return r;
  const int64_t wide = int64_t{ww} * fh, tall = int64_t{wh} * fw;
  if (wide >= tall) {
    // Bars at the sides (none when the shapes agree).
    r.height = wh;
    r.width = static_cast<int>(std::clamp<int64_t>((2 * int64_t{fw} * wh + fh) / (2 * int64_t{fh}), 1, ww));
  } else {
    r.width = ww;
    r.height = static_cast<int>(std::clamp<int64_t>((2 * int64_t{fh} * ww + fw) / (2 * int64_t{fw}), 1, wh));
  }
  r.x = (ww - r.width) / 2;
  r.y = (wh - r.height) / 2;
  return r;
}

void window_to_frame(const FrameRect& rect, int fw, int fh, int wx, int wy, int* fx, int* fy) {
  if (rect.width <= 0 || rect.height <= 0) {
    *fx = wx;
    *fy = wy;
    return;
  }
  *fx = to_frame(wx - rect.x, rect.width, fw);
  *fy = to_frame(wy - rect.y, rect.height, fh);
}

void frame_to_window(const FrameRect& rect, int fw, int fh, int fx, int fy, int* wx, int* wy) {
  if (rect.width <= 0 || rect.height <= 0 || fw <= 0 || fh <= 0) {
    *wx = fx;
    *wy = fy;
    return;
  }
  *wx = rect.x + to_picture(fx, rect.width, fw);
  *wy = rect.y + to_picture(fy, rect.height, fh);
}

bool on_picture(const FrameRect& rect, int wx, int wy) {
  return wx >= rect.x && wx <= rect.x + rect.width && wy >= rect.y && wy <= rect.y + rect.height;
}

}  // namespace plt
