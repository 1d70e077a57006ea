#pragma once
// The frame timer on the monotonic counter, with the millisecond tick count
// where there is no counter.

#include <cstdint>

#include "engine/system/clock.h"

class PltClock : public Clock {
 public:
  PltClock();
  ~PltClock() override = default;
  // Seconds since the start or the last restart.
  float elapsed() override;
  // The reading just before the restart.
  float restart() override;

  std::uint32_t start_ticks = 0;
  std::int64_t frequency = 0;
  std::int64_t start_count = 0;
  std::uint8_t has_counter = 0;
  float inverse_refresh = 0.0f;
};
