/*
 * Decodes arbitrary bytes as a DDS image and traps if a mip level's size is not four bytes a
 * pixel.
 */
#include "engine/platform/dds.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plt::DdsImage img;
  if (!plt::decode_dds(data, size, img)) return 0;
  for (size_t i = 0; i < img.levels.size(); ++i) {
    // Sizes halve down to 1: width 5 gives 5, 2, 1, 1.
    size_t w = img.width >> i ? img.width >> i : 1, h = img.height >> i ? img.height >> i : 1;
    if (img.levels[i].size() != w * h * 4) __builtin_trap();
  }
  return 0;
}
