#pragma once
// A read/write cursor over a byte buffer, and whole-file loading into one.
// Reads and writes move whole elements only and never pass the end.

#include <cstdint>

class MemStream {
 public:
  MemStream() = default;
  // Over a caller's buffer; an owned buffer must come from new[].
  MemStream(void* base, std::uint32_t size, bool owns);
  ~MemStream();

  MemStream(const MemStream&) = delete;
  MemStream& operator=(const MemStream&) = delete;

  // Releases an owned buffer and zeroes every field; the stream can be reused.
  void release();
  // Releases, then takes the new buffer with the cursor at its start.
  void attach(void* base, std::uint32_t size, bool owns);
  // Releases, then a new owned buffer of size bytes. Size 0 gives an empty
  // stream. False when the allocation fails (the stream stays empty).
  bool allocate(std::uint32_t size);

  // Whole elements copied out of / into the buffer. An element size of 0, or
  // fewer bytes left than one element, moves nothing and returns 0.
  std::uint32_t read(void* destination, std::uint32_t count, std::uint32_t element_size);
  std::uint32_t write(const void* source, std::uint32_t count, std::uint32_t element_size);

  // Advances by n bytes, at most to the end.
  void skip(std::uint32_t n);
  // The next n bytes in place, advancing past them; null (cursor unmoved) when
  // fewer than n bytes remain.
  unsigned char* take(std::uint32_t n);

  unsigned char* buffer() const { return base_; }
  unsigned char* cursor() const { return cursor_; }
  std::uint32_t size() const { return size_; }
  std::uint32_t position() const { return position_; }
  std::uint32_t remaining() const { return size_ - position_; }
  bool owns() const { return owns_ != 0; }
  void rewind();

 private:
  std::int32_t owns_ = 0;
  unsigned char* base_ = nullptr;
  unsigned char* cursor_ = nullptr;
  std::uint32_t position_ = 0;
  std::uint32_t size_ = 0;
};

// n when n bytes were available and copied, else 0.
std::uint32_t mem_stream_read_bytes(MemStream& stream, void* destination, std::uint32_t n);

// Reads the whole file (through Engine::file_system, mode "rb"; built with the
// file layer, fw_file) into a new
// owned buffer of the stream. False for a missing file, a failed allocation or
// a short read; the stream then holds whatever was allocated.
bool load_file_to_stream(const char* path, MemStream& stream);
