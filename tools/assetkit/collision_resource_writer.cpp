/*
 * Builds collision sets and primitives in memory and saves the finished resource to a host file.
 * Primitives from the make functions are handed to add_collision_primitive, a parent being made
 * before its children. A failed add or mesh build deletes the object concerned, so a null result
 * leaves the caller nothing to free.
 */
#include "tools/assetkit/collision_resource_writer.h"

#include "engine/collision/cres.h"
#include "engine/math/name_id.h"
#include "engine/platform/host_path.h"
#include "engine/util/mem_stream.h"

#include <cstdio>
#include <cstring>

CollisionSet* add_collision_set(CollisionResource& resource, const char* name) {
  CollisionSet* set = create_collision_set();
  if (set == nullptr) return nullptr;
  // The copy stops one byte short of the field and leaves the rest as created. The id is hashed
  // from the stored name, so an overlong name gets the id of its shortened form.
  std::memcpy(set->name, name, strnlen(name, COLLISION_NAME_SIZE - 1));
  set->id = name_hash(set->name);
  if (!resource.add_set(set)) {
    delete_collision_set(set);
    return nullptr;
  }
  return set;
}

CollisionPrimitive* add_collision_primitive(CollisionSet& set, CollisionPrimitive* primitive,
                                            const char* name, std::int32_t id, CollisionPrimitive* parent) {
  if (primitive == nullptr) return nullptr;
  std::memcpy(primitive->name, name, strnlen(name, COLLISION_NAME_SIZE - 1));
  primitive->key = name_hash(primitive->name);
  primitive->id = id;
  if (parent != nullptr && !parent->add_child(primitive)) {
    delete_collision_primitive(primitive);
    return nullptr;
  }
  if (!set.add_primitive(primitive)) {
    // The link made above is the last child, so popping it undoes just that step; the parent would
    // otherwise keep a pointer to a deleted primitive.
    if (parent != nullptr) parent->children.pop_back();
    delete_collision_primitive(primitive);
    return nullptr;
  }
  return primitive;
}

SpherePrimitive* make_sphere_primitive(const Vector4& centre, float radius) {
  SpherePrimitive* s = static_cast<SpherePrimitive*>(CollisionPrimitive::create(SHAPE_SPHERE));
  if (s != nullptr) {
    s->centre = Vector4(centre.x, centre.y, centre.z, 1.0f);
    s->radius = radius;
  }
  return s;
}

BoxPrimitive* make_box_primitive(const Vector4& centre, const Vector4& half_extent) {
  BoxPrimitive* b = static_cast<BoxPrimitive*>(CollisionPrimitive::create(SHAPE_BOX));
  if (b != nullptr) {
    b->centre = Vector4(centre.x, centre.y, centre.z, 1.0f);
    b->half_extent = Vector4(half_extent.x, half_extent.y, half_extent.z, 0.0f);
  }
  return b;
}

OrientedBoxPrimitive* make_oriented_box_primitive(const Vector4& centre, const Vector4& half_extent,
                                                  const Vector4* axes) {
  OrientedBoxPrimitive* b =
      static_cast<OrientedBoxPrimitive*>(CollisionPrimitive::create(SHAPE_ORIENTED_BOX));
  if (b != nullptr) {
    b->centre = Vector4(centre.x, centre.y, centre.z, 1.0f);
    b->half_extent = Vector4(half_extent.x, half_extent.y, half_extent.z, 0.0f);
    for (int i = 0; i < 3; ++i) b->axes[i] = Vector4(axes[i].x, axes[i].y, axes[i].z, 0.0f);
  }
  return b;
}

MeshPrimitive* make_mesh_primitive(std::uint32_t kind, const std::vector<CollisionTriangle>& triangles,
                                   const KDTreeBuildOptions& options) {
  // Checked before create, so the cast below is reached only for the two mesh kinds.
  if (kind != SHAPE_STATIC_MESH && kind != SHAPE_TRANSFORMED_MESH) return nullptr;
  MeshPrimitive* m = static_cast<MeshPrimitive*>(CollisionPrimitive::create(kind));
  if (m != nullptr && !build_kdtree(m->kdtree, triangles, options)) {
    delete_collision_primitive(m);
    return nullptr;
  }
  return m;
}

bool write_collision_resource_file(const char* path, const CollisionResource& resource) {
  MemStream image;
  // The image is complete before the file is opened, so a resource that cannot be serialised
  // leaves an existing file untouched.
  if (!cres_write_resource(image, &resource)) return false;
  const std::string host = plt::host_path(path);
  std::FILE* f = std::fopen(host.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(image.buffer(), 1, image.size(), f) == image.size();
  // fclose stands first in the test so that the file is closed even after a short write, and its
  // result reports errors from the final flush.
  return std::fclose(f) == 0 && ok;
}
