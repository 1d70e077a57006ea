#pragma once
// What the game uses of the host besides the screen, the sound and the
// input: console lines, the millisecond tick count, the wall-clock date, the
// mouse cursor and file-name comparison.

#include <cstdint>
#include <string>

void console_write(const char* text);
void console_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Milliseconds since some fixed moment; wraps.
std::uint32_t tick_count();

// Month 1 to 12, day 1 to 31, hour 0 to 23.
struct LocalTime {
  std::uint32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
LocalTime local_time();

enum class CursorShape { arrow, wait };
void set_cursor(CursorShape shape);
// Moves the cursor's display count by one up (show) or down and returns the
// new count; the cursor shows while the count is 0 or more.
int show_cursor(bool show);

// Whether two file names are the same name, ignoring case as the host's
// file opening does.
bool same_file_name(const std::string& a, const std::string& b);
