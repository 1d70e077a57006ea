/*
 * Forwards the game's host calls to the platform layer and converts between the two sets of types,
 * so callers need no platform headers.
 */
#include "engine/system/host.h"

#include <cstdarg>

#include "engine/platform/clock.h"
#include "engine/platform/console.h"
#include "engine/platform/cursor.h"
#include "engine/platform/host_path.h"
#include "engine/platform/local_time.h"

void console_write(const char* text) { plt::console_write(text); }

// Variable arguments cannot be passed on to another "..." function, so they go through a va_list.
void console_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  plt::console_vprintf(format, args);
  va_end(args);
}

std::uint32_t tick_count() { return plt::tick_count(); }

LocalTime local_time() {
  const plt::LocalTime t = plt::local_time();
  // Filled by position, so the order must match the fields of LocalTime.
  return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}

void set_cursor(CursorShape shape) {
  // Any shape other than wait becomes the arrow.
  plt::set_cursor(shape == CursorShape::wait ? plt::CursorShape::wait : plt::CursorShape::arrow);
}

int show_cursor(bool show) { return plt::show_cursor(show); }

bool same_file_name(const std::string& a, const std::string& b) { return plt::iequals(a, b); }
