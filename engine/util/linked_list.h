#pragma once
// A doubly linked list of untyped pointers. Nodes are owned by the list; the
// data they point to is not. Searches compare pointers, from the head.

#include <cstdint>

struct ListNode {
  ListNode* next;
  ListNode* prev;
  void* data;
};

class LinkedList {
 public:
  LinkedList() = default;
  ~LinkedList();

  LinkedList(const LinkedList&) = delete;
  LinkedList& operator=(const LinkedList&) = delete;

  ListNode* push_back(void* data);
  ListNode* push_front(void* data);
  // Key null: push_front. Otherwise after the first node holding the key;
  // false when there is none.
  bool insert_after(void* key, void* data);
  // False when a node already holds the data.
  bool push_back_unique(void* data);
  // Removes the first node holding the data; false when there is none.
  bool remove(void* data);
  // Removes the index-th node (0-based) and returns its data, found = 1;
  // no such node: null, found = 0. found may be null.
  void* remove_at(std::uint32_t index, std::int32_t* found = nullptr);
  // Position of the first node holding the data; index may be null.
  bool index_of(void* data, std::uint32_t* index = nullptr) const;
  // Removes the head / tail and returns its data; null on an empty list.
  void* pop_front();
  void* pop_back();
  // Data of the head / tail / index-th node; null when there is none.
  void* front() const;
  void* back() const;
  void* get(std::uint32_t index) const;
  // Calls callback (data) for each node from the head (when not null), then
  // releases every node.
  void clear(void (*callback)(void*));
  std::uint32_t count() const { return count_; }

  ListNode* head() const { return head_; }
  ListNode* tail() const { return tail_; }

 private:
  friend void list_unlink_node(LinkedList* list, ListNode* node);

  std::uint32_t count_ = 0;
  ListNode* head_ = nullptr;
  ListNode* tail_ = nullptr;
};

// Unlinks a node of the list, count - 1, and releases the node.
void list_unlink_node(LinkedList* list, ListNode* node);
