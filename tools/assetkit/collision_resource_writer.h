#pragma once
// Making collision resources in memory and writing them as CRES files.

#include "engine/collision/collision_resource.h"
#include "tools/assetkit/collision_kdtree_builder.h"

#include <cstdint>
#include <vector>

// A new set named `name` (id = its name id) appended to the resource.
CollisionSet* add_collision_set(CollisionResource& resource, const char* name);

// Names the primitive (key = the name id), gives it the id, links it under
// the parent (null: a root) and adds it to the set. The set takes it over;
// null when any step fails (the primitive is then deleted).
CollisionPrimitive* add_collision_primitive(CollisionSet& set, CollisionPrimitive* primitive,
                                            const char* name, std::int32_t id, CollisionPrimitive* parent);

SpherePrimitive* make_sphere_primitive(const Vector4& centre, float radius);
BoxPrimitive* make_box_primitive(const Vector4& centre, const Vector4& half_extent);
OrientedBoxPrimitive* make_oriented_box_primitive(const Vector4& centre, const Vector4& half_extent,
                                                  const Vector4* axes);
// Kind 5 (world-space triangles) or 6 (mesh-local triangles).
MeshPrimitive* make_mesh_primitive(std::uint32_t kind, const std::vector<CollisionTriangle>& triangles,
                                   const KDTreeBuildOptions& options = {});

// Writes the resource's CRES image to the file; false on any failure.
bool write_collision_resource_file(const char* path, const CollisionResource& resource);
