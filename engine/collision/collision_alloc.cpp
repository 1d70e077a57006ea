/*
 * Takes storage from the global heap; once the countdown reaches 0, every later request fails
 * until it is set again.
 */
#include "engine/collision/collision_alloc.h"

#include <new>

namespace {
long fail_countdown = -1;
}

void* collision_alloc(std::size_t bytes) {
  if (fail_countdown >= 0) {
    if (fail_countdown == 0) return nullptr;
    --fail_countdown;
  }
  return ::operator new(bytes == 0 ? 1 : bytes, std::nothrow);
}

void collision_free(void* p) { ::operator delete(p); }

void collision_fail_allocation_after(long n) { fail_countdown = n; }
