/*
 * Moves fixed-size blocks between a free list and a used list threaded through their headers.
 * alloc pops the supplier's free list, adding a chunk when it is empty, and pushes the block on
 * this pool's own used list; free does the reverse. With a parent, the chunks, free list and
 * numbering are the parent's, so the parent must outlive its use here. supplier() climbs one level
 * only, so a parent must own its chunks itself.
 */
#include "engine/memory/block_pool.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The first header starts at most alignment + 3 bytes into the chunk (12 + alignment - 1 - 8), so
// alignment + 4 spare bytes are enough at any address.
std::size_t chunk_bytes(std::int32_t stride, std::int32_t alignment, std::int32_t n) {
  return (static_cast<std::size_t>(stride) + BLOCK_HEADER_SIZE) * static_cast<std::size_t>(n) +
         static_cast<std::size_t>(alignment) + 4;
}

// Header of a chunk's first block: its payload is the first multiple of the
// alignment at or after chunk + 12.
unsigned char* first_header(unsigned char* chunk, std::int32_t alignment) {
  const auto a = static_cast<std::uintptr_t>(alignment);
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(chunk) + 12;
  // The mask needs a power-of-two alignment. A chunk at 0x1000 with alignment 16 gives at 0x100C,
  // payload 0x1010 and header 0x1008.
  const std::uintptr_t payload = (at + a - 1) & ~(a - 1);
  return chunk + (payload - reinterpret_cast<std::uintptr_t>(chunk)) - BLOCK_HEADER_SIZE;
}

}  // namespace

BlockPool::BlockPool(std::int32_t payload_size, std::int32_t alignment, std::int32_t blocks_per_chunk,
                     BlockPool* parent) {
  alignment = std::max(alignment, 1);
  std::int32_t size = std::max(payload_size, 1);
  if (size < alignment) size = alignment;
  blocks_per_chunk = std::max(blocks_per_chunk, 1);
  alignment_ = alignment;
  blocks_per_chunk_ = blocks_per_chunk;
  // Pads so that stride plus header is a multiple of the alignment, which keeps every payload
  // aligned. Size 20, alignment 16: 20 + 15 - (27 & 15) = 24, and 24 + 8 = 32.
  stride_ = size + alignment - 1 - ((size + 7) & (alignment - 1));
  step_ = static_cast<std::size_t>(stride_) + BLOCK_HEADER_SIZE;
  while ((std::uint64_t{1} << index_bits_) < static_cast<std::uint64_t>(blocks_per_chunk)) ++index_bits_;
  // 100 blocks per chunk need 7 index bits and mask 127, so the first chunk's numbers start at
  // 128.
  index_mask_ = static_cast<std::uint32_t>((std::uint64_t{1} << index_bits_) - 1);
  parent_ = parent;
  grow();
}

BlockPool::~BlockPool() { free_chunks(); }

bool BlockPool::grow() {
  if (parent_) {
    free_list_ = BLOCK_POOL_PARENT_MARKER;
    return true;
  }
  const std::size_t n = static_cast<std::size_t>(blocks_per_chunk_);
  const std::uint64_t chunks = chunk_table_.size() + 1;
  // Block numbers are 32-bit; a supply that would outgrow them stops growing.
  if ((chunks << index_bits_) > std::numeric_limits<std::uint32_t>::max()) return false;
  // Tests the blocks already supplied: with 4 per chunk and a limit of 10, growth goes on at 4 and
  // 8 and stops at 12.
  if (block_limit_ && (chunks - 1) * n >= block_limit_) return false;
  auto* chunk = new (std::nothrow) unsigned char[chunk_bytes(stride_, alignment_, blocks_per_chunk_)];
  if (!chunk) return false;
  const auto older = static_cast<std::uint32_t>(chunk_table_.size());  // number of the older chunk + 1
  std::memcpy(chunk, &older, sizeof older);
  try {
    // Both tables get their room first, so the two push_back calls cannot throw and the tables
    // stay equally long.
    chunk_table_.reserve(chunk_table_.size() + 1);
    first_blocks_.reserve(first_blocks_.size() + 1);
  } catch (const std::bad_alloc&) {
    delete[] chunk;
    return false;
  }
  chunk_table_.push_back(chunk);
  first_blocks_.push_back(first_header(chunk, alignment_));
  chunks_ = chunk;

  const auto first = static_cast<std::uint32_t>(chunks << index_bits_);
  // set_prev and set_next find blocks through first_blocks_, so the chunk must be in the table
  // before this loop.
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t id = first + i;
    set_prev(id, i == 0 ? 0 : id - 1);
    set_next(id, i + 1 == n ? 0 : id + 1);
  }
  free_list_ = first;
  return true;
}

