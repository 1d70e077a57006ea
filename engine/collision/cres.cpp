/*
 * Loads a collision resource from a chunked byte stream and writes one back. Reading goes chunk by
 * chunk: the header gives the number of sets, each set chunk gives its number of primitives, and
 * each primitive chunk holds a fixed record followed by shape data. Counts are checked against the
 * bytes left before memory is reserved, and parents are found by id among the primitives already
 * read. Writing builds all chunks in memory first, then sizes the output once and copies them in.
 * The readers and writers of a shape mirror each other, so a change in layout must be made in both
 * and in the size constants.
 */
#include "engine/collision/cres.h"

#include "engine/collision/collision_resource.h"
#include "engine/collision/kdtree_tri.h"
#include "engine/platform/console.h"
#include "engine/util/byte_order.h"

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace {

// Reads 16 bytes without a bounds check; callers take() the whole block first.
Vector4 get_vec(const unsigned char* p) {
  return Vector4(read_le_f32(p), read_le_f32(p + 4), read_le_f32(p + 8), read_le_f32(p + 12));
}

// Little-endian writer over a chunk payload; any short write sticks.
struct Out {
  MemStream& s;
  bool ok = true;
  // Shifts make the byte order independent of the machine: 0xDEAD01A4 goes out as A4 01 AD DE.
  // Once ok is false the && skips further writes, so callers can test ok once at the end.
  void u32(std::uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    ok = ok && s.write(b, 1, 4) == 1;
  }
  // Copies the bit pattern instead of converting the value, so 1.0f becomes 0x3F800000 and not the
  // integer 1.
  void f32(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    u32(u);
  }
  void vec(const Vector4& v) {
    f32(v.x);
    f32(v.y);
    f32(v.z);
    f32(v.w);
  }
  // Copies at most 63 bytes into a zeroed buffer, so the field ends in a NUL, as copy_name demands
  // on reading, and no stray memory reaches the file.
  void name(const char* n) {
    char b[COLLISION_NAME_SIZE] = {};
    std::memcpy(b, n, strnlen(n, COLLISION_NAME_SIZE - 1));
    ok = ok && s.write(b, 1, COLLISION_NAME_SIZE) == 1;
  }
};

// Copies a 64-byte name field; false when it has no NUL.
bool copy_name(char* out, const unsigned char* field) {
  if (std::memchr(field, 0, COLLISION_NAME_SIZE) == nullptr) return false;
  std::memcpy(out, field, COLLISION_NAME_SIZE);
  return true;
}

// UINT32_MAX marks a chunk that is no primitive, such as a header or set. Zero could not serve,
// since it is SHAPE_SPHERE.
std::uint32_t kind_of_chunk(std::uint32_t type) {
  switch (type) {
    case CRES_CHUNK_BOX: return SHAPE_BOX;
    case CRES_CHUNK_ORIENTED_BOX: return SHAPE_ORIENTED_BOX;
    case CRES_CHUNK_SPHERE: return SHAPE_SPHERE;
    case CRES_CHUNK_STATIC_MESH: return SHAPE_STATIC_MESH;
    case CRES_CHUNK_TRANSFORMED_MESH: return SHAPE_TRANSFORMED_MESH;
    default: return UINT32_MAX;
  }
}

// Counts the links up to the root. The walk gives up at CRES_MAX_PRIMITIVE_DEPTH + 1, that is 257,
// which is enough for the caller to see that the limit is passed.
std::uint32_t depth_of(const CollisionPrimitive* p) {
  std::uint32_t depth = 0;
  while (p->parent != nullptr && depth <= CRES_MAX_PRIMITIVE_DEPTH) {
    p = p->parent;
    ++depth;
  }
  return depth;
}

// Smallest chunks on disk, which bound the counts a header or set may claim.
constexpr std::uint32_t MIN_SET_CHUNK = 8 + CRES_SET_SIZE;
// 172 is the 152-byte record plus a sphere's 20 bytes; with the 8-byte chunk head that makes 180.
// A box needs 32 bytes of shape data and an oriented box 96.
constexpr std::uint32_t MIN_PRIMITIVE_CHUNK = 8 + 172;

}  // namespace

