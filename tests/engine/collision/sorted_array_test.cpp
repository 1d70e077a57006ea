/*
 * Pins down how SortedArray orders, finds and stores its elements, in sorted and unsorted mode,
 * and that a failed allocation changes nothing. Callers depend on the order of equal keys and on
 * exact capacities, so both are checked directly.
 */
#include "engine/collision/sorted_array.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::uint32_t> keys(const SortedArray<SortedArrayEntry>& a) {
  std::vector<std::uint32_t> k;
  for (std::uint32_t i = 0; i < a.count(); ++i) k.push_back(a[i].key);
  return k;
}

// Only the addresses are used, to tell entries with equal keys apart.
int tags[8];

TEST(SortedArray, SortedInsertGoesAfterEqualKeysAndComparesUnsigned) {
  SortedArray<SortedArrayEntry> a(true);
  const std::uint32_t in[] = {5, 3, 5, 1, 0x80000000u, 0x7FFFFFFFu};
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(a.insert({in[i], &tags[i]}));
  // A signed comparison would put 0x80000000 first, as the most negative value.
  EXPECT_EQ(keys(a), (std::vector<std::uint32_t>{1, 3, 5, 5, 0x7FFFFFFFu, 0x80000000u}));
  EXPECT_EQ(a[2].value, &tags[0]);  // the first 5 stays first
  EXPECT_EQ(a[3].value, &tags[2]);
  EXPECT_EQ(a.find(0x80000000u), 5);
  EXPECT_EQ(a.find(0x7FFFFFFFu), 4);
  EXPECT_EQ(a.find(1), 0);
  EXPECT_EQ(a.find(4), -1);
  // Among equal keys a sorted array may return either index; an unsorted one must return the
  // first.
  const std::int32_t five = a.find(5);
  EXPECT_TRUE(five == 2 || five == 3);
}

TEST(SortedArray, FindOnEmptyAndUnsortedArrays) {
  for (bool sorted : {false, true}) {
    SortedArray<SortedArrayEntry> a(sorted);
    EXPECT_EQ(a.find(0), -1);
  }
  SortedArray<SortedArrayEntry> u(false);
  for (std::uint32_t k : {9u, 4u, 9u}) ASSERT_TRUE(u.insert({k, nullptr}));
  EXPECT_EQ(keys(u), (std::vector<std::uint32_t>{9, 4, 9}));
  EXPECT_EQ(u.find(9), 0);  // first in insertion order
  EXPECT_EQ(u.find(4), 1);
  EXPECT_EQ(u.find(7), -1);
}

TEST(SortedArray, ReserveIsExactAndInsertGrowsByOne) {
  SortedArray<int*> a(false);
  EXPECT_TRUE(a.reserve(0));
  EXPECT_EQ(a.capacity(), 0u);
  EXPECT_EQ(a.data(), nullptr);
  ASSERT_TRUE(a.reserve(3));
  EXPECT_EQ(a.capacity(), 3u);
  EXPECT_TRUE(a.reserve(2));
  EXPECT_EQ(a.capacity(), 3u);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(a.insert(&tags[i]));
    // The three reserved slots absorb the first inserts, then capacity follows the count: 4, 5.
    EXPECT_EQ(a.capacity(), i < 3 ? 3u : static_cast<std::uint32_t>(i + 1));
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], &tags[i]);
}

TEST(SortedArray, AllocationFailureLeavesTheArrayUnchanged) {
  SortedArray<SortedArrayEntry> a(true);
  ASSERT_TRUE(a.insert({2, nullptr}));
  // The array is full at capacity 1, so the next insert has to allocate. An unchanged pointer
  // shows the old storage was kept.
  const SortedArrayEntry* before = a.data();
  collision_fail_allocation_after(0);
  EXPECT_FALSE(a.insert({1, nullptr}));
  EXPECT_FALSE(a.reserve(10));
  collision_fail_allocation_after(-1);
  EXPECT_EQ(a.count(), 1u);
  EXPECT_EQ(a.capacity(), 1u);
  EXPECT_EQ(a.data(), before);
  EXPECT_EQ(a[0].key, 2u);
}

}  // namespace
