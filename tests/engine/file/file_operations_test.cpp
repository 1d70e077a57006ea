// Whole-file writes, atomic replacement, removal and listings.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/file/file_system.h"
#include "engine/file/memory_file.h"
#include "engine/file/stdio_file.h"
#include "tests/engine/file/failing_file_system.h"
#include "tests/engine/file/file_fixture.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

std::string read_host(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(FileTreeTest, WriteAndReplaceGoThroughThePrefixAndTheHostMapping) {
  make("Saves/old.dat", "old");
  fs.push_path();
  fs.set_top_path("saves\\");
  std::string why;
  EXPECT_TRUE(fs.write_file("new.bin", bytes_of("abc"), &why)) << why;
  EXPECT_TRUE(fs.replace_file("OLD.DAT", bytes_of("fresh"), &why)) << why;
  fs.pop_path();
  EXPECT_EQ(read_host(root_ / "Saves/new.bin"), "abc");
  EXPECT_EQ(read_host(root_ / "Saves/old.dat"), "fresh");  // the existing file, matched by case
  EXPECT_FALSE(std::filesystem::exists(root_ / "Saves/OLD.DAT.tmp"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "Saves/old.dat.tmp"));
}

TEST_F(FileTreeTest, ReplaceInterruptedAtEveryByteKeepsTheOldFile) {
  make("season.dat", "the old season");
  FailingFileSystem failing;
  const std::string fresh = "a brand new season record";
  for (std::size_t cut = 0; cut < fresh.size(); ++cut) {
    failing.budget = static_cast<std::int64_t>(cut);
    std::string why;
    EXPECT_FALSE(failing.replace_file("season.dat", bytes_of(fresh), &why)) << cut;
    EXPECT_NE(why.find("short write"), std::string::npos) << why;
    EXPECT_EQ(read_host(root_ / "season.dat"), "the old season") << cut;
    EXPECT_FALSE(std::filesystem::exists(root_ / "season.dat.tmp")) << cut;
  }
  failing.budget = static_cast<std::int64_t>(fresh.size());
  failing.flush_fails = true;
  EXPECT_FALSE(failing.replace_file("season.dat", bytes_of(fresh)));
  EXPECT_EQ(read_host(root_ / "season.dat"), "the old season");
  failing.flush_fails = false;
  EXPECT_TRUE(failing.replace_file("season.dat", bytes_of(fresh)));
  EXPECT_EQ(read_host(root_ / "season.dat"), fresh);
}

TEST_F(FileTreeTest, FailuresSayWhy) {
  std::string why;
  CaptureStdout();
  EXPECT_FALSE(fs.write_file("missing\\folder\\x.bin", bytes_of("x"), &why));
  GetCapturedStdout();
  EXPECT_NE(why.find("cannot create"), std::string::npos) << why;
  EXPECT_FALSE(fs.remove_file("absent.rpl", &why));
  EXPECT_NE(why.find("cannot delete absent.rpl"), std::string::npos) << why;
  const std::string long_name(StdioFile::MAX_PATH_CHARS, 'n');
  EXPECT_FALSE(fs.replace_file(long_name.c_str(), bytes_of("x"), &why));
  EXPECT_NE(why.find("too long"), std::string::npos) << why;
  // A folder in the way of the rename.
  make("blocked.dat/inside", "x");
  EXPECT_FALSE(fs.replace_file("blocked.dat", bytes_of("x"), &why));
  EXPECT_NE(why.find("cannot replace"), std::string::npos) << why;
  EXPECT_FALSE(std::filesystem::exists(root_ / "blocked.dat.tmp"));
}

TEST_F(FileTreeTest, RemoveDeletesThroughTheMapping) {
  make("textures/captures/A_B_01012004000000_0.bmp", "x");
  EXPECT_TRUE(fs.remove_file("textures\\captures\\a_b_01012004000000_0.BMP"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "textures/captures/A_B_01012004000000_0.bmp"));
}

TEST_F(FileTreeTest, ListingMatchesThePatternAndIsSortedWithoutCase) {
  for (const char* n : {"b.dat", "A.DAT", "c.dat.tmp", "a.rpl", "C.dat", "notdat", "x.datx", "sub\\x.dat"})
    make(n, "1");
  make("dir.dat/file", "1");  // folders are not listed
  make("textures/captures/Z_0.bmp", "1");
  make("textures/captures/y_0.BMP", "1");
  std::vector<std::string> names;
  for (const FileEntry& e : fs.list_files("", "*.dat")) {
    names.push_back(e.name);
    EXPECT_GT(e.write_time, 116444736000000000ull);  // after 1970
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A.DAT", "b.dat", "C.dat"}));
  names.clear();
  for (const FileEntry& e : fs.list_files("textures\\captures\\", "*.bmp")) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"y_0.BMP", "Z_0.bmp"}));
  EXPECT_TRUE(fs.list_files("absent\\", "*").empty());
}

TEST(FilePattern, WildcardsMatchWithoutCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.dat", "a.dat", true},      {"*.dat", "A.DAT", true}, {"*.dat", ".dat", true},
      {"*.dat", "a.dat.tmp", false}, {"*.dat", "adat", false}, {"a?c", "abc", true},
      {"a?c", "ac", false},          {"*", "", true},          {"*a*b", "xaxxb", true},
      {"*a*b", "xaxxbc", false},     {"", "", true},           {"", "a", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(match_file_pattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(MemoryFile, ReadsWritesAndSeeksWithinItsBytes) {
  const std::uint8_t src[] = {1, 2, 3, 4, 5};
  MemoryFile in{std::span<const std::uint8_t>(src)};
  EXPECT_EQ(in.size(), 5u);
  std::uint8_t buf[8] = {};
  EXPECT_EQ(in.read(buf, 3), 3u);
  EXPECT_EQ(in.read(buf, 8), 2u);
  EXPECT_EQ(buf[1], 5);
  EXPECT_EQ(in.seek(SEEK_SET, 1), 1);
  EXPECT_EQ(in.seek(SEEK_CUR, 10), 1);  // outside: stays
  MemoryFile out;
  EXPECT_EQ(out.write("abcd", 4), 4u);
  EXPECT_EQ(out.seek(SEEK_SET, 2), 2);
  EXPECT_EQ(out.write("XYZ", 3), 3u);
  EXPECT_EQ(std::string(out.bytes().begin(), out.bytes().end()), "abXYZ");
  out.close();
  EXPECT_EQ(out.write("q", 1), 0u);
  EXPECT_FALSE(out.flush());
}

}  // namespace