// The head is two words, type and payload size. The size is compared with what is left before the
// payload is taken, and type and payload change only once that holds. The payload points into the
// input, so the input's buffer must outlive the chunk's use; on failure the input may already
// stand past the head.
bool CRES_Chunk::read(MemStream& input) {
  const unsigned char* h = input.take(8);
  if (h == nullptr) return false;
  const std::uint32_t size = read_le32(h + 4);
  if (size > input.remaining()) return false;
  unsigned char* p = input.take(size);
  type = read_le32(h);
  payload.attach(p, size, false);
  return true;
}

bool CRES_Chunk::write(MemStream& output) {
  const std::uint32_t h[2] = {type, payload.size()};
  unsigned char b[8];
  // Lays out type and then size, lowest byte first, the order that read() expects.
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 4; ++k) b[4 * i + k] = static_cast<unsigned char>(h[i] >> (8 * k));
  if (output.write(b, 1, 8) != 1) return false;
  // An empty payload counts as written, since the head alone is then the whole chunk.
  return payload.size() == 0 || output.write(payload.buffer(), 1, payload.size()) == 1;
}

void CRES_Chunk::reset() {
  type = CRES_CHUNK_NONE;
  payload.release();
}

// All or nothing: if reading stops halfway, the sets and primitives already linked into the
// resource are destroyed with it and the caller gets null.
CollisionResource* cres_load(MemStream& input) {
  CollisionResource* resource = create_collision_resource();
  if (resource == nullptr) return nullptr;
  if (!cres_read_resource(resource, input)) {
    destroy_collision_resource(resource);
    return nullptr;
  }
  return resource;
}

// Only decodes the five words and fails on a short payload; cres_check_header judges the values.
bool cres_read_header(CRES_Header& header, MemStream& payload) {
  const unsigned char* p = payload.take(CRES_HEADER_SIZE);
  if (p == nullptr) return false;
  header.magic = read_le32(p);
  header.version = read_le32(p + 4);
  header.set_count = static_cast<std::int32_t>(read_le32(p + 8));
  header.primitive_count = static_cast<std::int32_t>(read_le32(p + 12));
  header.reserved = read_le32(p + 16);
  return true;
}

bool cres_check_header(const CRES_Header& header, CollisionResource* resource,
                       std::uint32_t input_remaining) {
  if (header.magic != CRES_MAGIC) {
    plt::console_write("ERROR: Not valid CRES. Collision Resource's magic ID does not match.\n");
    return false;
  }
  if (header.version != CRES_VERSION) {
    plt::console_printf("ERROR: Wrong CRES version. (%d) expecting (%d)\n", static_cast<int>(header.version),
                        static_cast<int>(CRES_VERSION));
    return false;
  }
  // The counts are signed, so a stored 0xFFFFFFFF arrives as -1 and is refused here along with
  // zero.
  if (header.set_count <= 0) {
    plt::console_printf("ERROR: Bad # of sets in file. (%d) # sets \n", header.set_count);
    return false;
  }
  if (header.primitive_count <= 0) {
    plt::console_printf("ERROR: Bad # of primitives in file. (%d) # primitives \n", header.primitive_count);
    return false;
  }
  // More sets than the rest of the file can hold fail like a failed reserve.
  if (static_cast<std::uint32_t>(header.set_count) > input_remaining / MIN_SET_CHUNK) return false;
  return resource->sets.reserve(static_cast<std::uint32_t>(header.set_count));
}

// Takes the 64-byte name and three words, then reserves room in both lists. The capacity of
// primitives matters beyond memory: cres_read_resource uses it as the number of primitive chunks
// to read, so reserve has to give exactly the count asked for.
bool cres_read_set(MemStream& payload, CollisionSet* set, std::uint32_t input_remaining) {
  const unsigned char* p = payload.take(CRES_SET_SIZE);
  if (p == nullptr || !copy_name(set->name, p)) return false;
  set->id = read_le32(p + 64);
  const std::uint32_t primitives = read_le32(p + 68);
  const std::uint32_t roots = read_le32(p + 72);
  // More primitives than the rest of the file can hold could never be read;
  // a root count above the primitive count is only reserved up to it.
  if (primitives == 0 || roots == 0 || primitives > input_remaining / MIN_PRIMITIVE_CHUNK) return false;
  // A set that claims 5 primitives and 9 roots reserves 5 and 5.
  return set->primitives.reserve(primitives) && set->roots.reserve(roots < primitives ? roots : primitives);
}

