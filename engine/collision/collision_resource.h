/*
 * Holds the data model of a loaded resource: a base primitive with identity and tree links, a
 * subclass per stored shape, sets that list primitives, and the resource that lists sets. A set
 * sees its primitives twice, once in a list keyed by key and once, for those without a parent, in
 * roots. The primitives are deleted through the keyed list, so roots, parent and children are mere
 * links.
 */
#pragma once
// A collision resource: named sets, each a forest of primitives (spheres,
// boxes, oriented boxes and triangle meshes in kd-trees).

#include "engine/collision/sorted_array.h"
#include "engine/math/vector4.h"
#include "engine/util/kdtree_code.h"

#include <cstdint>

// These numbers are written to disk as the first field of a primitive record, so changing one
// breaks existing files. They differ from the chunk type numbers: a sphere is 0 here but 6 as a
// chunk.
enum CollisionShapeType : std::uint32_t {
  SHAPE_SPHERE = 0,
  SHAPE_BOX = 1,
  SHAPE_SEGMENT = 2,
  SHAPE_RAY = 3,
  SHAPE_ORIENTED_BOX = 4,
  SHAPE_STATIC_MESH = 5,
  SHAPE_TRANSFORMED_MESH = 6,
};

// Also the width of a name field on disk: up to 63 characters and a NUL.
inline constexpr int COLLISION_NAME_SIZE = 64;

class CollisionPrimitive {
 public:
  explicit CollisionPrimitive(std::uint32_t k) : kind(k) {}
  // Virtual so that deleting through a base pointer reaches the mesh destructor, which frees its
  // tree.
  virtual ~CollisionPrimitive() = default;
  CollisionPrimitive(const CollisionPrimitive&) = delete;
  CollisionPrimitive& operator=(const CollisionPrimitive&) = delete;

  // Null for a kind without primitive data (2, 3, 7 and up) or no memory.
  static CollisionPrimitive* create(std::uint32_t kind);
  bool add_child(CollisionPrimitive* child);
  std::uint32_t count_descendants() const;
  std::int32_t get_id() const { return id; }

  std::uint32_t kind;
  // The file format uses -1 as the parent id of a root, so a primitive that keeps -1 cannot be
  // named as a parent when loaded.
  std::int32_t id = -1;
  std::uint32_t key = 0;
  std::uint32_t attach_to_node = 0;
  char name[COLLISION_NAME_SIZE] = {};
  char node_name[COLLISION_NAME_SIZE] = {};
  CollisionPrimitive* parent = nullptr;
  SortedArray<CollisionPrimitive*> children{false};
};

class SpherePrimitive : public CollisionPrimitive {
 public:
  SpherePrimitive() : CollisionPrimitive(SHAPE_SPHERE) {}
  Vector4 centre{0.0f, 0.0f, 0.0f, 1.0f};
  float radius = 0.0f;
};

class BoxPrimitive : public CollisionPrimitive {
 public:
  BoxPrimitive() : CollisionPrimitive(SHAPE_BOX) {}
  Vector4 centre{0.0f, 0.0f, 0.0f, 1.0f};
  Vector4 half_extent{0.0f, 0.0f, 0.0f, 0.0f};
};

class OrientedBoxPrimitive : public CollisionPrimitive {
 public:
  OrientedBoxPrimitive() : CollisionPrimitive(SHAPE_ORIENTED_BOX) {}
  Vector4 centre{0.0f, 0.0f, 0.0f, 1.0f};
  Vector4 half_extent{0.0f, 0.0f, 0.0f, 0.0f};
  // The first three are the box's axis directions; the fourth is carried.
  Vector4 axes[4] = {Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0), Vector4(0, 0, 0, 1)};
};

class MeshPrimitive : public CollisionPrimitive {
 public:
  // Takes the kind because one class serves static and transformed meshes; it does not check k,
  // and create() passes only those two.
  explicit MeshPrimitive(std::uint32_t k) : CollisionPrimitive(k) {}
  ~MeshPrimitive() override { kdtree.free(); }
  KDTree kdtree;
};

void delete_collision_primitive(CollisionPrimitive* primitive);

class CollisionSet {
 public:
  bool add_primitive(CollisionPrimitive* primitive);
  CollisionPrimitive* find_primitive_by_id(std::int32_t id) const;
  CollisionPrimitive* find_primitive(std::uint32_t key) const;
  // Casts the entry's value back to the type that add_primitive stored.
  CollisionPrimitive* get_primitive(std::uint32_t i) const {
    return static_cast<CollisionPrimitive*>(primitives[i].value);
  }

  char name[COLLISION_NAME_SIZE] = {};
  std::uint32_t id = 0;
  SortedArray<SortedArrayEntry> primitives{false};
  SortedArray<CollisionPrimitive*> roots{false};
};

CollisionSet* create_collision_set();
void delete_collision_set(CollisionSet* set);

class CollisionResource {
 public:
  // When this returns false the set was not taken, and the caller must still delete it.
  bool add_set(CollisionSet* set) { return sets.insert(set); }

  SortedArray<CollisionSet*> sets{false};
  // Starts at 1. destroy_collision_resource does not look at it, so the count has to be settled
  // before that call.
  std::uint32_t ref_count = 1;
};

CollisionResource* create_collision_resource();
// Deletes every primitive of every set, the sets and the resource.
void destroy_collision_resource(CollisionResource* resource);
