/*
 * Puts the File interface over a FILE handle, where a null handle means closed and makes read,
 * write, seek and flush refuse. Opening joins the current top prefix and the name, maps the result
 * to a host path and passes that to fopen. The constructor also measures the file and reports a
 * failure, while a direct call of open does neither.
 */
#include "engine/file/stdio_file.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "engine/file/file_system.h"
#include "engine/file/missing_assets.h"
#include "engine/platform/console.h"
#include "engine/platform/host_path.h"
#include "engine/system/base/engine.h"

StdioFile::StdioFile(const char* name, const char* mode) {
  if (open(name, mode)) {
    // The size is the offset of the end, taken once; the second seek puts the position back so
    // that reading begins at the first byte.
    std::fseek(handle_, 0, SEEK_END);
    const long end = std::ftell(handle_);
    std::fseek(handle_, 0, SEEK_SET);
    size_ = end > 0 ? static_cast<std::uint32_t>(end) : 0;
  } else {
    plt::console_printf("Unable to open file: %s\n", name ? name : "");
    const char* top = Engine::file_system ? Engine::file_system->top_path() : nullptr;
    // The note carries the prefix, unlike the printed message, and false counts it as a file and
    // not a picture.
    note_missing_asset((std::string(top ? top : "") + (name ? name : "")).c_str(), false);
    size_ = 0;
  }
}

StdioFile::~StdioFile() { close(); }

bool StdioFile::open(const char* name, const char* mode) {
  // Closing first keeps a reopened object from leaking its old handle; a failed open therefore
  // leaves it closed.
  close();
  if (!name || !mode) return false;
  const char* prefix = Engine::file_system ? Engine::file_system->top_path() : nullptr;
  std::string host;
  if (!prefixed_host_path(prefix, name, host)) return false;
  handle_ = std::fopen(host.c_str(), mode);
  return handle_ != nullptr;
}

void StdioFile::close() {
  if (handle_) {
    std::fclose(handle_);
    handle_ = nullptr;
  }
}

std::uint32_t StdioFile::read(void* buffer, std::uint32_t length) {
  if (!handle_ || !buffer) return 0;
  return static_cast<std::uint32_t>(std::fread(buffer, 1, length, handle_));
}

std::uint32_t StdioFile::write(const void* buffer, std::uint32_t length) {
  if (!handle_ || !buffer) return 0;
  return static_cast<std::uint32_t>(std::fwrite(buffer, 1, length, handle_));
}

std::int32_t StdioFile::seek(int whence, std::int32_t offset) {
  if (!handle_) return -1;
  std::fseek(handle_, offset, whence);
  return static_cast<std::int32_t>(std::ftell(handle_));
}

bool StdioFile::is_open() { return handle_ != nullptr; }

bool StdioFile::flush() {
  if (!handle_) return false;
  // The order matters: fflush hands the runtime's buffer to the system, and only then can fsync
  // push those bytes to storage.
  if (std::fflush(handle_) != 0) return false;
  return ::fsync(::fileno(handle_)) == 0;
}

bool prefixed_host_path(const char* prefix, const char* name, std::string& out) {
  if (!name) return false;
  const std::size_t prefix_len = prefix ? std::strlen(prefix) : 0;
  const std::size_t name_len = std::strlen(name);
  // Prefix and name must fit the 1024-byte path buffer with its terminator.
  if (prefix_len + name_len > StdioFile::MAX_PATH_CHARS) return false;
  std::string full;
  full.reserve(prefix_len + name_len);
  if (prefix) full.append(prefix, prefix_len);
  full.append(name, name_len);
  out = plt::host_path(full);
  return true;
}
