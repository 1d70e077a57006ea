// The text-table reader on arbitrary bytes, read through the file layer:
// rows are bounded by the table's limit, and none is given for none read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/file/file_system.h"
#include "engine/system/base/engine.h"
#include "engine/util/text_table.h"

namespace {

// The table's file in a scratch folder of its own, named absolutely: the
// current folder stays, so a run over relative corpus paths keeps reading
// them.
const std::string& table_path() {
  static const std::string path = [] {
    char folder[] = "/tmp/fuzz_table_XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    Engine::file_system = new PltFileSystem;
    return std::string(folder) + "/table.txt";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = table_path();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  std::uint32_t count = 12345;
  TextTableRow* rows = read_text_table(path.c_str(), &count);
  if (count > TEXT_TABLE_MAX_ROWS || (count == 0) != (rows == nullptr)) __builtin_trap();
  std::uint32_t sum = 0;
  for (std::uint32_t r = 0; r < count; ++r)
    for (std::uint32_t w : rows[r].words) sum += w;
  delete[] rows;
  return static_cast<int>(sum & 0);
}
