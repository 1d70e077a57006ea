#pragma once
// Little-endian fields read from and written to bytes the caller has checked
// are present, and the byte swap of one big-endian element.

#include <cstdint>
#include <cstring>
#include <utility>

inline std::uint16_t read_le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8));
}

inline std::uint32_t read_le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

inline std::int32_t read_le_s32(const unsigned char* p) { return static_cast<std::int32_t>(read_le32(p)); }

inline float read_le_f32(const unsigned char* p) {
  const std::uint32_t w = read_le32(p);
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

inline void write_le16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

inline void write_le32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

inline void write_le_f32(unsigned char* p, float f) {
  std::uint32_t w;
  std::memcpy(&w, &f, 4);
  write_le32(p, w);
}

// Reverses the byte order of one element in place: 32-bit words from its
// start, then one 16-bit half-word when two or three bytes remain (a last odd
// byte stays).
inline void swap_element_bytes(unsigned char* p, std::uint32_t element_size) {
  std::uint32_t k = 0;
  for (; k + 4 <= element_size; k += 4) {
    std::swap(p[k], p[k + 3]);
    std::swap(p[k + 1], p[k + 2]);
  }
  if (k + 2 <= element_size) std::swap(p[k], p[k + 1]);
}
