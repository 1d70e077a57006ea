/*
 * Drives the linked list through insertion, removal, lookup and clearing, comparing its contents
 * after most changes with an expected sequence of pointers. The comparison goes through one helper
 * that reads the list in both directions, so an operation that repairs only the forward or only
 * the backward links fails as well.
 */
#include "engine/util/linked_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The list holds void pointers, so the tests compare these variables' addresses and their values
// play no part.
int a = 1, b = 2, c = 3, d = 4;

std::vector<void*> items(const LinkedList& list) {
  std::vector<void*> out;
  for (std::uint32_t i = 0; i < list.count(); ++i) out.push_back(list.get(i));
  // The back links must agree with the forward order.
  std::vector<void*> back;
  for (ListNode* n = list.tail(); n; n = n->prev) back.insert(back.begin(), n->data);
  EXPECT_EQ(out, back);
  return out;
}

TEST(LinkedList, KeepsInsertionOrderAndRemovesByPointer) {
  LinkedList list;
  list.push_back(&a);
  list.push_back(&b);
  list.push_back(&c);
  EXPECT_EQ(items(list), (std::vector<void*>{&a, &b, &c}));
  EXPECT_TRUE(list.remove(&b));
  EXPECT_FALSE(list.remove(&b));
  EXPECT_EQ(list.count(), 2u);
  EXPECT_EQ(items(list), (std::vector<void*>{&a, &c}));

  LinkedList one;
  one.push_back(&a);
  EXPECT_TRUE(one.remove(&a));
  // Removing the sole node has to reset both ends, or one would still point at the removed node.
  EXPECT_EQ(one.head(), nullptr);
  EXPECT_EQ(one.tail(), nullptr);
  EXPECT_EQ(one.count(), 0u);
}

TEST(LinkedList, InsertionsAtEveryPlace) {
  LinkedList list;
  EXPECT_TRUE(list.insert_after(nullptr, &b));  // null key: at the head
  list.push_front(&a);
  EXPECT_TRUE(list.insert_after(&b, &d));  // after the tail
  EXPECT_TRUE(list.insert_after(&b, &c));  // in the middle
  // The list's own address was never stored, so it serves as a key that cannot be found.
  EXPECT_FALSE(list.insert_after(&list, &c));
  EXPECT_FALSE(list.push_back_unique(&c));
  EXPECT_EQ(items(list), (std::vector<void*>{&a, &b, &c, &d}));
  EXPECT_EQ(list.back(), &d);
  EXPECT_EQ(list.front(), &a);
  std::uint32_t index = 99;
  EXPECT_TRUE(list.index_of(&c, &index));
  EXPECT_EQ(index, 2u);
  EXPECT_FALSE(list.index_of(&list));
}

TEST(LinkedList, RemovalsFromEitherEndAndByIndex) {
  LinkedList list;
  EXPECT_EQ(list.pop_back(), nullptr);
  EXPECT_EQ(list.pop_front(), nullptr);
  EXPECT_EQ(list.count(), 0u);
  for (int* p : {&a, &b, &c, &d}) list.push_back(p);

  std::int32_t found = -1;
  // Index 4 is one past the last of four items: nothing is removed and found is overwritten with
  // 0.
  EXPECT_EQ(list.remove_at(4, &found), nullptr);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(list.remove_at(1, &found), &b);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(list.pop_back(), &d);
  EXPECT_EQ(list.pop_front(), &a);
  EXPECT_EQ(items(list), (std::vector<void*>{&c}));
  EXPECT_EQ(list.get(1), nullptr);

  list.push_back(&a);
  list_unlink_node(&list, list.head());
  EXPECT_EQ(items(list), (std::vector<void*>{&a}));
  EXPECT_EQ(list.head(), list.tail());
}

std::vector<void*> cleared;
// The callback receives only the item, so the order of calls is collected in a variable outside
// the test.
void record(void* data) { cleared.push_back(data); }

TEST(LinkedList, ClearCallsBackHeadFirst) {
  LinkedList list;
  for (int* p : {&c, &a, &b}) list.push_back(p);
  cleared.clear();
  list.clear(record);
  EXPECT_EQ(cleared, (std::vector<void*>{&c, &a, &b}));
  EXPECT_EQ(list.count(), 0u);
  EXPECT_EQ(list.head(), nullptr);
  list.push_back(&d);  // usable again
  EXPECT_EQ(items(list), (std::vector<void*>{&d}));
}

}  // namespace
