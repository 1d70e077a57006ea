/*
 * Routes the public time calls through one replaceable ClockSource pointer, which starts at a
 * source built on CLOCK_MONOTONIC whose counter runs in nanoseconds.
 */
#include "engine/platform/clock.h"

#include <time.h>

namespace plt {
namespace {

std::int64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

bool real_frequency(std::int64_t* out) {
  *out = 1000000000LL;
  return true;
}
std::int64_t real_counter() { return monotonic_ns(); }
// The cast wraps the count to 0 after 2^32 ms, about 49.7 days.
std::uint32_t real_ticks() { return static_cast<std::uint32_t>(monotonic_ns() / 1000000LL); }

const ClockSource real_source{real_frequency, real_counter, real_ticks};
const ClockSource* current = &real_source;

}  // namespace

bool query_performance_frequency(std::int64_t* out) {
  std::int64_t f = 0;
  // A frequency of zero or less counts as failure, so after true a caller can divide by it.
  bool ok = current->frequency(&f) && f > 0;
  if (out) *out = ok ? f : 0;
  return ok;
}

std::int64_t query_performance_counter() { return current->counter(); }

std::uint32_t tick_count() { return current->ticks(); }

void set_clock_source(const ClockSource* source) { current = source ? source : &real_source; }

}  // namespace plt
