#pragma once
// Small geometry helpers on Vector4 values: box corners, triangle edges and
// normals.

#include "engine/math/vector4.h"

void aabb_min_max(const Vector4& centre, const Vector4& half_extent, float min[3], float max[3]);
void tri_edges(const Vector4& v0, const Vector4& v1, const Vector4& v2, Vector4& e1, Vector4& e2);
void tri_vertices(const Vector4& v0, const Vector4& e1, const Vector4& e2, Vector4& v1, Vector4& v2);
// Corners in the order (-,-,-), (+,-,-), (+,+,-), (-,+,-), then the same
// four with +z.
void aabb_corners(const Vector4& centre, const Vector4& half_extent, Vector4 corners[8]);
void obb_corners(const Vector4& centre, float hx, float hy, float hz, const Vector4& axis0,
                 const Vector4& axis1, const Vector4& axis2, Vector4 corners[8]);
Vector4 segment_delta(const Vector4& start, const Vector4& end);
// Unit normal along (v1 - v0) x (v2 - v0); w = 0.
Vector4 triangle_normal(const Vector4& v0, const Vector4& v1, const Vector4& v2);
