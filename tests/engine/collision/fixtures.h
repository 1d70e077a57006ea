/*
 * Supplies test geometry and slow reference answers for the collision queries. The mesh builders
 * return plain triangle lists. brute_nearest turns each triangle into a kd-tree face through
 * face_of and runs the engine's own ray or segment test on it, so it checks a tree's walk rather
 * than the triangle test itself. ref_point_triangle works in double and uses no engine
 * intersection code.
 */
#pragma once
// Meshes, random numbers and brute-force references shared by the collision
// tests.

#include "engine/collision/kdtree_tri.h"
#include "engine/math/isect_tri.h"
#include "engine/math/vector4.h"
#include "tools/assetkit/collision_kdtree_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace fixtures {

// w is 1 for positions and 0 for directions and extents.
inline Vector4 P(float x, float y, float z) { return Vector4(x, y, z, 1.0f); }
inline Vector4 D(float x, float y, float z) { return Vector4(x, y, z, 0.0f); }

struct Rng {
  std::mt19937 gen;
  explicit Rng(unsigned seed) : gen(seed) {}
  float uni(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
  Vector4 point(float lo, float hi) { return P(uni(lo, hi), uni(lo, hi), uni(lo, hi)); }
  Vector4 dir(float lo, float hi) { return D(uni(lo, hi), uni(lo, hi), uni(lo, hi)); }
  Vector4 unit() {
    // Draws from a cube but keeps only vectors inside the unit ball, so directions do not crowd
    // towards the cube's corners. The lower bound rejects lengths up to 0.1, where normalizing
    // would magnify rounding.
    for (;;) {
      Vector4 v = dir(-1, 1);
      const float l = v.squared_length();
      if (l > 0.01f && l <= 1.0f) {
        v.normalize();
        return v;
      }
    }
  }
};

// A bumpy height field over [-s, s]^2 in the xy-plane (z up), n x n quads.
inline std::vector<CollisionTriangle> heightfield(int n, float s) {
  auto h = [](float x, float y) { return 0.3f * std::sin(x * 1.3f) * std::cos(y * 0.7f); };
  std::vector<CollisionTriangle> t;
  const float step = 2 * s / n;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const float x0 = -s + i * step, x1 = x0 + step, y0 = -s + j * step, y1 = y0 + step;
      const Vector4 a = P(x0, y0, h(x0, y0)), b = P(x1, y0, h(x1, y0));
      const Vector4 c = P(x1, y1, h(x1, y1)), d = P(x0, y1, h(x0, y1));
      // Both halves share the diagonal a-c and run counterclockwise seen from +z, so their normals
      // point up.
      t.push_back({a, b, c});
      t.push_back({a, c, d});
    }
  return t;
}

// A closed sphere of radius r (latitude-longitude), outward winding.
inline std::vector<CollisionTriangle> sphere_mesh(int rings, int segments, float r,
                                                  const Vector4& c = P(0, 0, 0)) {
  auto at = [&](int i, int j) {
    const float th = 3.14159265f * i / rings, ph = 6.2831853f * j / segments;
    return P(c.x + r * std::sin(th) * std::cos(ph), c.y + r * std::sin(th) * std::sin(ph),
             c.z + r * std::cos(th));
  };
  std::vector<CollisionTriangle> t;
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const Vector4 a = at(i, j), b = at(i + 1, j), c2 = at(i + 1, j + 1), d = at(i, j + 1);
      // The first ring's a and d both lie on the pole, as do the last ring's b and c2, so the
      // triangle that would have no area is left out there. 10 rings of 14 segments give 2 * 14 *
      // 9 = 252 triangles.
      if (i != 0) t.push_back({a, b, d});
      if (i != rings - 1) t.push_back({b, c2, d});
    }
  return t;
}

