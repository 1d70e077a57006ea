#include "tools/assetkit/collision_kdtree_builder.h"

#include "engine/collision/kdtree_tri.h"
#include "engine/util/kdtree_code.h"
#include "engine/util/mem_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Traversal step against one face test, in the surface-area cost.
constexpr float TRAVERSAL_COST = 0.3f;
// Weight of a split that cuts empty space away.
constexpr float EMPTY_BONUS = 0.8f;

struct Box {
  float lo[3], hi[3];
  float area() const {
    const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    return dx * dy + dy * dz + dz * dx;
  }
};

void set_box(KDTreeNode& n, const Box& b) {
  n.centre.set((b.lo[0] + b.hi[0]) * 0.5f, (b.lo[1] + b.hi[1]) * 0.5f, (b.lo[2] + b.hi[2]) * 0.5f, 0.0f);
  n.half_extent.set((b.hi[0] - b.lo[0]) * 0.5f, (b.hi[1] - b.lo[1]) * 0.5f, (b.hi[2] - b.lo[2]) * 0.5f, 0.0f);
}

struct Builder {
  std::vector<KDTreeFace> faces;
  std::vector<Box> bounds;  // per face, with the margin
  KDTreeBuildOptions options;
  std::uint32_t depth_limit = 0;
  std::vector<float> los, his;  // scratch of the split search

  Box bound_of(const std::vector<std::uint32_t>& ids) const {
    Box b = bounds[ids[0]];
    for (std::uint32_t id : ids)
      for (int k = 0; k < 3; ++k) {
        b.lo[k] = std::min(b.lo[k], bounds[id].lo[k]);
        b.hi[k] = std::max(b.hi[k], bounds[id].hi[k]);
      }
    return b;
  }

  // Best plane on axis k among the faces' low and high bounds: faces whose
  // low bound is at or below it go to child_neg, those whose high bound is
  // at or above it to child_pos.
  // The cell is the node's part of space, between its ancestors' planes; a
  // side left without faces becomes a missing child, so a walk skips the
  // empty space at once.
  void search(const std::vector<std::uint32_t>& ids, const Box& box, int k, float& best_cost, int& best_axis,
              float& best_plane) {
    const std::size_t n = ids.size();
    los.resize(n);
    his.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      los[i] = bounds[ids[i]].lo[k];
      his[i] = bounds[ids[i]].hi[k];
    }
    std::sort(los.begin(), los.end());
    std::sort(his.begin(), his.end());
    const float lo = box.lo[k], hi = box.hi[k];
    auto consider = [&](float p) {
      if (!(p > lo && p < hi)) return;
      const std::size_t nl =
          static_cast<std::size_t>(std::upper_bound(los.begin(), los.end(), p) - los.begin());
      const std::size_t nr =
          n - static_cast<std::size_t>(std::lower_bound(his.begin(), his.end(), p) - his.begin());
      // A side with faces must lose some, or faces shared by both sides (a
      // vertex fan around the plane) would split without end.
      const bool empty = nl == 0 || nr == 0;
      if (!empty && (nl == n || nr == n)) return;
      Box l = box, r = box;
      l.hi[k] = p;
      r.lo[k] = p;
      float cost =
          TRAVERSAL_COST * box.area() + static_cast<float>(nl) * l.area() + static_cast<float>(nr) * r.area();
      if (empty) cost *= EMPTY_BONUS;
      if (cost < best_cost) {
        best_cost = cost;
        best_axis = k;
        best_plane = p;
      }
    };
    // Just outside each bound, so the faces ending there stay on one side.
    for (std::size_t i = 0; i < n; ++i) {
      if (i == 0 || los[i] != los[i - 1]) consider(std::nextafter(los[i], -INFINITY));
      if (i == 0 || his[i] != his[i - 1]) consider(std::nextafter(his[i], INFINITY));
    }
  }

  KDTreeNode* build(std::vector<std::uint32_t> ids, std::uint32_t depth, const Box& cell) {
    KDTreeNode* node = new (std::nothrow) KDTreeNode();
    if (node == nullptr) return nullptr;
    const Box box = bound_of(ids);
    set_box(*node, box);
    const std::size_t n = ids.size();
    float best_cost = static_cast<float>(n) * cell.area();
    int best_axis = -1;
    float best_plane = 0.0f;
    if (n > options.max_leaf_faces && depth < depth_limit)
      for (int k = 0; k < 3; ++k) search(ids, cell, k, best_cost, best_axis, best_plane);
    if (best_axis < 0) {
      node->is_leaf = 1;
      if (!node->allocate_faces(static_cast<std::uint32_t>(n))) {
        delete node;
        return nullptr;
      }
      for (std::size_t i = 0; i < n; ++i)
        std::memcpy(node->faces + i * KDTREE_FACE_STRIDE, &faces[ids[i]], sizeof(KDTreeFace));
      return node;
    }
    std::vector<std::uint32_t> left, right;
    for (std::uint32_t id : ids) {
      if (bounds[id].lo[best_axis] <= best_plane) left.push_back(id);
      if (bounds[id].hi[best_axis] >= best_plane) right.push_back(id);
    }
    ids.clear();
    ids.shrink_to_fit();
    node->plane_axis = static_cast<std::uint8_t>(best_axis);
    node->split = -best_plane;
    // Until both children are built the holder owns the node, so a failure
    // releases the part built so far.
    KDTree holder;
    holder.set_nodes(node, Vector4(), Vector4());
    Box lcell = cell, rcell = cell;
    lcell.hi[best_axis] = best_plane;
    rcell.lo[best_axis] = best_plane;
    if (!left.empty()) {
      node->child_neg = build(std::move(left), depth + 1, lcell);
      if (node->child_neg == nullptr) return nullptr;
    }
    if (!right.empty()) {
      node->child_pos = build(std::move(right), depth + 1, rcell);
      if (node->child_pos == nullptr) return nullptr;
    }
    holder.clear();
    return node;
  }
};

}  // namespace

