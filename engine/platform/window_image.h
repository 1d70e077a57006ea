#pragma once
// Frames put on an X11 window from shared memory, scaled on the CPU: the
// present of the GL device when its renderer is a software rasteriser, which
// would otherwise send every window pixel through its generic fragment path.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct SDL_Window;

namespace plt {

// One 8-bit table a channel: red, green, blue.
using ChannelTables = std::array<std::array<uint8_t, 256>, 3>;

// Scales `src` (RGBA8, sw x sh, rows bottom to top as GL reads them) into
// `dst` (0x00RRGGBB words, dw x dh, rows top to bottom, `pitch` bytes a row)
// with bilinear filtering between texel centres, edges clamped; each channel
// then goes through `tables` when given.
void scale_frame(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh, size_t pitch,
                 const ChannelTables* tables);

class WindowImage {
 public:
  // Null when the window is not on X11 or its server cannot share images
  // with a 32-bit true-colour layout.
  static std::unique_ptr<WindowImage> open(SDL_Window* window);
  ~WindowImage();

  // Scales the frame (as scale_frame) to ww x wh and puts it in the window.
  // False when the server refused it; the image is of no further use then.
  bool show(const uint8_t* frame, int fw, int fh, int ww, int wh, const ChannelTables* tables);
  // The window's pixels now, ww x wh RGBA8 with rows bottom to top; false
  // when they cannot be read.
  bool read_shown(int ww, int wh, std::vector<uint8_t>* out);

  struct Impl;

 private:
  explicit WindowImage(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace plt
