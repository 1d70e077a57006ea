#pragma once
// Internal consistency checks: a failed check writes the expression and the
// source file to the console, and the caller then takes its safe path. The
// checks hold in every build.

void check_failed(const char* source, const char* expression);

// True when `cond` holds; otherwise reports `text` against `source`, false.
#define FW_CHECK(source, cond, text) ((cond) ? true : (check_failed(source, text), false))
