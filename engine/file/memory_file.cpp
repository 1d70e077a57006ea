/*
 * Serves reads and writes from one byte vector with a single position, so a read after a write
 * goes on where the write ended. Closing only clears a flag: the bytes stay and size still reports
 * them, while read, write and seek refuse.
 */
#include "engine/file/memory_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

MemoryFile::MemoryFile(std::span<const std::uint8_t> bytes) {
  // Capped at the largest int32 so that each position fits the signed result of seek.
  const std::size_t n = std::min<std::size_t>(bytes.size(), std::numeric_limits<std::int32_t>::max());
  bytes_.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
  size_ = static_cast<std::uint32_t>(n);
}

bool MemoryFile::open(const char*, const char*) { return false; }

void MemoryFile::close() { open_ = false; }

std::uint32_t MemoryFile::read(void* buffer, std::uint32_t length) {
  if (!open_ || !buffer || position_ >= bytes_.size()) return 0;
  const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(length, bytes_.size() - position_));
  std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  return n;
}

std::uint32_t MemoryFile::write(const void* buffer, std::uint32_t length) {
  if (!open_ || !buffer) return 0;
  const std::size_t limit = std::numeric_limits<std::int32_t>::max();
  if (position_ >= limit) return 0;
  const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(length, limit - position_));
  // The vector only grows: 4 bytes written at position 8 of 10 replace the last two and make the
  // size 12.
  if (position_ + n > bytes_.size()) bytes_.resize(position_ + n);
  std::memcpy(bytes_.data() + position_, buffer, n);
  position_ += n;
  return n;
}

std::int32_t MemoryFile::seek(int whence, std::int32_t offset) {
  if (!open_) return -1;
  std::int64_t base = 0;
  if (whence == SEEK_CUR) base = position_;
  if (whence == SEEK_END) base = static_cast<std::int64_t>(bytes_.size());
  const std::int64_t target = base + offset;
  // A target outside the bytes leaves the position alone, and the old one is returned. The end
  // itself is allowed, so a write there appends.
  if (target >= 0 && target <= static_cast<std::int64_t>(bytes_.size()))
    position_ = static_cast<std::uint32_t>(target);
  return static_cast<std::int32_t>(position_);
}

std::uint32_t MemoryFile::size() { return static_cast<std::uint32_t>(bytes_.size()); }
