#pragma once
// The engine's file system and its search-path stack. Loaders push a folder
// prefix ending in a backslash ("interface\\Hud\\"), open and close their
// files, and pop the folder again.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class File;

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
