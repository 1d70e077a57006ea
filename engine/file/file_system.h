#pragma once
// The engine's file system and its search-path stack. Loaders push a folder
// prefix ending in a backslash ("interface\\Hud\\"), open and close their
// files, and pop the folder again.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class File;

// A plain file found by FileSystem::list_files: its name (no folder) and its
// last-write time in 100 ns units since 1 January 1601 (UTC).
struct FileEntry {
  std::string name;
  std::uint64_t write_time = 0;
};

class FileSystem {
 public:
  FileSystem() = default;
  virtual ~FileSystem() = default;

  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;

  // A File or null; a file that cannot be opened prints
  // "Unable to open file: %s\n" with the name as given.
  virtual File* open(const char* name, const char* mode) = 0;
  // Deletes the file, which closes it. Null is ignored.
  virtual void close(File* file);

  // Pushes an empty entry (no prefix).
  void push_path();
  // The top entry becomes the prefix (null: no prefix). Ignored on an empty
  // stack. The prefix is copied.
  void set_top_path(const char* prefix);
  // Removes the top entry; returns the number of entries before the call
  // (0 on an empty stack, which stays empty).
  std::uint32_t pop_path();
  // The top prefix, or null when the stack is empty or its top is empty.
  // Valid until the top entry is changed or popped.
  const char* top_path() const;
  std::uint32_t path_count() const { return static_cast<std::uint32_t>(paths.size()); }

  // The operations below take names as open does (the top prefix in front,
  // then the host mapping). Each returns false on failure and, when error is
  // given, says why there.

  // The host path a name opens as; false when prefix and name are too long.
  bool host_name(const char* name, std::string& out) const;
  // Creates or truncates the file and writes the bytes whole, flushed.
  bool write_file(const char* name, std::span<const std::uint8_t> bytes, std::string* error = nullptr);
  // Replaces the file atomically: the bytes go whole to name + ".tmp" in the
  // same folder, flushed and closed, that file is renamed over name and the
  // folder is synced. On a failure before the rename the old file is
  // untouched and the temporary file removed; a failed sync of the folder
  // after it is reported, the new file in place.
  bool replace_file(const char* name, std::span<const std::uint8_t> bytes, std::string* error = nullptr);
  bool remove_file(const char* name, std::string* error = nullptr);
  // The plain files of a folder ("" the current one, else ending in a
  // separator) whose names match pattern ('*' any run, '?' one character,
  // letters in either case), sorted case-insensitively. Names holding a
  // backslash are left out: they could not be opened again by that name.
  std::vector<FileEntry> list_files(const char* folder, const char* pattern) const;

 protected:
  std::vector<std::optional<std::string>> paths;
};

// The C-runtime file system: opens StdioFiles.
class PltFileSystem : public FileSystem {
 public:
  PltFileSystem() = default;
  ~PltFileSystem() override = default;

  File* open(const char* name, const char* mode) override;
};

// Whether name matches a pattern of '*' and '?', letters in either case.
bool match_file_pattern(const char* pattern, const char* name);

// Creates or truncates the file at a host path (no mapping, no prefix) and
// writes the bytes whole, flushed and closed.
bool write_host_file(const std::string& host_path, std::span<const std::uint8_t> bytes,
                     std::string* error = nullptr);
