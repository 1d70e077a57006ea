#pragma once
// A File over bytes in memory: reads from a copy of the bytes it was given,
// writes at the position (growing the bytes), seeks within them. It is open
// from construction.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/file/file.h"

class MemoryFile : public File {
 public:
  MemoryFile() = default;
  explicit MemoryFile(std::span<const std::uint8_t> bytes);

  // Not by name: always false, and the file stays as it is.
  bool open(const char* name, const char* mode) override;
  void close() override;
  std::uint32_t read(void* buffer, std::uint32_t length) override;
  std::uint32_t write(const void* buffer, std::uint32_t length) override;
  std::int32_t seek(int whence, std::int32_t offset) override;
  std::uint32_t size() override;
  bool is_open() override { return open_; }
  bool flush() override { return open_; }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint32_t position_ = 0;
  bool open_ = true;
};
