// The tree is the same on every build: parts generated again in this
// process match the fixture's files byte for byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "tests/assets/tree_support.h"
#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/manifest.h"

namespace assets_test {
namespace {

namespace fs = std::filesystem;

// Each test runs one generator function into a scratch folder, then compares the file exact()
// names in the shared tree with the one again() names in that folder, going through the manifest's
// list. SetUp empties the folder first and TearDown removes it, so leftovers of an earlier run
// cannot pass for new output.
class Regenerated : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps tests running in parallel processes out of each other's folder.
    dir_ = fs::temp_directory_path() / ("assets_regen_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string again(const std::string& name) const {
    std::string p = (dir_ / name).string();
    for (char& c : p)
      if (c == '\\') c = '/';
    return p;
  }
  fs::path dir_;
};

TEST_F(Regenerated, SoundsMatchTheTree) {
  generate_sounds(dir_.string());
  for (const auto& n : manifest::sound_files()) {
    std::vector<uint8_t> a = read_bytes(exact(n)), b = read_bytes(again(n));
    // A file that cannot be opened reads as empty, so without this check one missing on both sides
    // would count as a match.
    ASSERT_FALSE(a.empty()) << n;
    EXPECT_TRUE(a == b) << n;
  }
}

TEST_F(Regenerated, TexturePicturesMatchTheTree) {
  generate_texture_pictures(dir_.string());
  for (const auto& n : manifest::texture_files()) {
    std::vector<uint8_t> a = read_bytes(exact(n)), b = read_bytes(again(n));
    ASSERT_FALSE(a.empty()) << n;
    EXPECT_TRUE(a == b) << n;
  }
}

}  // namespace
}  // namespace assets_test
