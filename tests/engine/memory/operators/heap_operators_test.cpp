// Runs with the game's replacement of the global allocation operators.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/memory/mem_heap.h"

namespace {

bool aligned(const void* p, std::uintptr_t a) { return reinterpret_cast<std::uintptr_t>(p) % a == 0; }

// The plain, array, nothrow and over-aligned forms are separate operators, so each has to be
// replaced to reach the heap.
TEST(HeapOperators, EveryFormAllocatesFromTheEngineHeap) {
  ASSERT_NE(heap_pool, nullptr);  // made by the first allocation of the process
  EXPECT_EQ(mem_heap.pool(), heap_pool);

  auto* one = new int(5);
  auto* many = new char[100];
  auto* quiet = new (std::nothrow) double[3];
  for (void* p : {static_cast<void*>(one), static_cast<void*>(many), static_cast<void*>(quiet)}) {
    EXPECT_TRUE(mem_heap.contains(p));
    EXPECT_TRUE(aligned(p, 128));
  }
  // 100 bytes plus the 16-byte header round up to 128, leaving 112 usable.
  EXPECT_EQ(mem_heap.usable_size(many), 112u);
  delete one;
  delete[] many;
  delete[] quiet;

  struct alignas(64) Wide {
    char bytes[64];
  };
  auto* w = new Wide;
  EXPECT_TRUE(mem_heap.contains(w));
  delete w;
  // 256 is more than the 128-byte alignment every heap block has, so this form needs extra care
  // beyond a plain allocation.
  struct alignas(256) Wider {
    char bytes[256];
  };
  auto* x = new Wider[2];
  EXPECT_TRUE(aligned(x, 256));
  delete[] x;

  // 300 characters are too many to be stored inside a string object, so each string allocates too,
  // besides the vector's own array.
  std::vector<std::string> strings(50, std::string(300, 'q'));  // the library's own use
  EXPECT_TRUE(mem_heap.contains(strings.data()));
}

TEST(HeapOperators, ExhaustionThrowsOrGivesNull) {
  const std::size_t huge = std::size_t(HEAP_POOL_SIZE) * 2;
  // The heap prints a message for each failed request; the capture keeps it out of the test
  // output.
  testing::internal::CaptureStdout();
  EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
  void* p = nullptr;
  EXPECT_THROW(p = ::operator new(huge), std::bad_alloc);
  EXPECT_THROW(p = ::operator new[](SIZE_MAX), std::bad_alloc);
  // The exception leaves before the assignment, so p keeps its null.
  EXPECT_EQ(p, nullptr);
  testing::internal::GetCapturedStdout();
}

// Runs in a child process because the pushed counter would otherwise go on being charged for the
// rest of the run. The result comes back as the exit code.
TEST(HeapOperatorsDeathTest, PushedCounterTakesUsableSizes) {
  EXPECT_EXIT(
      {
        static std::int32_t counter = 0;
        mem_heap.push_category(&counter);
        // Direct operator calls: a new-expression whose result is unused may be elided.
        void* p = ::operator new[](100);
        const bool charged = counter == 112;
        ::operator delete[](p);
        std::_Exit(charged && counter == 0 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Shutdown cannot be undone for the process-wide heap, so it happens in a child. _Exit leaves at
// once, without running static destructors or exit handlers.
TEST(HeapOperatorsDeathTest, AfterShutdownAllocationsFallBackAndReleasesAreHarmless) {
  EXPECT_EXIT(
      {
        int* before = new int(1);
        mem_heap.shutdown(heap_pool);
        int* after = new int(2);  // from the C library now
        const bool outside = !mem_heap.contains(after);
        delete after;
        delete before;  // a heap block released after shutdown: ignored
        std::string s(1000, 'x');
        std::_Exit(outside && s.size() == 1000 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// The volatile pointer hides from the compiler that memory from malloc goes to operator delete.
TEST(HeapOperatorsDeathTest, ReleasingAForeignPointerEnds) {
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        void* volatile foreign = std::malloc(64);
        ::operator delete(foreign);
      },
      testing::ExitedWithCode(255), "Trying to free an invalid ptr");
}

}  // namespace
