/*
 * Checks volume_to_level, which gives 5000 x (volume^(1/8) - 1) without its fraction: for 0.5 that
 * is 5000 x (0.917004 - 1) = -414.98, so -414.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/audio/sound.h"

namespace {

TEST(VolumeToLevel, EighthRootScaledAndTruncatedTowardZero) {
  struct Case {
    float volume;
    std::int32_t level;
  };
  // -414.98, -795.5 and -1250.5 all truncate toward zero.
  const Case cases[] = {{1.0f, 0}, {0.5f, -414}, {0.25f, -795}, {0.1f, -1250}, {0.0f, -5000}};
  for (const Case& c : cases) EXPECT_EQ(volume_to_level(c.volume), c.level) << c.volume;
}

TEST(VolumeToLevel, SettingsOutsideTheRangeBelowZeroAreSilence) {
  EXPECT_EQ(volume_to_level(-0.5f), -5000);
  // NaN compares false with every number, so a test for below zero alone would miss it.
  EXPECT_EQ(volume_to_level(std::numeric_limits<float>::quiet_NaN()), -5000);
}

}  // namespace
