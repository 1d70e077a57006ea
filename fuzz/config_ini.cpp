// "config.ini" on arbitrary bytes: whatever it holds, the display mode read
// is one of the table's, with its window size.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/system/base/engine.h"
#include "engine/system/config.h"

namespace {

// The folder is made once per process, and later inputs overwrite the same file. mkdtemp replaces
// the X characters in place, so the template must be a writable array.
const std::string& config_path() {
  static const std::string path = [] {
    char folder[] = "/tmp/fuzz_config_XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    return std::string(folder) + "/config.ini";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = config_path();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  // Closing flushes the data before read_config opens the path.
  std::fclose(f);
  // Resets the size so that a value left by the previous input cannot satisfy the check below.
  EngineConfig::window_width = 800;
  EngineConfig::window_height = 600;
  read_config(path.c_str());
  const int i = EngineConfig::resolution_index;
  // The range is tested first because the index is then used on the table.
  if (i < 0 || i >= RESOLUTION_COUNT) __builtin_trap();
  if (EngineConfig::window_width != RESOLUTION_TABLE[i].width ||
      EngineConfig::window_height != RESOLUTION_TABLE[i].height)
    __builtin_trap();
  return 0;
}
