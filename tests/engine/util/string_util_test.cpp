/*
 * Tests a bounded copy that terminates its result within the given capacity, and a lowercase copy
 * of a fixed number of characters that adds no terminator.
 */
#include "engine/util/string_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(CopyStringBounded, CopiesWholeOrTruncatesAndTerminates) {
  struct Case {
    const char* source;
    std::size_t capacity;
    const char* result;
  };
  const Case cases[] = {
      {"abc", 8, "abc"}, {"abc", 4, "abc"}, {"abcd", 4, "abc"}, {"abcdef", 1, ""}, {"", 3, ""}};
  for (const Case& c : cases) {
    // One byte more than the largest capacity, 8, so that out[c.capacity] is a valid guard byte in
    // every case.
    char out[9];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(copy_string_bounded(out, c.capacity, c.source), out);
    EXPECT_STREQ(out, c.result) << c.source << "/" << c.capacity;
    EXPECT_EQ(out[c.capacity], 'x');  // nothing written past the capacity
  }
  char untouched = 'x';
  copy_string_bounded(&untouched, 0, "abc");
  EXPECT_EQ(untouched, 'x');
}

TEST(CopyLowercase, LowersExactlyNCharactersWithoutTerminator) {
  char out[8];
  std::memset(out, 'X', sizeof out);
  copy_lowercase(out, "HeLLo WORLD", 5);
  EXPECT_EQ(std::string(out, 8), "helloXXX");
}

}  // namespace
