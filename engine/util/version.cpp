/*
 * Reads and writes a 16-byte stamp field by field in little-endian order, whatever the host's byte
 * order. Reading compares the magic before touching the other fields and tells the caller how many
 * bytes to skip; writing aborts the program on the first short write.
 */
#include "engine/util/version.h"

#include <cstdlib>
#include <cstring>

#include "engine/util/byte_order.h"

namespace {

std::size_t put32(std::FILE* file, std::uint32_t v) {
  const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  return std::fwrite(b, 1, 4, file);
}

// The write's checks hold in every build.
void check(bool ok, const char* expression, int line) {
  if (ok) return;
  std::fprintf(stderr, "Assertion failed: %s, file util/version, line %d\n", expression, line);
  std::abort();
}

}  // namespace

std::uint32_t VersionStamp::read(const void* bytes, std::uint32_t available) {
  // Four bytes are enough to recognise the magic; the remaining fields need all 16.
  if (!bytes || available < 4) return 0;
  const auto* b = static_cast<const unsigned char*>(bytes);
  // The member takes the bytes found even when they do not match.
  magic = read_le32(b);
  if (magic != VERSION_STAMP_MAGIC) return 0;
  if (available >= VERSION_STAMP_SIZE) {
    word1 = read_le32(b + 4);
    word2 = read_le32(b + 8);
    const std::uint32_t bits = read_le32(b + 12);
    std::memcpy(&value, &bits, sizeof value);
  }
  // The full 16 is returned even if only 4 to 15 bytes were present, and the other fields then
  // keep their earlier values.
  return VERSION_STAMP_SIZE;
}

void VersionStamp::write(std::FILE* file) const {
  std::size_t total_res = 0;
  std::size_t res = put32(file, magic);
  check(res == sizeof(std::uint32_t), "res == sizeof ( u32 )", 23);
  total_res += res;
  res = put32(file, word1);
  check(res == sizeof(std::uint32_t), "res == sizeof ( u32 )", 28);
  total_res += res;
  res = put32(file, word2);
  check(res == sizeof(std::uint32_t), "res == sizeof ( u32 )", 33);
  total_res += res;
  std::uint32_t bits;
  // The float's bit pattern is copied unchanged, so read restores exactly the same value.
  std::memcpy(&bits, &value, sizeof bits);
  res = put32(file, bits);
  check(res == sizeof(float), "res == sizeof ( f32 )", 38);
  total_res += res;
  check(total_res == 16, "total_res == 16", 41);
}
