#pragma once
// The mode under which an event is played (also an event record's `mode`)
// and the counts of a season's events and placings, shared by the ride and
// the season.

#include <cstdint>

enum EventMode : std::uint32_t { MODE_PRACTICE = 0, MODE_COMPETITION = 1, MODE_PASTURE = 2 };
inline constexpr std::uint32_t EVENT_MODE_COUNT = 3;

inline constexpr std::uint32_t EVENT_COUNT = 10;
// The last event: only a win there counts.
inline constexpr std::uint32_t NATIONAL_EVENT = 9;
// Placings run 1 to 12 (0: none recorded).
inline constexpr std::uint32_t MAX_PLACING = 12;
