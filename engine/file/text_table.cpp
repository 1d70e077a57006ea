/*
 * Turns a text file into an array of rows, each holding eight 32-bit words. read_text_table loads
 * the whole file and cuts it into lines; blank lines and those starting with '#' are skipped. For
 * the others read_row calls read_field eight times, passing a cursor along the line, and a field
 * becomes a name hash, an integer or the bits of a float. The rows gather in a local array and are
 * copied to a new[] array that the caller then owns.
 */
#include "engine/util/text_table.h"

#include <cctype>
#include <cstring>
#include <new>

#include "engine/file/file.h"
#include "engine/file/file_system.h"
#include "engine/math/name_id.h"
#include "engine/system/base/engine.h"
#include "engine/util/string_util.h"

namespace {

constexpr std::size_t MAX_NAME = 63;

// The cast matters: isspace is undefined for negative values, which a plain char above 127 can be.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::uint32_t float_bits(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

float bits_float(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// The number in [begin, end) of the given kind; false when the kind stores
// nothing.
bool parse_number(const char* begin, const char* end, int kind, std::uint32_t* out) {
  bool negative = false, fraction_part = false, has_dot = false;
  std::uint32_t integer = 0;
  float fraction = 0.0f, scale = 0.1f;
  // Characters other than digits, dots and a leading minus are passed over, so "1e5" reads as 15.
  // For "-1.25" the integer is 1, the fraction 0.2 + 0.05, and the sign is applied at the end.
  for (const char* p = begin; p < end; ++p) {
    const char c = *p;
    if (c == '-' && p == begin) {
      negative = true;
    } else if (c == '.') {
      has_dot = true;
      fraction_part = true;
    } else if (c >= '0' && c <= '9') {
      const auto d = static_cast<std::uint32_t>(c - '0');
      if (fraction_part) {
        fraction += static_cast<float>(d) * scale;
        scale *= 0.1f;
      } else {
        integer = integer * 10u + d;
      }
    }
  }
  const std::uint32_t signed_integer = negative ? 0u - integer : integer;
  switch (kind) {
    case 0:
      // Here the text picks the type: "3" stores the integer 3, "3.0" the bits of the float 3.0.
      if (has_dot) {
        float v = static_cast<float>(static_cast<std::int32_t>(integer)) + fraction;
        *out = float_bits(negative ? -v : v);
      } else {
        *out = signed_integer;
      }
      return true;
    case 1: {
      float v = static_cast<float>(static_cast<std::int32_t>(integer));
      // Undoes the signed conversion for values from 2^31 up: 3000000000 becomes -1294967296, and
      // adding 2^32 restores it.
      if (static_cast<std::int32_t>(integer) < 0) v += 4294967296.0f;
      v += fraction;
      *out = float_bits(negative ? -v : v);
      return true;
    }
    case 2: *out = integer; return true;
    case 3: *out = signed_integer; return true;
    default: return false;
  }
}

// One field of a row starting at *pos (line ends at line_end). Moves *pos
// past what it read; false when the field yields nothing.
bool read_field(const char** pos, const char* line_end, int kind, std::uint32_t* out) {
  const char* p = *pos;
  while (p < line_end && is_space(*p)) ++p;
  if (p >= line_end) {
    *pos = p;
    return false;
  }
  if (*p == '"') {
    const char* close =
        static_cast<const char*>(std::memchr(p + 1, '"', static_cast<std::size_t>(line_end - p - 1)));
    // As the cursor does not move, the remaining fields of the row meet the same quote and stay 0.
    if (!close) return false;  // reading stays where it was
    std::size_t len = static_cast<std::size_t>(close - (p + 1));
    // Longer names are cut, so two that share their first 63 characters get the same hash; the
    // cursor still goes past the closing quote.
    if (len > MAX_NAME) len = MAX_NAME;
    char name[MAX_NAME + 1];
    copy_lowercase(name, p + 1, len);
    name[len] = '\0';
    *out = name_hash(name);
    *pos = close + 1;
    return true;
  }
  const char* end = p;
  while (end < line_end && !is_space(*end)) ++end;
  *pos = end < line_end ? end + 1 : end;
  return parse_number(p, end, kind, out);
}

void read_row(const char* p, const char* line_end, TextTableRow* row) {
  std::memset(row, 0, sizeof *row);
  // Only the second field is read as a float whether or not it has a dot, because it is scaled
  // below.
  static constexpr int KINDS[8] = {0, 1, 0, 0, 0, 0, 0, 0};
  for (int w = 0; w < 8; ++w) {
    std::uint32_t value = 0;
    if (read_field(&p, line_end, KINDS[w], &value)) row->words[w] = value;
  }
  // The word holds float bits, so it is unpacked, scaled and packed again; a missing field stays
  // 0.
  row->words[1] = float_bits(bits_float(row->words[1]) * TEXT_TABLE_FRAME_SECONDS);
}

}  // namespace

TextTableRow* read_text_table(const char* path, std::uint32_t* out_count) {
  if (out_count) *out_count = 0;
  if (!path) return nullptr;
  FileSystem* fs = Engine::file_system;
  if (!fs) return nullptr;
  File* file = fs->open(path, "rt");
  if (!file) return nullptr;
  const std::uint32_t size = file->size();
  // An empty file leaves text null and so shares the exit of a failed allocation. The extra byte
  // is for the terminator.
  char* text = size ? new (std::nothrow) char[static_cast<std::size_t>(size) + 1] : nullptr;
  if (!text) {
    fs->close(file);
    return nullptr;
  }
  const std::uint32_t got = file->read(text, size);
  fs->close(file);
  text[got] = '\0';

  TextTableRow rows[TEXT_TABLE_MAX_ROWS];
  std::uint32_t count = 0;
  const char* p = text;
  const char* const text_end = text + got;
  // Lines after the row limit is reached are ignored without an error.
  while (p < text_end && count < TEXT_TABLE_MAX_ROWS) {
    const char* line_end = p;
    while (line_end < text_end && *line_end != '\0' && *line_end != '\n' && *line_end != '\r') ++line_end;
    const char* q = p;
    while (q < line_end && is_space(*q)) ++q;
    if (q < line_end && *q != '#') read_row(q, line_end, &rows[count++]);
    // Steps over one terminator; with "\r\n" the '\n' then ends an empty line, which is skipped as
    // blank.
    p = line_end + 1;
  }
  delete[] text;
  if (count == 0) return nullptr;

  auto* result = new (std::nothrow) TextTableRow[count];
  if (!result) return nullptr;
  std::memcpy(result, rows, sizeof(TextTableRow) * count);
  if (out_count) *out_count = count;
  return result;
}

bool text_table_equal(std::uint32_t a, std::uint32_t b) { return a == b; }
bool text_table_greater(std::uint32_t a, std::uint32_t b) { return a > b; }
