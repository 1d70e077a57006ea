#pragma once
// Storage of the collision library: the global heap without exceptions, so an
// exhausted heap is an ordinary false result. A countdown lets tests make the
// Nth allocation fail.

#include <cstddef>
#include <new>

void* collision_alloc(std::size_t bytes);
void collision_free(void* p);

// Objects made in collision storage; null when the allocation fails.
template <typename T, typename... Args>
T* collision_new(Args&&... args) {
  void* p = collision_alloc(sizeof(T));
  if (p == nullptr) return nullptr;
  return new (p) T(static_cast<Args&&>(args)...);
}

template <typename T>
void collision_delete(T* p) {
  if (p == nullptr) return;
  p->~T();
  collision_free(p);
}

// Test hook: the allocation after `n` more succeed fails (n < 0: never).
void collision_fail_allocation_after(long n);
