#pragma once
// The monotonic clock: a high-resolution counter and a 32-bit millisecond
// tick count that wraps. Tests can put a source of their own in its place.

#include <cstdint>

namespace plt {

struct ClockSource {
  bool (*frequency)(std::int64_t* out);  // false: no counter
  std::int64_t (*counter)();
  std::uint32_t (*ticks)();
};

bool query_performance_frequency(std::int64_t* out);
std::int64_t query_performance_counter();
std::uint32_t tick_count();

// Null restores the monotonic clock.
void set_clock_source(const ClockSource* source);

}  // namespace plt
