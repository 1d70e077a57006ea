/*
 * Serves variable-size allocations from one pool, tiled by an address-ordered, doubly linked list
 * of blocks with headers. alloc takes the smallest free block that fits, splitting off a large
 * enough remainder; free merges the block with free neighbours and indexes the result. Free blocks
 * sit in a bitmap for the smallest size, in one treap per regular size, or in a single treap for
 * the other sizes. Size selects the index, so a block must leave its index before its size
 * changes. init must come before alloc; after shutdown, alloc returns null and free does nothing.
 */
#include "engine/memory/mem_heap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/platform/console.h"

MemHeap mem_heap;

namespace {

constexpr std::uint32_t HEADER = sizeof(MemNode_t);
// Largest request whose rounded size still fits the 28-bit size field.
constexpr std::size_t MAX_REQUEST = HEAP_SIZE_MASK - 143;

// The low 28 bits of size_word hold the usable size and the bits above hold the state; a block
// whose upper bits differ from HEAP_ALLOCATED counts as free.
bool is_allocated(const MemNode_t* n) { return (n->size_word & ~HEAP_SIZE_MASK) == HEAP_ALLOCATED; }
std::uint32_t usable(const MemNode_t* n) { return n->size_word & HEAP_SIZE_MASK; }

constexpr std::uint32_t FILL = 0xDEADBEEF;
// Usable bytes of the smallest class, kept in the slot bitmap.
constexpr std::uint32_t SMALL = HEAP_ALIGNMENT - HEADER;
constexpr std::uint32_t SLOT_SHIFT = 7;
static_assert(std::uint32_t{1} << SLOT_SHIFT == HEAP_ALIGNMENT);

// A bijective mix of a block's offset: the treap priority of its node.
std::uint32_t priority(std::uint32_t x) {
  // Xor-shifts and multiplications by odd constants are invertible modulo 2^32, so two offsets
  // never share a priority. The treap's shape therefore depends on which blocks it holds, not on
  // the order they arrived.
  x ^= x >> 16;
  x *= 0x85EBCA6Bu;
  x ^= x >> 13;
  x *= 0xC2B2AE35u;
  x ^= x >> 16;
  return x;
}

// Sizes 128k + 112 below the last bin have a bin of their own.
bool has_bin(std::uint32_t size) { return (size & 127) == 112 && (size >> 7) < HEAP_BINS; }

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

// Marks a free block of the smallest size. There is one bit per 128-byte slot, and each higher
// level has one bit per 64-bit word below it, set while that word is non-zero. Slot 70 (first_ +
// 8960) sets bit 6 of slot word 1, bit 1 of summary word 0, bit 0 of top word 0 and root bit 0.
inline void MemHeap::slot_set(std::uint32_t offset) {
  const std::uint32_t slot = (offset - first_) >> SLOT_SHIFT;
  slot_bits_[slot >> 6] |= std::uint64_t{1} << (slot & 63);
  slot_summary_[slot >> 12] |= std::uint64_t{1} << ((slot >> 6) & 63);
  slot_top_[slot >> 18] |= std::uint64_t{1} << ((slot >> 12) & 63);
  slot_root_ |= std::uint64_t{1} << (slot >> 18);
}

MemNode_t* MemHeap::node(std::uint32_t offset) const {
  // Offset 0 holds the head word, so no header can start there and 0 is free to mean no node.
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
  if (off < sizeof(std::uint32_t) || off > pool_size_ - HEADER)
    fail("FATAL: Heap corrupt, node outside the heap\n");
}

void* MemHeap::init(void* pool, std::size_t size) {
  if (pool_) return pool_;
  // The category stack grows downward, so an index of HEAP_CATEGORY_SLOTS means it is empty.
  category_index = HEAP_CATEGORY_SLOTS;
  plt::console_printf("MemNode_t * = %d\n", static_cast<int>(HEADER));
  if (size < HEAP_MIN_POOL || !pool) no_pool();
  if (size > HEAP_MAX_POOL) size = HEAP_MAX_POOL;

  auto* bytes = static_cast<unsigned char*>(pool);
  const auto base = reinterpret_cast<std::uintptr_t>(bytes);
  // Places the first header 16 bytes before a 128-byte boundary, 16 to 143 bytes into the pool,
  // which leaves room for the head word. A base of 0x1000 gives 0x1080 - 16 = 0x1070, offset 112.
  const std::uintptr_t first = ((base + 159) & ~static_cast<std::uintptr_t>(HEAP_ALIGNMENT - 1)) - HEADER;
  pool_ = bytes;
  pool_size_ = static_cast<std::uint32_t>(size);
  filled_to_ = 0;
  // The fill must run ahead of header writes: a later call resumes at filled_to_ and would
  // overwrite a header placed beyond it.
  fill_to(std::uint64_t{first - base} + HEADER + sizeof(FreeNode));
  shut_down_ = false;
  const auto first_off = static_cast<std::uint32_t>(first - base);
  std::memcpy(pool_, &first_off, sizeof first_off);
  MemNode_t* h = node(first_off);
  h->prev = 0;
  h->next = 0;
  // The whole remainder starts as one free block, its size excluding the header.
  h->size_word = pool_size_ - (first_off + HEADER);
  first_ = first_off;
  free_count_ = 0;
  odd_root_ = 0;
  bin_summary_ = 0;
  for (std::uint64_t& w : bin_bits_) w = 0;
  for (std::uint32_t& b : bins_) b = 0;
  std::memset(slot_bits_, 0, sizeof slot_bits_);
  std::memset(slot_summary_, 0, sizeof slot_summary_);
  std::memset(slot_top_, 0, sizeof slot_top_);
  slot_root_ = 0;
  index_insert(first_off, h->size_word);
  plt::console_printf("Mem heap begin: %x\n", static_cast<unsigned>(first));
  return pool_;
}

// The fill, 32-bit words from the pool's start, up to the word holding the
// byte before `end`.
void MemHeap::fill_to(std::uint64_t end) {
  end = std::min<std::uint64_t>(end, pool_size_);
  // Filling resumes where the last call stopped, so an end already passed does nothing. Up to
  // three trailing bytes stay unfilled when the pool size is not a multiple of 4.
  while (filled_to_ < end && std::uint64_t{filled_to_} + 4 <= pool_size_) {
    std::memcpy(pool_ + filled_to_, &FILL, 4);
    filled_to_ += 4;
  }
}

void* MemHeap::alloc(std::size_t n) {
  if (!pool_) no_pool();
  if (shut_down_) {
    plt::console_write("not enough memory\n");
    return nullptr;
  }
  // Tested before rounding, so that n + 143 cannot wrap and the rounded size cannot spill into the
  // state bits.
  if (n > MAX_REQUEST) {
    plt::console_write("Not enough memory\n");
    return nullptr;
  }
  // Rounds to 128k + 112, so that with the 16-byte header the next block's data is again
  // 128-aligned. Requests of 0 to 112 bytes give 112, and 113 gives 240.
  const auto need = static_cast<std::uint32_t>(((n + 143) & ~static_cast<std::size_t>(127)) - 16);

  // A block of exactly the need's size is the best fit: the lowest address
  // of its bin, taken straight off the bin's left spine.
  std::uint32_t cand_off = need == SMALL ? take_lowest_slot() : take_exact(need);
  if (!cand_off) {
    // index_find only looks, so the block is removed separately; the two take functions above have
    // already unlinked theirs.
    cand_off = index_find(need);
    if (!cand_off) {
      // The lower-case message means no free block is left at all, the capitalised one that none
      // is large enough.
      plt::console_write(free_count_ == 0 ? "not enough memory\n" : "Not enough memory\n");
      return nullptr;
    }
    index_remove(cand_off, usable(node(cand_off)));
  }
  MemNode_t* cand = node(cand_off);

  const std::uint32_t rest = usable(cand) - need;
  // A smaller rest stays with the block. From 368 usable bytes, a need of 112 leaves 256 and
  // splits off a free block of 240; from 240 it leaves 128, and the caller gets all 240.
  if (rest >= 144) {
    const std::uint32_t split_off = cand_off + HEADER + need;
    // Covers the new block's header and tree node before either is written, and with them the data
    // being handed out.
    fill_to(std::uint64_t{split_off} + HEADER + sizeof(FreeNode));
    MemNode_t* s = node(split_off);
    s->prev = cand_off;
    s->next = cand->next;
    s->size_word = rest - HEADER;
    if (MemNode_t* after = node(cand->next)) after->prev = split_off;
    cand->next = split_off;
    cand->size_word = need | HEAP_ALLOCATED;
    index_insert(split_off, rest - HEADER);
  } else {
    fill_to(std::uint64_t{cand_off} + HEADER + usable(cand));
    cand->size_word = usable(cand) | HEAP_ALLOCATED;
  }
  // Counts the block's usable size rather than the bytes requested; free subtracts the same
  // measure.
  add_to_category(static_cast<std::int32_t>(usable(cand)));
  return reinterpret_cast<unsigned char*>(cand) + HEADER;
}

void MemHeap::free(void* p) {
  if (!p || shut_down_) return;
  // Not a block of this heap, or a block that is already free.
  if (!is_block_data(p)) fail("Trying to free an invalid ptr\n");
  auto* h = reinterpret_cast<MemNode_t*>(static_cast<unsigned char*>(p) - HEADER);
  // Must come before merging, while the header still gives this block's own size.
  sub_from_category(static_cast<std::int32_t>(usable(h)));

  MemNode_t* prev = node(h->prev);
  // Two free blocks are never neighbours, because each release merges both ways, so one look on
  // either side is enough.
  if (prev && !is_allocated(prev)) {
    index_remove(h->prev, usable(prev));
    // The absorbed header becomes usable space: two blocks of 112 make one of 112 + 112 + 16 =
    // 240.
    prev->size_word = usable(prev) + usable(h) + HEADER;
    prev->next = h->next;
    h = prev;
  }
  MemNode_t* next = node(h->next);
  if (next && !is_allocated(next)) {
    index_remove(h->next, usable(next));
    // The state bits are carried over here; they are cleared below, once both merges are done.
    h->size_word = (h->size_word & ~HEAP_SIZE_MASK) | (usable(h) + usable(next) + HEADER);
    h->next = next->next;
  }
  // The block after the merged range still points back at an absorbed header and must be relinked
  // to the surviving one.
  if (MemNode_t* after = node(h->next)) after->prev = offset_of(h);
  h->size_word &= HEAP_SIZE_MASK;
  if (usable(h) == SMALL) {
    // The common small record: straight into the slot bitmap.
    slot_set(offset_of(h));
    ++free_count_;
    return;
  }
  index_insert(offset_of(h), usable(h));
}

// Checks a pointer in constant time, without walking the list: it must be aligned, its header
// marked allocated, its end must meet the next header or the pool's end, and both neighbours must
// link back. A freed block fails the state test.
inline bool MemHeap::is_block_data(const void* p) const {
  if (!contains(p) || (reinterpret_cast<std::uintptr_t>(p) & (HEAP_ALIGNMENT - 1)) != 0) return false;
  const auto at = static_cast<std::uint32_t>(static_cast<const unsigned char*>(p) - pool_) - HEADER;
  if (at < first_) return false;
  const MemNode_t* h = node(at);
  if (!is_allocated(h)) return false;
  const std::uint64_t end = std::uint64_t{at} + HEADER + usable(h);
  if (h->next == 0) {
    if (end != pool_size_) return false;
  } else {
    // The bounds are tested before the next header is read, so that read stays inside the pool.
    if (h->next != end || end > pool_size_ - HEADER || node(h->next)->prev != at) return false;
  }
  if (h->prev == 0) return at == first_;
  // A header before this one, 16 bytes before 128-aligned data.
  if (h->prev < first_ || h->prev >= at || ((h->prev - first_) & (HEAP_ALIGNMENT - 1)) != 0) return false;
  const MemNode_t* before = node(h->prev);
  return before->next == at && std::uint64_t{h->prev} + HEADER + usable(before) == at;
}

// The free-block index.

// A node link that leaves the pool means free data was written to.
MemHeap::FreeNode* MemHeap::free_node(std::uint32_t offset) const {
  if (offset < first_ || offset > pool_size_ - HEADER - sizeof(FreeNode))
    fail("FATAL: Heap corrupt, free block index outside the heap\n");
  return reinterpret_cast<FreeNode*>(pool_ + offset + HEADER);
}

// Size 240 goes to bin 1 and 368 to bin 2. The odd tree takes sizes at or past the last bin and
// those not of the form 128k + 112, such as a final block cut by the pool's end.
std::uint32_t* MemHeap::bin_root(std::uint32_t size) {
  return has_bin(size) ? &bins_[size >> 7] : &odd_root_;
}

// A block too small for any request (only the first block of a tiny pool)
// is counted but not indexed: it may not even hold a node.
void MemHeap::index_insert(std::uint32_t offset, std::uint32_t size) {
  if (size < SMALL) {
    ++free_count_;
    return;
  }
  if (size == SMALL) {
    slot_set(offset);
    ++free_count_;
    return;
  }
  FreeNode* x = free_node(offset);
  x->size = size;
  const std::uint32_t rank = priority(offset);
  // Orders nodes by size, then by address, so the leftmost node is the smallest block and, among
  // equals, the lowest.
  auto before = [this, size, offset](std::uint32_t t) {
    const std::uint32_t ts = free_node(t)->size;
    return ts < size || (ts == size && t < offset);
  };
  // Down to the first node of lower priority, then split its subtree around x.
  std::uint32_t* link = bin_root(size);
  while (*link && priority(*link) > rank) {
    FreeNode* t = free_node(*link);
    link = before(*link) ? &t->right : &t->left;
  }
  std::uint32_t t = *link;
  std::uint32_t* l = &x->left;
  std::uint32_t* r = &x->right;
  // l and r are the open links for the next smaller and next larger part. Each step hangs a node
  // on one of them and continues into the child that may still hold keys from the other side.
  while (t) {
    FreeNode* n = free_node(t);
    if (before(t)) {
      *l = t;
      l = &n->right;
      t = n->right;
    } else {
      *r = t;
      r = &n->left;
      t = n->left;
    }
  }
  *l = *r = 0;
  *link = offset;
  if (has_bin(size)) {
    const std::uint32_t c = size >> 7;
    bin_bits_[c >> 6] |= std::uint64_t{1} << (c & 63);
    bin_summary_ |= std::uint64_t{1} << (c >> 6);
  }
  ++free_count_;
}

// The size must be the one the block was inserted with, because it selects the index and steers
// the descent.
void MemHeap::index_remove(std::uint32_t offset, std::uint32_t size) {
  if (size < SMALL) {
    --free_count_;
    return;
  }
  if (size == SMALL) {
    if (!slot_clear(offset)) fail("FATAL: Heap corrupt, free block missing from the index\n");
    --free_count_;
    return;
  }
  std::uint32_t* link = bin_root(size);
  while (*link && *link != offset) {
    const std::uint32_t t = *link;
    FreeNode* n = free_node(t);
    const bool before = n->size < size || (n->size == size && t < offset);
    link = before ? &n->right : &n->left;
  }
  if (!*link) fail("FATAL: Heap corrupt, free block missing from the index\n");
  // Merge the two subtrees of the removed node in its place.
  FreeNode* x = free_node(offset);
  std::uint32_t a = x->left, b = x->right;
  // All keys under a come before those under b, so the root with the higher priority stays on top
  // and the other tree merges into its inner side.
  while (a && b) {
    if (priority(a) > priority(b)) {
      *link = a;
      link = &free_node(a)->right;
      a = *link;
    } else {
      *link = b;
      link = &free_node(b)->left;
      b = *link;
    }
  }
  *link = a ? a : b;
  // Puts the fill pattern back over the three node words, so that index data does not remain in
  // the block.
  std::memcpy(&x->left, &FILL, 4);
  std::memcpy(&x->right, &FILL, 4);
  std::memcpy(&x->size, &FILL, 4);
  if (has_bin(size)) {
    const std::uint32_t c = size >> 7;
    // A bin's bit goes only when its tree is empty, and the summary bit only when the whole word
    // is; index_find relies on set bits having blocks behind them.
    if (!bins_[c]) {
      bin_bits_[c >> 6] &= ~(std::uint64_t{1} << (c & 63));
      if (!bin_bits_[c >> 6]) bin_summary_ &= ~(std::uint64_t{1} << (c >> 6));
    }
  }
  --free_count_;
}

bool MemHeap::slot_clear(std::uint32_t offset) {
  if (offset < first_ || ((offset - first_) & (HEAP_ALIGNMENT - 1)) != 0) return false;
  const std::uint32_t slot = (offset - first_) >> SLOT_SHIFT;
  if (slot >= HEAP_SLOT_WORDS * 64) return false;
  std::uint64_t& word = slot_bits_[slot >> 6];
  const std::uint64_t bit = std::uint64_t{1} << (slot & 63);
  // A clear bit means the block was not indexed; index_remove treats that as corruption.
  if (!(word & bit)) return false;
  word &= ~bit;
  if (!word) {
    std::uint64_t& summary = slot_summary_[slot >> 12];
    summary &= ~(std::uint64_t{1} << ((slot >> 6) & 63));
    if (!summary) {
      std::uint64_t& top = slot_top_[slot >> 18];
      top &= ~(std::uint64_t{1} << ((slot >> 12) & 63));
      if (!top) slot_root_ &= ~(std::uint64_t{1} << (slot >> 18));
    }
  }
  return true;
}

// Follows the lowest set bit at each level, which leads to the lowest address. __builtin_ctzll is
// undefined for 0, so the root is tested first; below it, a set bit guarantees a non-zero word.
// With only slot 70 set, t = 0, s = 0, w = 1 and the slot is 64 + 6.
std::uint32_t MemHeap::slot_lowest() const {
  if (!slot_root_) return 0;
  const auto t = static_cast<std::uint32_t>(__builtin_ctzll(slot_root_));
  const std::uint32_t s = t * 64 + static_cast<std::uint32_t>(__builtin_ctzll(slot_top_[t]));
  const std::uint32_t w = s * 64 + static_cast<std::uint32_t>(__builtin_ctzll(slot_summary_[s]));
  const std::uint32_t slot = w * 64 + static_cast<std::uint32_t>(__builtin_ctzll(slot_bits_[w]));
  return first_ + (slot << SLOT_SHIFT);
}

std::uint32_t MemHeap::take_lowest_slot() {
  if (!slot_root_) return 0;
  const auto t = static_cast<std::uint32_t>(__builtin_ctzll(slot_root_));
  const std::uint32_t s = t * 64 + static_cast<std::uint32_t>(__builtin_ctzll(slot_top_[t]));
  const std::uint32_t w = s * 64 + static_cast<std::uint32_t>(__builtin_ctzll(slot_summary_[s]));
  std::uint64_t& word = slot_bits_[w];
  const std::uint32_t slot = w * 64 + static_cast<std::uint32_t>(__builtin_ctzll(word));
  // Clears the lowest set bit, the one just found: 1100 in binary becomes 1000.
  word &= word - 1;
  if (!word) {
    slot_summary_[s] &= ~(std::uint64_t{1} << (w & 63));
    if (!slot_summary_[s]) {
      slot_top_[t] &= ~(std::uint64_t{1} << (s & 63));
      if (!slot_top_[t]) slot_root_ &= ~(std::uint64_t{1} << t);
    }
  }
  --free_count_;
  return first_ + (slot << SLOT_SHIFT);
}

std::uint32_t MemHeap::take_exact(std::uint32_t need) {
  if (!has_bin(need)) return 0;
  if (need == SMALL) return take_lowest_slot();
  const std::uint32_t c = need >> 7;
  std::uint32_t* link = &bins_[c];
  if (!*link) return 0;
  // All blocks in a bin have one size, so the leftmost node is the one with the lowest address.
  // link follows the field that points at it, so it can be unlinked without a second search.
  FreeNode* x = free_node(*link);
  while (x->left) {
    link = &x->left;
    x = free_node(*link);
  }
  const std::uint32_t offset = *link;
  // The leftmost node has no left subtree: its right one takes its place.
  *link = x->right;
  std::memcpy(&x->left, &FILL, 4);
  std::memcpy(&x->right, &FILL, 4);
  std::memcpy(&x->size, &FILL, 4);
  if (!bins_[c]) {
    bin_bits_[c >> 6] &= ~(std::uint64_t{1} << (c & 63));
    if (!bin_bits_[c >> 6]) bin_summary_ &= ~(std::uint64_t{1} << (c >> 6));
  }
  --free_count_;
  return offset;
}

std::uint32_t MemHeap::tree_lower_bound(std::uint32_t t, std::uint32_t need) const {
  std::uint32_t best = 0;
  while (t) {
    const FreeNode* n = free_node(t);
    // A fitting node is remembered and the search goes left for a smaller one. With sizes 300, 500
    // and 700, root 500 and need 400, it keeps 500, finds 300 too small and returns 500.
    if (n->size >= need) {
      best = t;
      t = n->left;
    } else {
      t = n->right;
    }
  }
  return best;
}

std::uint32_t MemHeap::index_find(std::uint32_t need) const {
  // The smallest class has no bin bit: its blocks are in the slot bitmap.
  if ((need >> 7) == 0 && slot_root_) return slot_lowest();
  std::uint32_t best = 0;
  const std::uint32_t c = need >> 7;
  if (c < HEAP_BINS) {
    // The first non-empty bin at or above the need's class.
    std::uint32_t word = c >> 6;
    // Masks off the bins below the need's class. For a need of 240 the class is 1, so bit 0 is
    // ignored; if bin 2 is the first one set, a block of 368 is found.
    std::uint64_t bits = bin_bits_[word] & (~std::uint64_t{0} << (c & 63));
    if (!bits) {
      // Shifting a 64-bit value by 64 is undefined, hence the test for the last word.
      const std::uint64_t above = word + 1 < 64 ? bin_summary_ & (~std::uint64_t{0} << (word + 1)) : 0;
      if (above) {
        word = static_cast<std::uint32_t>(__builtin_ctzll(above));
        bits = bin_bits_[word];
      }
    }
    if (bits) {
      // All blocks of a bin have one size: its lowest address is leftmost.
      std::uint32_t t = bins_[word * 64 + static_cast<std::uint32_t>(__builtin_ctzll(bits))];
      while (free_node(t)->left) t = free_node(t)->left;
      best = t;
    }
  }
  if (odd_root_) {
    const std::uint32_t odd = tree_lower_bound(odd_root_, need);
    // The odd tree may hold a closer fit: for a need of 240, an odd block of 300 beats a bin block
    // of 368.
    if (odd && (!best || free_node(odd)->size < free_node(best)->size ||
                (free_node(odd)->size == free_node(best)->size && odd < best)))
      best = odd;
  }
  return best;
}

std::uint32_t MemHeap::usable_size(const void* p) const {
  if (!p || !contains(p)) return 0;
  const auto* h = reinterpret_cast<const MemNode_t*>(static_cast<const unsigned char*>(p) - HEADER);
  return usable(h);
}

void* MemHeap::realloc(void* p, std::size_t n) {
  // Unlike the C library's realloc, a null p is returned without allocating, and a size of 0
  // leaves the block as it is.
  if (!p || n == 0) return p;
  if (!shut_down_ && !is_block_data(p)) fail("Trying to free an invalid ptr\n");
  const std::uint32_t old_size = usable_size(p);
  // Blocks never shrink, and growth within the rounded size stays in place: a 100-byte request can
  // grow to 112 without moving.
  if (old_size >= n) return p;
  void* q = alloc(n);
  // On failure the old block is still allocated and its contents are unchanged.
  if (!q) return nullptr;
  copy(q, p, old_size);
  free(p);
  return q;
}

std::size_t MemHeap::copy(void* destination, const void* source, std::size_t n) {
  auto* d = static_cast<unsigned char*>(destination);
  const auto* s = static_cast<const unsigned char*>(source);
  std::size_t done = 0;
  // When both pointers are 4-byte aligned, whole words go through memcpy and the loop copies the
  // tail: 10 bytes split into 8 and 2. The ranges must not overlap.
  if ((reinterpret_cast<std::uintptr_t>(d) & 3) == 0 && (reinterpret_cast<std::uintptr_t>(s) & 3) == 0) {
    done = n & ~static_cast<std::size_t>(3);
    std::memcpy(d, s, done);
  }
  for (; done < n; ++done) d[done] = s[done];
  return n;
}

void MemHeap::shutdown(void* pool) {
  // A null or foreign pool pointer is ignored. pool_ itself is kept, so contains() still
  // recognises the heap's blocks after shutdown.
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
    // Headers are not counted, so the total is less than the pool space the free blocks take up.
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
      if (next->prev != offset_of(b))
        fail("FATAL: Heap not correct, linked list not linked forward & backwards\n");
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
        if (next->prev != offset_of(b))
          fail("FATAL: Heap not correct, linked list not linked forward & backwards\n");
      }
      // Counted before the filter, so a block's number is its place in the whole list, the same
      // numbering in both passes.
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
  // An index equal to HEAP_CATEGORY_SLOTS is the empty stack, in which case nothing is counted.
  if (category_index < 0 || category_index >= HEAP_CATEGORY_SLOTS) return nullptr;
  return category_counters[category_index];
}

