/*
 * Exercises a pool of fixed-size blocks through allocation, release, list walks, shared supply and
 * limits. alloc takes the most recently released block, growing by a whole chunk when none is
 * free, and puts it at the front of a used list that first, next, prev and for_each follow. A pool
 * given a parent draws blocks from the parent's supply but keeps its own used list. Each test
 * calls free_chunks on the pool that holds the chunks before that pool is destroyed.
 */
#include "engine/memory/block_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Signed byte offset from a to b, positive when b lies at the higher address.
std::intptr_t distance(void* a, void* b) {
  return reinterpret_cast<std::intptr_t>(b) - reinterpret_cast<std::intptr_t>(a);
}

// Each block takes 8 bytes beyond its stride, so it is stride + 8 that gets rounded up: size 100
// at alignment 32 needs 108, which becomes 128 and leaves a stride of 120. Size 0 with alignment 0
// still gives a stride of 1.
TEST(BlockPool, StrideMakesBlockStepAMultipleOfTheAlignment) {
  struct Case {
    std::int32_t size, alignment, stride;
  };
  const Case cases[] = {
      {10, 4, 12}, {16, 16, 24}, {3, 8, 8}, {0, 0, 1}, {1, 1, 1}, {8, 8, 8}, {9, 8, 16}, {100, 32, 120},
  };
  for (const Case& c : cases) {
    BlockPool pool(c.size, c.alignment, 4, nullptr);
    EXPECT_EQ(pool.stride(), c.stride) << c.size << "/" << c.alignment;
    // Neighbouring blocks of one chunk are stride + 8 apart (newest first).
    void* a = pool.alloc();
    void* b = pool.alloc();
    EXPECT_EQ(distance(a, b), c.stride + 8) << c.size << "/" << c.alignment;
    pool.free_chunks();
  }
}

TEST(BlockPool, FourthBlockFromThreePerChunkTakesASecondChunk) {
  BlockPool pool(16, 4, 3, nullptr);
  EXPECT_EQ(pool.chunk_count(), 1u);  // grown once at construction
  // The third block empties the first chunk without growing the pool; growth waits for the next
  // alloc.
  for (int i = 0; i < 3; ++i) pool.alloc();
  EXPECT_EQ(pool.chunk_count(), 1u);
  pool.alloc();
  EXPECT_EQ(pool.chunk_count(), 2u);
  pool.free_chunks();
}

TEST(BlockPool, BlockReleasedLastIsHandedOutNext) {
  BlockPool pool(24, 8, 4, nullptr);
  void* a = pool.alloc();
  void* b = pool.alloc();
  pool.alloc();
  pool.free(a);
  pool.free(b);
  EXPECT_EQ(pool.alloc(), b);
  EXPECT_EQ(pool.alloc(), a);
  pool.free_chunks();
}

// Removing a block from the middle must repair the links of both neighbours, and removing the head
// must move first() to the next block.
TEST(BlockPool, UsedListRunsNewestFirst) {
  BlockPool pool(12, 4, 2, nullptr);  // C comes from a second chunk
  void* a = pool.alloc();
  void* b = pool.alloc();
  void* c = pool.alloc();
  EXPECT_EQ(pool.first(), c);
  EXPECT_EQ(pool.next(c), b);
  EXPECT_EQ(pool.next(b), a);
  EXPECT_EQ(pool.next(a), nullptr);
  EXPECT_EQ(pool.prev(a), b);
  EXPECT_EQ(pool.prev(c), nullptr);

  pool.free(b);  // from the middle
  EXPECT_EQ(pool.next(c), a);
  EXPECT_EQ(pool.prev(a), c);
  pool.free(c);  // the head
  EXPECT_EQ(pool.first(), a);
  pool.free(a);
  EXPECT_EQ(pool.first(), nullptr);
  pool.free_chunks();
}

// State handed to visit through the user pointer: the blocks seen so far, the value to return, and
// whether to release each block during its own visit.
struct Visit {
  BlockPool* pool;
  std::vector<void*> seen;
  bool keep_going;
  bool release;
};

bool visit(void* payload, void* user) {
  auto* v = static_cast<Visit*>(user);
  v->seen.push_back(payload);
  // Releasing the current block takes it off the used list, so for_each cannot depend on that
  // block's links after the callback returns.
  if (v->release) v->pool->free(payload);
  return v->keep_going;
}

TEST(BlockPool, ForEachStopsOnFalseAndSurvivesReleases) {
  BlockPool pool(32, 16, 3, nullptr);
  std::vector<void*> made;
  for (int i = 0; i < 5; ++i) made.push_back(pool.alloc());
  // Reversed so that the allocation order matches the newest-first order of the walk.
  std::reverse(made.begin(), made.end());

  Visit once{&pool, {}, false, false};
  pool.for_each(visit, &once);
  EXPECT_EQ(once.seen, std::vector<void*>{made[0]});

  Visit all{&pool, {}, true, true};
  pool.for_each(visit, &all);
  EXPECT_EQ(all.seen, made);
  EXPECT_EQ(pool.first(), nullptr);
  pool.free_chunks();
}