// Null means either a chunk type without a shape or a failed allocation; the loader stops on both.
CollisionPrimitive* cres_primitive_for_chunk(std::uint32_t chunk_type) {
  const std::uint32_t kind = kind_of_chunk(chunk_type);
  return kind == UINT32_MAX ? nullptr : CollisionPrimitive::create(kind);
}

// 20 bytes: a 16-byte centre and a 4-byte radius. The cast here, as in the other shape readers,
// relies on cres_read_primitive having chosen the reader by the primitive's kind.
bool cres_read_sphere(CollisionPrimitive* primitive, MemStream& payload) {
  const unsigned char* p = payload.take(20);
  if (p == nullptr) return false;
  SpherePrimitive* s = static_cast<SpherePrimitive*>(primitive);
  s->centre = get_vec(p);
  s->radius = read_le_f32(p + 16);
  return true;
}

bool cres_read_box(CollisionPrimitive* primitive, MemStream& payload) {
  const unsigned char* p = payload.take(32);
  if (p == nullptr) return false;
  BoxPrimitive* b = static_cast<BoxPrimitive*>(primitive);
  b->centre = get_vec(p);
  b->half_extent = get_vec(p + 16);
  return true;
}

// 96 bytes are six vectors: centre at 0, half extent at 16 and the four axes at 32, 48, 64 and 80.
bool cres_read_oriented_box(CollisionPrimitive* primitive, MemStream& payload) {
  const unsigned char* p = payload.take(96);
  if (p == nullptr) return false;
  OrientedBoxPrimitive* b = static_cast<OrientedBoxPrimitive*>(primitive);
  b->centre = get_vec(p);
  b->half_extent = get_vec(p + 16);
  for (int i = 0; i < 4; ++i) b->axes[i] = get_vec(p + 32 + 16 * i);
  return true;
}

bool cres_read_mesh(CollisionPrimitive* primitive, MemStream& payload) {
  MeshPrimitive* m = static_cast<MeshPrimitive*>(primitive);
  // Zero from load means failure. The two kdtree_tri functions are handed over for ray and segment
  // queries, and KDTreeFace::read decodes the faces.
  if (m->kdtree.load(payload, kdtree_tri_ray_nearest, kdtree_tri_segment_any, nullptr, nullptr,
                     KDTreeFace::read) == 0)
    return false;
  // Runs only on a tree that loaded completely.
  kdtree_tri_prepare(m->kdtree);
  return true;
}

