#pragma once
// Collision resource files: a header chunk, then per set a set chunk and its
// primitive chunks (parents before children). Little-endian throughout.

#include "engine/util/mem_stream.h"

#include <cstdint>

class CollisionResource;
class CollisionSet;
class CollisionPrimitive;

inline constexpr std::uint32_t CRES_MAGIC = 0xDEAD01A4u;
inline constexpr std::uint32_t CRES_VERSION = 1;
inline constexpr std::uint32_t CRES_HEADER_SIZE = 20;
inline constexpr std::uint32_t CRES_SET_SIZE = 76;
inline constexpr std::uint32_t CRES_PRIMITIVE_SIZE = 152;
// Deepest parent chain a file may give a primitive (a root is depth 0).
inline constexpr std::uint32_t CRES_MAX_PRIMITIVE_DEPTH = 256;

enum CRES_ChunkType : std::uint32_t {
  CRES_CHUNK_HEADER = 0,
  CRES_CHUNK_SET = 2,
  CRES_CHUNK_BOX = 4,
  CRES_CHUNK_ORIENTED_BOX = 5,
  CRES_CHUNK_SPHERE = 6,
  CRES_CHUNK_STATIC_MESH = 7,
  CRES_CHUNK_TRANSFORMED_MESH = 8,
  CRES_CHUNK_NONE = 9,
};

struct CRES_Header {
  std::uint32_t magic = 0;
  std::uint32_t version = 0;
  std::int32_t set_count = 0;
  std::int32_t primitive_count = 0;
  std::uint32_t reserved = 0;
};

// A chunk read from a file views its payload inside the input; a chunk being
// written owns its payload.
struct CRES_Chunk {
  std::uint32_t type = CRES_CHUNK_NONE;
  MemStream payload;

  bool read(MemStream& input);
  bool write(MemStream& output);
  std::uint32_t get_size_on_disk() const { return payload.size() + 8; }
  void reset();
};

CollisionResource* cres_load(MemStream& input);
bool cres_read_resource(CollisionResource* resource, MemStream& input);
bool cres_read_header(CRES_Header& header, MemStream& payload);
bool cres_check_header(const CRES_Header& header, CollisionResource* resource, std::uint32_t input_remaining);
bool cres_read_set(MemStream& payload, CollisionSet* set, std::uint32_t input_remaining);
CollisionPrimitive* cres_primitive_for_chunk(std::uint32_t chunk_type);
bool cres_read_primitive(MemStream& payload, CollisionPrimitive* primitive, CollisionSet* set);
bool cres_read_sphere(CollisionPrimitive* primitive, MemStream& payload);
bool cres_read_box(CollisionPrimitive* primitive, MemStream& payload);
bool cres_read_oriented_box(CollisionPrimitive* primitive, MemStream& payload);
bool cres_read_mesh(CollisionPrimitive* primitive, MemStream& payload);

bool cres_write_resource(MemStream& output, const CollisionResource* resource);
CRES_Header cres_make_header(const CollisionResource* resource);
std::uint32_t cres_primitive_size(const CollisionPrimitive* primitive);
std::uint32_t cres_mesh_size(const CollisionPrimitive* primitive);
// Set the chunk type and write the shape data after the record.
bool cres_write_sphere(CRES_Chunk& chunk, const CollisionPrimitive* primitive);
bool cres_write_box(CRES_Chunk& chunk, const CollisionPrimitive* primitive);
bool cres_write_oriented_box(CRES_Chunk& chunk, const CollisionPrimitive* primitive);
bool cres_write_mesh(CRES_Chunk& chunk, const CollisionPrimitive* primitive);
