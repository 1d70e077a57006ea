#include "engine/util/mem_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

std::vector<unsigned char> pattern(std::size_t n) {
  std::vector<unsigned char> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(0x10 + i);
  return v;
}

TEST(MemStream, ReadMovesWholeElementsOnly) {
  struct Case {
    std::uint32_t size, skip, count, element, read, left;
  };
  const Case cases[] = {
      {10, 0, 3, 4, 2, 2},  // 10 bytes left: 2 elements of 4
      {7, 4, 1, 4, 0, 3},   // 3 bytes left: nothing
      {16, 0, 4, 4, 4, 0},  // exactly all
      {16, 0, 0, 4, 0, 16},
      {16, 0, 5, 0, 0, 16},  // element size 0 reads nothing
      {16, 15, 1, 1, 1, 0},
      {16, 0, 0xFFFFFFFFu, 4, 4, 0},       // count x size would wrap
      {16, 0, 0x40000001u, 4, 4, 0},       // wraps to 4 bytes
      {16, 8, 2, 0x80000000u, 0, 8},       // element larger than anything
      {16, 1, 0x10000000u, 0x10u, 0, 15},  // product wraps to 0
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes = pattern(c.size);
    MemStream s(bytes.data(), c.size, false);
    s.skip(c.skip);
    std::vector<unsigned char> out(64, 0xEE);
    EXPECT_EQ(s.read(out.data(), c.count, c.element), c.read) << c.count << "x" << c.element;
    EXPECT_EQ(s.remaining(), c.left) << c.count << "x" << c.element;
    const std::size_t copied = static_cast<std::size_t>(c.read) * c.element;
    EXPECT_EQ(std::memcmp(out.data(), bytes.data() + c.skip, copied), 0);
    EXPECT_EQ(out[copied], 0xEE);  // nothing past the whole elements
    EXPECT_EQ(s.cursor(), s.buffer() + s.position());
  }
}

TEST(MemStream, ReadsCutAtEveryLengthStayInside) {
  // The same sequence of reads over every prefix of a 40-byte buffer; each
  // prefix lives in a buffer of exactly its size, so an overrun is caught.
  const std::vector<unsigned char> full = pattern(40);
  const std::uint32_t elements[] = {4, 2, 1, 8, 3, 12, 4};
  const std::uint32_t counts[] = {1, 3, 2, 2, 1, 1, 5};
  for (std::uint32_t len = 0; len <= full.size(); ++len) {
    auto* bytes = new unsigned char[len ? len : 1];
    std::memcpy(bytes, full.data(), len);
    MemStream s(bytes, len, true);
    for (std::size_t i = 0; i < std::size(elements); ++i) {
      unsigned char out[64];
      const std::uint32_t before = s.position();
      const std::uint32_t got = s.read(out, counts[i], elements[i]);
      ASSERT_LE(got, counts[i]);
      const std::uint32_t bytes_read = got * elements[i];
      ASSERT_LE(bytes_read, len - before);
      // Fewer elements only when the next one would not fit.
      if (got < counts[i]) {
        ASSERT_LT(s.remaining(), elements[i]) << len << " " << i;
      }
      ASSERT_EQ(s.position(), before + bytes_read);
      ASSERT_EQ(std::memcmp(out, full.data() + before, bytes_read), 0);
      // take and mem_stream_read_bytes: all or nothing.
      const std::uint32_t at = s.position();
      unsigned char* t = s.take(3);
      if (at + 3 <= len) {
        ASSERT_EQ(t, s.buffer() + at);
      } else {
        ASSERT_EQ(t, nullptr);
        ASSERT_EQ(s.position(), at);
      }
      const std::uint32_t here = s.position();
      const std::uint32_t n = mem_stream_read_bytes(s, out, 2);
      ASSERT_EQ(n, here + 2 <= len ? 2u : 0u);
    }
  }
}

TEST(MemStream, WriteFillsWholeElementsUpToTheEnd) {
  unsigned char buffer[10] = {};
  MemStream s(buffer, sizeof buffer, false);
  const std::uint32_t words[3] = {0x11111111, 0x22222222, 0x33333333};
  EXPECT_EQ(s.write(words, 3, 4), 2u);
  EXPECT_EQ(s.remaining(), 2u);
  EXPECT_EQ(s.write(words, 1, 4), 0u);
  EXPECT_EQ(s.write(words, 1, 0), 0u);
  EXPECT_EQ(s.write(words, 0xFFFFFFFFu, 2), 1u);
  EXPECT_EQ(s.remaining(), 0u);
  EXPECT_EQ(std::memcmp(buffer, words, 8), 0);
  EXPECT_EQ(std::memcmp(buffer + 8, words, 2), 0);
}

TEST(MemStream, SkipTakeAndRewind) {
  unsigned char buffer[10] = {};
  MemStream s(buffer, sizeof buffer, false);
  s.skip(3);
  EXPECT_EQ(s.take(8), nullptr);  // 7 left
  EXPECT_EQ(s.position(), 3u);
  EXPECT_EQ(s.take(7), buffer + 3);
  EXPECT_EQ(s.remaining(), 0u);
  EXPECT_EQ(s.take(0), buffer + 10);
  s.rewind();
  EXPECT_EQ(s.cursor(), buffer);
  s.skip(100);
  EXPECT_EQ(s.position(), 10u);
  EXPECT_EQ(s.cursor(), buffer + 10);
}

TEST(MemStream, OwnershipAllocationAndReuse) {
  MemStream s;
  EXPECT_EQ(s.buffer(), nullptr);
  EXPECT_EQ(s.size(), 0u);
  EXPECT_TRUE(s.allocate(0));
  EXPECT_EQ(s.size(), 0u);
  EXPECT_EQ(s.buffer(), nullptr);

  ASSERT_TRUE(s.allocate(32));
  EXPECT_TRUE(s.owns());
  EXPECT_EQ(s.size(), 32u);
  EXPECT_EQ(s.remaining(), 32u);
  s.skip(5);

  unsigned char mine[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  s.attach(mine, sizeof mine, false);  // releases the owned buffer first
  EXPECT_FALSE(s.owns());
  EXPECT_EQ(s.position(), 0u);
  unsigned char out[8];
  EXPECT_EQ(s.read(out, 1, 8), 1u);

  s.attach(new unsigned char[4], 4, true);
  s.release();
  EXPECT_EQ(s.buffer(), nullptr);
  EXPECT_EQ(s.size(), 0u);
  EXPECT_EQ(s.read(out, 1, 1), 0u);
  EXPECT_EQ(mine[0], 1);  // a caller's buffer is never touched by release
}

}  // namespace
