#include "engine/util/string_util.h"

#include <cctype>
#include <cstring>
#include <utility>

#include "engine/file/file.h"

char* copy_string_bounded(char* destination, std::size_t capacity, const char* source) {
  if (!destination || capacity == 0) return destination;
  if (!source) source = "";
  const std::size_t len = std::strlen(source);
  if (len < capacity) {
    std::memcpy(destination, source, len + 1);
  } else {
    std::memcpy(destination, source, capacity - 1);
    destination[capacity - 1] = '\0';
  }
  return destination;
}

void copy_lowercase(char* destination, const char* source, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    destination[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(source[i])));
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
  for (std::uint32_t e = 0; e < whole; ++e) {
    unsigned char* p = bytes + static_cast<std::size_t>(e) * element_size;
    std::uint32_t left = element_size;
    while (left >= 4) {
      std::swap(p[0], p[3]);
      std::swap(p[1], p[2]);
      p += 4;
      left -= 4;
    }
    if (left >= 2) std::swap(p[0], p[1]);
  }
  return whole * element_size;
}
