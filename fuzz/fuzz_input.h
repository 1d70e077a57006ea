#pragma once
// Fuzz input for the file readers: the first byte picks raw bytes (even) or a
// damaged copy of a valid file (odd), whose bytes the rest of the input
// overwrites in (offset, value) triples after a cut of up to 65535 bytes from
// the end.

#include <cstddef>
#include <cstdint>
#include <vector>

// The valid file damaged by the input after its first byte.
inline std::vector<std::uint8_t> damaged_copy(const std::uint8_t* data, std::size_t size,
                                              std::vector<std::uint8_t> out) {
  std::size_t i = 1;
  if (i + 2 <= size) {
    const std::size_t cut = (std::size_t(data[i]) << 8 | data[i + 1]);
    if (cut < out.size()) out.resize(out.size() - cut);
    i += 2;
  }
  for (; i + 3 <= size && !out.empty(); i += 3) {
    const std::size_t off = (std::size_t(data[i]) << 8 | data[i + 1]) % out.size();
    out[off] = data[i + 2];
  }
  return out;
}

inline std::vector<std::uint8_t> fuzz_file_bytes(const std::uint8_t* data, std::size_t size,
                                                 const std::vector<std::uint8_t>& valid) {
  if (size == 0) return {};
  if ((data[0] & 1) == 0) return std::vector<std::uint8_t>(data + 1, data + size);
  return damaged_copy(data, size, valid);
}
