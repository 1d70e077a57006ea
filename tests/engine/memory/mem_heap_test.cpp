/*
 * Checks the heap through its public calls: rounding, best fit, splitting, merging, counters,
 * realloc, copy, dump, shutdown and the errors that end the process. Most tests use a fixture that
 * gives the heap a 64 KiB pool, shape the free list with take and carve, then compare addresses,
 * free_bytes and the line verify prints. The expected numbers come from one rounding rule: a
 * request grows until a 16-byte header plus data fill a multiple of 128, which gives 112, 240, 368
 * and so on. The heap prints to standard output, so tests capture that text, and death tests send
 * it to standard error in a child process.
 */
#include "engine/memory/mem_heap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

constexpr std::size_t POOL = 64 * 1024;
// With a 128-aligned pool the first header sits at +112, its data at +128.
constexpr std::uint32_t WHOLE = POOL - 128;

// Console text goes to standard output; death tests match standard error.
void console_to_stderr() { dup2(STDERR_FILENO, STDOUT_FILENO); }

bool aligned128(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 128 == 0; }

// Needs a list whose links are intact: on a broken one verify ends the process instead of
// returning a line.
std::string verify_line(const MemHeap& heap) {
  CaptureStdout();
  heap.verify();
  return GetCapturedStdout();
}

class HeapTest : public testing::Test {
 protected:
  // init prints its banner, so it runs under capture; the text is kept for the one test that
  // checks it.
  void SetUp() override {
    CaptureStdout();
    heap.init(buffer, POOL);
    init_text = GetCapturedStdout();
  }

  // Allocates n bytes and fails the test when the heap says no.
  void* take(std::size_t n) {
    void* p = heap.alloc(n);
    EXPECT_NE(p, nullptr) << n;
    return p;
  }

  // Free blocks of the given usable sizes, in address order, each followed by
  // an allocated 112-byte separator; the rest of the pool follows, free.
  std::vector<void*> carve(const std::vector<std::uint32_t>& sizes) {
    std::vector<void*> holes;
    // Every hole and separator is carved before anything is freed. Freeing earlier would let a
    // later take land in a hole, and without the separators neighbouring holes would merge into
    // one.
    for (std::uint32_t s : sizes) {
      holes.push_back(take(s));
      take(0);
    }
    for (void* p : holes) heap.free(p);
    return holes;
  }

  alignas(128) unsigned char buffer[POOL];
  MemHeap heap;
  std::string init_text;
};

TEST_F(HeapTest, StartsWithOneFreeBlockAndReportsIt) {
  // rfind limited to position 0 is a prefix test; whatever follows "Mem heap begin: " is left
  // unchecked.
  EXPECT_EQ(init_text.rfind("MemNode_t * = 16\nMem heap begin: ", 0), 0u) << init_text;
  EXPECT_EQ(heap.free_bytes(), WHOLE);
  EXPECT_EQ(verify_line(heap),
            "Number of nodes: 1, allocated:0 (0), free: 1 (" + std::to_string(WHOLE) + ")\n");

  alignas(128) static unsigned char other[1024];
  CaptureStdout();
  EXPECT_EQ(heap.init(other, sizeof other), buffer);  // a second init changes nothing
  GetCapturedStdout();
  EXPECT_EQ(heap.free_bytes(), WHOLE);
}

// Data starts at the first 128-byte boundary that is at least 32 bytes into the pool. A shift of
// 96 gives the smallest offset, 32, and a shift of 100 gives 156; the full 159 needs an odd shift
// such as 97.
TEST(HeapPlacement, FirstDataIs128AlignedWithin32To159Bytes) {
  alignas(128) static unsigned char raw[4096];
  for (std::size_t shift = 0; shift < 128; shift += 4) {
    MemHeap heap;
    CaptureStdout();
    // The pool is 128 bytes shorter than raw so that it still ends inside the array at the largest
    // shift, 124.
    heap.init(raw + shift, sizeof raw - 128);
    GetCapturedStdout();
    void* p = heap.alloc(0);
    const auto offset = static_cast<std::size_t>(static_cast<unsigned char*>(p) - (raw + shift));
    EXPECT_TRUE(aligned128(p)) << shift;
    EXPECT_GE(offset, 32u) << shift;
    EXPECT_LE(offset, 159u) << shift;
  }
}

