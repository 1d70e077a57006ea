/*
 * Copies characters into caller-supplied buffers, either bounded and terminated or lowercased by
 * exact length.
 */
#include "engine/util/string_util.h"

#include <cctype>
#include <cstring>

char* copy_string_bounded(char* destination, std::size_t capacity, const char* source) {
  if (!destination || capacity == 0) return destination;
  if (!source) source = "";
  const std::size_t len = std::strlen(source);
  // Capacity 4 holds "abc" whole, while "abcd" is cut to "abc".
  if (len < capacity) {
    std::memcpy(destination, source, len + 1);
  } else {
    std::memcpy(destination, source, capacity - 1);
    destination[capacity - 1] = '\0';
  }
  return destination;
}

void copy_lowercase(char* destination, const char* source, std::size_t n) {
  // tolower is undefined for negative values other than EOF, hence the unsigned cast.
  for (std::size_t i = 0; i < n; ++i)
    destination[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(source[i])));
}
