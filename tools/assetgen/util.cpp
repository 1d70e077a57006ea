// Paths and file writing for the generator.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tools/assetgen/assetgen.h"

namespace {
// Writes generated assets under a root folder and keeps the names written so far. write_asset
// resolves the path through asset_path, writes the bytes and then adds the name to one
// function-local list, which written_assets exposes read-only.
std::vector<std::string>& written() {
  static std::vector<std::string> names;
  return names;
}
}  // namespace

std::string asset_path(const std::string& root, const std::string& name) {
  std::string rel = name;
  for (char& c : rel)
    if (c == '\\') c = '/';
  std::filesystem::path p = std::filesystem::path(root) / rel;
  std::error_code ec;
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  return p.string();
}

void write_asset(const std::string& root, const std::string& name, const std::vector<unsigned char>& bytes) {
  std::string path = asset_path(root, name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the stream, so the check below also catches errors that show up only then; a
  // failure ends the process before the name is recorded.
  out.close();
  if (!out) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
    std::exit(1);
  }
  written().push_back(name);
}

const std::vector<std::string>& written_assets() { return written(); }