// Reads the 152-byte record, then the shape data behind it in the same payload. Record offsets are
// kind 0, id 4, key 8, node 12, names 16 and 80, parent id 144 and child count 148. On success the
// primitive is linked to its parent but not yet listed in the set; the caller does that.
bool cres_read_primitive(MemStream& payload, CollisionPrimitive* primitive, CollisionSet* set) {
  const unsigned char* p = payload.take(CRES_PRIMITIVE_SIZE);
  if (p == nullptr) return false;
  // The record's kind must be the chunk's: shape data is only ever read
  // into a primitive made for it.
  if (read_le32(p) != primitive->kind) return false;
  primitive->id = static_cast<std::int32_t>(read_le32(p + 4));
  primitive->key = read_le32(p + 8);
  primitive->attach_to_node = read_le32(p + 12);
  if (!copy_name(primitive->name, p + 16) || !copy_name(primitive->node_name, p + 80)) return false;
  const std::int32_t parent_id = static_cast<std::int32_t>(read_le32(p + 144));
  const std::uint32_t child_count = read_le32(p + 148);
  // Searches only primitives already added to this set, which is why parents must come first in
  // the file. An id that is not found gives null, and the primitive then becomes a root.
  CollisionPrimitive* parent = parent_id == -1 ? nullptr : set->find_primitive_by_id(parent_id);
  // A parent at depth 255 may still take a child, which lands at 256; a parent at 256 may not.
  if (parent != nullptr && depth_of(parent) + 1 > CRES_MAX_PRIMITIVE_DEPTH) return false;
  // The children are reserved up to the set's primitive count at most.
  const std::uint32_t set_size = set->primitives.capacity();
  // The stored child count serves only as a reservation; the real children arrive through
  // add_child when their own chunks are read.
  if (!primitive->children.reserve(child_count < set_size ? child_count : set_size)) return false;
  bool shape = false;
  switch (primitive->kind) {
    case SHAPE_SPHERE: shape = cres_read_sphere(primitive, payload); break;
    case SHAPE_BOX: shape = cres_read_box(primitive, payload); break;
    case SHAPE_ORIENTED_BOX: shape = cres_read_oriented_box(primitive, payload); break;
    case SHAPE_STATIC_MESH:
    case SHAPE_TRANSFORMED_MESH: shape = cres_read_mesh(primitive, payload); break;
    default: break;
  }
  // Linked last, so a primitive that fails is never left in a children list.
  return shape && (parent == nullptr || parent->add_child(primitive));
}

// Fills a resource the caller has created. On false the resource may be partly filled, and the
// caller must destroy it, as cres_load does.
bool cres_read_resource(CollisionResource* resource, MemStream& input) {
  CRES_Chunk chunk;
  if (!chunk.read(input)) return false;
  if (chunk.type != CRES_CHUNK_HEADER) {
    plt::console_write("ERROR: Bad chunk type. Expecting Header.\n");
    return false;
  }
  CRES_Header header;
  if (!cres_read_header(header, chunk.payload)) return false;
  // remaining() is taken after the header chunk was consumed, so it covers just the set and
  // primitive chunks.
  if (!cres_check_header(header, resource, input.remaining())) return false;

  for (std::int32_t s = 0; s < header.set_count; ++s) {
    chunk.reset();
    if (!chunk.read(input)) return false;
    if (chunk.type != CRES_CHUNK_SET) {
      plt::console_write("ERROR: Bad chunk type. Expecting Set type.\n");
      return false;
    }
    CollisionSet* set = create_collision_set();
    if (set == nullptr) return false;
    // The set joins the resource before its contents are read, so any later failure leaves it to
    // be freed with the resource. Only when add_set fails must it be deleted here.
    if (!resource->add_set(set)) {
      delete_collision_set(set);
      return false;
    }
    if (!cres_read_set(chunk.payload, set, input.remaining())) return false;
    const std::uint32_t count = set->primitives.capacity();
    for (std::uint32_t i = 0; i < count; ++i) {
      chunk.reset();
      if (!chunk.read(input)) return false;
      CollisionPrimitive* primitive = cres_primitive_for_chunk(chunk.type);
      if (primitive == nullptr) return false;
      // The order matters: cres_read_primitive sets the parent link, and add_primitive then uses
      // it to decide whether the primitive is a root.
      if (!cres_read_primitive(chunk.payload, primitive, set) || !set->add_primitive(primitive)) {
        // add_primitive failed after the link: take it out again.
        if (primitive->parent != nullptr) primitive->parent->children.pop_back();
        delete_collision_primitive(primitive);
        return false;
      }
    }
  }
  return true;
}

// Counts primitives by walking down from the roots, the same ones cres_write_resource visits. The
// set chunk instead stores the length of the primitives list, so each listed primitive must be
// reachable from a root for the counts to agree with the chunks written.
CRES_Header cres_make_header(const CollisionResource* resource) {
  CRES_Header h;
  h.magic = CRES_MAGIC;
  h.version = CRES_VERSION;
  h.set_count = static_cast<std::int32_t>(resource->sets.count());
  std::uint32_t primitives = 0;
  for (std::uint32_t s = 0; s < resource->sets.count(); ++s) {
    const CollisionSet* set = resource->sets[s];
    for (std::uint32_t r = 0; r < set->roots.count(); ++r)
      primitives += 1 + set->roots[r]->count_descendants();
  }
  h.primitive_count = static_cast<std::int32_t>(primitives);
  h.reserved = 0;
  return h;
}

