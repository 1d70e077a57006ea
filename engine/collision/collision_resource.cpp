/*
 * Creates, links, looks up and destroys the primitives and sets of a resource. Primitives are
 * linked into trees by add_child, then listed in their set by add_primitive, which relies on that
 * link to tell roots from children. Destruction goes by the sets' lists.
 */
#include "engine/collision/collision_resource.h"

#include "engine/collision/collision_alloc.h"

CollisionPrimitive* CollisionPrimitive::create(std::uint32_t kind) {
  switch (kind) {
    case SHAPE_SPHERE: return collision_new<SpherePrimitive>();
    case SHAPE_BOX: return collision_new<BoxPrimitive>();
    case SHAPE_ORIENTED_BOX: return collision_new<OrientedBoxPrimitive>();
    case SHAPE_STATIC_MESH:
    case SHAPE_TRANSFORMED_MESH: return collision_new<MeshPrimitive>(kind);
    default: return nullptr;
  }
}

void delete_collision_primitive(CollisionPrimitive* primitive) { collision_delete(primitive); }

// The parent link is set only after the insert succeeds, so a refused child stays unlinked.
bool CollisionPrimitive::add_child(CollisionPrimitive* child) {
  if (!children.insert(child)) return false;
  child->parent = this;
  return true;
}

// Recursive, without counting itself: a root with two children, one of which has a child, gives (1
// + 1) + (1 + 0) = 3.
std::uint32_t CollisionPrimitive::count_descendants() const {
  std::uint32_t n = 0;
  for (std::uint32_t i = 0; i < children.count(); ++i) n += 1 + children[i]->count_descendants();
  return n;
}

// Call after add_child: a primitive whose parent is still null is filed as a root.
bool CollisionSet::add_primitive(CollisionPrimitive* primitive) {
  if (!primitives.insert({primitive->key, primitive})) return false;
  return primitive->parent != nullptr || roots.insert(primitive);
}

// A linear scan, since the list is keyed by key and not by id; the lowest index wins among equal
// ids.
CollisionPrimitive* CollisionSet::find_primitive_by_id(std::int32_t id) const {
  for (std::uint32_t i = 0; i < primitives.count(); ++i)
    if (get_primitive(i)->id == id) return get_primitive(i);
  return nullptr;
}

CollisionPrimitive* CollisionSet::find_primitive(std::uint32_t key) const {
  // The index is signed because a negative value means the key was not found.
  const std::int32_t i = primitives.find(key);
  return i < 0 ? nullptr : get_primitive(static_cast<std::uint32_t>(i));
}

CollisionSet* create_collision_set() { return collision_new<CollisionSet>(); }

void delete_collision_set(CollisionSet* set) { collision_delete(set); }

CollisionResource* create_collision_resource() { return collision_new<CollisionResource>(); }

void destroy_collision_resource(CollisionResource* resource) {
  if (resource == nullptr) return;
  // Walks the flat lists rather than the trees, so children need no separate recursion.
  for (std::uint32_t s = 0; s < resource->sets.count(); ++s) {
    CollisionSet* set = resource->sets[s];
    for (std::uint32_t i = 0; i < set->primitives.count(); ++i)
      delete_collision_primitive(set->get_primitive(i));
    delete_collision_set(set);
  }
  collision_delete(resource);
}
