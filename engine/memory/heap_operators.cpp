// The game's global allocation and release operators, over the engine heap.
// The heap is created on the first allocation. A lock keeps the heap whole
// when a platform library allocates from a thread of its own; it is recursive
// because a fatal report exits from inside the heap, and the exit handlers
// release memory on the same thread. After the heap
// is shut down (static objects destroyed at exit), allocations come from
// malloc and releases of heap blocks are ignored.

#include <cstdlib>
#include <mutex>
#include <new>

#include "engine/memory/mem_heap.h"

namespace {

constinit std::recursive_mutex heap_lock;

void* heap_new(std::size_t n) {
  std::lock_guard<std::recursive_mutex> guard(heap_lock);
  if (mem_heap.is_shut_down()) return std::malloc(n ? n : 1);
  heap_create_if_absent();
  return mem_heap.alloc(n);
}

void* heap_new_aligned(std::size_t n, std::align_val_t align) {
  const auto a = static_cast<std::size_t>(align);
  if (a <= HEAP_ALIGNMENT) return heap_new(n);
  // Wider than the heap's own alignment: outside the heap.
  const std::size_t rounded = (n + a - 1) / a * a;
  return std::aligned_alloc(a, rounded ? rounded : a);
}

void heap_delete(void* p) {
  if (!p) return;
  std::lock_guard<std::recursive_mutex> guard(heap_lock);
  if (!mem_heap.contains(p) && (mem_heap.is_shut_down() || !mem_heap.pool())) {
    std::free(p);
    return;
  }
  mem_heap.free(p);
}

void heap_delete_aligned(void* p, std::align_val_t align) {
  if (!p) return;
  if (static_cast<std::size_t>(align) > HEAP_ALIGNMENT) {
    std::free(p);
    return;
  }
  heap_delete(p);
}

void* or_throw(void* p) {
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t n) { return or_throw(heap_new(n)); }
void* operator new[](std::size_t n) { return or_throw(heap_new(n)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return heap_new(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return heap_new(n); }
void* operator new(std::size_t n, std::align_val_t a) { return or_throw(heap_new_aligned(n, a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return or_throw(heap_new_aligned(n, a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return heap_new_aligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return heap_new_aligned(n, a);
}

void operator delete(void* p) noexcept { heap_delete(p); }
void operator delete[](void* p) noexcept { heap_delete(p); }
void operator delete(void* p, std::size_t) noexcept { heap_delete(p); }
void operator delete[](void* p, std::size_t) noexcept { heap_delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { heap_delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { heap_delete(p); }
void operator delete(void* p, std::align_val_t a) noexcept { heap_delete_aligned(p, a); }
void operator delete[](void* p, std::align_val_t a) noexcept { heap_delete_aligned(p, a); }
void operator delete(void* p, std::size_t, std::align_val_t a) noexcept { heap_delete_aligned(p, a); }
void operator delete[](void* p, std::size_t, std::align_val_t a) noexcept { heap_delete_aligned(p, a); }
void operator delete(void* p, std::align_val_t a, const std::nothrow_t&) noexcept {
  heap_delete_aligned(p, a);
}
void operator delete[](void* p, std::align_val_t a, const std::nothrow_t&) noexcept {
  heap_delete_aligned(p, a);
}