TEST_F(HeapTest, RequestSizesRoundToUsableSizes) {
  struct Case {
    std::size_t request;
    std::uint32_t usable;
  };
  // The values sit on both sides of each step. 112 + 16 is exactly 128, so 112 stays; 113 + 16 =
  // 129 goes up to 256, which leaves 240 after the header. Likewise 1000 + 16 becomes 1024,
  // leaving 1008.
  const Case cases[] = {{0, 112}, {1, 112}, {112, 112}, {113, 240}, {240, 240}, {241, 368}, {1000, 1008}};
  for (const Case& c : cases) {
    void* p = take(c.request);
    EXPECT_TRUE(aligned128(p)) << c.request;
    EXPECT_EQ(heap.usable_size(p), c.usable) << c.request;
    // Released before the next case, so each request meets the same single free block.
    heap.free(p);
  }
  EXPECT_EQ(heap.free_bytes(), WHOLE);
}

TEST_F(HeapTest, ExactFitIsTakenBeforeALaterFit) {
  // Free: 368, 240, rest. A need of 240 takes the second hole.
  std::vector<void*> holes = carve({368, 240});
  // The 368-byte hole comes first and would also hold the request, so this shows that the search
  // goes on past the first block that fits.
  EXPECT_EQ(heap.alloc(200), holes[1]);
}

TEST_F(HeapTest, BestFitHandsOutWholeBlockWhenRestIsBelow144) {
  // Free: 496, 368, rest. A need of 240 fits 368 best; the rest of 128 stays.
  std::vector<void*> holes = carve({496, 368});
  // The rest is 368 - 240 = 128, below the split limit of 144, so no new header is made and the
  // caller gets all 368 bytes.
  void* p = heap.alloc(200);
  EXPECT_EQ(p, holes[1]);
  EXPECT_EQ(heap.usable_size(p), 368u);
}

TEST_F(HeapTest, RestOf256IsSplitIntoAFree240Block) {
  std::vector<void*> holes = carve({496});
  const std::uint32_t before = heap.free_bytes();
  void* p = heap.alloc(200);
  EXPECT_EQ(p, holes[0]);
  EXPECT_EQ(heap.usable_size(p), 240u);
  EXPECT_EQ(heap.free_bytes(), before - 256);  // 240 handed out + a 16-byte header
  // The split-off block is the exact fit for the next need of 240.
  EXPECT_EQ(heap.alloc(240), static_cast<unsigned char*>(p) + 256);
}

TEST_F(HeapTest, ReleaseMergesWithBothFreeNeighbours) {
  void* a = take(100);
  void* b = take(300);
  void* c = take(500);
  // Keeps the third block from merging with the free rest of the pool when it is released.
  take(0);
  heap.free(a);
  heap.free(c);
  // Five nodes: the three blocks, the separator and the rest. The first 19 characters of the line
  // end right after the one-digit node count.
  EXPECT_EQ(verify_line(heap).substr(0, 19), "Number of nodes: 5,");
  heap.free(b);
  // 112 + 368 + 496 + two headers' worth.
  EXPECT_EQ(heap.alloc(112 + 368 + 496 + 32), a);
  EXPECT_EQ(verify_line(heap).substr(0, 19), "Number of nodes: 3,");
}

TEST_F(HeapTest, EmptiedHeapIsOneFreeBlockAgain) {
  std::vector<void*> blocks;
  for (int i = 0; i < 10; ++i) blocks.push_back(take(static_cast<std::size_t>(i) * 90));
  // Releasing the even blocks first leaves holes with no free neighbour. Each odd block released
  // afterwards has free memory on both sides, so the second loop takes the two-sided merge every
  // time.
  for (std::size_t i = 0; i < blocks.size(); i += 2) heap.free(blocks[i]);
  for (std::size_t i = 1; i < blocks.size(); i += 2) heap.free(blocks[i]);
  EXPECT_EQ(heap.free_bytes(), WHOLE);
  EXPECT_EQ(verify_line(heap),
            "Number of nodes: 1, allocated:0 (0), free: 1 (" + std::to_string(WHOLE) + ")\n");
}