// With a null stream, save reports the number of bytes the tree needs, which sizes the chunk
// before the real save.
std::uint32_t cres_mesh_size(const CollisionPrimitive* primitive) {
  const MeshPrimitive* m = static_cast<const MeshPrimitive*>(primitive);
  return m->kdtree.save(nullptr, KDTreeFace::get_size_on_disk(), KDTreeFace::write);
}

// Record plus shape data, without the chunk head: 152 + 20 = 172, 152 + 32 = 184 and 152 + 96 =
// 248. A result of just 152 means there is no shape data, and cres_write_primitive refuses it.
std::uint32_t cres_primitive_size(const CollisionPrimitive* primitive) {
  switch (primitive->kind) {
    case SHAPE_SPHERE: return 172;
    case SHAPE_BOX: return 184;
    case SHAPE_ORIENTED_BOX: return 248;
    case SHAPE_STATIC_MESH:
    case SHAPE_TRANSFORMED_MESH: return CRES_PRIMITIVE_SIZE + cres_mesh_size(primitive);
    default: return CRES_PRIMITIVE_SIZE;
  }
}

namespace {

using ChunkList = std::vector<std::unique_ptr<CRES_Chunk>>;

// Chunks are held by unique_ptr, so a returned pointer stays good when the vector grows and moves
// its elements.
CRES_Chunk* cres_new_chunk(ChunkList& chunks) {
  chunks.push_back(std::make_unique<CRES_Chunk>());
  return chunks.back().get();
}

bool cres_write_header(const CRES_Header& h, CRES_Chunk& chunk) {
  if (!chunk.payload.allocate(CRES_HEADER_SIZE)) return false;
  chunk.type = CRES_CHUNK_HEADER;
  Out o{chunk.payload};
  o.u32(h.magic);
  o.u32(h.version);
  o.u32(static_cast<std::uint32_t>(h.set_count));
  o.u32(static_cast<std::uint32_t>(h.primitive_count));
  o.u32(h.reserved);
  return o.ok;
}

// The name and three words fill the 76 bytes exactly: 64 + 3 * 4.
bool cres_write_set(const CollisionSet& set, CRES_Chunk& chunk) {
  if (!chunk.payload.allocate(CRES_SET_SIZE)) return false;
  chunk.type = CRES_CHUNK_SET;
  Out o{chunk.payload};
  o.name(set.name);
  o.u32(set.id);
  o.u32(set.primitives.count());
  o.u32(set.roots.count());
  return o.ok;
}

}  // namespace

// Continues at the payload's current position, so the payload must be allocated and the record
// already written. The box and oriented box writers work the same way.
bool cres_write_sphere(CRES_Chunk& chunk, const CollisionPrimitive* primitive) {
  const SpherePrimitive* s = static_cast<const SpherePrimitive*>(primitive);
  chunk.type = CRES_CHUNK_SPHERE;
  Out o{chunk.payload};
  o.vec(s->centre);
  o.f32(s->radius);
  return o.ok;
}

bool cres_write_box(CRES_Chunk& chunk, const CollisionPrimitive* primitive) {
  const BoxPrimitive* b = static_cast<const BoxPrimitive*>(primitive);
  chunk.type = CRES_CHUNK_BOX;
  Out o{chunk.payload};
  o.vec(b->centre);
  o.vec(b->half_extent);
  return o.ok;
}

bool cres_write_oriented_box(CRES_Chunk& chunk, const CollisionPrimitive* primitive) {
  const OrientedBoxPrimitive* b = static_cast<const OrientedBoxPrimitive*>(primitive);
  chunk.type = CRES_CHUNK_ORIENTED_BOX;
  Out o{chunk.payload};
  o.vec(b->centre);
  o.vec(b->half_extent);
  // Writes all four axes, including the carried one, because the reader takes a fixed 96 bytes.
  for (const Vector4& a : b->axes) o.vec(a);
  return o.ok;
}

