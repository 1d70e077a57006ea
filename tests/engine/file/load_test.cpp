#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/file/file.h"
#include "engine/math/name_id.h"
#include "engine/util/mem_stream.h"
#include "engine/util/string_util.h"
#include "engine/util/text_table.h"
#include "tests/engine/file/file_fixture.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

float as_float(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

std::uint32_t bits_of(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

TEST_F(FileTreeTest, LoadFileToStreamReadsTheWholeFile) {
  make("data/blob.bin", std::string("\x01\x02\x03\x00\x05", 5));
  make("empty.bin", "");
  MemStream s;
  fs.push_path();
  fs.set_top_path("data\\");
  ASSERT_TRUE(load_file_to_stream("blob.bin", s));
  fs.pop_path();
  EXPECT_TRUE(s.owns());
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(std::memcmp(s.buffer(), "\x01\x02\x03\x00\x05", 5), 0);
  EXPECT_EQ(s.position(), 0u);

  EXPECT_TRUE(load_file_to_stream("empty.bin", s));
  EXPECT_EQ(s.size(), 0u);
  CaptureStdout();
  EXPECT_FALSE(load_file_to_stream("missing.bin", s));
  EXPECT_EQ(GetCapturedStdout(), "Unable to open file: missing.bin\n");
}

TEST_F(FileTreeTest, ReadSwappedReversesEachElementByWordsThenHalfWord) {
  // Two 6-byte elements and a partial one.
  make("six.bin", std::string("ABCDEFabcdefXY", 14));
  File* f = fs.open("six.bin", "rb");
  ASSERT_NE(f, nullptr);
  char out[18] = {};
  EXPECT_EQ(file_read_swapped(f, out, 6, 3), 12u);
  EXPECT_EQ(std::string(out, 12), "DCBAFEdcbafe");
  EXPECT_EQ(std::string(out + 12, 2), "XY");  // the partial element stays as read
  fs.close(f);

  struct Case {
    std::uint32_t element;
    const char* swapped;
  };
  const Case cases[] = {{8, "DCBAHGFE"}, {7, "DCBAFEG"}, {5, "DCBAE"}, {3, "BAC"}, {2, "BA"}, {1, "A"}};
  make("eight.bin", "ABCDEFGH");
  for (const Case& c : cases) {
    File* g = fs.open("eight.bin", "rb");
    char buf[8] = {};
    EXPECT_EQ(file_read_swapped(g, buf, c.element, 1), c.element);
    EXPECT_EQ(std::string(buf, c.element), c.swapped) << c.element;
    fs.close(g);
  }
  File* g = fs.open("eight.bin", "rb");
  EXPECT_EQ(file_read_swapped(g, out, 0, 4), 0u);
  fs.close(g);
}

struct TableCase {
  const char* name;
  std::string text;
  std::vector<std::vector<std::uint32_t>> rows;  // words 0..7
};

TEST_F(FileTreeTest, TextTablesParseRowsNumbersAndNames) {
  const std::uint32_t two = bits_of(2.0f);
  const std::uint32_t gate = name_hash("gate");
  const std::vector<TableCase> cases = {
      {"comments and blanks", "# head\n\n   \n  # 1 2 3\n", {}},
      {"eight numbers", "1 60 2 3 4 5 6 7\n", {{1, two, 2, 3, 4, 5, 6, 7}}},
      {"negative float", "-2.5\n", {{bits_of(-2.5f), 0, 0, 0, 0, 0, 0, 0}}},
      {"negative integer, minus inside ignored", "-12 0 4-2\n", {{0xFFFFFFF4u, 0, 42, 0, 0, 0, 0, 0}}},
      {"names fold case", "\"Gate\" 0 \"GATE\"\n", {{gate, 0, gate, 0, 0, 0, 0, 0}}},
      {"unclosed quote yields nothing", "5 30 \"open 7\n", {{5, bits_of(1.0f), 0, 0, 0, 0, 0, 0}}},
      {"CRLF and CR line ends",
       "1\r\n2\r3\n",
       {{1, 0, 0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0, 0, 0}}},
      {"extra fields ignored", "1 0 2 3 4 5 6 7 8 9\n", {{1, 0, 2, 3, 4, 5, 6, 7}}},
      {"no final newline", "\t9", {{9, 0, 0, 0, 0, 0, 0, 0}}},
  };
  for (const TableCase& c : cases) {
    make("table.txt", c.text);
    std::uint32_t count = 99;
    TextTableRow* rows = read_text_table("table.txt", &count);
    ASSERT_EQ(count, c.rows.size()) << c.name;
    if (c.rows.empty()) {
      EXPECT_EQ(rows, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(rows, nullptr) << c.name;
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      for (int w = 0; w < 8; ++w)
        EXPECT_EQ(rows[r].words[w], c.rows[r][w]) << c.name << " row " << r << " word " << w;
      for (int w = 8; w < 12; ++w) EXPECT_EQ(rows[r].words[w], 0u) << c.name;
    }
    delete[] rows;
  }
}

TEST_F(FileTreeTest, TextTableFrameTimesAndLimits) {
  make("t.txt", "0 45\n0 1.5\n0 -30\n");
  std::uint32_t count = 0;
  TextTableRow* rows = read_text_table("t.txt", &count);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(as_float(rows[0].words[1]), 45.0f * 0.033333335f);
  EXPECT_EQ(as_float(rows[1].words[1]), 1.5f * 0.033333335f);
  EXPECT_EQ(as_float(rows[2].words[1]), -30.0f * 0.033333335f);
  delete[] rows;

  std::string many;
  for (int i = 0; i < 70; ++i) many += std::to_string(i) + "\n";
  make("many.txt", many);
  rows = read_text_table("many.txt", &count);
  ASSERT_EQ(count, TEXT_TABLE_MAX_ROWS);
  EXPECT_EQ(rows[63].words[0], 63u);
  delete[] rows;

  make("empty.txt", "");
  EXPECT_EQ(read_text_table("empty.txt", &count), nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(read_text_table(nullptr, &count), nullptr);
  CaptureStdout();
  EXPECT_EQ(read_text_table("missing.txt", &count), nullptr);
  GetCapturedStdout();
}

TEST_F(FileTreeTest, TextTableCutAtEveryLength) {
  const std::string text = "# c\n1 60 \"Name\" 3.25 -4 5 6 7\n\"x\" 2\n";
  for (std::size_t len = 0; len <= text.size(); ++len) {
    make("cut.txt", text.substr(0, len));
    std::uint32_t count = 0;
    TextTableRow* rows = read_text_table("cut.txt", &count);
    EXPECT_LE(count, 2u);
    EXPECT_EQ(rows == nullptr, count == 0) << len;
    delete[] rows;
  }
}

}  // namespace
