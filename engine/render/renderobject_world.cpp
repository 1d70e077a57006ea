/*
 * Checks, loads and draws world geometry stored as a chain of chunks, each giving the distance to
 * the next. load_file reads the whole file, starts after the offset the version stamp returns, and
 * has one of two checkers walk the rest before anything held is replaced. Drawing walks the chain
 * again with no bounds, so a list must have passed check_display_list first. display_list points
 * into file_buffer, so both are set and cleared together.
 */
#include "engine/render/renderobject_world.h"

#include <cstring>
#include <new>

#include "engine/file/file.h"
#include "engine/file/file_system.h"
#include "engine/platform/console.h"
#include "engine/platform/refuse.h"
#include "engine/render/immediate.h"
#include "engine/render/render.h"
#include "engine/system/base/engine.h"
#include "engine/util/byte_order.h"
#include "engine/util/version.h"

WorldChunk read_world_chunk(const uint8_t* p) {
  return {read_le_s32(p), read_le_s32(p + 4), read_le_s32(p + 8), read_le_s32(p + 12)};
}

// The top 8 bits are ignored, so 0x80000000, a line chunk with no lines, also ends a list.
bool is_end_chunk(const WorldChunk& c) { return (static_cast<uint32_t>(c.command) & 0xFFFFFF) == 0; }

bool check_display_list(const uint8_t* bytes, uint32_t size, std::string* error) {
  uint64_t at = 0;
  for (;;) {
    // at never passes size, so the subtraction cannot wrap. Four bytes are enough here because an
    // end chunk may be cut off after its command.
    if (size - at < 4) return plt::refuse(error, "the list has no end chunk");
    WorldChunk c{};
    c.command = read_le_s32(bytes + at);
    if (is_end_chunk(c)) return true;
    if (size - at < WORLD_CHUNK_HEADER_SIZE) return plt::refuse(error, "the file ends inside a chunk header");
    c = read_world_chunk(bytes + at);
    // The minimum of 16 also makes every step move forward, so the walk ends.
    if (c.size < static_cast<int32_t>(WORLD_CHUNK_HEADER_SIZE) || static_cast<uint64_t>(c.size) > size - at)
      return plt::refuse(error, "a chunk's size is too small or runs past the end");
    const uint64_t payload = static_cast<uint64_t>(c.size) - WORLD_CHUNK_HEADER_SIZE;
    const uint32_t cmd = static_cast<uint32_t>(c.command);
    if (c.command >= 0) {
      // Two triangles take 240 bytes, so their chunk's size must be at least 256. The product is
      // 64-bit because cmd can be close to 2^31.
      if (uint64_t{cmd} * DISPLAY_TRIANGLE_SIZE > payload)
        return plt::refuse(error, "a chunk holds fewer triangles than it names");
    } else if (cmd != WORLD_SKIP_COMMAND) {
      if (uint64_t{cmd & 0xFFFFFF} * DISPLAY_LINE_SIZE > payload)
        return plt::refuse(error, "a chunk holds fewer lines than it names");
    }
    at += static_cast<uint64_t>(c.size);
  }
}

bool check_indexed_world(const uint8_t* bytes, uint32_t size, IndexedWorld* out, std::string* error) {
  IndexedWorld w;
  std::vector<uint32_t> offsets;
  uint64_t at = 0;
  for (;;) {
    // The end chunk needs 8 bytes in this form, as the vertex count lies in its bytes 6 and 7.
    if (size - at < 8) return plt::refuse(error, "the world has no end chunk");
    WorldChunk c{};
    c.command = read_le_s32(bytes + at);
    if (is_end_chunk(c)) break;
    if (size - at < WORLD_CHUNK_HEADER_SIZE) return plt::refuse(error, "the file ends inside a chunk header");
    c = read_world_chunk(bytes + at);
    const uint32_t n = static_cast<uint32_t>(c.command);
    // Read as unsigned, a negative command is refused here too, and 6 * n below cannot overflow.
    if (n > 0xFFFF) return plt::refuse(error, "a batch names too many triangles");
    if (c.size < static_cast<int32_t>(WORLD_CHUNK_HEADER_SIZE + 6 * n) ||
        static_cast<uint64_t>(c.size) > size - at)
      return plt::refuse(error, "a batch's size does not hold its triangles or runs past the end");
    w.total_triangles += n;
    // 21845 triangles make 65535 indices, the most that keeps 3 * running within 16 bits.
    if (w.total_triangles > 0xFFFF / 3) return plt::refuse(error, "more triangles than 16-bit indices reach");
    WorldBatch b;
    b.header = c;
    w.batches.push_back(b);
    offsets.push_back(static_cast<uint32_t>(at));
    at += static_cast<uint64_t>(c.size);
  }
  const uint8_t* end = bytes + at;
  w.vertex_count = static_cast<uint16_t>(end[6] | end[7] << 8);
  if (uint64_t{w.vertex_count} * WORLD_VERTEX_SIZE > size - at - 8)
    return plt::refuse(error, "the file ends inside the vertices");
  w.vertices = end + 8;

  w.indices.reserve(size_t{3} * w.total_triangles);
  uint32_t running = 0;
  for (size_t i = 0; i < w.batches.size(); ++i) {
    WorldBatch& b = w.batches[i];
    const uint32_t n = static_cast<uint32_t>(b.header.command);
    // Batches of 2 and 5 triangles start at indices 0 and 6.
    b.first = static_cast<uint16_t>(3 * running);
    running += n;
    const uint8_t* p = bytes + offsets[i] + WORLD_CHUNK_HEADER_SIZE;
    // Each batch has at least one triangle, since a count of 0 would have been the end chunk, so
    // both values are replaced in the loop.
    uint32_t low = 0xFFFF, high = 0;
    for (uint32_t k = 0; k < 3 * n; ++k, p += 2) {
      const uint16_t index = static_cast<uint16_t>(p[0] | p[1] << 8);
      if (index >= w.vertex_count) return plt::refuse(error, "a triangle names a vertex past the last one");
      low = index < low ? index : low;
      high = index > high ? index : high;
      w.indices.push_back(index);
    }
    // The start is lowered to the triangle total, and the range below is measured from it so that
    // it still reaches high. With 10 triangles using vertices 40 to 50, lowest is 10 and range 41.
    if (low > w.total_triangles) low = w.total_triangles;
    b.lowest = static_cast<uint16_t>(low);
    b.range = static_cast<uint16_t>(high - low + 1);
  }
  // out is written only on success. Its vertices pointer refers to the caller's bytes, which must
  // outlive it.
  if (out) *out = std::move(w);
  return true;
}

