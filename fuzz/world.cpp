// Both ".world" forms on arbitrary bytes. An accepted indexed world must
// describe draws inside its own buffers; an accepted display list is drawn
// through a recording device.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/platform/gpu_device.h"
#include "engine/render/pcgl/plt_render.h"
#include "engine/render/renderobject_world.h"
#include "engine/system/base/engine.h"
#include "engine/util/version.h"
#include "fuzz/fuzz_input.h"
#include "tools/assetkit/world_writer.h"

namespace {

// A concrete RenderObject to pass to render_display_list; its own render has nothing to draw.
struct Empty : RenderObject {
  void render() override {}
};

// Made once and also installed as Engine::renderer. Its device is a RecordingDevice, which the
// cast in the entry point relies on.
PltRenderer* recording_renderer() {
  static PltRenderer* r = [] {
    auto* made = new PltRenderer(std::make_unique<plt::RecordingDevice>(16, 16));
    Engine::renderer = made;
    return made;
  }();
  return r;
}

std::vector<std::uint8_t> valid_indexed() {
  std::vector<assetkit::WorldVertex> v(5);
  // The first batch has six indices, two triangles over vertices 0 to 3; the second has one
  // triangle over 2 to 4. Together they use all five vertices.
  return assetkit::encode_indexed_world({{0, {0, 1, 2, 2, 1, 3}, 2}, {3, {4, 3, 2}, 0}}, v, true);
}

// One chunk of each sort: six corners, eight skipped bytes and four line points.
std::vector<std::uint8_t> valid_display() {
  assetkit::DisplayChunk tri;
  tri.corners.resize(6);
  assetkit::DisplayChunk skip;
  skip.kind = assetkit::DisplayChunk::SKIP;
  skip.skip_bytes = 8;
  assetkit::DisplayChunk lines;
  lines.kind = assetkit::DisplayChunk::LINES;
  lines.points.resize(4);
  return assetkit::encode_display_world({tri, skip, lines}, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t input_size) {
  if (input_size == 0 || input_size > 0xFFFFFFu) return 0;
  static const std::vector<std::uint8_t> indexed = valid_indexed();
  static const std::vector<std::uint8_t> display = valid_display();
  std::vector<std::uint8_t> file;
  // Three choices are needed, so the first byte is taken modulo 3 and not by fuzz_file_bytes's odd
  // or even rule: 3 gives raw bytes, 4 a damaged indexed world, 5 a damaged display list.
  switch (input[0] % 3) {
    case 0: file.assign(input + 1, input + input_size); break;
    case 1: file = damaged_copy(input, input_size, indexed); break;
    default: file = damaged_copy(input, input_size, display); break;
  }
  const std::uint8_t* data = file.data();
  const std::size_t size = file.size();
  const auto n = static_cast<std::uint32_t>(size);
  VersionStamp stamp;
  const std::uint32_t start = stamp.read(data, n);
  // Without this check n - start would wrap round to a huge unsigned length.
  if (n < start) return 0;
  const std::uint8_t* body = data + start;
  const std::uint32_t left = n - start;

  IndexedWorld w;
  if (check_indexed_world(body, left, &w)) {
    if (w.indices.size() != 3 * std::size_t{w.total_triangles}) __builtin_trap();
    if (w.vertices + std::size_t{w.vertex_count} * WORLD_VERTEX_SIZE > data + size) __builtin_trap();
    for (const WorldBatch& b : w.batches) {
      // For an indexed batch, header.command holds the triangle count, so the batch spans 3 *
      // count indices from first.
      const auto count = static_cast<std::uint32_t>(b.header.command);
      if (b.first + 3 * std::size_t{count} > w.indices.size()) __builtin_trap();
      // The range is half open: lowest 2 with range 3 covers vertices 2, 3 and 4, which just fits
      // a vertex_count of 5.
      if (std::uint32_t{b.lowest} + b.range > w.vertex_count) __builtin_trap();
      for (std::uint32_t k = 0; k < 3 * count; ++k) {
        const std::uint16_t i = w.indices[b.first + k];
        if (i < b.lowest || i >= b.lowest + b.range) __builtin_trap();
      }
    }
  }

  // render_display_list gets no length, so a body may be drawn only after this check has accepted
  // it.
  if (check_display_list(body, left)) {
    PltRenderer* r = recording_renderer();
    // The device outlives each run, so its recorded draws are dropped here to keep them from
    // piling up.
    static_cast<plt::RecordingDevice*>(r->device)->draws.clear();
    Empty object;
    render_display_list(object, body);
  }
  return 0;
}
