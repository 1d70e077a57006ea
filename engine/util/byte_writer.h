#pragma once
// Appends fixed-width fields to a byte vector in little- or big-endian order.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

enum class ByteOrder { little, big };

template <ByteOrder Order>
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void u8(std::uint8_t v) { out_.push_back(v); }
  // The low 16 bits of v.
  void u16(std::uint32_t v) { put(v, 2); }
  void u32(std::uint32_t v) { put(v, 4); }
  void s16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
  void s32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void f32(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    u32(v);
  }
  void f32s(const float* f, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) f32(f[i]);
  }
  // The first four characters, as they stand.
  void tag(const char* four) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(four[i]));
  }
  // A field of size bytes: the string cut to size, the rest zero.
  void name(const std::string& s, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) out_.push_back(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
  }
  void pad(std::size_t n, std::uint8_t value = 0) { out_.resize(out_.size() + n, value); }

 private:
  void put(std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) {
      const int shift = Order == ByteOrder::little ? 8 * i : 8 * (n - 1 - i);
      out_.push_back(static_cast<std::uint8_t>(v >> shift));
    }
  }

  std::vector<std::uint8_t>& out_;
};

using LittleEndianWriter = ByteWriter<ByteOrder::little>;
using BigEndianWriter = ByteWriter<ByteOrder::big>;

// Overwrites the 32-bit word at offset; nothing when it does not fit.
template <ByteOrder Order>
void overwrite32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  if (offset + 4 > bytes.size()) return;
  for (int i = 0; i < 4; ++i) {
    const int shift = Order == ByteOrder::little ? 8 * i : 8 * (3 - i);
    bytes[offset + i] = static_cast<std::uint8_t>(value >> shift);
  }
}
