/*
 * Checks how host_path turns a Windows-style path into the spelling found on disk, and how
 * list_folder orders names. Each test gets a small tree built afresh under the temp folder and
 * removed afterwards; r() puts that root in front of a relative name.
 */
#include "engine/platform/host_path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class HostPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's tree.
    root_ = fs::temp_directory_path() / ("fw_host_path_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Textures" / "Captures");
    // Differs from the folder above only in case, so only an exact match tells the two apart.
    fs::create_directories(root_ / "Textures" / "captures");
    std::ofstream(root_ / "Textures" / "Barrel_0.TGA") << "x";
    std::ofstream(root_ / "Textures" / "captures" / "a.bmp") << "lower";
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string r(const std::string& s) const { return root_.string() + "/" + s; }
  fs::path root_;
};

TEST_F(HostPathTest, ResolvesBackslashesAndCase) {
  struct Case {
    const char* given;
    const char* expected;
  } cases[] = {
      {"Textures\\Barrel_0.TGA", "Textures/Barrel_0.TGA"},         // exact, backslashes
      {"textures\\barrel_0.tga", "Textures/Barrel_0.TGA"},         // case differs everywhere
      {"TEXTURES/Captures", "Textures/Captures"},                  // folder
      {"textures\\missing\\new.bmp", "Textures/missing/new.bmp"},  // unresolved tail kept
  };
  for (const Case& c : cases) EXPECT_EQ(plt::host_path(r(c.given)), r(c.expected)) << c.given;
}

TEST_F(HostPathTest, ExactNameWinsOverCaseMatch) {
  EXPECT_EQ(plt::host_path(r("Textures/captures/a.bmp")), r("Textures/captures/a.bmp"));
}

TEST_F(HostPathTest, ListingIsSortedWithoutCase) {
  std::ofstream(root_ / "b.txt") << "";
  std::ofstream(root_ / "A.txt") << "";
  auto names = plt::list_folder(root_.string());
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "A.txt");
  EXPECT_EQ(names[1], "b.txt");
  // Plain byte order would put Textures before b.txt, as 'T' is 0x54 and 'b' is 0x62.
  EXPECT_EQ(names[2], "Textures");
  EXPECT_TRUE(plt::list_folder(r("nope")).empty());
}

}  // namespace
