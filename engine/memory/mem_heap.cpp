#include "engine/memory/mem_heap.h"

#include <cstdlib>
#include <cstring>

#include "engine/platform/console.h"

MemHeap mem_heap;

namespace {

constexpr std::uint32_t HEADER = sizeof(MemNode_t);
// Largest request whose rounded size still fits the 28-bit size field.
constexpr std::size_t MAX_REQUEST = HEAP_SIZE_MASK - 143;

bool is_allocated(const MemNode_t* n) { return (n->size_word & ~HEAP_SIZE_MASK) == HEAP_ALLOCATED; }
std::uint32_t usable(const MemNode_t* n) { return n->size_word & HEAP_SIZE_MASK; }

[[noreturn]] void no_pool() {
  plt::console_write("Trying to use a NULL sequence list.\n");
  std::exit(-1);
}

// Shuts the process heap down once more at exit, after every static object
// built before this file's initialisation is gone.
struct HeapExitGuard {
  ~HeapExitGuard() { mem_heap.shutdown(heap_pool); }
} heap_exit_guard;

}  // namespace

MemNode_t* MemHeap::node(std::uint32_t offset) const {
  if (offset == 0) return nullptr;
  return reinterpret_cast<MemNode_t*>(pool_ + offset);
}

std::uint32_t MemHeap::offset_of(const MemNode_t* n) const {
  return n ? static_cast<std::uint32_t>(reinterpret_cast<const unsigned char*>(n) - pool_) : 0;
}

// The list as the walks see it: none once the heap is shut down, when the head
// block's size word no longer describes memory.
MemNode_t* MemHeap::head() const {
  if (!pool_ || shut_down_) return nullptr;
  std::uint32_t first;
  std::memcpy(&first, pool_, sizeof first);
  return node(first);
}

// Ends the process. The heap stops first, so the releases made by the exit
// handlers are ignored rather than reported again.
void MemHeap::fail(const char* message) const {
  shut_down_ = true;
  plt::console_write(message);
  std::exit(-1);
}

// A header must lie wholly inside the pool, past the head word.
void MemHeap::check_node(const MemNode_t* n) const {
  std::uint32_t off = offset_of(n);
  if (off < sizeof(std::uint32_t) || off > pool_size_ - HEADER) fail("FATAL: Heap corrupt, node outside the heap\n");
}

void* MemHeap::init(void* pool, std::size_t size) {
  if (pool_) return pool_;
  category_index = HEAP_CATEGORY_SLOTS;
  plt::console_printf("MemNode_t * = %d\n", static_cast<int>(HEADER));
  if (size < HEAP_MIN_POOL || !pool) no_pool();
  if (size > HEAP_MAX_POOL) size = HEAP_MAX_POOL;

  auto* bytes = static_cast<unsigned char*>(pool);
  const std::uint32_t fill = 0xDEADBEEF;
  for (std::size_t i = 0; i + 4 <= size; i += 4) std::memcpy(bytes + i, &fill, 4);

  const auto base = reinterpret_cast<std::uintptr_t>(bytes);
  const std::uintptr_t first = ((base + 159) & ~static_cast<std::uintptr_t>(HEAP_ALIGNMENT - 1)) - HEADER;
  pool_ = bytes;
  pool_size_ = static_cast<std::uint32_t>(size);
  shut_down_ = false;
  const auto first_off = static_cast<std::uint32_t>(first - base);
  std::memcpy(pool_, &first_off, sizeof first_off);
  MemNode_t* h = node(first_off);
  h->prev = 0;
  h->next = 0;
  h->size_word = pool_size_ - (first_off + HEADER);
  plt::console_printf("Mem heap begin: %x\n", static_cast<unsigned>(first));
  return pool_;
}