// Random triangles in [-s, s]^3, some long and thin.
inline std::vector<CollisionTriangle> soup(int n, float s, unsigned seed) {
  Rng r(seed);
  std::vector<CollisionTriangle> t;
  for (int i = 0; i < n; ++i) {
    const Vector4 a = r.point(-s, s);
    // Every tenth triangle gets edge components up to s, the rest up to 0.15 s. Only the first
    // vertex is confined to the cube; the other two can lie up to s outside it.
    const float size = (i % 10 == 0) ? s : s * 0.15f;
    t.push_back({a, a + r.dir(-size, size), a + r.dir(-size, size)});
  }
  return t;
}

inline KDTreeFace face_of(const CollisionTriangle& t) {
  KDTreeFace f;
  f.v0 = D(t.v0.x, t.v0.y, t.v0.z);
  f.e1 = D(t.v1.x - t.v0.x, t.v1.y - t.v0.y, t.v1.z - t.v0.z);
  f.e2 = D(t.v2.x - t.v0.x, t.v2.y - t.v0.y, t.v2.z - t.v0.z);
  f.normal_index = 0;
  f.face_tag = 0;
  return f;
}

// Nearest hit over every face: the smallest hit parameter, or -1.
inline float brute_nearest(const std::vector<CollisionTriangle>& tris, bool ray, const Vector4& o,
                           const Vector4& d) {
  // A negative best means no hit so far, so the start value doubles as the answer for a miss.
  float best = -1.0f;
  for (const CollisionTriangle& t : tris) {
    const KDTreeFace f = face_of(t);
    float r;
    const bool hit = ray ? isect_ray_tri_hit(f.v0, f.e1, f.e2, o, d, nullptr, &r)
                         : isect_seg_tri_hit(f.v0, f.e1, f.e2, o, d, nullptr, &r);
    if (hit && (best < 0.0f || r < best)) best = r;
  }
  return best;
}

// Squared distance from p to the triangle (a, b, c), in double precision.
inline double ref_point_triangle(const Vector4& p, const Vector4& a, const Vector4& b, const Vector4& c) {
  struct V {
    double x, y, z;
    V operator-(const V& o) const { return {x - o.x, y - o.y, z - o.z}; }
    V operator+(const V& o) const { return {x + o.x, y + o.y, z + o.z}; }
    V operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(const V& o) const { return x * o.x + y * o.y + z * o.z; }
  };
  auto v = [](const Vector4& q) { return V{q.x, q.y, q.z}; };
  const V P0 = v(p), A = v(a), E0 = v(b) - A, E1 = v(c) - A;
  auto seg = [&](const V& o, const V& d) {
    const double dd = d.dot(d);
    // An edge of zero length counts as its start point, which avoids dividing by zero.
    double r = dd == 0 ? 0 : (P0 - o).dot(d) / dd;
    r = r < 0 ? 0 : (r > 1 ? 1 : r);
    const V w = P0 - (o + d * r);
    return w.dot(w);
  };
  double best = std::min(std::min(seg(A, E0), seg(A, E1)), seg(A + E0, E1 - E0));
  const V n{E0.y * E1.z - E0.z * E1.y, E0.z * E1.x - E0.x * E1.z, E0.x * E1.y - E0.y * E1.x};
  const double nn = n.dot(n);
  if (nn > 0) {
    const V w = P0 - A;
    const double e = E0.dot(E0), f = E1.dot(E1), g = E0.dot(E1), h = e * f - g * g;
    // Solves for the barycentric coordinates of p's projection; h equals nn, so it is not zero
    // here. With E0 = (1,0,0), E1 = (0,2,0) and w = (0.25,0.5,3), s and t are both 0.25, the
    // projection lies inside, and 6 * 6 / 4 gives 9, the square of the height 3.
    const double s = (w.dot(E0) * f - w.dot(E1) * g) / h, t = (w.dot(E1) * e - w.dot(E0) * g) / h;
    if (s >= 0 && t >= 0 && s + t <= 1) {
      const double height = w.dot(n);
      best = std::min(best, height * height / nn);
    }
  }
  return best;
}

}  // namespace fixtures
