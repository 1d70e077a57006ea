#pragma once
// The local wall-clock time, as names stamped with a date read it. Tests can
// put a source of their own in its place.

#include <cstdint>

namespace plt {

struct LocalTime {
  std::uint32_t year = 0;
  std::uint32_t month = 0;  // 1 to 12
  std::uint32_t day = 0;    // 1 to 31
  std::uint32_t hour = 0;   // 0 to 23
  std::uint32_t minute = 0;
  std::uint32_t second = 0;
};

LocalTime local_time();

// Null restores the system's clock.
void set_local_time_source(LocalTime (*source)());

}  // namespace plt