TEST_F(HeapTest, OutOfMemoryMessagesAndNoCharge) {
  std::int32_t counter = 0;
  ASSERT_TRUE(heap.push_category(&counter));
  CaptureStdout();
  // The two messages differ in their first letter: the capital one means that free blocks exist
  // but none is large enough, the small one that there is no free block at all.
  EXPECT_EQ(heap.alloc(WHOLE + 1), nullptr);
  EXPECT_EQ(GetCapturedStdout(), "Not enough memory\n");

  // WHOLE - 16 = 65392 is already a rounded size, and the 16 bytes left over are too few to split.
  // Asking for WHOLE itself would round up to 65520 and fail.
  void* all = take(WHOLE - 16);  // the whole block: no free block is left
  CaptureStdout();
  EXPECT_EQ(heap.alloc(0), nullptr);
  EXPECT_EQ(GetCapturedStdout(), "not enough memory\n");
  heap.free(all);
  // Neither failed request was charged, and the release took back what the successful one had
  // added.
  EXPECT_EQ(counter, 0);
}

TEST_F(HeapTest, HugeRequestsFailInsteadOfWrapping) {
  // Rounding adds 143 before masking. In 32 bits 0xFFFFFFFF would wrap to 142 and end up as a need
  // of 112, which the pool could serve; SIZE_MAX does the same in the full width.
  const std::size_t requests[] = {0xFFFFFFFFu, 0xFFFFFF80u, 0x0FFFFFFFu, SIZE_MAX, SIZE_MAX - 100};
  for (std::size_t n : requests) {
    CaptureStdout();
    EXPECT_EQ(heap.alloc(n), nullptr) << n;
    EXPECT_EQ(GetCapturedStdout(), "Not enough memory\n") << n;
  }
  EXPECT_EQ(heap.free_bytes(), WHOLE);
}

TEST_F(HeapTest, CounterTakesUsableSizes) {
  std::int32_t counter = 0;
  ASSERT_TRUE(heap.push_category(&counter));
  void* p = take(100);
  EXPECT_EQ(counter, 112);
  void* q = take(113);
  EXPECT_EQ(counter, 112 + 240);
  heap.free(nullptr);
  EXPECT_EQ(counter, 112 + 240);
  heap.free(p);
  heap.free(q);
  EXPECT_EQ(counter, 0);

  // A newer counter takes over; the older one keeps its value.
  std::int32_t newer = 0;
  ASSERT_TRUE(heap.push_category(&newer));
  // Charged and credited at once, so only the take(1) below remains on the newer counter.
  heap.free(take(0));
  take(1);
  EXPECT_EQ(newer, 112);
  EXPECT_EQ(counter, 0);
  // Slots fill from the top down: the index starts at HEAP_CATEGORY_SLOTS and each push lowers it
  // by one.
  EXPECT_EQ(heap.category_index, HEAP_CATEGORY_SLOTS - 2);

  // Popping hands the charges back to the older counter; only the current
  // counter can be popped.
  EXPECT_FALSE(heap.pop_category(&counter));
  ASSERT_TRUE(heap.pop_category(&newer));
  EXPECT_FALSE(heap.pop_category(&newer));
  EXPECT_EQ(heap.category_index, HEAP_CATEGORY_SLOTS - 1);
  // Charged to the older counter, which is current again; the popped one keeps its 112.
  take(0);
  EXPECT_EQ(newer, 112);
  EXPECT_EQ(counter, 112);
}

TEST_F(HeapTest, PushingPastTheLastSlotIsRefused) {
  std::int32_t counters[HEAP_CATEGORY_SLOTS + 1] = {};
  for (int i = 0; i < HEAP_CATEGORY_SLOTS; ++i) ASSERT_TRUE(heap.push_category(&counters[i])) << i;
  // Index 0 means that every slot is in use. The refused push must leave the index and the current
  // counter alone, so the next block is still charged to the last one accepted.
  EXPECT_FALSE(heap.push_category(&counters[HEAP_CATEGORY_SLOTS]));
  EXPECT_EQ(heap.category_index, 0);
  take(0);
  EXPECT_EQ(counters[HEAP_CATEGORY_SLOTS - 1], 112);
  EXPECT_EQ(counters[HEAP_CATEGORY_SLOTS], 0);
}

