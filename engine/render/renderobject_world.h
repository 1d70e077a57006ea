#pragma once
// Static geometry from a ".world" file and the material list of the same
// name. The base object keeps the file as a display list and draws it chunk
// by chunk through immediate drawing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/renderobject.h"

// The 16-byte header of every chunk of a ".world" file.
struct WorldChunk {
  int32_t command = 0;   // low 24 bits 0: the end chunk
  int32_t material = 0;  // index into the object's material list
  int32_t size = 0;      // bytes from this chunk to the next, header included
  int32_t reserved = 0;
};

constexpr uint32_t WORLD_CHUNK_HEADER_SIZE = 16;
constexpr uint32_t WORLD_SKIP_COMMAND = 0xDEADBEEF;
constexpr uint32_t WORLD_VERTEX_SIZE = 24;
// The bytes of one triangle of a display-list chunk (positions, colours,
// texture pairs) and of one line.
constexpr uint32_t DISPLAY_TRIANGLE_SIZE = 3 * (16 + 16 + 8);
constexpr uint32_t DISPLAY_LINE_SIZE = 2 * 16;

WorldChunk read_world_chunk(const uint8_t* p);
bool is_end_chunk(const WorldChunk& c);

// Whether the display list from `bytes` is whole: every chunk lies within
// `size` bytes and holds what its command says, and an end chunk follows.
bool check_display_list(const uint8_t* bytes, uint32_t size, std::string* error = nullptr);

// One chunk of the indexed form as the platform object draws it.
struct WorldBatch {
  WorldChunk header;    // command = triangle count
  uint16_t lowest = 0;  // lowest vertex index the draw may touch
  uint16_t range = 0;   // vertices from the lowest index on
  uint16_t first = 0;   // position of the first index in the index buffer
};

// The indexed form: per chunk its triangles' 16-bit vertex indices, after the
// end chunk a 16-bit vertex count and 24-byte vertices.
struct IndexedWorld {
  std::vector<WorldBatch> batches;
  std::vector<uint16_t> indices;  // all chunks' indices in order
  uint32_t total_triangles = 0;
  uint16_t vertex_count = 0;
  const uint8_t* vertices = nullptr;  // vertex_count x 24 bytes in the file
};

// Whether the bytes are a whole indexed world: every chunk within the bytes
// and holding its 1..65535 triangles' indices, at most 21845 triangles in
// all (so every first index fits 16 bits), every index below the vertex
// count, and the vertices present. Fills `out` when given.
bool check_indexed_world(const uint8_t* bytes, uint32_t size, IndexedWorld* out,
                         std::string* error = nullptr);

class RenderObjectWorld : public RenderObject {
 public:
  RenderObjectWorld();
  ~RenderObjectWorld() override;
  void reset() override;
  void release() override;
  void render() override;
  virtual void load(const char* name);
  virtual void unload();

  bool loaded() const { return display_list != nullptr; }

  uint32_t value = 0;
  const uint8_t* display_list = nullptr;

 protected:
  // Reads the file and its material list. A file that cannot be opened, or
  // whose chunks are not whole in the form asked for, writes
  // "Unable to open world" and leaves the object empty.
  bool load_file(const char* name, bool indexed, std::string* error = nullptr);
  // load_file, the name and the reason of a refusal going to the console.
  bool load_file_or_say_why(const char* name, bool indexed);
  void free_file();

  std::unique_ptr<uint8_t[]> file_buffer;
  uint32_t display_size = 0;  // bytes from the display list to the end of the file
};

// The name of a world's material list: the first ".world" and everything
// after it replaced by ".materials" (the name as it is without ".world").
std::string world_materials_name(const char* name);

// Walks a display list (already checked) drawing its chunks.
void render_display_list(const RenderObject& object, const uint8_t* list);
