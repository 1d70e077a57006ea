#pragma once
// Writers of ".world" files in both forms: the indexed form (per chunk its
// triangles' 16-bit vertex indices, after the end chunk a 16-bit vertex count
// and 24-byte vertices) and the display-list form (per chunk its triangles'
// positions, colours and texture pairs, or line points).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace assetkit {

struct WorldVertex {
  float x = 0, y = 0, z = 0;
  std::uint32_t colour = 0xffffffff;  // ARGB
  float u = 0, v = 0;
};

struct IndexedChunk {
  std::int32_t material = 0;
  std::vector<std::uint16_t> indices;  // three per triangle
  std::uint32_t padding = 0;           // bytes after the indices
};

std::vector<std::uint8_t> encode_indexed_world(const std::vector<IndexedChunk>& chunks,
                                               const std::vector<WorldVertex>& vertices, bool stamp);

struct DisplayCorner {
  std::array<float, 4> position{0, 0, 0, 1};
  std::array<float, 4> colour{255, 255, 255, 255};  // red, green, blue, alpha
  std::array<float, 2> uv{0, 0};
};

struct DisplayChunk {
  enum Kind { TRIANGLES, LINES, SKIP } kind = TRIANGLES;
  std::int32_t material = 0;
  std::vector<DisplayCorner> corners;        // TRIANGLES: three per triangle
  std::vector<std::array<float, 4>> points;  // LINES: two per line
  std::uint32_t skip_bytes = 0;              // SKIP: payload length
};

std::vector<std::uint8_t> encode_display_world(const std::vector<DisplayChunk>& chunks, bool stamp);

}  // namespace assetkit
