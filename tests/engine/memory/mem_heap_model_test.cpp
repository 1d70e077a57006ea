// The heap against a plain model of its block list: alloc scans every block
// for the best fit, release walks the list to find the header. Both run the
// same random sequence on pools of the same layout and must agree on every
// address, every header and every message.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/memory/mem_heap.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

constexpr std::uint32_t H = 16;

// The list model: headers in its own buffer, linked by offsets.
class ScanHeap {
 public:
  ScanHeap(unsigned char* pool, std::uint32_t size) : pool_(pool), size_(size) {
    const auto base = reinterpret_cast<std::uintptr_t>(pool);
    head_ = static_cast<std::uint32_t>(((base + 159) & ~std::uintptr_t{127}) - 16 - base);
    set(head_, {0, 0, size - head_ - H, 0});
  }

  // Offset of the data, or 0 with the message the heap prints.
  std::uint32_t alloc(std::size_t n, std::string* message) {
    const auto need = static_cast<std::uint32_t>(((n + 143) & ~std::size_t{127}) - 16);
    std::uint32_t cand = 0;
    for (std::uint32_t b = head_; b; b = get(b).next) {
      if (allocated(b)) continue;
      if (usable(b) == need) {
        cand = b;
        break;
      }
      if (!cand || usable(cand) < need || (usable(b) >= need && usable(b) < usable(cand))) cand = b;
    }
    if (!cand) {
      *message = "not enough memory\n";
      return 0;
    }
    if (usable(cand) < need) {
      *message = "Not enough memory\n";
      return 0;
    }
    MemNode_t c = get(cand);
    const std::uint32_t rest = usable(cand) - need;
    if (rest >= 144) {
      const std::uint32_t s = cand + H + need;
      set(s, {cand, c.next, rest - H, 0});
      if (c.next) {
        MemNode_t after = get(c.next);
        after.prev = s;
        set(c.next, after);
      }
      c.next = s;
      c.size_word = need | HEAP_ALLOCATED;
    } else {
      c.size_word = usable(cand) | HEAP_ALLOCATED;
    }
    set(cand, c);
    return cand + H;
  }

  // False when the list holds no allocated block with this data offset.
  bool free(std::uint32_t data) {
    std::uint32_t h = head_;
    while (h && h + H != data) h = get(h).next;
    if (!h || !allocated(h)) return false;
    MemNode_t me = get(h);
    if (me.prev && !allocated(me.prev)) {
      MemNode_t p = get(me.prev);
      p.size_word = usable(me.prev) + usable(h) + H;
      p.next = me.next;
      set(me.prev, p);
      h = me.prev;
      me = p;
    }
    if (me.next && !allocated(me.next)) {
      const MemNode_t n = get(me.next);
      me.size_word =
          (me.size_word & ~HEAP_SIZE_MASK) | ((me.size_word & HEAP_SIZE_MASK) + usable(me.next) + H);
      me.next = n.next;
    }
    if (me.next) {
      MemNode_t after = get(me.next);
      after.prev = h;
      set(me.next, after);
    }
    me.size_word &= HEAP_SIZE_MASK;
    set(h, me);
    return true;
  }

  // Every header from the head: offset, prev, next, size word.
  std::vector<std::uint32_t> list() const { return walk(pool_, head_); }

  static std::vector<std::uint32_t> walk(const unsigned char* pool, std::uint32_t head) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t b = head; b;) {
      MemNode_t n;
      std::memcpy(&n, pool + b, H);
      out.insert(out.end(), {b, n.prev, n.next, n.size_word});
      b = n.next;
    }
    return out;
  }

 private:
  MemNode_t get(std::uint32_t off) const {
    MemNode_t n;
    std::memcpy(&n, pool_ + off, H);
    return n;
  }
  void set(std::uint32_t off, const MemNode_t& n) { std::memcpy(pool_ + off, &n, H); }
  bool allocated(std::uint32_t off) const { return (get(off).size_word & ~HEAP_SIZE_MASK) == HEAP_ALLOCATED; }
  std::uint32_t usable(std::uint32_t off) const { return get(off).size_word & HEAP_SIZE_MASK; }

  unsigned char* pool_;
  std::uint32_t size_;
  std::uint32_t head_ = 0;
};

std::vector<std::uint32_t> heap_list(const MemHeap& heap) {
  std::uint32_t head;
  std::memcpy(&head, heap.pool(), 4);
  return ScanHeap::walk(heap.pool(), head);
}

struct PoolRun {
  std::uint32_t pool_size;
  std::size_t shift;  // pool start past a 128-byte boundary
  unsigned seed;
  int steps;
};

// Small pools run out; the large one holds blocks beyond the last size bin.
class HeapModel : public testing::TestWithParam<PoolRun> {};

