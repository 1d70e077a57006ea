/*
 * Tests reading a version stamp from the front of a byte buffer and writing one to a file. A read
 * returns the offset where the data begins, 16 after a recognised stamp and 0 otherwise, and fills
 * the fields that the tests then inspect.
 */
#include "engine/util/version.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

TEST(VersionStamp, DataStartsAfterAStampOrAtZero) {
  const unsigned char stamped[] = {0x1E, 0xF1, 0xA1, 0x5E, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0x80, 0x3F, 9};
  // Opens with the stamp's first four bytes in reverse order, which must not be recognised.
  const unsigned char plain[] = {0x5E, 0xA1, 0xF1, 0x1E, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  struct Case {
    const unsigned char* bytes;
    std::uint32_t available, start;
  };
  // Recognition depends on the first four bytes: with three available the result is 0, with four
  // it is already 16.
  const Case cases[] = {
      {stamped, sizeof stamped, 16}, {stamped, 16, 16}, {stamped, 4, 16}, {stamped, 3, 0}, {stamped, 0, 0},
      {plain, sizeof plain, 0},      {nullptr, 16, 0},
  };
  for (const Case& c : cases) {
    VersionStamp v;
    EXPECT_EQ(v.read(c.bytes, c.available), c.start) << c.available;
  }

  VersionStamp v;
  ASSERT_EQ(v.read(stamped, sizeof stamped), 16u);
  EXPECT_EQ(v.word1, 1u);
  EXPECT_EQ(v.word2, 2u);
  EXPECT_EQ(v.value, 1.0f);
}

TEST(VersionStamp, WritesSixteenLittleEndianBytesThatReadBack) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  VersionStamp out;
  out.word1 = 0x01020304;
  out.word2 = 7;
  out.value = -2.5f;
  out.write(f);
  std::rewind(f);
  // The buffer is larger than a stamp, so surplus output would show up in the count.
  unsigned char bytes[32];
  const std::size_t n = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  ASSERT_EQ(n, 16u);
  EXPECT_EQ(std::memcmp(bytes, "\x1E\xF1\xA1\x5E\x04\x03\x02\x01\x07\x00\x00\x00", 12), 0);
  VersionStamp in;
  ASSERT_EQ(in.read(bytes, 16), 16u);
  EXPECT_EQ(in.magic, VERSION_STAMP_MAGIC);
  EXPECT_EQ(in.word1, 0x01020304u);
  EXPECT_EQ(in.word2, 7u);
  EXPECT_EQ(in.value, -2.5f);
}

TEST(VersionStampDeathTest, FailedWriteAssertsWithTheLine) {
  EXPECT_DEATH(
      {
        std::FILE* f = std::fopen("/dev/null", "rb");  // writes fail
        VersionStamp().write(f);
      },
      "res == sizeof \\( u32 \\), file util/version, line 23");
}

}  // namespace
