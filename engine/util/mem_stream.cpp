/*
 * Moves bytes between callers and one buffer, which the stream may own. cursor_ and position_
 * advance by the same amount, so the cursor stays position_ bytes past base_, and position_ never
 * exceeds size_, which keeps remaining() from wrapping. attach and allocate both start with
 * release, so a stream holds one buffer at a time.
 */
#include "engine/util/mem_stream.h"

#include <cstring>
#include <new>

MemStream::MemStream(void* base, std::uint32_t size, bool owns) { attach(base, size, owns); }

MemStream::~MemStream() { release(); }

void MemStream::release() {
  if (owns_) delete[] base_;
  owns_ = 0;
  base_ = nullptr;
  cursor_ = nullptr;
  position_ = 0;
  size_ = 0;
}

void MemStream::attach(void* base, std::uint32_t size, bool owns) {
  release();
  base_ = static_cast<unsigned char*>(base);
  // A null base forces size 0 and no ownership, so later reads and writes find nothing left to
  // move.
  size_ = base_ ? size : 0;
  owns_ = base_ && owns ? 1 : 0;
  cursor_ = base_;
  position_ = 0;
}

bool MemStream::allocate(std::uint32_t size) {
  release();
  if (size == 0) return true;
  auto* buffer = new (std::nothrow) unsigned char[size];
  if (!buffer) return false;
  attach(buffer, size, true);
  return true;
}

namespace {

// Whole elements that fit in the bytes left, never more than asked for.
std::uint32_t whole_elements(std::uint32_t left, std::uint32_t count, std::uint32_t element_size) {
  if (element_size == 0) return 0;
  // With 10 bytes left and elements of 4, fit is 2, so a request for 5 yields 2. The callers'
  // count * element_size therefore stays within the bytes left and cannot overflow.
  const std::uint32_t fit = left / element_size;
  return count < fit ? count : fit;
}

}  // namespace

std::uint32_t MemStream::read(void* destination, std::uint32_t count, std::uint32_t element_size) {
  count = whole_elements(remaining(), count, element_size);
  if (count == 0) return 0;
  const std::uint32_t total = count * element_size;
  std::memcpy(destination, cursor_, total);
  cursor_ += total;
  position_ += total;
  return count;
}

std::uint32_t MemStream::write(const void* source, std::uint32_t count, std::uint32_t element_size) {
  count = whole_elements(remaining(), count, element_size);
  if (count == 0) return 0;
  const std::uint32_t total = count * element_size;
  std::memcpy(cursor_, source, total);
  cursor_ += total;
  position_ += total;
  return count;
}

void MemStream::skip(std::uint32_t n) {
  if (n > remaining()) n = remaining();
  cursor_ += n;
  position_ += n;
}

unsigned char* MemStream::take(std::uint32_t n) {
  if (n > remaining()) return nullptr;
  unsigned char* at = cursor_;
  cursor_ += n;
  position_ += n;
  return at;
}

void MemStream::rewind() {
  cursor_ = base_;
  position_ = 0;
}

std::uint32_t mem_stream_read_bytes(MemStream& stream, void* destination, std::uint32_t n) {
  // Asking for one element of n bytes makes the copy all or nothing: with 5 bytes left, n = 8
  // copies none.
  return stream.read(destination, 1, n) == 1 ? n : 0;
}
