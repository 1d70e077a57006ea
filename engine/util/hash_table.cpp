/*
 * Maps integer keys to integer values with chains of heap-allocated entries, one list per bucket.
 * Each lookup or removal reduces the key to its bucket and walks that list from the head, so among
 * equal keys the oldest entry comes first.
 */
#include "engine/util/hash_table.h"

#include "engine/system/base/fatal_error.h"

HashTable::HashTable(std::int32_t bucket_count) {
  if (bucket_count < 1) fatal_error("util/hash_table", 7, "A hash table needs at least one bucket.\n");
  bucket_count_ = bucket_count;
  buckets_ = new LinkedList[static_cast<std::size_t>(bucket_count)];
}

HashTable::~HashTable() {
  // The entries belong to the table alone; release them with their nodes.
  for (std::int32_t b = 0; b < bucket_count_; ++b)
    buckets_[b].clear([](void* entry) { delete static_cast<HashEntry*>(entry); });
  delete[] buckets_;
}

std::uint32_t HashTable::bucket_index(std::int32_t key) const {
  // Widened first, because the magnitude of the smallest 32-bit key does not fit in 32 signed
  // bits. With 5 buckets, keys 7 and -7 both land in bucket 2.
  const std::int64_t k = key;
  const auto magnitude = static_cast<std::uint64_t>(k < 0 ? -k : k);
  return static_cast<std::uint32_t>(magnitude % static_cast<std::uint64_t>(bucket_count_));
}

std::int32_t HashTable::insert(std::int32_t value, std::int32_t key) {
  buckets_[bucket_index(key)].push_back(new HashEntry{key, value});
  return ++count_;
}

std::int32_t HashTable::find(std::int32_t key) const {
  const LinkedList& bucket = buckets_[bucket_index(key)];
  for (ListNode* n = bucket.head(); n; n = n->next) {
    const auto* e = static_cast<const HashEntry*>(n->data);
    if (e->key == key) return e->value;
  }
  // A stored value of 0 looks the same as a missing key.
  return 0;
}

std::int32_t HashTable::remove(std::int32_t key) {
  LinkedList& bucket = buckets_[bucket_index(key)];
  for (ListNode* n = bucket.head(); n; n = n->next) {
    auto* e = static_cast<HashEntry*>(n->data);
    if (e->key != key) continue;
    // Copied before the entry is deleted.
    const std::int32_t value = e->value;
    list_unlink_node(&bucket, n);
    delete e;
    --count_;
    return value;
  }
  return 0;
}

bool HashTable::remove_entry(std::int32_t value, std::int32_t key) {
  LinkedList& bucket = buckets_[bucket_index(key)];
  for (ListNode* n = bucket.head(); n; n = n->next) {
    auto* e = static_cast<HashEntry*>(n->data);
    // The key only picks the bucket; the match is by value alone.
    if (e->value != value) continue;
    list_unlink_node(&bucket, n);
    delete e;
    --count_;
    return true;
  }
  return false;
}