TEST_P(HeapModel, ChoosesTheSameBlocksAsTheListScan) {
  const PoolRun run = GetParam();
  std::vector<unsigned char> a(run.pool_size + 256), b(run.pool_size + 256);
  auto at = [&run](std::vector<unsigned char>& v) {
    const auto base = reinterpret_cast<std::uintptr_t>(v.data());
    return v.data() + ((128 - base % 128) % 128) + run.shift;
  };
  unsigned char* pool_a = at(a);
  unsigned char* pool_b = at(b);
  std::memset(pool_b, 0, run.pool_size);
  MemHeap heap;
  CaptureStdout();
  heap.init(pool_a, run.pool_size);
  GetCapturedStdout();
  ScanHeap model(pool_b, run.pool_size);

  std::mt19937 rng(run.seed);
  std::vector<std::uint32_t> live;  // data offsets
  std::int32_t counter = 0;
  ASSERT_TRUE(heap.push_category(&counter));
  for (int step = 0; step < run.steps; ++step) {
    if (live.empty() || rng() % 5 < 3) {
      // Mostly small requests, some of many size classes, a few huge.
      const unsigned pick = rng() % 100;
      std::size_t n = pick < 60 ? rng() % 300 : pick < 95 ? rng() % 20000 : rng() % (run.pool_size / 3);
      if (rng() % 50 == 0) n = 112 + 128 * (rng() % 8);  // exact class sizes
      std::string expected_message;
      const std::uint32_t want = model.alloc(n, &expected_message);
      CaptureStdout();
      void* got = heap.alloc(n);
      const std::string message = GetCapturedStdout();
      ASSERT_EQ(got ? static_cast<std::uint32_t>(static_cast<unsigned char*>(got) - pool_a) : 0u, want)
          << "step " << step << " n " << n;
      ASSERT_EQ(message, expected_message) << step;
      if (got) {
        std::memset(got, 0x5A, n < 64 ? n : 64);  // data written over the node words
        live.push_back(want);
      }
    } else {
      const std::size_t i = rng() % live.size();
      ASSERT_TRUE(model.free(live[i]));
      heap.free(pool_a + live[i]);
      live[i] = live.back();
      live.pop_back();
    }
    // Addresses are compared at every step, whole lists often.
    if (step < 500 || step % 16 == 0) {
      ASSERT_EQ(heap_list(heap), model.list()) << "step " << step;
    }
  }
  std::int32_t held = 0;
  for (std::uint32_t d : live) held += static_cast<std::int32_t>(heap.usable_size(pool_a + d));
  EXPECT_EQ(counter, held);
  for (std::uint32_t d : live) {
    model.free(d);
    heap.free(pool_a + d);
  }
  EXPECT_EQ(heap_list(heap), model.list());
  EXPECT_EQ(heap_list(heap).size(), 4u);  // one free block again
}

INSTANTIATE_TEST_SUITE_P(Pools, HeapModel,
                         testing::Values(PoolRun{64 * 1024, 0, 1, 4000}, PoolRun{300 * 1024, 40, 2, 6000},
                                         PoolRun{2 * 1024 * 1024 + 77, 4, 3, 6000},
                                         PoolRun{16 * 1024 * 1024, 96, 4, 3000}));

TEST(HeapFill, NeverUsedMemoryKeepsTheFill) {
  alignas(128) static unsigned char pool[16 * 1024];
  MemHeap heap;
  CaptureStdout();
  heap.init(pool, sizeof pool);
  GetCapturedStdout();
  auto* a = static_cast<std::uint32_t*>(heap.alloc(500));
  auto* b = static_cast<std::uint32_t*>(heap.alloc(100));
  for (int i = 0; i < 500 / 4; ++i) ASSERT_EQ(a[i], 0xDEADBEEFu) << i;
  for (int i = 0; i < 100 / 4; ++i) ASSERT_EQ(b[i], 0xDEADBEEFu) << i;
  heap.free(a);
  heap.free(b);
  // Both merge back into the rest; what was never written still reads the fill.
  auto* c = static_cast<std::uint32_t*>(heap.alloc(4000));
  for (int i = 0; i < 4000 / 4; ++i) {
    const unsigned char* w = reinterpret_cast<unsigned char*>(c + i);
    const bool header_slot = (w - reinterpret_cast<unsigned char*>(c)) % 128 >= 112;
    if (!header_slot) {
      ASSERT_EQ(c[i], 0xDEADBEEFu) << i;
    }
  }
}