bool build_kdtree_nodes(KDTree& tree, const std::vector<CollisionTriangle>& triangles,
                        const KDTreeBuildOptions& options) {
  tree.free();
  tree.set_callbacks(kdtree_tri_ray_nearest, kdtree_tri_segment_any, nullptr, nullptr);
  if (triangles.empty()) return false;
  Builder b;
  b.options = options;
  b.faces.reserve(triangles.size());
  b.bounds.reserve(triangles.size());
  std::vector<std::uint32_t> ids(triangles.size());
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    const CollisionTriangle& t = triangles[i];
    KDTreeFace f;
    f.v0 = Vector4(t.v0.x, t.v0.y, t.v0.z, 0.0f);
    f.e1 = Vector4(t.v1.x - t.v0.x, t.v1.y - t.v0.y, t.v1.z - t.v0.z, 0.0f);
    f.e2 = Vector4(t.v2.x - t.v0.x, t.v2.y - t.v0.y, t.v2.z - t.v0.z, 0.0f);
    const Vector4 n = f.e1.cross(f.e2);
    f.normal_index = n.squared_length() > 0.0f ? KDTreeFace::quantize_normal(n)
                                               : static_cast<std::uint16_t>(KDTREE_NORMAL_COUNT);
    f.face_tag = static_cast<std::uint16_t>(i);
    Box box;
    for (int k = 0; k < 3; ++k) {
      box.lo[k] = KDTreeFace::bound_on_axis(k, f, true);
      box.hi[k] = KDTreeFace::bound_on_axis(k, f, false);
    }
    b.faces.push_back(f);
    b.bounds.push_back(box);
    ids[i] = static_cast<std::uint32_t>(i);
  }
  // The usual kd-tree depth bound, 8 + 1.3 log2(n), within the caps.
  const double bound = 8.0 + 1.3 * std::log2(static_cast<double>(triangles.size()));
  b.depth_limit = std::min<std::uint32_t>(std::min<std::uint32_t>(options.max_depth, KDTREE_MAX_DEPTH),
                                          static_cast<std::uint32_t>(bound));
  const Box all = b.bound_of(ids);
  KDTreeNode* root = b.build(std::move(ids), 0, all);
  if (root == nullptr) return false;
  KDTreeNode bounds;
  set_box(bounds, all);
  return tree.set_nodes(root, bounds.centre, bounds.half_extent);
}

bool build_kdtree_block(const std::vector<CollisionTriangle>& triangles, MemStream& out,
                        const KDTreeBuildOptions& options) {
  KDTree tree;
  if (!build_kdtree_nodes(tree, triangles, options)) return false;
  out.release();
  const std::uint32_t size = tree.save(&out, KDTreeFace::get_size_on_disk(), KDTreeFace::write);
  out.rewind();
  return size != 0 && out.size() == size;
}

bool build_kdtree(KDTree& tree, const std::vector<CollisionTriangle>& triangles,
                  const KDTreeBuildOptions& options) {
  MemStream block;
  if (!build_kdtree_block(triangles, block, options)) return false;
  if (tree.load(block, kdtree_tri_ray_nearest, kdtree_tri_segment_any, nullptr, nullptr, KDTreeFace::read) !=
      block.size())
    return false;
  kdtree_tri_prepare(tree);
  return true;
}
