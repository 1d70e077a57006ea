#pragma once
// Growable array of the collision library: insertion order or ascending
// unsigned 32-bit key order, over pointers or {key, pointer} entries.

#include "engine/collision/collision_alloc.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

struct SortedArrayEntry {
  std::uint32_t key;
  void* value;
};

namespace sorted_array_detail {
inline std::uint64_t key_of(const SortedArrayEntry& e) { return e.key; }
// Pointer elements are keyed by their address (full width, so no truncation).
template <typename P>
inline std::uint64_t key_of(P* p) {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
}
template <typename T>
concept Keyed = requires(const T& e) {
  key_of(e);
};
}  // namespace sorted_array_detail

template <typename T>
class SortedArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  explicit SortedArray(bool sorted) : sorted_(sorted) {}
  ~SortedArray() { release(); }
  SortedArray(const SortedArray&) = delete;
  SortedArray& operator=(const SortedArray&) = delete;

  bool reserve(std::uint32_t n) {
    if (capacity_ >= n) return true;
    T* storage = static_cast<T*>(collision_alloc(static_cast<std::size_t>(n) * sizeof(T)));
    if (storage == nullptr) return false;
    if (count_ != 0) std::memcpy(static_cast<void*>(storage), data_, count_ * sizeof(T));
    collision_free(data_);
    data_ = storage;
    capacity_ = n;
    return true;
  }

  bool insert(const T& element) {
    if (count_ == capacity_) {
      if (count_ == UINT32_MAX || !reserve(count_ + 1)) return false;
    }
    std::uint32_t pos = count_;
    if constexpr (sorted_array_detail::Keyed<T>) {
      if (sorted_) pos = sorted_position(element);
    }
    if (pos != count_)
      std::memmove(static_cast<void*>(data_ + pos + 1), data_ + pos, (count_ - pos) * sizeof(T));
    data_[pos] = element;
    ++count_;
    return true;
  }

 private:
  // After every element whose key is not above the new one.
  std::uint32_t sorted_position(const T& element) const {
    const std::uint64_t key = sorted_array_detail::key_of(element);
    std::uint32_t pos = 0;
    while (pos < count_ && key >= sorted_array_detail::key_of(data_[pos])) ++pos;
    return pos;
  }

 public:
  // Index of an element with the key, or -1.
  std::int32_t find(std::uint32_t key) const requires sorted_array_detail::Keyed<T> {
    if (count_ == 0) return -1;
    if (!sorted_) {
      for (std::uint32_t i = 0; i < count_; ++i)
        if (sorted_array_detail::key_of(data_[i]) == key) return static_cast<std::int32_t>(i);
      return -1;
    }
    std::int64_t lo = 0;
    std::int64_t hi = static_cast<std::int64_t>(count_) - 1;
    while (lo <= hi) {
      const std::int64_t mid = (lo + hi) / 2;
      const std::uint64_t k = sorted_array_detail::key_of(data_[mid]);
      if (key == k) return static_cast<std::int32_t>(mid);
      if (key < k) hi = mid - 1;
      else lo = mid + 1;
    }
    return -1;
  }

  // Drops the last element (its storage stays).
  void pop_back() {
    if (count_ != 0) --count_;
  }

  // Empties the array and gives its storage back.
  void release() {
    collision_free(data_);
    data_ = nullptr;
    count_ = 0;
    capacity_ = 0;
  }

  std::uint32_t count() const { return count_; }
  std::uint32_t capacity() const { return capacity_; }
  bool is_sorted() const { return sorted_; }
  T& operator[](std::uint32_t i) { return data_[i]; }
  const T& operator[](std::uint32_t i) const { return data_[i]; }
  T* data() { return data_; }
  const T* data() const { return data_; }

 private:
  std::uint32_t count_ = 0;
  std::uint32_t capacity_ = 0;
  T* data_ = nullptr;
  bool sorted_;
};