// The parent's first chunk holds two blocks, which a and b use up. A block released by left
// returns to the common supply, so right can receive it, and the alloc after that finds nothing
// free and makes the parent grow. The children hold no chunks, so freeing the parent's is enough.
TEST(BlockPool, ChildrenShareTheParentsSupply) {
  BlockPool parent(40, 8, 2, nullptr);
  BlockPool left(40, 8, 2, &parent);
  BlockPool right(40, 8, 2, &parent);
  void* a = left.alloc();
  void* b = right.alloc();
  EXPECT_EQ(left.first(), a);
  EXPECT_EQ(left.next(a), nullptr);  // used lists are each child's own
  EXPECT_EQ(right.first(), b);
  EXPECT_EQ(left.chunk_count(), 0u);

  left.free(a);
  EXPECT_EQ(right.alloc(), a);  // released by one child, handed out by the other
  EXPECT_EQ(right.first(), a);
  EXPECT_EQ(right.next(a), b);
  void* c = left.alloc();  // the parent grows a second chunk
  EXPECT_EQ(parent.chunk_count(), 2u);
  EXPECT_EQ(left.first(), c);
  parent.free_chunks();
}

TEST(BlockPool, SweepOfAlignmentsAndChunkSizesGivesAlignedDisjointPayloads) {
  // An odd size is not a multiple of any alignment above 1, so every such pass depends on the
  // rounding of the stride.
  const std::int32_t size = 1427;
  for (std::int32_t alignment = 1; alignment <= 32; alignment *= 2) {
    for (std::int32_t n = 1; n <= 15; ++n) {
      BlockPool pool(size, alignment, n, nullptr);
      std::vector<unsigned char*> got;
      // 3n + 1 blocks fill three chunks and start a fourth, covering the first and last block of a
      // chunk.
      for (std::int32_t i = 0; i < 3 * n + 1; ++i) {
        auto* p = static_cast<unsigned char*>(pool.alloc());
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % static_cast<std::uintptr_t>(alignment), 0u);
        std::memset(p, static_cast<int>(i), size);
        got.push_back(p);
      }
      // Checked after all blocks are filled, so a block overlapping an earlier one shows up as a
      // wrong byte. Indices stay at or below 45 and thus fit in the fill byte.
      for (std::size_t i = 0; i < got.size(); ++i)
        for (std::int32_t k = 0; k < size; k += 97) ASSERT_EQ(got[i][k], static_cast<unsigned char>(i));
      for (unsigned char* p : got) pool.free(p);
      EXPECT_EQ(pool.first(), nullptr);
      pool.free_chunks();
    }
  }
}

// The limit is rounded up to whole chunks: 6 blocks at 4 per chunk allow two chunks, so 8
// allocations succeed and the ninth returns null. It caps growth, not reuse, and applies to a
// child through its parent.
TEST(BlockPool, BlockLimitStopsTheSupplyAtWholeChunks) {
  BlockPool parent(32, 16, 4, nullptr);
  parent.set_block_limit(6);  // two chunks
  BlockPool child(32, 16, 4, &parent);
  std::vector<void*> got;
  for (int i = 0; i < 8; ++i) got.push_back(child.alloc());
  for (void* p : got) EXPECT_NE(p, nullptr);
  EXPECT_EQ(child.alloc(), nullptr);
  EXPECT_EQ(parent.chunk_count(), 2u);
  child.free(got[3]);
  EXPECT_EQ(child.alloc(), got[3]);  // released blocks still come back
  parent.free_chunks();
}

// Large chunks whose size is not a power of two: block numbers span several
// chunks, walks and releases keep every link.
TEST(BlockPool, LargeChunksKeepNewestFirstAcrossChunks) {
  BlockPool pool(100, 16, 1000, nullptr);
  std::vector<void*> got;
  for (int i = 0; i < 2500; ++i) got.push_back(pool.alloc());
  EXPECT_EQ(pool.chunk_count(), 3u);
  // Releases 834 of the 2500 blocks, among them the oldest (0) and the newest (2499), so both ends
  // of the list move as well as its interior.
  for (std::size_t i = 0; i < got.size(); i += 3) pool.free(got[i]);
  std::vector<void*> kept, walked, back;
  for (std::size_t i = got.size(); i-- > 0;)
    if (i % 3 != 0) kept.push_back(got[i]);
  // Walking forward by next and then backward by prev checks the two sets of links independently.
  for (void* p = pool.first(); p; p = pool.next(p)) walked.push_back(p);
  EXPECT_EQ(walked, kept);
  void* last = walked.back();
  for (void* p = last; p; p = pool.prev(p)) back.push_back(p);
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, kept);
  pool.free_chunks();
}

TEST(BlockPool, ReleasingABlockThatIsNotInUseChangesNothing) {
  BlockPool pool(24, 8, 4, nullptr);
  void* a = pool.alloc();
  void* b = pool.alloc();
  pool.free(a);
  pool.free(a);  // already on the free list, as its head
  // Passing outside + 8 leaves 8 bytes of the array in front of the pointer, as much as separates
  // one payload from the next in a pool.
  alignas(8) static unsigned char outside[64] = {};
  pool.free(outside + 8);
  EXPECT_EQ(pool.first(), b);
  EXPECT_EQ(pool.next(b), nullptr);
  EXPECT_EQ(pool.alloc(), a);
  // Had the second release linked a into the free list twice, this alloc would hand out a again
  // while it is in use.
  EXPECT_NE(pool.alloc(), a);
  pool.free_chunks();
}

TEST(BlockPool, DeletingAfterFreeChunksIsSafe) {
  auto* pool = new BlockPool(8, 8, 4, nullptr);
  pool->alloc();
  pool->free_chunks();
  // The owners' pattern: free_chunks, then release the pool. The destructor
  // must not release the chunks a second time (the allocator would abort).
  EXPECT_EXIT(
      {
        delete pool;
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  // The delete inside EXPECT_EXIT runs in a child process, so here the pool still exists and has
  // to be deleted once more. The exit call in that block is needed because a death test fails if
  // its statement returns normally.
  delete pool;
}

}  // namespace
