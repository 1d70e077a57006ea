#pragma once
// Frames put on an X11 window from shared memory, scaled on the CPU: the
// present of the GL device when its renderer is a software rasteriser, which
// would otherwise send every window pixel through its generic fragment path.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/platform/frame_fit.h"
#include "engine/platform/frame_scale.h"

struct SDL_Window;

namespace plt {

class WindowImage {
 public:
  // Null when the window is not on X11 or its server cannot share images
  // with a 32-bit true-colour layout.
  static std::unique_ptr<WindowImage> open(SDL_Window* window);
  ~WindowImage();

  // Scales the frame (as scale_frame) into the picture's place in a window
  // of ww x wh, the rest black, and puts it in the window. False when the
  // server refused it; the image is of no further use then.
  bool show(const uint8_t* frame, int fw, int fh, int ww, int wh, const FrameRect& picture,
            const ChannelTables* tables);
  // The window's pixels now, ww x wh RGBA8 with rows bottom to top; false
  // when they cannot be read.
  bool read_shown(int ww, int wh, std::vector<uint8_t>* out);

  struct Impl;

 private:
  explicit WindowImage(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace plt
