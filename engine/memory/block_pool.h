#pragma once
// Fixed-size blocks carved from chunks taken from the heap. Each block is an
// 8-byte header (32-bit prev and next links) followed by its payload; blocks in
// use are kept newest first. A pool may take its blocks from a parent pool.
// Links are block numbers (0 for none) resolved through the supplying pool's
// chunk table, so the header stays 8 bytes on 64-bit hosts.

#include <cstdint>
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
  void* first() const;
  void* next(void* payload) const;
  void* prev(void* payload) const;
  // Releases every chunk; the pool must not be used afterwards.
  void free_chunks();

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
  unsigned char* block(std::uint32_t id) const;  // header address
  std::uint32_t id_of(const unsigned char* header) const;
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
  // Chunks by number (block number b lives in chunk (b - 1) / blocks per chunk)
  // and by address for finding a payload's number.
  std::vector<unsigned char*> chunk_table_;
  std::vector<std::uint32_t> chunks_by_address_;
  bool released_ = false;
};
