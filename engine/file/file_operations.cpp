// Whole-file writes, atomic replacement, removal and folder listings.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/file/file.h"
#include "engine/file/file_system.h"
#include "engine/file/stdio_file.h"
#include "engine/platform/host_path.h"

namespace {

// Seconds from 1 January 1601 to 1 January 1970.
constexpr std::uint64_t FILETIME_UNIX_EPOCH_SECONDS = 11644473600ull;
// One unit is 100 nanoseconds, which is why list_files divides tv_nsec by 100.
constexpr std::uint64_t FILETIME_UNITS_PER_SECOND = 10000000ull;

// Returns false so that callers can report and leave in one statement; error may be null.
bool fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

std::string os_reason(int code) { return code ? std::strerror(code) : "unknown error"; }

// Opens through the file system so a file system that hands out other Files
// is used for the writing too.
bool write_whole(FileSystem& fs, const char* name, std::span<const std::uint8_t> bytes, std::string* error) {
  // File::write takes a 32-bit length, so a larger span would be cut by the cast below.
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max())
    return fail(error, std::string(name) + ": too large to write");
  // Cleared first so that a failure that sets no errno reads as "unknown error" rather than a
  // stale reason.
  errno = 0;
  File* file = fs.open(name, "wb");
  if (!file) return fail(error, std::string("cannot create ") + name + ": " + os_reason(errno));
  const auto length = static_cast<std::uint32_t>(bytes.size());
  errno = 0;
  // An empty span skips the write, and 0 == 0 then counts as success, leaving an empty file.
  const std::uint32_t written = length ? file->write(bytes.data(), length) : 0;
  bool ok = written == length;
  std::string why;
  if (!ok)
    why = std::string("short write to ") + name + " (" + std::to_string(written) + " of " +
          std::to_string(length) + " bytes): " + os_reason(errno);
  if (ok && !file->flush()) {
    ok = false;
    why = std::string("cannot flush ") + name + ": " + os_reason(errno);
  }
  // Closed on success and failure alike. The message is built beforehand, since closing may change
  // errno.
  fs.close(file);
  return ok || fail(error, why);
}

// Flushes a folder's entries, so a rename in it survives a power cut. A
// file system that cannot sync folders (EINVAL) is taken as done.
bool sync_folder_of(const std::string& host_path, std::string* error) {
  const std::size_t slash = host_path.rfind('/');
  // "save/a.dat" gives "save", "/a.dat" gives "/", and "a.dat" gives ".".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : host_path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(error, "cannot open folder " + folder + " to sync it: " + os_reason(errno));
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  // Kept before close, which may overwrite errno.
  const int code = errno;
  ::close(fd);
  return ok || fail(error, "cannot sync folder " + folder + ": " + os_reason(code));
}

}  // namespace

// The pattern must cover the whole name, ignoring case. For "*.sav" against "a.sav.sav", the first
// ".sav" matches but leaves text over, so the star grows until the last ".sav" ends both strings.
bool match_file_pattern(const char* pattern, const char* name) {
  if (!pattern || !name) return false;
  // Iterative match with one back-tracking point for the last '*'.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || (*pattern && std::tolower(static_cast<unsigned char>(*pattern)) ==
                                                   std::tolower(static_cast<unsigned char>(*name)))) {
      ++pattern;
      ++name;
    } else if (star) {
      // On a mismatch the last star swallows one more character and matching restarts after it.
      // Earlier stars need no retry, because the last one can absorb whatever they could.
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // Leftover stars match nothing, so "a*" accepts "a"; anything else left in the pattern is a
  // failure.
  return *pattern == '\0';
}

bool FileSystem::host_name(const char* name, std::string& out) const {
  return prefixed_host_path(top_path(), name, out);
}

// Writes directly over the name, so a failure part way can leave a shortened file. replace_file
// keeps the old content until the new is complete.
bool FileSystem::write_file(const char* name, std::span<const std::uint8_t> bytes, std::string* error) {
  if (!name) return fail(error, "no file name");
  return write_whole(*this, name, bytes, error);
}

// The order matters: the new content is written and flushed under a temporary name, then renamed
// over the old file, then the folder is synced. The temporary sits beside the target because
// rename cannot cross file systems.
bool FileSystem::replace_file(const char* name, std::span<const std::uint8_t> bytes, std::string* error) {
  if (!name) return fail(error, "no file name");
  const std::string temp = std::string(name) + ".tmp";
  std::string host_temp, host_final;
  // Both names are resolved before anything is written, so a name that is too long leaves no
  // temporary behind.
  if (!host_name(temp.c_str(), host_temp) || !host_name(name, host_final))
    return fail(error, std::string(name) + ": name too long");
  if (!write_whole(*this, temp.c_str(), bytes, error)) {
    std::remove(host_temp.c_str());
    return false;
  }
  if (std::rename(host_temp.c_str(), host_final.c_str()) != 0) {
    // Saved because the clean-up below can change errno.
    const int code = errno;
    std::remove(host_temp.c_str());
    return fail(error, std::string("cannot replace ") + name + ": " + os_reason(code));
  }
  // The new file is already in place here, so false from this step means its survival of a power
  // cut is not assured, not that the old content remains.
  return sync_folder_of(host_final, error);
}

bool FileSystem::remove_file(const char* name, std::string* error) {
  if (!name) return fail(error, "no file name");
  std::string host;
  if (!host_name(name, host)) return fail(error, std::string(name) + ": name too long");
  if (std::remove(host.c_str()) != 0)
    return fail(error, std::string("cannot delete ") + name + ": " + os_reason(errno));
  return true;
}

// A null folder lists the top path, while a null pattern matches nothing. A name that cannot be
// resolved gives an empty list, with no error reported.
std::vector<FileEntry> FileSystem::list_files(const char* folder, const char* pattern) const {
  std::vector<FileEntry> found;
  std::string host;
  if (!host_name(folder ? folder : "", host)) return found;
  if (!host.empty() && host.back() != '/') host += '/';
  for (const std::string& n : plt::list_folder(host)) {
    // A backslash is a separator in the names the game passes back.
    if (n.find('\\') != std::string::npos || !match_file_pattern(pattern, n.c_str())) continue;
    struct stat st;
    // Skips folders and other special entries, and files that vanished since the listing. stat
    // follows symbolic links, so a link to a regular file is kept.
    if (::stat((host + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    FileEntry e;
    e.name = n;
    // Shifts the epoch before scaling: a time of 0 s and 250 ns becomes 11644473600 * 10000000 + 2
    // = 116444736000000002.
    const auto seconds = static_cast<std::uint64_t>(st.st_mtim.tv_sec) + FILETIME_UNIX_EPOCH_SECONDS;
    e.write_time = seconds * FILETIME_UNITS_PER_SECOND + static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 100;
    found.push_back(std::move(e));
  }
  return found;
}

// Takes a host path as it stands, without the top path or a FileSystem.
bool write_host_file(const std::string& host_path, std::span<const std::uint8_t> bytes, std::string* error) {
  std::FILE* f = std::fopen(host_path.c_str(), "wb");
  if (!f) return fail(error, "cannot create " + host_path + ": " + os_reason(errno));
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  int code = ok ? 0 : errno;
  // Pushes out the buffered bytes so that a full disk shows up here while its errno is at hand.
  if (ok && std::fflush(f) != 0) {
    ok = false;
    code = errno;
  }
  // fclose comes first in the condition so that it runs even after a failure; the first error's
  // code is the one reported.
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    code = errno;
  }
  return ok || fail(error, "cannot write " + host_path + ": " + os_reason(code));
}
