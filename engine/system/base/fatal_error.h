#pragma once
// The engine's report of an unrecoverable condition: console, message box,
// exit code -1. The message is data, never a format.

[[noreturn]] void fatal_error(const char* source, int line, const char* message);
