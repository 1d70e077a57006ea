#pragma once
// The engine heap: one block managed as a list of 16-byte headers, each
// followed by 128-byte aligned data; best fit, split, coalescing release, and
// a stack of byte counters charged with every allocation and release.
// Header links are 32-bit offsets from the start of the pool (0 for none), so
// a header stays 16 bytes on 64-bit hosts.
// Free blocks are also indexed by (usable size, address): blocks of one size
// class (usable 128k + 112) share a bin, found through a bitmap; all other
// sizes share one tree. Each bin is a treap whose nodes live at the start of
// the free blocks' data, so alloc and free take logarithmic time and still
// choose the block a scan of the list would. The smallest class (every
// request up to 112 bytes) is kept apart as a bit per 128-byte slot of the
// pool, with summary levels, and writes nothing into free data.

#include <cstddef>
#include <cstdint>

struct MemNode_t {
  std::uint32_t prev;
  std::uint32_t next;
  std::uint32_t size_word;  // low 28 bits usable bytes; high nibble 1: allocated
  std::uint32_t reserved;
};
static_assert(sizeof(MemNode_t) == 16);

constexpr std::uint32_t HEAP_POOL_SIZE = 0x8000000;
constexpr std::uint32_t HEAP_SIZE_MASK = 0x0FFFFFFF;
constexpr std::uint32_t HEAP_ALLOCATED = 0x10000000;
constexpr std::uint32_t HEAP_ALIGNMENT = 128;
constexpr std::uint32_t HEAP_MIN_POOL = 160;
// Largest pool a heap manages; the rest of a bigger block is left unused.
constexpr std::uint32_t HEAP_MAX_POOL = 0x10000000;
constexpr std::int32_t HEAP_CATEGORY_SLOTS = 128;
// Size classes with a bin of their own: usable sizes 112 to 128 x 4095 + 112.
constexpr std::uint32_t HEAP_BINS = 4096;
// Words of the smallest class's slot bitmap and of its summaries (a root
// word with a bit per top word above them).
constexpr std::uint32_t HEAP_SLOT_WORDS = HEAP_MAX_POOL / HEAP_ALIGNMENT / 64;
constexpr std::uint32_t HEAP_SLOT_SUMMARY_WORDS = HEAP_SLOT_WORDS / 64;
constexpr std::uint32_t HEAP_SLOT_TOP_WORDS = HEAP_SLOT_SUMMARY_WORDS / 64;

class MemHeap {
 public:
  constexpr MemHeap() = default;

  // Starts the heap on a block; when the heap already has a pool, returns
  // that pool and changes nothing. A null block or one below 160 bytes ends
  // the process.
  void* init(void* pool, std::size_t size);
  // Data pointer (128-aligned) or null when no free block fits.
  void* alloc(std::size_t n);
  // Null is ignored; a pointer that is not a block's data ends the process.
  // After shutdown, releases are ignored.
  void free(void* p);
  void* realloc(void* p, std::size_t n);
  // Ends the block list of this heap's pool; later allocations fail and
  // later releases are ignored. Any other pool is left alone.
  void shutdown(void* pool);
  static std::size_t copy(void* destination, const void* source, std::size_t n);

  std::uint32_t free_bytes() const;
  void verify() const;
  void dump() const;

  // Allocations and releases charge the current counter with the block's
  // usable size, not the request: a 100-byte request adds 112.
  void add_to_category(std::int32_t n);
  void sub_from_category(std::int32_t n);
  // Makes counter the current category (index - 1, counter in that slot).
  // False, and nothing changes, when all 128 slots are taken.
  bool push_category(std::int32_t* counter);
  // Undoes the latest push when counter is the current category; false, and
  // nothing changes, otherwise.
  bool pop_category(const std::int32_t* counter);

  // Usable bytes of an allocated block's data.
  std::uint32_t usable_size(const void* p) const;
  // True when p lies inside this heap's pool.
  bool contains(const void* p) const;
  bool is_shut_down() const { return shut_down_; }
  unsigned char* pool() const { return pool_; }

  std::int32_t* category_counters[HEAP_CATEGORY_SLOTS] = {};
  std::int32_t category_index = 0;

 private:
  MemNode_t* node(std::uint32_t offset) const;
  std::uint32_t offset_of(const MemNode_t* n) const;
  MemNode_t* head() const;
  std::int32_t* current_counter() const;
  void check_node(const MemNode_t* n) const;
  [[noreturn]] void fail(const char* message) const;
  // True when p is the data of an allocated block: its header is in place
  // and its neighbours' links and extents agree with it.
  bool is_block_data(const void* p) const;

  // The free-block index.
  struct FreeNode {
    std::uint32_t left;
    std::uint32_t right;
    std::uint32_t size;
  };
  FreeNode* free_node(std::uint32_t offset) const;
  std::uint32_t* bin_root(std::uint32_t size);
  void index_insert(std::uint32_t offset, std::uint32_t size);
  // Takes the block out of the index; its node words get the fill again.
  void index_remove(std::uint32_t offset, std::uint32_t size);
  // The smallest indexed block of at least need bytes, the lowest address
  // among equal ones; 0 when none fits.
  std::uint32_t index_find(std::uint32_t need) const;
  // Takes the lowest-addressed free block of exactly need bytes out of the
  // index; 0 when there is none.
  std::uint32_t take_exact(std::uint32_t need);
  std::uint32_t tree_lower_bound(std::uint32_t root, std::uint32_t need) const;
  // The smallest class's slot bitmap: set, clear (false when the bit was not
  // set) and the lowest set slot's offset (0 when none).
  void slot_set(std::uint32_t offset);
  bool slot_clear(std::uint32_t offset);
  std::uint32_t slot_lowest() const;
  // Takes the lowest set slot out of the index; 0 when none is set.
  std::uint32_t take_lowest_slot();

  unsigned char* pool_ = nullptr;
  std::uint32_t pool_size_ = 0;
  std::uint32_t first_ = 0;  // offset of the first header
  // The pool's words below this offset hold the fill or what was written
  // since; the rest, never reached yet, get the fill when first reached, so
  // that untouched pages of a large pool stay unmapped.
  std::uint32_t filled_to_ = 0;
  void fill_to(std::uint64_t end);
  std::uint32_t free_count_ = 0;
  std::uint32_t odd_root_ = 0;  // blocks of sizes without a bin of their own
  std::uint64_t bin_summary_ = 0;
  std::uint64_t bin_bits_[HEAP_BINS / 64] = {};
  std::uint32_t bins_[HEAP_BINS] = {};
  std::uint64_t slot_bits_[HEAP_SLOT_WORDS] = {};
  std::uint64_t slot_summary_[HEAP_SLOT_SUMMARY_WORDS] = {};
  std::uint64_t slot_top_[HEAP_SLOT_TOP_WORDS] = {};
  std::uint64_t slot_root_ = 0;  // a bit per word of slot_top_
  mutable bool shut_down_ = false;
};

// The one heap of the process and its pool (null until the heap exists).
extern MemHeap mem_heap;
inline void* heap_pool = nullptr;

// When heap_pool is null: malloc HEAP_POOL_SIZE bytes into it and start
// mem_heap on them. Returns heap_pool.
void* heap_create_if_absent();
