#pragma once
// The mode under which an event is played, shared by the ride and the
// season (also an event record's `mode`).

#include <cstdint>

enum EventMode : std::uint32_t { MODE_PRACTICE = 0, MODE_COMPETITION = 1, MODE_PASTURE = 2 };
inline constexpr std::uint32_t EVENT_MODE_COUNT = 3;
