/*
 * Header-only conversions from centre and half extents to box bounds and corners, and from
 * triangle vertices to edges and normals. Both corner functions index CORNER_SIGNS, which fixes
 * one shared corner order.
 */
#pragma once
// Small geometry helpers of the collision library: box corners, triangle
// edges and normals. Corner order, as signs of the x, y, z offsets:
// 0 (-,-,-) 1 (+,-,-) 2 (+,+,-) 3 (-,+,-) 4 (-,-,+) 5 (+,-,+) 6 (+,+,+) 7 (-,+,+).

#include "engine/math/vector4.h"

// min stays below max only for non-negative half extents. Each output needs room for three floats.
inline void aabb_min_max(const Vector4& centre, const Vector4& half, float* min, float* max) {
  for (int k = 0; k < 3; ++k) {
    min[k] = centre.data()[k] - half.data()[k];
    max[k] = centre.data()[k] + half.data()[k];
  }
}

inline void tri_edges(const Vector4& v0, const Vector4& v1, const Vector4& v2, Vector4& e1,
                      Vector4& e2) {
  e1 = v1 - v0;
  e2 = v2 - v0;
}

inline void tri_vertices(const Vector4& v0, const Vector4& e1, const Vector4& e2, Vector4& v1,
                         Vector4& v2) {
  v1 = v0 + e1;
  v2 = v0 + e2;
}

inline constexpr float CORNER_SIGNS[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                             {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};

// Every corner takes w from the centre. With the centre at the origin and half = (1, 2, 3), corner
// 5 is (1, -2, 3).
inline void aabb_corners(const Vector4& centre, const Vector4& half, Vector4* corners) {
  for (int i = 0; i < 8; ++i)
    corners[i] = Vector4(centre.x + CORNER_SIGNS[i][0] * half.x,
                         centre.y + CORNER_SIGNS[i][1] * half.y,
                         centre.z + CORNER_SIGNS[i][2] * half.z, centre.w);
}

// axes must point to three vectors; their lengths multiply hx, hy and hz, so unit axes are needed
// for true half extents.
inline void obb_corners(const Vector4& centre, float hx, float hy, float hz, const Vector4* axes,
                        Vector4* corners) {
  for (int i = 0; i < 8; ++i) {
    Vector4 c = centre;
    c += axes[0] * (CORNER_SIGNS[i][0] * hx);
    c += axes[1] * (CORNER_SIGNS[i][1] * hy);
    c += axes[2] * (CORNER_SIGNS[i][2] * hz);
    corners[i] = c;
  }
}

inline Vector4 segment_delta(const Vector4& start, const Vector4& end) { return end - start; }

// Unit normal along (v1 - v0) x (v2 - v0); w = 0.
inline Vector4 triangle_normal(const Vector4& v0, const Vector4& v1, const Vector4& v2) {
  Vector4 n = (v0 - v1).unit_cross(v0 - v2);
  // Forces w to zero whatever unit_cross leaves there, so the normal acts as a direction.
  n.w = 0.0f;
  return n;
}