TEST_F(HeapTest, ReallocKeepsGrowsAndCopies) {
  // Unlike the C library's realloc, a null pointer does not allocate, and a size of 0 neither
  // frees nor moves the block.
  EXPECT_EQ(heap.realloc(nullptr, 50), nullptr);
  void* p = take(50);
  EXPECT_EQ(heap.realloc(p, 0), p);
  // 112 is the block's usable size, so the request already fits although only 50 bytes were asked
  // for at first.
  EXPECT_EQ(heap.realloc(p, 112), p);
  take(0);  // so p cannot grow in place
  std::memset(p, 0x5A, 112);
  void* q = heap.realloc(p, 500);
  ASSERT_NE(q, nullptr);
  EXPECT_NE(q, p);
  EXPECT_EQ(heap.usable_size(q), 624u);
  // All 112 usable bytes must move, not just the 50 first requested.
  for (int i = 0; i < 112; ++i) ASSERT_EQ(static_cast<unsigned char*>(q)[i], 0x5A) << i;

  CaptureStdout();
  EXPECT_EQ(heap.realloc(q, POOL), nullptr);
  GetCapturedStdout();
  EXPECT_EQ(heap.usable_size(q), 624u);  // left as it was
  heap.free(q);
}

// The source starts one byte into its array while the destination offset runs from 0 to 3, so the
// two are often misaligned against each other. Lengths from 0 to 35 include short copies and odd
// tails.
TEST(HeapCopy, CopiesEveryByteWhateverTheAlignment) {
  unsigned char src[40], dst[48];
  // Source bytes start at 1, so none can be mistaken for the zeroed destination.
  for (int i = 0; i < 40; ++i) src[i] = static_cast<unsigned char>(i + 1);
  for (int offset = 0; offset < 4; ++offset) {
    for (std::size_t n = 0; n <= 35; ++n) {
      std::memset(dst, 0, sizeof dst);
      EXPECT_EQ(MemHeap::copy(dst + offset, src + 1, n), n);
      for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(dst[offset + i], src[1 + i]);
      // The byte just past the copy must still be 0, which catches an overrun.
      ASSERT_EQ(dst[offset + n], 0);
    }
  }
}

// Node numbers are positions in the list, so the allocated second node is printed before the
// first. Each total runs within its own group: the last one adds the 112 of node 1 to the rest.
TEST_F(HeapTest, DumpListsAllocatedThenFreeBlocks) {
  void* a = take(0);
  take(200);
  heap.free(a);
  CaptureStdout();
  heap.dump();
  // The two blocks take 112 + 16 = 128 and 240 + 16 = 256 bytes from the first free block.
  const std::string rest = std::to_string(WHOLE - 128 - 256);
  EXPECT_EQ(GetCapturedStdout(),
            "Node 2 - ALLOC\n\tsize: 240 ( 0 )\n\ttotal: 240 ( 0 )\n"
            "Node 1 - FREE\n\tsize: 112 ( 0 )\n\ttotal: 112 ( 0 )\n"
            "Node 3 - FREE\n\tsize: " +
                rest + " ( " + std::to_string((WHOLE - 384) >> 10) + " )\n\ttotal: " +
                std::to_string(112 + WHOLE - 384) + " ( " + std::to_string((112 + WHOLE - 384) / 1024) +
                " )\n" + "Number of nodes: 3, allocated:1 (240), free: 2 (" +
                std::to_string(112 + WHOLE - 384) + ")\n");
}

TEST_F(HeapTest, AfterShutdownAllocationsFailAndReleasesAreIgnored) {
  void* p = take(0);
  CaptureStdout();
  heap.shutdown(buffer + 1);  // not this heap's pool: nothing happens
  EXPECT_NE(heap.alloc(0), nullptr);
  heap.shutdown(buffer);
  heap.shutdown(buffer);  // the exit-time second call is harmless
  EXPECT_TRUE(heap.is_shut_down());
  EXPECT_EQ(heap.alloc(0), nullptr);
  EXPECT_EQ(heap.alloc(10), nullptr);
  heap.free(p);
  // This was never block data and would end the process on a live heap; after shutdown it is
  // ignored as well.
  heap.free(buffer + 4000);
  GetCapturedStdout();
  EXPECT_EQ(heap.free_bytes(), 0u);  // no longer an impossible 0x0FFFFFFF
  EXPECT_EQ(verify_line(heap), "Number of nodes: 0, allocated:0 (0), free: 0 (0)\n");
  std::uint32_t head_size;
  // The first header sits at +112, and its size word follows the two 4-byte links. Shutdown leaves
  // it with all bits set.
  std::memcpy(&head_size, buffer + 112 + 8, 4);
  EXPECT_EQ(head_size, 0xFFFFFFFFu);
}

