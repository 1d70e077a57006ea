#pragma once
// Integer keys and values in buckets of linked lists; duplicate keys allowed.
// An entry lives in bucket |key| mod bucket count.

#include <cstdint>

#include "engine/util/linked_list.h"

struct HashEntry {
  std::int32_t key;
  std::int32_t value;
};

class HashTable {
 public:
  // A bucket count below 1 is refused with fatal_error.
  explicit HashTable(std::int32_t bucket_count);
  // Destroys the bucket lists; the entries are not released.
  ~HashTable();

  HashTable(const HashTable&) = delete;
  HashTable& operator=(const HashTable&) = delete;

  // |key| mod bucket count, computed in 64 bits so every key has a bucket.
  std::uint32_t bucket_index(std::int32_t key) const;
  // New entry at the tail of its bucket; returns the new count.
  std::int32_t insert(std::int32_t value, std::int32_t key);
  // Value of the first entry with the key; 0 when there is none.
  std::int32_t find(std::int32_t key) const;
  // Removes the first entry with the key and returns its value; 0 when none.
  std::int32_t remove(std::int32_t key);
  // In the key's bucket, removes the first entry with the value.
  bool remove_entry(std::int32_t value, std::int32_t key);

  std::int32_t count() const { return count_; }
  std::int32_t bucket_count() const { return bucket_count_; }

 private:
  std::int32_t count_ = 0;
  std::int32_t bucket_count_ = 0;
  LinkedList* buckets_ = nullptr;
};
