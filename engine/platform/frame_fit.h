#pragma once
// Where the display mode's frame sits in the window: scaled by one factor on
// both axes to the largest size that fits, centred, the rest of the window
// black. Present draws through it and the cursor is mapped through it.

namespace plt {

struct FrameRect {
  int x = 0;  // left and top of the picture in the window's pixels
  int y = 0;
  int width = 0;
  int height = 0;
};

// The picture's place in a window of ww x wh for a frame of fw x fh; empty
// when either size is not positive.
FrameRect fit_frame(int ww, int wh, int fw, int fh);

// The frame pixel under the centre of window pixel (wx, wy); outside the
// frame's 0..fw-1 and 0..fh-1 over the bars.
void window_to_frame(const FrameRect& rect, int fw, int fh, int wx, int wy, int* fx, int* fy);

// The window pixel whose centre lies nearest the centre of frame pixel
// (fx, fy).
void frame_to_window(const FrameRect& rect, int fw, int fh, int fx, int fy, int* wx, int* wy);

// Whether window pixel (wx, wy) lies on the picture, its edges included.
bool on_picture(const FrameRect& rect, int wx, int wy);

}  // namespace plt
