// The parts of the stream and string helpers that read through the file layer.

#include <cstdint>

#include "engine/file/file.h"
#include "engine/file/file_system.h"
#include "engine/system/base/engine.h"
#include "engine/util/byte_order.h"
#include "engine/util/mem_stream.h"
#include "engine/util/string_util.h"

bool load_file_to_stream(const char* path, MemStream& stream) {
  FileSystem* fs = Engine::file_system;
  if (!fs || !path) return false;
  File* file = fs->open(path, "rb");
  if (!file) return false;
  bool ok = false;
  const std::uint32_t size = file->size();
  if (stream.allocate(size)) ok = size == 0 || file->read(stream.buffer(), size) == size;
  fs->close(file);
  return ok;
}

std::uint32_t file_read_swapped(File* file, void* destination, std::uint32_t element_size,
                                std::uint32_t count) {
  if (!file || !destination || element_size == 0) return 0;
  const std::uint64_t wanted = static_cast<std::uint64_t>(element_size) * count;
  // One read of at most 4 GiB - 1; more elements than that are not read.
  const std::uint32_t max_count = 0xFFFFFFFFu / element_size;
  if (wanted > 0xFFFFFFFFu) count = max_count;
  const std::uint32_t got = file->read(destination, element_size * count);
  const std::uint32_t whole = got / element_size;
  auto* bytes = static_cast<unsigned char*>(destination);
  for (std::uint32_t e = 0; e < whole; ++e)
    swap_element_bytes(bytes + static_cast<std::size_t>(e) * element_size, element_size);
  return whole * element_size;
}
