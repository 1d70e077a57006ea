#pragma once
// The engine's file interface. The size is measured when the file is opened
// (0 when it could not be).

#include <cstdint>

class File {
 public:
  File() = default;
  // The base class cannot open anything: ends in fatal_error.
  File(const char* name, const char* mode);
  virtual ~File() = default;

  File(const File&) = delete;
  File& operator=(const File&) = delete;

  virtual bool open(const char* name, const char* mode) = 0;
  virtual void close() = 0;
  // Bytes actually read or written; 0 when the file is not open.
  virtual std::uint32_t read(void* buffer, std::uint32_t length) = 0;
  virtual std::uint32_t write(const void* buffer, std::uint32_t length) = 0;
  // fseek semantics (SEEK_SET, SEEK_CUR, SEEK_END); returns the new position.
  virtual std::int32_t seek(int whence, std::int32_t offset) = 0;
  virtual std::uint32_t size();
  virtual bool is_open();
  // Everything written so far reaches the storage; false when it cannot.
  virtual bool flush();

 protected:
  std::uint32_t size_ = 0;
};
