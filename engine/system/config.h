#pragma once
// "config.ini": the display mode, read at start.

#include <cstdint>

struct Resolution {
  const char* token;
  std::int32_t width;
  std::int32_t height;
};

inline constexpr int RESOLUTION_COUNT = 5;
inline constexpr Resolution RESOLUTION_TABLE[RESOLUTION_COUNT] = {
    {"640X480", 640, 480},     {"800X600", 800, 600},     {"1024X768", 1024, 768},
    {"1280X1024", 1280, 1024}, {"1600X1200", 1600, 1200},
};

// Reads "config.ini" in the current folder into EngineConfig and the flags.
void read_config();
// The same from another file.
void read_config(const char* path);
