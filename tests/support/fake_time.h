#pragma once
// The engine timer read from a number a test sets: milliseconds in ms.
// plt::set_clock_source(&test_support::fake_clock) puts it in place.

#include <cstdint>

#include "engine/platform/clock.h"

namespace test_support {

struct FakeTime {
  static inline std::int64_t ms = 0;
  static bool frequency(std::int64_t* out) {
    *out = 1000;
    return true;
  }
  static std::int64_t counter() { return ms; }
  static std::uint32_t ticks() { return static_cast<std::uint32_t>(ms); }
};
inline const plt::ClockSource fake_clock{FakeTime::frequency, FakeTime::counter, FakeTime::ticks};

}  // namespace test_support
