#pragma once
// Builds kd-trees of triangles for collision meshes: surface-area splits
// chosen among the planes of the faces' bounds, faces that reach across a
// split plane (with the face margin) kept in both children, node and tree
// bounds that include the margin, no empty leaves, and a depth cap. The tree
// is built node by node; its block is that tree saved.

#include "engine/math/vector4.h"

#include <cstdint>
#include <vector>

class KDTree;
class MemStream;

struct CollisionTriangle {
  Vector4 v0, v1, v2;
};

struct KDTreeBuildOptions {
  std::uint32_t max_leaf_faces = 4;
  std::uint32_t max_depth = 40;
};

// The tree node by node, with the collision defaults (nearest ray, any-hit
// segment). False without triangles or memory.
bool build_kdtree_nodes(KDTree& tree, const std::vector<CollisionTriangle>& triangles,
                        const KDTreeBuildOptions& options = {});

// The kd-tree block (44-byte faces) of the triangles, into a newly allocated
// stream. False without triangles or memory.
bool build_kdtree_block(const std::vector<CollisionTriangle>& triangles, MemStream& out,
                        const KDTreeBuildOptions& options = {});

// The block loaded into the tree with the collision defaults (nearest ray,
// any-hit segment).
bool build_kdtree(KDTree& tree, const std::vector<CollisionTriangle>& triangles,
                  const KDTreeBuildOptions& options = {});
