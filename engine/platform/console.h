#pragma once
// The console: the program's text output (standard output, flushed per write
// so the lines survive a crash or a kill).

#include <cstdarg>

namespace plt {

void console_write(const char* text);  // the text as data
void console_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void console_vprintf(const char* format, va_list args);

}  // namespace plt
