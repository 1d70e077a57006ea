#pragma once
// The generated tree the tests read, and small helpers over it.

#include <cstdint>
#include <string>
#include <vector>

namespace assets_test {

// The tree built by the fixture.
inline std::string tree() { return FW_ASSET_TREE; }

// Host path of a Windows-style name under the tree, exact case, no lookup.
inline std::string exact(const std::string& name) {
  std::string p = tree() + "/" + name;
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

std::vector<uint8_t> read_bytes(const std::string& path);

}  // namespace assets_test