std::string world_materials_name(const char* name) {
  std::string s = name ? name : "";
  const size_t at = s.find(".world");
  if (at != std::string::npos) s.replace(at, std::string::npos, ".materials");
  return s;
}

void render_display_list(const RenderObject& object, const uint8_t* list) {
  if (!list) return;
  for (;;) {
    WorldChunk c{};
    c.command = read_le_s32(list);
    if (is_end_chunk(c)) return;
    c = read_world_chunk(list);
    const uint32_t cmd = static_cast<uint32_t>(c.command);
    if (c.command >= 0) {
      draw_triangles(list + WORLD_CHUNK_HEADER_SIZE, object.material_at(c.material), cmd);
    } else if (cmd != WORLD_SKIP_COMMAND) {
      // Points are read one by one; the payload need not be aligned.
      const uint32_t n = cmd & 0xFFFFFF;
      std::vector<Vector4> points(size_t{2} * n);
      std::memcpy(points.data(), list + WORLD_CHUNK_HEADER_SIZE, points.size() * 16);
      draw_lines(points.data(), n, nullptr);
    }
    // A skip chunk matches neither branch and only moves the walk on.
    list += c.size;
  }
}

RenderObjectWorld::RenderObjectWorld() { RenderObjectWorld::reset(); }

RenderObjectWorld::~RenderObjectWorld() { RenderObjectWorld::unload(); }

// Leaves file_buffer and display_list alone; dropping the geometry is the work of unload.
void RenderObjectWorld::reset() {
  RenderObject::reset();
  set_position(0, 0, 0);
  set_orientation_euler(0, 0, 0);
  value = 0;
}

void RenderObjectWorld::release() { unload(); }

void RenderObjectWorld::free_file() {
  file_buffer.reset();
  display_list = nullptr;
  display_size = 0;
}

void RenderObjectWorld::unload() {
  delete_materials();
  free_file();
}

// Everything is read into a local buffer first, so a refused file leaves the object's earlier
// geometry and materials in place.
bool RenderObjectWorld::load_file(const char* name, bool indexed, std::string* error) {
  plt::console_printf("Loading world: %s\n", name ? name : "");
  FileSystem* fs = Engine::file_system;
  File* file = fs && name ? fs->open(name, "rb") : nullptr;
  if (!file) {
    plt::console_write("Unable to open world");
    return plt::refuse(error, "the file is missing or cannot be opened");
  }
  const uint32_t size = file->size();
  // An empty file still gets one byte, so a null buffer can only mean that the allocation failed.
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size ? size : 1]);
  const bool read = buffer && (size == 0 || file->read(buffer.get(), size) == size);
  fs->close(file);
  VersionStamp stamp;
  const uint32_t start = read ? stamp.read(buffer.get(), size) : 0;
  const uint8_t* list = buffer.get() + start;
  const uint32_t left = size >= start ? size - start : 0;
  std::string why = !buffer ? "out of memory" : !read ? "the file cannot be read" : "";
  // The order matters: a checker runs only on bytes that were read, and a failed read keeps the
  // reason already in why.
  const bool whole =
      read && size >= start &&
      (indexed ? check_indexed_world(list, left, nullptr, &why) : check_display_list(list, left, &why));
  if (!whole) {
    // A damaged file is treated as one that cannot be opened.
    plt::console_write("Unable to open world");
    if (error) *error = why;
    return false;
  }
  // An object is loaded once; what it held goes first.
  unload();
  // Moving the pointer does not move the bytes, so list stays valid.
  file_buffer = std::move(buffer);
  display_list = list;
  display_size = left;
  load_materials(world_materials_name(name).c_str());
  plt::console_write("Done loading world\n");
  return true;
}

// The result is dropped; after a refusal, loaded() still tells whether earlier geometry is held.
void RenderObjectWorld::load(const char* name) { load_file_or_say_why(name, false); }

bool RenderObjectWorld::load_file_or_say_why(const char* name, bool indexed) {
  std::string why;
  if (load_file(name, indexed, &why)) return true;
  // Ends the line "Unable to open world" began.
  plt::console_printf(": %s: %s\n", name ? name : "(no name)", why.c_str());
  return false;
}

void RenderObjectWorld::render() {
  if (Engine::renderer) Engine::renderer->set_matrix(RENDER_MATRIX_WORLD, world_matrix);
  else render_matrices.set(RENDER_MATRIX_WORLD, world_matrix);
  render_display_list(*this, display_list);
}
