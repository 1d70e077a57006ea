#pragma once
// Fixed-size blocks carved from chunks taken from the heap. Each block is an
// 8-byte header (32-bit prev and next links) followed by its payload; blocks in
// use are kept newest first. A pool may take its blocks from a parent pool.
// Links are block numbers (0 for none): the chunk's number + 1 in the high
// bits and the block's index in its chunk in the low ones, resolved through
// the supplying pool's table of chunks without a division, so the header
// stays 8 bytes on 64-bit hosts. A block's own number is its predecessor's
// next link, or the used list's head.

#include <cstdint>
#include <cstring>
#include <vector>

constexpr std::uint32_t BLOCK_POOL_PARENT_MARKER = 0x69696969;
constexpr std::int32_t BLOCK_HEADER_SIZE = 8;

class BlockPool {
 public:
  BlockPool(std::int32_t payload_size, std::int32_t alignment, std::int32_t blocks_per_chunk,
            BlockPool* parent);
  // free_chunks, as the owners do before releasing a pool.
  virtual ~BlockPool();

  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  // A payload at the head of the used list; null only when the heap cannot
  // supply a new chunk.
  void* alloc();
  // Takes a payload of this pool off its used list onto the supplier's free
  // list; null is ignored.
  void free(void* payload);
  // Calls callback (payload, user) for every used block from the head; the
  // callback may release the block it is given; false stops the walk.
  void for_each(bool (*callback)(void* payload, void* user), void* user);
  void* first() const { return used_list_ ? block(used_list_) + BLOCK_HEADER_SIZE : nullptr; }
  void* next(void* payload) const {
    if (!payload) return nullptr;
    const std::uint32_t after = header_of(payload).next;
    return after ? block(after) + BLOCK_HEADER_SIZE : nullptr;
  }
  void* prev(void* payload) const {
    if (!payload) return nullptr;
    const std::uint32_t before = header_of(payload).prev;
    return before ? block(before) + BLOCK_HEADER_SIZE : nullptr;
  }
  // Releases every chunk; the pool must not be used afterwards.
  void free_chunks();
  // The supply stops growing at this many blocks (rounded up to whole
  // chunks); alloc then gives null. 0: no limit.
  void set_block_limit(std::uint32_t blocks) { block_limit_ = blocks; }

  std::int32_t stride() const { return stride_; }
  std::int32_t alignment() const { return alignment_; }
  std::int32_t blocks_per_chunk() const { return blocks_per_chunk_; }
  std::uint32_t chunk_count() const { return static_cast<std::uint32_t>(chunk_table_.size()); }

 private:
  struct Link {
    std::uint32_t prev;
    std::uint32_t next;
  };

  BlockPool* supplier() { return parent_ ? parent_ : this; }
  const BlockPool* supplier() const { return parent_ ? parent_ : this; }
  bool grow();
  // Header address of a block number.
  unsigned char* block(std::uint32_t id) const {
    const BlockPool* s = supplier();
    return s->first_blocks_[(id >> s->index_bits_) - 1] +
           static_cast<std::size_t>(id & s->index_mask_) * s->step_;
  }
  static Link header_of(const void* payload) {
    Link link;
    std::memcpy(&link, static_cast<const unsigned char*>(payload) - BLOCK_HEADER_SIZE, sizeof link);
    return link;
  }
  bool is_block(std::uint32_t id) const;
  Link read_link(std::uint32_t id) const;
  void set_prev(std::uint32_t id, std::uint32_t prev);
  void set_next(std::uint32_t id, std::uint32_t next);

  std::int32_t stride_ = 0;
  std::int32_t alignment_ = 1;
  std::int32_t blocks_per_chunk_ = 1;
  std::uint32_t free_list_ = 0;
  std::uint32_t used_list_ = 0;
  BlockPool* parent_ = nullptr;
  unsigned char* chunks_ = nullptr;
  // Chunks by number, and the header of each chunk's first block.
  std::vector<unsigned char*> chunk_table_;
  std::vector<unsigned char*> first_blocks_;
  std::uint32_t index_bits_ = 0;
  std::uint32_t index_mask_ = 0;
  std::size_t step_ = 0;  // stride + header
  std::uint32_t block_limit_ = 0;
  bool released_ = false;
};
