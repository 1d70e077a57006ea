/*
 * Measures seconds since the last restart from the platform's performance counter, or from
 * millisecond ticks when the constructor finds no counter.
 */
#include "engine/system/pcgl/plt_clock.h"

#include <new>

#include "engine/platform/clock.h"
#include "engine/platform/window.h"
#include "engine/system/base/engine.h"

std::unique_ptr<Clock> create_frame_clock() { return std::unique_ptr<Clock>(new (std::nothrow) PltClock); }

PltClock::PltClock() {
  previous = 0.0f;
  current = 0.0f;
  start_ticks = plt::tick_count();
  has_counter = plt::query_performance_frequency(&frequency) ? 1 : 0;
  if (has_counter) start_count = plt::query_performance_counter();
  // The platform never reports a rate of 0.
  inverse_refresh = 1.0f / static_cast<float>(static_cast<unsigned>(plt::refresh_rate(main_window)));
}

float PltClock::elapsed() {
  previous = current;
  if (has_counter) {
    // Whole seconds and the remainder are converted apart, so a large count keeps its fraction:
    // 25,000,000 counts at 10,000,000 per second give 2 + 0.5.
    std::int64_t d = plt::query_performance_counter() - start_count;
    std::int64_t whole = d / frequency;
    std::int64_t rest = d % frequency;
    current = static_cast<float>(static_cast<double>(whole) +
                                 static_cast<double>(rest) / static_cast<double>(frequency));
  } else {
    // Unsigned subtraction stays right when the tick count wraps past zero.
    std::uint32_t d = plt::tick_count() - start_ticks;
    current = static_cast<float>(d * 0.001);
  }
  return current;
}

float PltClock::restart() {
  float r = elapsed();
  previous = 0.0f;
  current = 0.0f;
  if (has_counter) start_count = plt::query_performance_counter();
  start_ticks = plt::tick_count();
  return r;
}
