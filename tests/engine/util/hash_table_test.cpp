/*
 * Checks how the hash table treats entries that share a key or a bucket, and that any int key maps
 * to a valid bucket. Each test builds its own tables, and a result of 0 from find or remove means
 * the key has no entry.
 */
#include "engine/util/hash_table.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(HashTable, DuplicateKeysFindAndRemoveInOrder) {
  HashTable t(7);
  EXPECT_EQ(t.insert(1, 10), 1);
  EXPECT_EQ(t.insert(2, 10), 2);
  EXPECT_EQ(t.count(), 2);
  EXPECT_EQ(t.find(10), 1);
  EXPECT_EQ(t.remove(10), 1);
  EXPECT_EQ(t.find(10), 2);
  EXPECT_EQ(t.count(), 1);
  EXPECT_EQ(t.remove(10), 2);
  EXPECT_EQ(t.remove(10), 0);
  EXPECT_EQ(t.find(10), 0);
}

TEST(HashTable, RemoveEntryMatchesTheValue) {
  HashTable t(7);
  t.insert(1, 10);
  t.insert(2, 10);
  EXPECT_TRUE(t.remove_entry(2, 10));
  EXPECT_FALSE(t.remove_entry(2, 10));
  EXPECT_EQ(t.find(10), 1);
  EXPECT_EQ(t.count(), 1);
}

TEST(HashTable, EveryKeyHasAValidBucket) {
  struct Case {
    std::int32_t buckets, key;
    std::uint32_t bucket;
  };
  // Expected buckets follow the key's magnitude modulo the bucket count: -3 with 7 buckets gives
  // 3. INT_MIN's magnitude, 2147483648, does not fit in an int32, and with 1000 buckets gives 648.
  const Case cases[] = {
      {7, 3, 3},       {7, -3, 3},           {7, 0, 0},           {7, 14, 0},
      {1, INT_MIN, 0}, {7, INT_MIN, 2},  // 2147483648 mod 7
      {7, INT_MAX, 1}, {1000, INT_MIN, 648}, {65536, INT_MIN, 0}, {3, INT_MIN, 2},
  };
  for (const Case& c : cases) {
    HashTable t(c.buckets);
    EXPECT_EQ(t.bucket_index(c.key), c.bucket) << c.buckets << " " << c.key;
    t.insert(5, c.key);
    EXPECT_EQ(t.find(c.key), 5) << c.key;
  }
  HashTable t(7);
  t.insert(1, 3);
  t.insert(2, -3);  // same bucket, different key
  EXPECT_EQ(t.find(-3), 2);
  EXPECT_EQ(t.remove(3), 1);
  EXPECT_EQ(t.find(-3), 2);
}

TEST(HashTableDeathTest, NoBucketsIsRefused) {
  // The constructor ends the process, so EXPECT_EXIT builds the table in a child process.
  EXPECT_EXIT({ HashTable t(0); }, testing::ExitedWithCode(255), "");
  EXPECT_EXIT({ HashTable t(-4); }, testing::ExitedWithCode(255), "");
}

}  // namespace
