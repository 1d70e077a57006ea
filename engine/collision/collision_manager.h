#pragma once
// Entry point of the collision library: instances by file name, sharing one
// parsed resource per name through the resource cache.

#include <cstdint>
#include <map>

class CollisionGroup;
class CollisionInstance;
class CollisionObject;
class CollisionPrimitive;
class CollisionResource;
class CollisionSet;

// Keyed by the name id of the file name as passed; resources stay for the run.
extern std::map<std::uint32_t, CollisionResource*> collision_resource_cache;

class CollisionManager {
 public:
  static CollisionInstance* load_instance(const char* name, std::uint32_t user_data);
  static bool build_instance(CollisionInstance* instance);
  static CollisionGroup* create_group(CollisionSet* set, CollisionInstance* instance);
  static CollisionObject* create_object(CollisionPrimitive* primitive);
  static void destroy_group(CollisionGroup* group);
  static void destroy_instance(CollisionInstance* instance);
};

// Destroys every cached resource and empties the cache (process exit, tests).
void collision_cache_clear();
