/*
 * Encodes world geometry as a run of little-endian chunks, each led by a 16-byte header, with an
 * optional stamp in front. The indexed form shares one vertex table placed after its chunks; the
 * display form carries the vertex data inside each chunk. Both append to a single buffer in file
 * order, so each chunk's size is computed before its payload is written.
 */
#include "tools/assetkit/world_writer.h"

#include "engine/util/byte_writer.h"
#include "tools/assetkit/materials_writer.h"

namespace assetkit {

namespace {

// The size must include these 16 header bytes as well as the payload, as the callers' sums do.
void put_header(LittleEndianWriter& w, std::uint32_t command, std::int32_t material, std::uint32_t size) {
  w.u32(command);
  w.s32(material);
  w.u32(size);
  w.u32(0);
}

}  // namespace

std::vector<std::uint8_t> encode_indexed_world(const std::vector<IndexedChunk>& chunks,
                                               const std::vector<WorldVertex>& vertices, bool stamp) {
  std::vector<std::uint8_t> out;
  if (stamp) put_stamp(out);
  LittleEndianWriter w(out);
  for (const IndexedChunk& c : chunks) {
    // Indices that do not fill a triangle are left out: 7 indices give n = 2 and 6 are written.
    // With 4 bytes of padding the size is 16 + 12 + 4 = 32.
    const std::uint32_t n = static_cast<std::uint32_t>(c.indices.size() / 3);
    put_header(w, n, c.material, 16 + 6 * n + c.padding);
    for (std::uint32_t k = 0; k < 3 * n; ++k) w.u16(c.indices[k]);
    w.pad(c.padding);
  }
  // The end marker here is a zero command and a zero half-word, not a full header; the vertex
  // count follows directly.
  w.u32(0);
  w.u16(0);
  const std::uint16_t count = static_cast<std::uint16_t>(vertices.size());
  w.u16(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    const WorldVertex& v = vertices[i];
    w.f32(v.x);
    w.f32(v.y);
    w.f32(v.z);
    w.u32(v.colour);
    w.f32(v.u);
    w.f32(v.v);
  }
  return out;
}

std::vector<std::uint8_t> encode_display_world(const std::vector<DisplayChunk>& chunks, bool stamp) {
  std::vector<std::uint8_t> out;
  if (stamp) put_stamp(out);
  LittleEndianWriter w(out);
  for (const DisplayChunk& c : chunks) {
    switch (c.kind) {
      case DisplayChunk::TRIANGLES: {
        const std::uint32_t n = static_cast<std::uint32_t>(c.corners.size() / 3);
        // Each triangle takes 3 corners of 16 + 16 + 8 bytes, hence 120. The corners are split up:
        // all positions, then all colours, then all texture pairs.
        put_header(w, n, c.material, 16 + 120 * n);
        for (std::uint32_t i = 0; i < 3 * n; ++i) w.f32s(c.corners[i].position.data(), 4);
        for (std::uint32_t i = 0; i < 3 * n; ++i) w.f32s(c.corners[i].colour.data(), 4);
        for (std::uint32_t i = 0; i < 3 * n; ++i) w.f32s(c.corners[i].uv.data(), 2);
        break;
      }
      case DisplayChunk::LINES: {
        const std::uint32_t n = static_cast<std::uint32_t>(c.points.size() / 2);
        // The top bit tells lines from triangles, and the low bits hold the line count: 3 lines
        // give 0x80000003 and a size of 112.
        put_header(w, 0x80000000u | n, c.material, 16 + 32 * n);
        for (std::uint32_t i = 0; i < 2 * n; ++i) w.f32s(c.points[i].data(), 4);
        break;
      }
      case DisplayChunk::SKIP:
        put_header(w, 0xDEADBEEFu, c.material, 16 + c.skip_bytes);
        // The filler length must equal the amount added to the size above, or the next header
        // would not be where the size points.
        w.pad(c.skip_bytes, 0xEE);
        break;
    }
  }
  // This form ends with a full header whose command is zero and whose size covers only itself.
  put_header(w, 0, 0, 16);
  return out;
}

}  // namespace assetkit
