#pragma once
// The player's settings as the game reads them (the ride's sounds among
// others); game/season/settings.h reads and writes them as "config.prf".

#include <cstdint>

struct Settings {
  float music_volume = 0.5f;
  float effects_volume = 0.5f;
  float gamma = 1.0f;
  std::uint8_t extra_coats_unlocked = 0;
};

inline constexpr Settings DEFAULT_SETTINGS{};

extern Settings settings;
