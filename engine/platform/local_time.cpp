/*
 * Reads the clock as local calendar fields, going through a replaceable source pointer on each
 * call and falling back to the system clock while that pointer is null.
 */
#include "engine/platform/local_time.h"

#include <ctime>

namespace plt {

namespace {

LocalTime (*time_source)() = nullptr;

LocalTime system_local_time() {
  LocalTime t;
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  if (!localtime_r(&now, &parts)) return t;
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1.
  t.year = static_cast<std::uint32_t>(parts.tm_year + 1900);
  t.month = static_cast<std::uint32_t>(parts.tm_mon + 1);
  t.day = static_cast<std::uint32_t>(parts.tm_mday);
  t.hour = static_cast<std::uint32_t>(parts.tm_hour);
  t.minute = static_cast<std::uint32_t>(parts.tm_min);
  // A leap second shows as 59.
  t.second = static_cast<std::uint32_t>(parts.tm_sec > 59 ? 59 : parts.tm_sec);
  return t;
}

}  // namespace

LocalTime local_time() { return time_source ? time_source() : system_local_time(); }

void set_local_time_source(LocalTime (*source)()) { time_source = source; }

}  // namespace plt
