/*
 * Hands raw input to the image decoder; an accepted image must hold exactly width * height * 4
 * bytes.
 */
#include "engine/platform/image_io.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plt::Image img;
  if (plt::decode_image(data, size, img) && img.rgba.size() != size_t(img.width) * size_t(img.height) * 4)
    __builtin_trap();
  return 0;
}