bool cres_write_mesh(CRES_Chunk& chunk, const CollisionPrimitive* primitive) {
  const MeshPrimitive* m = static_cast<const MeshPrimitive*>(primitive);
  // One class stands for both mesh kinds, so the chunk type comes from the stored kind.
  chunk.type = m->kind == SHAPE_STATIC_MESH ? CRES_CHUNK_STATIC_MESH : CRES_CHUNK_TRANSFORMED_MESH;
  return m->kdtree.save(&chunk.payload, KDTreeFace::get_size_on_disk(), KDTreeFace::write) != 0;
}

namespace {

// Sizes the payload first, writes the record, then lets the shape's writer append its data and set
// the chunk type.
bool cres_write_primitive(const CollisionPrimitive* p, CRES_Chunk& chunk) {
  const std::uint32_t k = p->kind;
  // Refusing other kinds up front is what lets the default branch of the switch below stand for
  // the two mesh kinds.
  if (k != SHAPE_SPHERE && k != SHAPE_BOX && k != SHAPE_ORIENTED_BOX && k != SHAPE_STATIC_MESH &&
      k != SHAPE_TRANSFORMED_MESH)
    return false;
  const std::uint32_t size = cres_primitive_size(p);
  if (size == CRES_PRIMITIVE_SIZE || !chunk.payload.allocate(size)) return false;
  Out o{chunk.payload};
  o.u32(k);
  o.u32(static_cast<std::uint32_t>(p->id));
  o.u32(p->key);
  o.u32(p->attach_to_node);
  o.name(p->name);
  o.name(p->node_name);
  // Stores the parent's id, not a position, so ids must be unique within a set for the loader to
  // find the right parent.
  o.u32(static_cast<std::uint32_t>(p->parent != nullptr ? p->parent->id : -1));
  o.u32(p->children.count());
  if (!o.ok) return false;
  bool shape = false;
  switch (k) {
    case SHAPE_SPHERE: shape = cres_write_sphere(chunk, p); break;
    case SHAPE_BOX: shape = cres_write_box(chunk, p); break;
    case SHAPE_ORIENTED_BOX: shape = cres_write_oriented_box(chunk, p); break;
    default: shape = cres_write_mesh(chunk, p); break;
  }
  // The payload must be filled to the last byte, so a size from cres_primitive_size that is larger
  // than what the writers produce fails here instead of leaving a gap in the file.
  return shape && chunk.payload.remaining() == 0;
}

}  // namespace

// Nothing touches the output until every chunk has been built, so a primitive that cannot be
// written leaves it unchanged.
bool cres_write_resource(MemStream& output, const CollisionResource* resource) {
  if (resource == nullptr) return false;
  ChunkList chunks;
  if (!cres_write_header(cres_make_header(resource), *cres_new_chunk(chunks))) return false;
  for (std::uint32_t s = 0; s < resource->sets.count(); ++s) {
    const CollisionSet* set = resource->sets[s];
    if (!cres_write_set(*set, *cres_new_chunk(chunks))) return false;
    std::deque<const CollisionPrimitive*> queue;
    for (std::uint32_t r = 0; r < set->roots.count(); ++r) queue.push_back(set->roots[r]);
    // Breadth first, so a parent's chunk precedes its children's, as the loader needs. Root A with
    // children B and C, and D below B, comes out as A, B, C, D.
    while (!queue.empty()) {
      const CollisionPrimitive* p = queue.front();
      queue.pop_front();
      for (std::uint32_t c = 0; c < p->children.count(); ++c) queue.push_back(p->children[c]);
      if (!cres_write_primitive(p, *cres_new_chunk(chunks))) return false;
    }
  }
  // Summed in 64 bits, because chunks that each fit in 32 bits can together exceed what allocate
  // accepts; such a total is refused rather than wrapped.
  std::uint64_t total = 0;
  for (const auto& c : chunks) total += c->get_size_on_disk();
  if (total > UINT32_MAX || !output.allocate(static_cast<std::uint32_t>(total))) return false;
  for (const auto& c : chunks)
    if (!c->write(output)) return false;
  return true;
}