// Charges whichever counter is current at the call, so a category balances only if it is on top
// for both the allocation and the release. The unsigned arithmetic wraps instead of overflowing a
// signed value.
void MemHeap::add_to_category(std::int32_t n) {
  if (std::int32_t* c = current_counter())
    *c = static_cast<std::int32_t>(static_cast<std::uint32_t>(*c) + static_cast<std::uint32_t>(n));
}

void MemHeap::sub_from_category(std::int32_t n) {
  if (std::int32_t* c = current_counter())
    *c = static_cast<std::int32_t>(static_cast<std::uint32_t>(*c) - static_cast<std::uint32_t>(n));
}

bool MemHeap::push_category(std::int32_t* counter) {
  // Index 0 means all slots are taken, and the push is refused. The stack keeps the pointer, so
  // the counter must stay valid until it is popped.
  if (category_index <= 0 || category_index > HEAP_CATEGORY_SLOTS) return false;
  --category_index;
  category_counters[category_index] = counter;
  return true;
}

bool MemHeap::pop_category(const std::int32_t* counter) {
  if (category_index < 0 || category_index >= HEAP_CATEGORY_SLOTS) return false;
  // Pops must mirror pushes: a counter that is not on top is refused and the stack is left
  // unchanged.
  if (category_counters[category_index] != counter) return false;
  category_counters[category_index] = nullptr;
  ++category_index;
  return true;
}

void* heap_create_if_absent() {
  if (!heap_pool) {
    // The pool comes from malloc because operator new itself calls this function. If malloc fails,
    // init receives null and ends the process.
    heap_pool = std::malloc(HEAP_POOL_SIZE);
    mem_heap.init(heap_pool, HEAP_POOL_SIZE);
  }
  return heap_pool;
}
