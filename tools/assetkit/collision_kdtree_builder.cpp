#include "tools/assetkit/collision_kdtree_builder.h"

#include "engine/collision/kdtree_tri.h"
#include "engine/util/kdtree_code.h"
#include "engine/util/mem_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

struct Box {
  float lo[3], hi[3];
  float area() const {
    const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    return dx * dy + dy * dz + dz * dx;
  }
};

struct BuildNode {
  Box box;
  std::vector<std::uint32_t> faces;  // leaf only
  int axis = 0;
  float plane = 0.0f;
  std::unique_ptr<BuildNode> pos, neg;
  bool leaf() const { return !pos && !neg; }
};

struct Builder {
  std::vector<KDTreeFace> faces;
  std::vector<Box> bounds;  // per face, with the margin
  KDTreeBuildOptions options;
  std::uint32_t nodes = 0, leaves = 0, stored = 0;
  std::uint32_t depth_limit = 0;

  Box bound_of(const std::vector<std::uint32_t>& ids) const {
    Box b = bounds[ids[0]];
    for (std::uint32_t id : ids)
      for (int k = 0; k < 3; ++k) {
        if (bounds[id].lo[k] < b.lo[k]) b.lo[k] = bounds[id].lo[k];
        if (bounds[id].hi[k] > b.hi[k]) b.hi[k] = bounds[id].hi[k];
      }
    return b;
  }

  std::unique_ptr<BuildNode> build(std::vector<std::uint32_t> ids, std::uint32_t depth) {
    auto node = std::make_unique<BuildNode>();
    node->box = bound_of(ids);
    ++nodes;
    const std::size_t n = ids.size();
    float best_cost = static_cast<float>(n) * node->box.area();
    int best_axis = -1;
    float best_plane = 0.0f;
    if (n > options.max_leaf_faces && depth < depth_limit) {
      constexpr int BINS = 16;
      for (int k = 0; k < 3; ++k) {
        const float lo = node->box.lo[k], hi = node->box.hi[k];
        if (!(hi > lo)) continue;
        for (int b = 1; b < BINS; ++b) {
          const float p = lo + (hi - lo) * static_cast<float>(b) / BINS;
          std::size_t nl = 0, nr = 0;
          for (std::uint32_t id : ids) {
            if (bounds[id].lo[k] <= p) ++nl;
            if (bounds[id].hi[k] >= p) ++nr;
          }
          // Each side must lose faces, or faces shared by both sides (a vertex
          // fan around the plane) would split without end.
          if (nl == 0 || nr == 0 || nl == n || nr == n) continue;
          Box l = node->box, r = node->box;
          l.hi[k] = p;
          r.lo[k] = p;
          const float cost = 0.3f * node->box.area() + static_cast<float>(nl) * l.area() +
                             static_cast<float>(nr) * r.area();
          if (cost < best_cost) {
            best_cost = cost;
            best_axis = k;
            best_plane = p;
          }
        }
      }
    }
    if (best_axis < 0) {
      node->faces = std::move(ids);
      ++leaves;
      stored += static_cast<std::uint32_t>(node->faces.size());
      return node;
    }
    std::vector<std::uint32_t> left, right;
    for (std::uint32_t id : ids) {
      if (bounds[id].lo[best_axis] <= best_plane) left.push_back(id);
      if (bounds[id].hi[best_axis] >= best_plane) right.push_back(id);
    }
    ids.clear();
    ids.shrink_to_fit();
    node->axis = best_axis;
    node->plane = best_plane;
    node->neg = build(std::move(left), depth + 1);
    node->pos = build(std::move(right), depth + 1);
    return node;
  }
};

void put_u32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put_f32(unsigned char* p, float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  put_u32(p, u);
}
void put_box(unsigned char* p, const Box& b) {
  for (int k = 0; k < 3; ++k) {
    put_f32(p + 4 * k, (b.lo[k] + b.hi[k]) * 0.5f);
    put_f32(p + 12 + 4 * k, (b.hi[k] - b.lo[k]) * 0.5f);
  }
}

}  // namespace

bool build_kdtree_block(const std::vector<CollisionTriangle>& triangles, MemStream& out,
                        const KDTreeBuildOptions& options) {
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
  // The usual kd-tree depth bound, 8 + 1.3 log2(n), within the cap.
  const double bound = 8.0 + 1.3 * std::log2(static_cast<double>(triangles.size()));
  b.depth_limit = std::min<std::uint32_t>(options.max_depth, static_cast<std::uint32_t>(bound));
  std::unique_ptr<BuildNode> root = b.build(std::move(ids), 0);

  const std::uint64_t size = std::uint64_t{b.stored} * 44 + std::uint64_t{b.nodes} * 36 +
                             std::uint64_t{b.leaves} * 4 + 45;
  if (size > UINT32_MAX || !out.allocate(static_cast<std::uint32_t>(size))) return false;
  unsigned char h[44];
  put_u32(h, KDTREE_MAGIC);
  put_u32(h + 4, KDTREE_VERSION);
  put_u32(h + 8, b.nodes);
  put_u32(h + 12, b.stored);
  put_u32(h + 16, 44);
  put_box(h + 20, root->box);
  bool ok = out.write(h, 1, 44) == 1;
  std::vector<const BuildNode*> queue{root.get()};
  for (std::size_t q = 0; ok && q < queue.size(); ++q) {
    const BuildNode& n = *queue[q];
    unsigned char r[36] = {};
    r[0] = n.leaf() ? 1 : 0;
    r[1] = static_cast<unsigned char>(n.axis);
    put_f32(r + 4, -n.plane);
    put_box(r + 8, n.box);
    r[32] = n.pos ? 1 : 0;
    r[33] = n.neg ? 1 : 0;
    ok = out.write(r, 1, 36) == 1;
    if (n.leaf()) {
      unsigned char c[4];
      put_u32(c, static_cast<std::uint32_t>(n.faces.size()));
      ok = ok && out.write(c, 1, 4) == 1;
      for (std::uint32_t id : n.faces) ok = ok && KDTreeFace::write(&b.faces[id], out) == 44;
    } else {
      if (n.pos) queue.push_back(n.pos.get());
      if (n.neg) queue.push_back(n.neg.get());
    }
  }
  const unsigned char end = KDTREE_END_MARK;
  ok = ok && out.write(&end, 1, 1) == 1;
  out.rewind();
  return ok && out.size() == size;
}

bool build_kdtree(KDTree& tree, const std::vector<CollisionTriangle>& triangles,
                  const KDTreeBuildOptions& options) {
  MemStream block;
  if (!build_kdtree_block(triangles, block, options)) return false;
  return tree.load(block, kdtree_tri_ray_nearest, kdtree_tri_segment_any, nullptr, nullptr,
                   KDTreeFace::read) == block.size();
}
