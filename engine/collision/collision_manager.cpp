/*
 * Loads collision resources by name and builds instances from them. load_instance takes the
 * resource from the cache or parses the file, then build_instance makes a group for each set and
 * an object for each primitive. If a step fails, the whole load fails: destroy_instance takes down
 * what was already linked, and a piece not yet linked is deleted on the spot.
 */
#include "engine/collision/collision_manager.h"

#include "engine/collision/collision_alloc.h"
#include "engine/collision/collision_group.h"
#include "engine/collision/cres.h"
#include "engine/math/name_id.h"
#include "engine/util/mem_stream.h"

std::map<std::uint32_t, CollisionResource*> collision_resource_cache;

CollisionInstance* CollisionManager::load_instance(const char* name, std::uint32_t user_data) {
  if (name == nullptr) return nullptr;
  const std::uint32_t key = name_hash(name);
  CollisionResource* resource = nullptr;
  auto found = collision_resource_cache.find(key);
  if (found != collision_resource_cache.end()) {
    resource = found->second;
  } else {
    MemStream stream;
    // A failed load puts nothing in the cache, so the next call with this name tries the file
    // again.
    if (!load_file_to_stream(name, stream)) return nullptr;
    resource = cres_load(stream);
    if (resource == nullptr) return nullptr;
    collision_resource_cache.emplace(key, resource);
  }
  ++resource->ref_count;
  CollisionInstance* instance = collision_new<CollisionInstance>(resource, user_data);
  if (instance == nullptr) return nullptr;
  if (!build_instance(instance)) {
    destroy_instance(instance);
    return nullptr;
  }
  return instance;
}

// On false the instance is left half built, with the groups and objects made so far, and the
// caller has to destroy it.
bool CollisionManager::build_instance(CollisionInstance* instance) {
  if (!instance->init()) return false;
  CollisionResource* resource = instance->resource;
  for (std::uint32_t s = 0; s < resource->sets.count(); ++s) {
    CollisionSet* set = resource->sets[s];
    CollisionGroup* group = create_group(set, instance);
    if (group == nullptr) return false;
    // destroy_instance would not find a group the instance did not take, so it goes here.
    if (!instance->add_group(group)) {
      destroy_group(group);
      return false;
    }
    for (std::uint32_t i = 0; i < set->primitives.count(); ++i) {
      CollisionPrimitive* primitive = set->get_primitive(i);
      CollisionObject* object = create_object(primitive);
      if (object == nullptr) return false;
      CollisionObject* parent = nullptr;
      if (primitive->parent != nullptr) {
        // Searches only the objects already added, so a parent primitive has to come before its
        // children in the set. If it is not found, the object becomes a root.
        parent = group->find_object_by_primitive_id(primitive->parent->id);
        object->parent = parent;
      }
      if ((parent != nullptr && !parent->add_child(object)) || !group->add_object(object)) {
        // Unlinks the object from its parent before deletion. If add_child itself failed, the last
        // child is a different object and has to stay.
        if (parent != nullptr && parent->get_child_count() != 0 &&
            parent->get_child(parent->get_child_count() - 1) == object)
          parent->children.pop_back();
        delete_collision_object(object);
        return false;
      }
    }
  }
  return true;
}

CollisionGroup* CollisionManager::create_group(CollisionSet* set, CollisionInstance* instance) {
  CollisionGroup* group = collision_new<CollisionGroup>(set);
  if (group == nullptr) return nullptr;
  if (!group->init(instance)) {
    collision_delete(group);
    return nullptr;
  }
  return group;
}

CollisionObject* CollisionManager::create_object(CollisionPrimitive* primitive) {
  if (primitive == nullptr) return nullptr;
  CollisionObject* object = nullptr;
  switch (primitive->kind) {
    case SHAPE_SPHERE: object = collision_new<CollisionSphere>(primitive); break;
    case SHAPE_BOX: object = collision_new<CollisionBox>(primitive); break;
    case SHAPE_SEGMENT: object = collision_new<CollisionSegment>(primitive); break;
    case SHAPE_RAY: object = collision_new<CollisionRay>(primitive); break;
    case SHAPE_ORIENTED_BOX: object = collision_new<CollisionOrientedBox>(primitive); break;
    // One class serves both mesh kinds; the kind passed on selects its tests later.
    case SHAPE_STATIC_MESH:
    case SHAPE_TRANSFORMED_MESH: object = collision_new<CollisionMesh>(primitive, primitive->kind); break;
    default: return nullptr;
  }
  if (object == nullptr) return nullptr;
  if (!object->init()) {
    delete_collision_object(object);
    return nullptr;
  }
  return object;
}

// The group's object array holds children as well as roots, so a flat loop is enough; following
// the child links too would delete objects twice.
void CollisionManager::destroy_group(CollisionGroup* group) {
  if (group == nullptr) return;
  for (std::uint32_t i = 0; i < group->get_object_count(); ++i) delete_collision_object(group->get_object(i));
  collision_delete(group);
}

void CollisionManager::destroy_instance(CollisionInstance* instance) {
  if (instance == nullptr) return;
  for (std::uint32_t i = 0; i < instance->get_group_count(); ++i) destroy_group(instance->get_group(i));
  collision_delete(instance);
}

// Objects keep pointers to the primitives and mesh trees of their resource, so no instance may be
// updated or tested after this.
void collision_cache_clear() {
  for (auto& entry : collision_resource_cache) destroy_collision_resource(entry.second);
  collision_resource_cache.clear();
}
