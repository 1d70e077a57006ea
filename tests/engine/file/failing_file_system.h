#pragma once
// The C-runtime file system whose files stop writing after a byte budget,
// or whose flush fails: a disk that fills or a process killed mid-write.

#include <algorithm>
#include <cstdint>

#include "engine/file/file_system.h"
#include "engine/file/stdio_file.h"

class BudgetFile : public StdioFile {
 public:
  BudgetFile(const char* name, const char* mode, std::int64_t budget, bool flush_fails)
      : StdioFile(name, mode), budget_(budget), flush_fails_(flush_fails) {}
  std::uint32_t write(const void* buffer, std::uint32_t length) override {
    const auto n = static_cast<std::uint32_t>(std::clamp<std::int64_t>(budget_, 0, length));
    budget_ -= n;
    return n ? StdioFile::write(buffer, n) : 0;
  }
  bool flush() override { return !flush_fails_ && StdioFile::flush(); }

 private:
  std::int64_t budget_;
  bool flush_fails_;
};

class FailingFileSystem : public PltFileSystem {
 public:
  File* open(const char* name, const char* mode) override {
    auto* f = new BudgetFile(name, mode, budget, flush_fails);
    if (f->is_open()) return f;
    delete f;
    return nullptr;
  }
  // Bytes each opened file accepts in all (negative: none).
  std::int64_t budget = 0;
  bool flush_fails = false;
};