TEST_F(HeapTest, RandomSequenceKeepsBlocksApartAndTheListWhole) {
  std::mt19937 rng(7);
  struct Live {
    unsigned char* p;
    std::size_t n;
    unsigned char tag;
  };
  std::vector<Live> live;
  for (int step = 0; step < 3000; ++step) {
    if (live.empty() || rng() % 3 != 0) {
      const std::size_t n = rng() % 900;
      CaptureStdout();
      auto* p = static_cast<unsigned char*>(heap.alloc(n));
      GetCapturedStdout();
      // Running out is expected here, since two steps in three allocate.
      if (!p) continue;
      ASSERT_TRUE(aligned128(p));
      ASSERT_GE(heap.usable_size(p), n);
      // The tag is the low byte of the step, so blocks made close together differ and an overlap
      // shows up as a foreign byte.
      const auto tag = static_cast<unsigned char>(step);
      std::memset(p, tag, n);
      live.push_back({p, n, tag});
    } else {
      const std::size_t i = rng() % live.size();
      for (std::size_t k = 0; k < live[i].n; ++k) ASSERT_EQ(live[i].p[k], live[i].tag) << step;
      heap.free(live[i].p);
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // verify ends the process on a broken link, so damage is noticed within about a hundred steps.
    if (step % 100 == 0) verify_line(heap);
  }
  for (const Live& l : live) {
    for (std::size_t k = 0; k < l.n; ++k) ASSERT_EQ(l.p[k], l.tag);
    heap.free(l.p);
  }
  EXPECT_EQ(heap.free_bytes(), WHOLE);
}

using HeapDeathTest = HeapTest;

TEST_F(HeapDeathTest, ReleasingWhatTheHeapNeverGaveEnds) {
  void* p = take(300);
  unsigned char* data = static_cast<unsigned char*>(p);
  static unsigned char outside[256];
  // In order: aligned but inside the block, whose usable size is 368; misaligned; outside the
  // pool; and inside the pool but before the first header. Each release runs in a child process,
  // so the heap here survives for the next case.
  void* const bad[] = {data + 128, data + 16, outside, buffer + 4};
  for (void* b : bad) {
    EXPECT_EXIT(
        {
          console_to_stderr();
          heap.free(b);
        },
        testing::ExitedWithCode(255), "Trying to free an invalid ptr");
  }
}

TEST_F(HeapDeathTest, ReleasingTwiceEnds) {
  void* p = take(300);
  // Stops the released block from merging with the rest, so its header stays in the list, marked
  // free, when the second release finds it.
  take(0);
  heap.free(p);
  EXPECT_EXIT(
      {
        console_to_stderr();
        heap.free(p);
      },
      testing::ExitedWithCode(255), "Trying to free an invalid ptr");
}

TEST(HeapDeath, MissingOrTinyPoolEnds) {
  // One byte short of the smallest pool. Data can start as far as 159 bytes in, so 160 is the
  // least that leaves a usable byte wherever the pool begins.
  alignas(128) static unsigned char small[159];
  EXPECT_EXIT(
      {
        console_to_stderr();
        MemHeap h;
        h.init(small, sizeof small);
      },
      testing::ExitedWithCode(255), "Trying to use a NULL sequence list.");
  EXPECT_EXIT(
      {
        console_to_stderr();
        MemHeap h;
        h.init(nullptr, POOL);
      },
      testing::ExitedWithCode(255), "Trying to use a NULL sequence list.");
  // A heap that was never given a pool ends with the same message on its first allocation.
  EXPECT_EXIT(
      {
        console_to_stderr();
        MemHeap h;
        h.alloc(1);
      },
      testing::ExitedWithCode(255), "Trying to use a NULL sequence list.");
}

TEST(HeapDeath, VerifyCatchesABrokenBackLink) {
  alignas(128) static unsigned char pool[4096];
  EXPECT_EXIT(
      {
        console_to_stderr();
        MemHeap h;
        h.init(pool, sizeof pool);
        auto* a = static_cast<unsigned char*>(h.alloc(0));
        h.alloc(0);
        // The second header's prev (first field) points elsewhere.
        const std::uint32_t wrong = 4;
        std::memcpy(a + 112, &wrong, 4);
        h.verify();
      },
      testing::ExitedWithCode(255), "FATAL: Heap not correct, linked list not linked forward & backwards");
}

}  // namespace
