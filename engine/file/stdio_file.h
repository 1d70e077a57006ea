#pragma once
// A File over the C runtime's buffered files. Names are opened relative to the
// top prefix of Engine::file_system and mapped to the host by plt::host_path.

#include <cstdio>
#include <string>

#include "engine/file/file.h"

class StdioFile : public File {
 public:
  // Longest prefix + name that can be opened (the rest of a 1024-byte buffer).
  static constexpr unsigned MAX_PATH_CHARS = 1023;

  StdioFile() = default;
  // Opens and measures the file; on failure prints "Unable to open file: %s\n"
  // with the name and stays closed with size 0.
  StdioFile(const char* name, const char* mode);
  ~StdioFile() override;

  bool open(const char* name, const char* mode) override;
  void close() override;
  std::uint32_t read(void* buffer, std::uint32_t length) override;
  std::uint32_t write(const void* buffer, std::uint32_t length) override;
  std::int32_t seek(int whence, std::int32_t offset) override;
  bool is_open() override;
  // fflush, then fsync of the descriptor.
  bool flush() override;

 private:
  std::FILE* handle_ = nullptr;
};

// The host path of prefix (may be null) followed by name, as StdioFile opens
// it; false when the two exceed MAX_PATH_CHARS.
bool prefixed_host_path(const char* prefix, const char* name, std::string& out);