// Also rejects the gap between blocks_per_chunk and the next power of two, such as indexes 100 to
// 127 when a chunk has 100 blocks.
bool BlockPool::is_block(std::uint32_t id) const {
  const BlockPool* s = supplier();
  const std::uint32_t chunk = id >> s->index_bits_;
  return chunk >= 1 && chunk <= s->first_blocks_.size() &&
         (id & s->index_mask_) < static_cast<std::uint32_t>(s->blocks_per_chunk_);
}

BlockPool::Link BlockPool::read_link(std::uint32_t id) const {
  Link link;
  std::memcpy(&link, block(id), sizeof link);
  return link;
}

void BlockPool::set_prev(std::uint32_t id, std::uint32_t prev) { std::memcpy(block(id), &prev, 4); }

void BlockPool::set_next(std::uint32_t id, std::uint32_t next) { std::memcpy(block(id) + 4, &next, 4); }

void* BlockPool::alloc() {
  BlockPool* s = supplier();
  if (s->free_list_ == 0 && !s->grow()) return nullptr;
  const std::uint32_t id = s->free_list_;
  const std::uint32_t after = read_link(id).next;
  s->free_list_ = after;
  if (after) set_prev(after, 0);

  set_prev(id, 0);
  set_next(id, used_list_);
  if (used_list_) set_prev(used_list_, id);
  used_list_ = id;
  return block(id) + BLOCK_HEADER_SIZE;
}

void BlockPool::free(void* payload) {
  if (!payload) return;
  unsigned char* header = static_cast<unsigned char*>(payload) - BLOCK_HEADER_SIZE;
  const Link link = header_of(payload);
  // The links are checked before they are followed, because block() indexes the chunk table
  // without a range check.
  if ((link.prev && !is_block(link.prev)) || (link.next && !is_block(link.next))) return;
  const std::uint32_t id = link.prev ? read_link(link.prev).next : used_list_;
  // A payload that is not where its number says (not a used block of this
  // pool) is left alone.
  if (!is_block(id) || block(id) != header) return;
  if (link.prev) set_next(link.prev, link.next);
  else used_list_ = link.next;
  if (link.next) set_prev(link.next, link.prev);

  BlockPool* s = supplier();
  set_prev(id, 0);
  set_next(id, s->free_list_);
  if (s->free_list_) set_prev(s->free_list_, id);
  s->free_list_ = id;
}

void BlockPool::for_each(bool (*callback)(void* payload, void* user), void* user) {
  std::uint32_t id = used_list_;
  while (id) {
    // Read before the callback, since releasing the block rewrites its next link to point into the
    // free list.
    const std::uint32_t after = read_link(id).next;
    if (!callback(block(id) + BLOCK_HEADER_SIZE, user)) return;
    id = after;
  }
}

void BlockPool::free_chunks() {
  // Lets the destructor run after an explicit call without deleting the chunks twice.
  if (released_) return;
  released_ = true;
  for (auto it = chunk_table_.rbegin(); it != chunk_table_.rend(); ++it) delete[] * it;
}
