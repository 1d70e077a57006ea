#pragma once
// Whitespace-separated text tables (read through the file layer and built with
// it, fw_file): one row of numbers and quoted names a
// line, '#' comments, at most TEXT_TABLE_MAX_ROWS rows.

#include <cstdint>

constexpr std::uint32_t TEXT_TABLE_MAX_ROWS = 64;
constexpr float TEXT_TABLE_FRAME_SECONDS = 0.033333335f;

struct TextTableRow {
  std::uint32_t words[12];
};

// A new[] array of rows (the caller releases it with delete[]) and its count,
// or null with count 0 for a missing or empty file or a text with no rows.
TextTableRow* read_text_table(const char* path, std::uint32_t* out_count);

bool text_table_equal(std::uint32_t a, std::uint32_t b);
bool text_table_greater(std::uint32_t a, std::uint32_t b);