void* MemHeap::alloc(std::size_t n) {
  if (!pool_) no_pool();
  if (shut_down_) {
    plt::console_write("not enough memory\n");
    return nullptr;
  }
  if (n > MAX_REQUEST) {
    plt::console_write("Not enough memory\n");
    return nullptr;
  }
  const auto need = static_cast<std::uint32_t>(((n + 143) & ~static_cast<std::size_t>(127)) - 16);

  MemNode_t* cand = nullptr;
  for (MemNode_t* b = head(); b; b = node(b->next)) {
    check_node(b);
    if (is_allocated(b)) continue;
    if (usable(b) == need) {
      cand = b;
      break;
    }
    if (!cand || usable(cand) < need || (usable(b) >= need && usable(b) < usable(cand))) cand = b;
  }
  if (!cand) {
    plt::console_write("not enough memory\n");
    return nullptr;
  }
  if (usable(cand) < need) {
    plt::console_write("Not enough memory\n");
    return nullptr;
  }

  const std::uint32_t rest = usable(cand) - need;
  if (rest >= 144) {
    const std::uint32_t cand_off = offset_of(cand);
    const std::uint32_t split_off = cand_off + HEADER + need;
    MemNode_t* s = node(split_off);
    s->prev = cand_off;
    s->next = cand->next;
    s->size_word = rest - HEADER;
    if (MemNode_t* after = node(cand->next)) after->prev = split_off;
    cand->next = split_off;
    cand->size_word = need | HEAP_ALLOCATED;
  } else {
    cand->size_word = usable(cand) | HEAP_ALLOCATED;
  }
  add_to_category(static_cast<std::int32_t>(usable(cand)));
  return reinterpret_cast<unsigned char*>(cand) + HEADER;
}

void MemHeap::free(void* p) {
  if (!p || shut_down_) return;
  if (!contains(p)) fail("Trying to free an invalid ptr\n");
  auto* h = reinterpret_cast<MemNode_t*>(static_cast<unsigned char*>(p) - HEADER);
  MemNode_t* b = head();
  while (b && b != h) {
    check_node(b);
    b = node(b->next);
  }
  // Not a block of this heap, or a block that is already free.
  if (!b || !is_allocated(h)) fail("Trying to free an invalid ptr\n");
  sub_from_category(static_cast<std::int32_t>(usable(h)));

  MemNode_t* prev = node(h->prev);
  if (prev && !is_allocated(prev)) {
    prev->size_word = usable(prev) + usable(h) + HEADER;
    prev->next = h->next;
    h = prev;
  }
  MemNode_t* next = node(h->next);
  if (next && !is_allocated(next)) {
    h->size_word = (h->size_word & ~HEAP_SIZE_MASK) | (usable(h) + usable(next) + HEADER);
    h->next = next->next;
  }
  if (MemNode_t* after = node(h->next)) after->prev = offset_of(h);
  h->size_word &= HEAP_SIZE_MASK;
}

std::uint32_t MemHeap::usable_size(const void* p) const {
  if (!p || !contains(p)) return 0;
  const auto* h = reinterpret_cast<const MemNode_t*>(static_cast<const unsigned char*>(p) - HEADER);
  return usable(h);
}

void* MemHeap::realloc(void* p, std::size_t n) {
  if (!p || n == 0) return p;
  if (!shut_down_ && !contains(p)) fail("Trying to free an invalid ptr\n");
  const std::uint32_t old_size = usable_size(p);
  if (old_size >= n) return p;
  void* q = alloc(n);
  if (!q) return nullptr;
  copy(q, p, old_size);
  free(p);
  return q;
}

std::size_t MemHeap::copy(void* destination, const void* source, std::size_t n) {
  auto* d = static_cast<unsigned char*>(destination);
  const auto* s = static_cast<const unsigned char*>(source);
  std::size_t done = 0;
  if ((reinterpret_cast<std::uintptr_t>(d) & 3) == 0 && (reinterpret_cast<std::uintptr_t>(s) & 3) == 0) {
    done = n & ~static_cast<std::size_t>(3);
    std::memcpy(d, s, done);
  }
  for (; done < n; ++done) d[done] = s[done];
  return n;
}

