/*
 * Checks how read_config picks a display mode from a text file and what it does when the file is
 * missing, unreadable or names no mode. The results land in static settings and global flags that
 * outlive each call, so the tests first give them values that the reader would not choose, and
 * then see what was changed. The files are written byte by byte into temporary folders, which the
 * tests remove afterwards.
 */
#include "engine/system/config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/system/base/engine.h"

namespace {

struct ConfigCase {
  const char* name;
  const char* content;  // null: no file
  int index;
  int width;
  int height;
};

// gtest finds this by its name and argument types and prints the case name in its messages instead
// of the raw bytes of the struct.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class ReadConfig : public ::testing::TestWithParam<ConfigCase> {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("read_config_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            GetParam().name);
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "config.ini").string();
    // Values the reader must overwrite.
    EngineConfig::resolution_index = 3;
    // 1 x 1 is no mode in these tests, so finding it afterwards means the reader left the size
    // alone.
    EngineConfig::window_width = 1;
    EngineConfig::window_height = 1;
    EngineConfig::music_enabled = 0;
    fullscreen = 0;
    developer_mode = 1;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  std::string path_;
};

// A line matches only when the mode is all it holds, apart from its line ending; letter case does
// not matter and a blank on either side spoils it. With several matches the last one wins, and
// junk after it changes nothing. The long line shows that a mode at the tail of an overlong line
// still counts.
TEST_P(ReadConfig, ChoosesTheDisplayMode) {
  const ConfigCase& c = GetParam();
  if (c.content) {
    // Binary mode keeps the carriage returns and newlines exactly as the case gives them.
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(c.content, f);
    std::fclose(f);
  }
  read_config(path_.c_str());
  EXPECT_EQ(EngineConfig::resolution_index, c.index);
  EXPECT_EQ(EngineConfig::window_width, c.width);
  EXPECT_EQ(EngineConfig::window_height, c.height);
  EXPECT_EQ(EngineConfig::music_enabled, 1);
  EXPECT_EQ(fullscreen, 1);
}

// A file with no match leaves the sizes as they were (here 1 x 1); only the
// missing file sets 800 x 600, and the index always starts at 1.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadConfig,
    ::testing::Values(
        ConfigCase{"mode0", "640X480\n", 0, 640, 480}, ConfigCase{"mode1", "800X600\n", 1, 800, 600},
        ConfigCase{"mode2", "1024X768\n", 2, 1024, 768}, ConfigCase{"mode3", "1280X1024\n", 3, 1280, 1024},
        ConfigCase{"mode4", "1600X1200\n", 4, 1600, 1200},
        ConfigCase{"lower_case", "1024x768\n", 2, 1024, 768},
        ConfigCase{"crlf", "1280X1024\r\n", 3, 1280, 1024},
        ConfigCase{"crlf_lines", "junk\r\n640x480\r\nmore\r\n", 0, 640, 480},
        ConfigCase{"no_file", nullptr, 1, 800, 600}, ConfigCase{"empty", "", 1, 1, 1},
        ConfigCase{"no_match", "hello\nwidth=1024\n", 1, 1, 1},
        ConfigCase{"trailing_blank", "1024X768 \n", 1, 1, 1},
        ConfigCase{"leading_blank", " 1024X768\n", 1, 1, 1},
        ConfigCase{"last_match_wins", "640X480\n1600X1200\n", 4, 1600, 1200},
        ConfigCase{"last_match_wins_reversed", "1600X1200\n640X480\n", 0, 640, 480},
        ConfigCase{"later_junk_keeps_match", "1024X768\nnonsense\n", 2, 1024, 768},
        ConfigCase{"final_line_without_newline", "640X480\n1024X768", 2, 1024, 768},
        ConfigCase{"final_line_extra_char", "1024X7680", 1, 1, 1},
        ConfigCase{"lone_carriage_return", "800X600\r", 1, 800, 600},
        ConfigCase{"long_line_in_pieces",
                   "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx1640X480\n", 0, 640, 480}),
    [](const ::testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.name); });

TEST(ReadConfigCut, EveryCutOfAValidFileReadsAsItsWholeLines) {
  auto dir = std::filesystem::temp_directory_path() / "read_config_cut";
  std::filesystem::create_directories(dir);
  std::string path = (dir / "config.ini").string();
  // Eighteen bytes: the first mode is complete at length 7 and the second at 17, one short of the
  // end because its newline is not needed. Lengths 7 to 16 therefore give mode 0, since a part
  // such as 1600X120 matches nothing.
  const std::string whole = "640X480\n1600X1200\n";
  for (std::size_t len = 0; len <= whole.size(); ++len) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(whole.data(), 1, len, f);
    std::fclose(f);
    // Reset in each round, or the size from an earlier, longer match could not be told from a
    // fresh one.
    EngineConfig::window_width = 1;
    EngineConfig::window_height = 1;
    read_config(path.c_str());
    // A line counts once all of its token is there, newline or not.
    int expected = len < 7 ? 1 : len < whole.size() - 1 ? 0 : 4;
    EXPECT_EQ(EngineConfig::resolution_index, expected) << "cut at " << len;
    // Index 1 here stands for no match, so the width is still the 1 set above and not the table's
    // width for that index.
    EXPECT_EQ(EngineConfig::window_width, expected == 1 ? 1 : RESOLUTION_TABLE[expected].width)
        << "cut at " << len;
  }
  std::filesystem::remove_all(dir);
}

TEST(ReadConfigFlags, ClearsTheDeveloperFlagOnlyWhenTheFileOpens) {
  auto dir = std::filesystem::temp_directory_path() / "read_config_flags";
  std::filesystem::create_directories(dir);
  std::string path = (dir / "config.ini").string();
  // A file left by an earlier run would open and clear the flag, and the missing-file half would
  // fail.
  std::filesystem::remove(path);

  developer_mode = 1;
  read_config(path.c_str());
  EXPECT_EQ(developer_mode, 1);

  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // The file is empty, so opening it is enough to clear the flag; no mode has to be found.
  read_config(path.c_str());
  EXPECT_EQ(developer_mode, 0);
  std::filesystem::remove_all(dir);
}

TEST(ReadConfigReport, SaysInOneLineWhenTheFileGivesNoModeAndWhichModeIsUsed) {
  auto dir = std::filesystem::temp_directory_path() / "read_config_report";
  std::filesystem::remove_all(dir);
  // Creates a folder under the name of a config file, a path that exists but gives no text. This
  // also creates the parent folder.
  std::filesystem::create_directories(dir / "folder.ini");
  const std::string file = (dir / "config.ini").string();
  const std::string folder = (dir / "folder.ini").string();
  struct Case {
    const char* name;
    const char* content;  // null: no file
    std::string path;
    std::string said;
  } cases[] = {
      {"missing", nullptr, file, "\"" + file + "\" is missing; display mode 800X600\n"},
      {"no mode", "hello\n1024X768 \n", file,
       "\"" + file + "\" names no known display mode; display mode 800X600\n"},
      {"a folder", nullptr, folder, "\"" + folder + "\" cannot be read; display mode 800X600\n"},
      {"a mode", "junk\n1280x1024", file, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without the file, so content from the case before cannot leak in.
    std::filesystem::remove(file);
    if (c.content) {
      std::FILE* f = std::fopen(file.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fputs(c.content, f);
      std::fclose(f);
    }
    ::testing::internal::CaptureStdout();
    read_config(c.path.c_str());
    // The whole output is compared, so a second line fails the test, and a file that names a mode
    // must print nothing.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.said);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