TEST(HeapFill, BlocksReachedLateReadTheFillOverOldBytes) {
  // The pool's bytes start as something else; the fill reaches each block
  // by the time it is handed out, split from the rest or taken whole.
  alignas(128) static unsigned char pool[64 * 1024];
  std::memset(pool, 0x77, sizeof pool);
  MemHeap heap;
  CaptureStdout();
  heap.init(pool, sizeof pool);
  GetCapturedStdout();
  const auto reads_fill = [](const void* p, std::size_t n) {
    const auto* w = static_cast<const std::uint32_t*>(p);
    for (std::size_t i = 0; i < n / 4; ++i)
      if (w[i] != 0xDEADBEEFu) return false;
    return true;
  };
  std::vector<void*> blocks;
  for (std::size_t n : {100u, 3000u, 500u, 20000u}) {
    blocks.push_back(heap.alloc(n));
    ASSERT_NE(blocks.back(), nullptr);
    EXPECT_TRUE(reads_fill(blocks.back(), n)) << n;
  }
  // The rest of the pool taken whole: up to the pool's end.
  const std::uint32_t rest = heap.free_bytes();
  void* last = heap.alloc(rest - 143);
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(reads_fill(last, heap.usable_size(last)));
  for (void* b : blocks) heap.free(b);
  heap.free(last);
}

TEST(HeapTinyPool, AFirstBlockTooSmallForAnyRequestStaysInsideThePool) {
  // Data 159 bytes into a 160-byte pool: one usable byte.
  alignas(128) static unsigned char raw[512];
  std::memset(raw, 0x77, sizeof raw);
  unsigned char* pool = raw + 97;
  MemHeap heap;
  CaptureStdout();
  heap.init(pool, 160);
  GetCapturedStdout();
  CaptureStdout();
  EXPECT_EQ(heap.alloc(0), nullptr);
  EXPECT_EQ(GetCapturedStdout(), "Not enough memory\n");
  EXPECT_EQ(heap.free_bytes(), 1u);
  for (std::size_t i = 97 + 160; i < sizeof raw; ++i) ASSERT_EQ(raw[i], 0x77) << i;
}

void console_to_stderr() { dup2(STDERR_FILENO, STDOUT_FILENO); }

// Pointers that look like block data to a header check alone.
TEST(HeapInvalidPointerDeathTest, ForgedAndStaleHeadersEnd) {
  struct Case {
    const char* name;
    // Returns the pointer to release after shaping the heap.
    void* (*make)(MemHeap& heap);
  };
  const Case cases[] = {
      {"header forged inside a block, linked back to it",
       [](MemHeap& heap) -> void* {
         auto* big = static_cast<unsigned char*>(heap.alloc(1000));
         heap.alloc(0);
         const auto own = static_cast<std::uint32_t>(big - 16 - heap.pool());
         const MemNode_t fake = {own, 0, 112 | HEAP_ALLOCATED, 0};
         std::memcpy(big + 112, &fake, sizeof fake);
         return big + 128;
       }},
      {"forged header whose neighbours do not link to it",
       [](MemHeap& heap) -> void* {
         auto* big = static_cast<unsigned char*>(heap.alloc(1000));
         auto* after = static_cast<unsigned char*>(heap.alloc(0));
         const auto own = static_cast<std::uint32_t>(big - 16 - heap.pool());
         const auto next = static_cast<std::uint32_t>(after - 16 - heap.pool());
         const MemNode_t fake = {own, next, (1008 - 128) | HEAP_ALLOCATED, 0};
         std::memcpy(big + 112, &fake, sizeof fake);
         return big + 128;
       }},
      {"block released twice after merging into the block before it",
       [](MemHeap& heap) -> void* {
         void* first = heap.alloc(0);
         void* second = heap.alloc(0);
         heap.alloc(0);
         heap.free(first);
         heap.free(second);  // merges into the first; its header stays behind
         return second;
       }},
      {"data of a free block",
       [](MemHeap& heap) -> void* {
         auto* p = static_cast<unsigned char*>(heap.alloc(0));
         return p + 128;  // inside the free rest of the pool
       }},
      {"address of the pool's last 128-aligned slot",
       [](MemHeap& heap) -> void* { return heap.pool() + 16 * 1024 - 128; }},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          console_to_stderr();
          alignas(128) static unsigned char pool[16 * 1024];
          MemHeap heap;
          heap.init(pool, sizeof pool);
          heap.free(c.make(heap));
        },
        testing::ExitedWithCode(255), "Trying to free an invalid ptr")
        << c.name;
  }
}

TEST(HeapInvalidPointerDeathTest, ReallocOfAnInteriorPointerEnds) {
  EXPECT_EXIT(
      {
        console_to_stderr();
        alignas(128) static unsigned char pool[16 * 1024];
        MemHeap heap;
        heap.init(pool, sizeof pool);
        auto* p = static_cast<unsigned char*>(heap.alloc(1000));
        heap.realloc(p + 128, 4000);
      },
      testing::ExitedWithCode(255), "Trying to free an invalid ptr");
}

}  // namespace
