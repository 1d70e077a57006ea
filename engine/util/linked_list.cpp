/*
 * Keeps a doubly linked list whose head, tail and count change together on insertion and removal.
 * Single-node removals go through list_unlink_node, which mends the neighbours' links or the list
 * ends and deletes the node. Lookups by pointer or index walk from the head, so their cost grows
 * with the list.
 */
#include "engine/util/linked_list.h"

// With no callback only the nodes are freed; whoever stored the data still has to release it.
LinkedList::~LinkedList() { clear(nullptr); }

ListNode* LinkedList::push_back(void* data) {
  auto* node = new ListNode{nullptr, tail_, data};
  if (tail_) tail_->next = node;
  else head_ = node;
  tail_ = node;
  ++count_;
  return node;
}

ListNode* LinkedList::push_front(void* data) {
  auto* node = new ListNode{head_, nullptr, data};
  if (head_) head_->prev = node;
  else tail_ = node;
  head_ = node;
  ++count_;
  return node;
}

bool LinkedList::insert_after(void* key, void* data) {
  if (!key) {
    push_front(data);
    return true;
  }
  for (ListNode* n = head_; n; n = n->next) {
    if (n->data != key) continue;
    if (n == tail_) {
      // push_back also moves tail_, which leaves the other branch free to rely on n->next being
      // non-null.
      push_back(data);
    } else {
      auto* node = new ListNode{n->next, n, data};
      n->next->prev = node;
      n->next = node;
      ++count_;
    }
    return true;
  }
  return false;
}

bool LinkedList::push_back_unique(void* data) {
  if (index_of(data)) return false;
  push_back(data);
  return true;
}

bool LinkedList::remove(void* data) {
  for (ListNode* n = head_; n; n = n->next) {
    if (n->data == data) {
      list_unlink_node(this, n);
      return true;
    }
  }
  return false;
}

void* LinkedList::remove_at(std::uint32_t index, std::int32_t* found) {
  ListNode* n = head_;
  // An index past the end runs n to null: with two nodes, index 5 stops after two steps.
  for (std::uint32_t i = 0; n && i < index; ++i) n = n->next;
  if (!n) {
    if (found) *found = 0;
    return nullptr;
  }
  // The pointer is copied out first because unlinking deletes the node.
  void* data = n->data;
  list_unlink_node(this, n);
  if (found) *found = 1;
  return data;
}

bool LinkedList::index_of(void* data, std::uint32_t* index) const {
  std::uint32_t i = 0;
  for (ListNode* n = head_; n; n = n->next, ++i) {
    if (n->data == data) {
      if (index) *index = i;
      return true;
    }
  }
  return false;
}

void* LinkedList::pop_front() {
  if (!head_) return nullptr;
  void* data = head_->data;
  list_unlink_node(this, head_);
  return data;
}

void* LinkedList::pop_back() {
  if (!tail_) return nullptr;
  void* data = tail_->data;
  list_unlink_node(this, tail_);
  return data;
}

void* LinkedList::front() const { return head_ ? head_->data : nullptr; }

void* LinkedList::back() const { return tail_ ? tail_->data : nullptr; }

void* LinkedList::get(std::uint32_t index) const {
  ListNode* n = head_;
  for (std::uint32_t i = 0; n && i < index; ++i) n = n->next;
  return n ? n->data : nullptr;
}

void LinkedList::clear(void (*callback)(void*)) {
  ListNode* n = head_;
  while (n) {
    // The link is read before the callback and the delete, since n cannot be followed afterwards.
    ListNode* next = n->next;
    if (callback) callback(n->data);
    delete n;
    n = next;
  }
  head_ = tail_ = nullptr;
  count_ = 0;
}

// The node must belong to this list: a missing neighbour is taken to mean it is the list's own
// head or tail, and the count drops without a search.
void list_unlink_node(LinkedList* list, ListNode* node) {
  if (!list || !node) return;
  if (node->prev) node->prev->next = node->next;
  else list->head_ = node->next;
  if (node->next) node->next->prev = node->prev;
  else list->tail_ = node->prev;
  --list->count_;
  delete node;
}
