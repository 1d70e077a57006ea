// Allocation and release through the engine heap beside the C library's
// malloc, on a game-like mix of sizes and on small records (16-64 bytes)
// alone. A window of live blocks is kept; each step releases one at random
// and allocates a new one in its place. The operator churn goes through the
// global operators: malloc in bench_heap, the engine heap in
// bench_heap_operators.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "engine/memory/mem_heap.h"

namespace {

// Mostly small records, some vertex and matrix buffers, a few texture-sized ones.
std::vector<std::size_t> game_sizes(std::size_t count) {
  std::mt19937 rng(1234);
  std::vector<std::size_t> sizes(count);
  for (std::size_t& s : sizes) {
    const unsigned pick = rng() % 100;
    if (pick < 70) s = 16 + rng() % 240;
    else if (pick < 95) s = 1024 + rng() % (15 * 1024);
    else s = 64 * 1024 + rng() % (192 * 1024);
  }
  return sizes;
}

// Small records only: list nodes, handles, little structs.
std::vector<std::size_t> small_sizes(std::size_t count) {
  std::mt19937 rng(4321);
  std::vector<std::size_t> sizes(count);
  for (std::size_t& s : sizes) s = 16 + rng() % 49;
  return sizes;
}

std::vector<std::size_t> victims(std::size_t count, std::size_t live) {
  std::mt19937 rng(99);
  std::vector<std::size_t> v(count);
  for (std::size_t& i : v) i = rng() % live;
  return v;
}

struct Malloc {
  void* alloc(std::size_t n) { return std::malloc(n); }
  void free(void* p) { std::free(p); }
};

struct Operators {
  void* alloc(std::size_t n) { return ::operator new(n, std::nothrow); }
  void free(void* p) { ::operator delete(p); }
};

struct Heap {
  Heap() : pool(std::malloc(HEAP_POOL_SIZE)) { heap.init(pool, HEAP_POOL_SIZE); }
  ~Heap() { std::free(pool); }
  void* alloc(std::size_t n) { return heap.alloc(n); }
  void free(void* p) { heap.free(p); }
  void* pool;
  MemHeap heap;
};

template <typename Allocator, std::vector<std::size_t> (*mix)(std::size_t) = game_sizes>
void churn(benchmark::State& state) {
  const auto live = static_cast<std::size_t>(state.range(0));
  const std::vector<std::size_t> sizes = mix(4096);
  const std::vector<std::size_t> slots = victims(4096, live);
  Allocator a;
  std::vector<void*> blocks(live);
  for (std::size_t i = 0; i < live; ++i) blocks[i] = a.alloc(sizes[i % sizes.size()]);
  std::size_t step = 0;
  std::int64_t failed = 0;
  for (auto _ : state) {
    const std::size_t k = step % sizes.size();
    void*& slot = blocks[slots[k]];
    a.free(slot);
    slot = a.alloc(sizes[k]);
    failed += slot == nullptr;
    benchmark::DoNotOptimize(slot);
    ++step;
  }
  for (void* p : blocks) a.free(p);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  // A refused request would make a step look cheap.
  state.counters["failed"] = static_cast<double>(failed);
}

void BM_malloc_churn(benchmark::State& state) { churn<Malloc>(state); }
void BM_mem_heap_churn(benchmark::State& state) { churn<Heap>(state); }
void BM_operator_churn(benchmark::State& state) { churn<Operators>(state); }
void BM_malloc_small_churn(benchmark::State& state) { churn<Malloc, small_sizes>(state); }
void BM_mem_heap_small_churn(benchmark::State& state) { churn<Heap, small_sizes>(state); }
void BM_operator_small_churn(benchmark::State& state) { churn<Operators, small_sizes>(state); }

BENCHMARK(BM_malloc_churn)->Arg(100)->Arg(1000)->Arg(4000);
BENCHMARK(BM_mem_heap_churn)->Arg(100)->Arg(1000)->Arg(4000);
BENCHMARK(BM_operator_churn)->Arg(100)->Arg(1000)->Arg(4000);
BENCHMARK(BM_malloc_small_churn)->Arg(100)->Arg(1000)->Arg(4000);
BENCHMARK(BM_mem_heap_small_churn)->Arg(100)->Arg(1000)->Arg(4000);
BENCHMARK(BM_operator_small_churn)->Arg(100)->Arg(1000)->Arg(4000);

}  // namespace

BENCHMARK_MAIN();
