/*
 * Sets default options, then compares each line of the file with the resolution table and copies a
 * matching entry into EngineConfig. A file that is missing, unreadable or without a known mode is
 * reported on the console, and startup carries on.
 */
#include "engine/system/config.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/platform/console.h"
#include "engine/platform/host_path.h"
#include "engine/system/base/engine.h"

void read_config() { read_config("config.ini"); }

void read_config(const char* path) {
  std::FILE* f = std::fopen(plt::host_path(path).c_str(), "r");
  // errno is saved at once, before another library call can change it.
  const int open_error = f ? 0 : errno;
  EngineConfig::resolution_index = 1;
  EngineConfig::music_enabled = 1;
  fullscreen = 1;
  if (!f) {
    EngineConfig::window_width = 800;
    EngineConfig::window_height = 600;
    plt::console_printf("\"%s\" %s; display mode %s\n", path,
                        open_error == ENOENT ? "is missing" : "cannot be read",
                        RESOLUTION_TABLE[EngineConfig::resolution_index].token);
    return;
  }
  developer_mode = 0;
  bool matched = false;
  // A longer line arrives in pieces of up to 63 characters, each compared as if it were a line of
  // its own.
  char line[64];
  while (std::fgets(line, sizeof line, f)) {
    std::size_t len = std::strlen(line);
    // A line's newline goes, and a carriage return before it, so a file
    // written on Windows reads the same; nothing else is cut.
    if (len > 0 && line[len - 1] == '\n') line[--len] = '\0';
    if (len > 0 && line[len - 1] == '\r') line[--len] = '\0';
    // The table holds capitals, so "1024x768" must become "1024X768" to match.
    for (std::size_t i = 0; i < len; ++i)
      if (line[i] >= 'a' && line[i] <= 'z') line[i] = static_cast<char>(line[i] - 'a' + 'A');
    for (int i = 0; i < RESOLUTION_COUNT; ++i) {
      // The whole line must equal the token, so a trailing space prevents a match. Later matches
      // replace earlier ones: 640x480 followed by 800x600 gives 800x600.
      if (std::strcmp(line, RESOLUTION_TABLE[i].token) == 0) {
        EngineConfig::resolution_index = i;
        EngineConfig::window_width = RESOLUTION_TABLE[i].width;
        EngineConfig::window_height = RESOLUTION_TABLE[i].height;
        matched = true;
      }
    }
  }
  // fgets returns null both at the end and on an error, and the stream can only be asked which
  // before it is closed.
  const bool read_error = std::ferror(f) != 0;
  std::fclose(f);
  const char* mode = RESOLUTION_TABLE[EngineConfig::resolution_index].token;
  if (read_error) plt::console_printf("\"%s\" cannot be read; display mode %s\n", path, mode);
  else if (!matched) plt::console_printf("\"%s\" names no known display mode; display mode %s\n", path, mode);
}
