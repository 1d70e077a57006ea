/*
 * Keeps a stack of optional folder prefixes and opens files through StdioFile, giving callers one
 * failure signal, a null File.
 */
#include "engine/file/file_system.h"

#include <new>

#include "engine/file/stdio_file.h"

void FileSystem::close(File* file) { delete file; }

void FileSystem::push_path() { paths.emplace_back(); }

void FileSystem::set_top_path(const char* prefix) {
  if (paths.empty()) return;
  if (prefix) paths.back() = std::string(prefix);
  else paths.back().reset();
}

std::uint32_t FileSystem::pop_path() {
  const auto before = static_cast<std::uint32_t>(paths.size());
  if (!paths.empty()) paths.pop_back();
  return before;
}

const char* FileSystem::top_path() const {
  if (paths.empty() || !paths.back()) return nullptr;
  return paths.back()->c_str();
}

File* PltFileSystem::open(const char* name, const char* mode) {
  // A constructor cannot return failure, so is_open carries it; the unopened object is deleted
  // here and not handed out.
  auto* file = new (std::nothrow) StdioFile(name, mode);
  if (!file) return nullptr;
  if (!file->is_open()) {
    delete file;
    return nullptr;
  }
  return file;
}
