/*
 * Writes to stdout and flushes after each call; console_write uses fputs, so percent signs in its
 * text print as they are.
 */
#include "engine/platform/console.h"

#include <cstdarg>
#include <cstdio>

namespace plt {

void console_write(const char* text) {
  if (!text) return;
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void console_vprintf(const char* format, va_list args) {
  std::vfprintf(stdout, format, args);
  std::fflush(stdout);
}

void console_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  console_vprintf(format, args);
  va_end(args);
}

}  // namespace plt
