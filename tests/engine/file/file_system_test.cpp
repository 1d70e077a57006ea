#include "engine/file/file_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/file/file.h"
#include "engine/file/stdio_file.h"
#include "engine/platform/message_box.h"
#include "tests/engine/file/file_fixture.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The first byte of the file opened under name, or "" when it does not open.
std::string first_byte(FileSystem& fs, const char* name) {
  CaptureStdout();
  File* f = fs.open(name, "rb");
  GetCapturedStdout();
  if (!f) return "";
  char c = 0;
  f->read(&c, 1);
  fs.close(f);
  return std::string(1, c);
}

TEST_F(FileTreeTest, SearchPathStackChoosesTheFolder) {
  make("bar.txt", "R");
  make("interface/Hud/bar.txt", "H");
  make("interface/Groom/bar.txt", "G");

  EXPECT_EQ(first_byte(fs, "bar.txt"), "R");  // empty stack: current folder
  fs.push_path();
  EXPECT_EQ(fs.top_path(), nullptr);
  EXPECT_EQ(first_byte(fs, "bar.txt"), "R");  // null top: no prefix
  fs.set_top_path("interface\\Hud\\");
  EXPECT_EQ(first_byte(fs, "bar.txt"), "H");
  fs.push_path();
  fs.set_top_path("interface\\Groom\\");
  EXPECT_STREQ(fs.top_path(), "interface\\Groom\\");
  EXPECT_EQ(first_byte(fs, "bar.txt"), "G");
  EXPECT_EQ(fs.pop_path(), 2u);
  EXPECT_EQ(first_byte(fs, "bar.txt"), "H");
  EXPECT_EQ(fs.pop_path(), 1u);
  EXPECT_EQ(first_byte(fs, "bar.txt"), "R");
  EXPECT_EQ(fs.pop_path(), 0u);
  EXPECT_EQ(fs.path_count(), 0u);
}

TEST_F(FileTreeTest, TopPathIsKeptAfterTheCallersBufferChanges) {
  make("a/x.bin", "A");
  make("x.bin", "R");
  fs.set_top_path("a\\");  // no entry yet: ignored
  EXPECT_EQ(fs.path_count(), 0u);
  char prefix[8] = "a\\";
  fs.push_path();
  fs.set_top_path(prefix);
  prefix[0] = 'z';
  EXPECT_EQ(first_byte(fs, "x.bin"), "A");
  fs.set_top_path(nullptr);
  EXPECT_EQ(first_byte(fs, "x.bin"), "R");
  fs.pop_path();
}

TEST_F(FileTreeTest, NamesDifferingInCaseAndBackslashesResolve) {
  make("Interface/HUD/Bar.TXT", "C");
  make("exact/Name.bin", "E");
  make("exact/name.bin", "e");
  EXPECT_EQ(first_byte(fs, "interface\\hud\\bar.txt"), "C");
  EXPECT_EQ(first_byte(fs, "exact\\name.bin"), "e");  // the exact name wins
  fs.push_path();
  fs.set_top_path("INTERFACE\\hud\\");
  EXPECT_EQ(first_byte(fs, "BAR.txt"), "C");
  fs.pop_path();
}

TEST_F(FileTreeTest, MissingFileReportsTheBareName) {
  fs.push_path();
  fs.set_top_path("interface\\Hud\\");
  CaptureStdout();
  EXPECT_EQ(fs.open("missing.bin", "rb"), nullptr);
  EXPECT_EQ(GetCapturedStdout(), "Unable to open file: missing.bin\n");
  fs.pop_path();
}

TEST_F(FileTreeTest, PathsBeyondTheBufferFailToOpen) {
  const std::string name(1000, 'n');
  const std::string prefix(24, 'p');
  make(prefix + "/" + std::string(10, 'n'), "x");
  fs.push_path();
  const std::string with_slash = prefix + "\\";  // 25 + 1000 > 1023
  fs.set_top_path(with_slash.c_str());
  CaptureStdout();
  EXPECT_EQ(fs.open(name.c_str(), "rb"), nullptr);
  EXPECT_EQ(GetCapturedStdout(), "Unable to open file: " + name + "\n");
  EXPECT_EQ(first_byte(fs, std::string(10, 'n').c_str()), "x");
  fs.pop_path();
}

TEST_F(FileTreeTest, SizesReadsWritesAndSeeks) {
  make("sixty.bin", std::string(60, 'z'));
  File* f = fs.open("sixty.bin", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->is_open());
  EXPECT_EQ(f->size(), 60u);
  char buffer[100];
  EXPECT_EQ(f->read(buffer, 100), 60u);
  EXPECT_EQ(f->seek(SEEK_SET, 10), 10);
  EXPECT_EQ(f->seek(SEEK_CUR, 5), 15);
  EXPECT_EQ(f->seek(SEEK_END, 0), 60);
  EXPECT_EQ(f->write(buffer, 4), 0u);  // read-only
  fs.close(f);

  File* w = fs.open("out.bin", "wb");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->size(), 0u);
  EXPECT_EQ(w->write("abcdef", 6), 6u);
  w->close();
  EXPECT_FALSE(w->is_open());
  EXPECT_EQ(w->write("abc", 3), 0u);
  EXPECT_EQ(w->read(buffer, 3), 0u);
  fs.close(w);
  fs.close(nullptr);

  StdioFile again("out.bin", "rb");
  EXPECT_EQ(again.size(), 6u);
  StdioFile closed;
  EXPECT_FALSE(closed.is_open());
  EXPECT_EQ(closed.size(), 0u);
}

// A File that leaves is_open to the base class.
class BareFile : public File {
 public:
  bool open(const char*, const char*) override { return false; }
  void close() override {}
  std::uint32_t read(void*, std::uint32_t) override { return 0; }
  std::uint32_t write(const void*, std::uint32_t) override { return 0; }
  std::int32_t seek(int, std::int32_t) override { return 0; }
};

TEST(FileDeathTest, BaseClassOperationsEndTheProgram) {
  plt::force_message_box_printing(true);
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        BareFile f;
        f.is_open();
      },
      testing::ExitedWithCode(255),
      "Somehow you have managed to call an abstract class function that shouldn't ever happen.");
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        BareFile f;
        f.File::read(nullptr, 0);
      },
      testing::ExitedWithCode(255), "file/file, line: 35");
}

}  // namespace
