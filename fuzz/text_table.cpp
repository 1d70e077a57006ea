// The text-table reader on arbitrary bytes, read through the file layer:
// rows are bounded by the table's limit, and none is given for none read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/file/file_system.h"
#include "engine/system/base/engine.h"
#include "engine/util/text_table.h"

namespace {

void setup_once() {
  static const bool done = [] {
    char folder[] = "/tmp/fuzz_table_XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
    Engine::file_system = new PltFileSystem;
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  setup_once();
  std::FILE* f = std::fopen("table.txt", "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  std::uint32_t count = 12345;
  TextTableRow* rows = read_text_table("table.txt", &count);
  if (count > TEXT_TABLE_MAX_ROWS || (count == 0) != (rows == nullptr)) __builtin_trap();
  std::uint32_t sum = 0;
  for (std::uint32_t r = 0; r < count; ++r)
    for (std::uint32_t w : rows[r].words) sum += w;
  delete[] rows;
  return static_cast<int>(sum & 0);
}