void MemHeap::shutdown(void* pool) {
  if (!pool_ || pool != pool_) return;
  std::uint32_t first;
  std::memcpy(&first, pool_, sizeof first);
  if (MemNode_t* h = node(first)) {
    h->prev = 0;
    h->next = 0;
    h->size_word = 0xFFFFFFFF;
  }
  shut_down_ = true;
}

bool MemHeap::contains(const void* p) const {
  const auto* b = static_cast<const unsigned char*>(p);
  return pool_ && b >= pool_ && b < pool_ + pool_size_;
}

std::uint32_t MemHeap::free_bytes() const {
  std::uint32_t total = 0;
  for (MemNode_t* b = head(); b; b = node(b->next)) {
    check_node(b);
    if (!is_allocated(b)) total += usable(b);
  }
  return total;
}

void MemHeap::verify() const {
  int nodes = 0, alloc_count = 0, alloc_bytes = 0, free_count = 0, free_total = 0;
  for (MemNode_t* b = head(); b; b = node(b->next)) {
    check_node(b);
    MemNode_t* next = node(b->next);
    if (next) {
      check_node(next);
      if (next->prev != offset_of(b)) fail("FATAL: Heap not correct, linked list not linked forward & backwards\n");
    }
    ++nodes;
    if (is_allocated(b)) {
      ++alloc_count;
      alloc_bytes += static_cast<int>(usable(b));
    } else {
      ++free_count;
      free_total += static_cast<int>(usable(b));
    }
  }
  plt::console_printf("Number of nodes: %d, allocated:%d (%d), free: %d (%d)\n", nodes, alloc_count,
                      alloc_bytes, free_count, free_total);
}

void MemHeap::dump() const {
  for (int pass = 0; pass < 2; ++pass) {
    const bool want_allocated = pass == 0;
    int position = 0, total = 0;
    for (MemNode_t* b = head(); b; b = node(b->next)) {
      check_node(b);
      MemNode_t* next = node(b->next);
      if (next) {
        check_node(next);
        if (next->prev != offset_of(b)) fail("FATAL: Heap not correct, linked list not linked forward & backwards\n");
      }
      ++position;
      if (is_allocated(b) != want_allocated) continue;
      const int size = static_cast<int>(usable(b));
      total += size;
      plt::console_printf(want_allocated ? "Node %d - ALLOC\n\tsize: %d ( %d )\n\ttotal: %d ( %d )\n"
                                         : "Node %d - FREE\n\tsize: %d ( %d )\n\ttotal: %d ( %d )\n",
                          position, size, size >> 10, total, total / 1024);
    }
  }
  verify();
}

std::int32_t* MemHeap::current_counter() const {
  if (category_index < 0 || category_index >= HEAP_CATEGORY_SLOTS) return nullptr;
  return category_counters[category_index];
}

void MemHeap::add_to_category(std::int32_t n) {
  if (std::int32_t* c = current_counter())
    *c = static_cast<std::int32_t>(static_cast<std::uint32_t>(*c) + static_cast<std::uint32_t>(n));
}

void MemHeap::sub_from_category(std::int32_t n) {
  if (std::int32_t* c = current_counter())
    *c = static_cast<std::int32_t>(static_cast<std::uint32_t>(*c) - static_cast<std::uint32_t>(n));
}

bool MemHeap::push_category(std::int32_t* counter) {
  if (category_index <= 0 || category_index > HEAP_CATEGORY_SLOTS) return false;
  --category_index;
  category_counters[category_index] = counter;
  return true;
}

bool MemHeap::pop_category(const std::int32_t* counter) {
  if (category_index < 0 || category_index >= HEAP_CATEGORY_SLOTS) return false;
  if (category_counters[category_index] != counter) return false;
  category_counters[category_index] = nullptr;
  ++category_index;
  return true;
}

void* heap_create_if_absent() {
  if (!heap_pool) {
    heap_pool = std::malloc(HEAP_POOL_SIZE);
    mem_heap.init(heap_pool, HEAP_POOL_SIZE);
  }
  return heap_pool;
}
