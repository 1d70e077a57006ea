#include <cmath>

#include "engine/audio/sound.h"

std::int32_t volume_to_level(float volume) {
  // A volume that is not above 0 (a negative or NaN setting) is silence, the
  // same level that 0 gives.
  if (!(volume > 0.0f)) return -5000;
  const float root = std::sqrt(std::sqrt(std::sqrt(volume)));
  return static_cast<std::int32_t>(5000.0f * (root - 1.0f));
}
