/*
 * Holds name_hash to known CRC-32 values, among them the standard check value for "123456789", and
 * to telling upper from lower case.
 */
#include <gtest/gtest.h>

#include "engine/math/name_id.h"

TEST(NameHash, IsTheStandardCrc32OfTheBytes) {
  struct Case {
    const char* name;
    NameId id;
  } cases[] = {
      {"", 0u},
      {"idle", 0xDC24B515u},
      {"walk", 0x8D917A55u},
      {"abc", 0x352441C2u},
      {"123456789", 0xCBF43926u},
  };
  for (const Case& c : cases) EXPECT_EQ(name_hash(c.name), c.id) << '"' << c.name << '"';
}

TEST(NameHash, DoesNotFoldCase) { EXPECT_NE(name_hash("walk"), name_hash("WALK")); }
