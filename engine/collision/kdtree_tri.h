#pragma once
// The triangle face of collision kd-trees, its disk form, its normal
// directions and the face callbacks of the mesh queries.

#include "engine/math/vector4.h"

#include <cstdint>

class KDTree;
class MemStream;

inline constexpr std::uint32_t KDTREE_NORMAL_COUNT = 252;
inline constexpr float KDTREE_FACE_MARGIN = 0.0025f;

struct KDTreeTriangle {
  Vector4 v0, v1, v2, normal;
};

struct KDTreeFace {
  Vector4 v0;                  // first vertex (w 0)
  Vector4 e1;                  // second vertex minus the first
  Vector4 e2;                  // third vertex minus the first
  std::uint16_t normal_index;  // below 252: the face has a normal
  std::uint16_t face_tag;

  static std::uint32_t get_size_on_disk() { return 44; }
  // Stream functions of the kd-tree code: bytes written or read, 0 when the
  // stream cannot take or give a whole face.
  static std::uint32_t write(const void* face, MemStream& stream);
  static std::uint32_t read(void* face, MemStream& stream);
  // The triangle; its normal is always the unit normal of the edges.
  static void to_triangle(const KDTreeFace& face, KDTreeTriangle& out);
  // Index of the direction whose dot product with the unit normal is the
  // smallest, that is, the table's opposite of the normal.
  static std::uint16_t quantize_normal(const Vector4& normal);
  static float bound_on_axis(int axis, const KDTreeFace& face, bool low);
  // 0: all vertices on the positive side of coordinate + split = 0;
  // 1: all on the negative side; 2: otherwise.
  static int classify(int axis, float split, const KDTreeFace& face);
};
static_assert(sizeof(KDTreeFace) == 52);

// The 252 directions (x, y, z), each of length 0.9999.
const float* kdtree_normal_table();

struct KDTreeNearestHit {
  float t = 3.4028235e38f;
  const KDTreeFace* face = nullptr;
  void reset() {
    t = 3.4028235e38f;
    face = nullptr;
  }
};

std::int32_t kdtree_tri_ray_nearest(const Vector4& origin, const Vector4& direction, const void* face,
                                    void* nearest);
std::int32_t kdtree_tri_segment_nearest(const Vector4& start, const Vector4& delta, const void* face,
                                        void* nearest);
// A face's bounds for the ray hierarchy, and its preparation for a loaded
// tree (false when it cannot be made; the kd walk then serves).
void kdtree_tri_bounds(const void* face, float* bounds);
bool kdtree_tri_prepare(KDTree& tree);
// Leaf forms of the nearest-hit callbacks: the same hits and parameters,
// with the faces that plainly miss, or lie beyond the nearest hit, passed
// over by a four-lane float test first.
std::int32_t kdtree_tri_ray_nearest_leaf(const Vector4& origin, const Vector4& direction,
                                         const unsigned char* faces, std::uint32_t count, void* nearest);
std::int32_t kdtree_tri_segment_nearest_leaf(const Vector4& start, const Vector4& delta,
                                             const unsigned char* faces, std::uint32_t count, void* nearest);
std::int32_t kdtree_tri_segment_any(const Vector4& start, const Vector4& delta, const void* face,
                                    void* unused);
std::int32_t kdtree_tri_aabb_normal(const Vector4& centre, const Vector4& half, const void* face, void* sum);
std::int32_t kdtree_tri_obb_normal(const Vector4& centre, const Vector4& half, const Vector4* axes,
                                   const void* face, void* sum);
