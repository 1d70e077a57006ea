#include "tools/assetkit/world_writer.h"

#include "tools/assetkit/materials_writer.h"

namespace assetkit {

namespace {

void put_header(std::vector<std::uint8_t>& out, std::uint32_t command, std::int32_t material,
                std::uint32_t size) {
  put_u32(out, command);
  put_u32(out, static_cast<std::uint32_t>(material));
  put_u32(out, size);
  put_u32(out, 0);
}

void put_floats(std::vector<std::uint8_t>& out, const float* f, int n) {
  for (int i = 0; i < n; ++i) put_f32(out, f[i]);
}

}  // namespace

std::vector<std::uint8_t> encode_indexed_world(const std::vector<IndexedChunk>& chunks,
                                               const std::vector<WorldVertex>& vertices,
                                               bool stamp) {
  std::vector<std::uint8_t> out;
  if (stamp) put_stamp(out);
  for (const IndexedChunk& c : chunks) {
    const std::uint32_t n = static_cast<std::uint32_t>(c.indices.size() / 3);
    put_header(out, n, c.material, 16 + 6 * n + c.padding);
    for (std::uint32_t k = 0; k < 3 * n; ++k) {
      out.push_back(static_cast<std::uint8_t>(c.indices[k]));
      out.push_back(static_cast<std::uint8_t>(c.indices[k] >> 8));
    }
    out.resize(out.size() + c.padding, 0);
  }
  put_u32(out, 0);
  out.push_back(0);
  out.push_back(0);
  const std::uint16_t count = static_cast<std::uint16_t>(vertices.size());
  out.push_back(static_cast<std::uint8_t>(count));
  out.push_back(static_cast<std::uint8_t>(count >> 8));
  for (std::uint16_t i = 0; i < count; ++i) {
    const WorldVertex& v = vertices[i];
    put_f32(out, v.x);
    put_f32(out, v.y);
    put_f32(out, v.z);
    put_u32(out, v.colour);
    put_f32(out, v.u);
    put_f32(out, v.v);
  }
  return out;
}

std::vector<std::uint8_t> encode_display_world(const std::vector<DisplayChunk>& chunks, bool stamp) {
  std::vector<std::uint8_t> out;
  if (stamp) put_stamp(out);
  for (const DisplayChunk& c : chunks) {
    switch (c.kind) {
      case DisplayChunk::TRIANGLES: {
        const std::uint32_t n = static_cast<std::uint32_t>(c.corners.size() / 3);
        put_header(out, n, c.material, 16 + 120 * n);
        for (std::uint32_t i = 0; i < 3 * n; ++i) put_floats(out, c.corners[i].position.data(), 4);
        for (std::uint32_t i = 0; i < 3 * n; ++i) put_floats(out, c.corners[i].colour.data(), 4);
        for (std::uint32_t i = 0; i < 3 * n; ++i) put_floats(out, c.corners[i].uv.data(), 2);
        break;
      }
      case DisplayChunk::LINES: {
        const std::uint32_t n = static_cast<std::uint32_t>(c.points.size() / 2);
        put_header(out, 0x80000000u | n, c.material, 16 + 32 * n);
        for (std::uint32_t i = 0; i < 2 * n; ++i) put_floats(out, c.points[i].data(), 4);
        break;
      }
      case DisplayChunk::SKIP:
        put_header(out, 0xDEADBEEFu, c.material, 16 + c.skip_bytes);
        out.resize(out.size() + c.skip_bytes, 0xEE);
        break;
    }
  }
  put_header(out, 0, 0, 16);
  return out;
}

}  // namespace assetkit
