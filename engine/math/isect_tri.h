#pragma once
// Squared distances between points, segments, rays and triangles with the
// parameters of the closest points, and the segment, ray and box tests of
// triangles. A segment or ray hits a triangle where it crosses the plane on
// the triangle or within 1 mm of its edges; one lying along the plane, by
// its distance.
// Segment: O + r D, 0 <= r <= 1. Ray: O + r D, r >= 0. Triangle: V0 + s E0 +
// t E1 with s, t >= 0 and s + t <= 1. Out parameters may be null; a failed
// test leaves them unchanged.

#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

// Squared distance within which a segment or ray passing outside a
// triangle's edge, or lying along its plane, still touches it.
inline constexpr float TRI_HIT_EPSILON = 1e-6f;

float dist_point_seg(const Vector3& p, const Vector3& o, const Vector3& d, float* r = nullptr);
float dist_point_ray(const Vector3& p, const Vector3& o, const Vector3& d, float* r = nullptr);
float dist_seg_seg(const Vector3& o0, const Vector3& d0, const Vector3& o1, const Vector3& d1,
                   float* r0 = nullptr, float* r1 = nullptr);
float dist_ray_seg(const Vector3& o0, const Vector3& d0, const Vector3& o1, const Vector3& d1,
                   float* r0 = nullptr, float* r1 = nullptr);
float dist_point_tri(const Vector3& p, const Vector3& v0, const Vector3& e0, const Vector3& e1,
                     float* s = nullptr, float* t = nullptr);
float dist_seg_tri(const Vector3& o, const Vector3& d, const Vector3& v0, const Vector3& e0,
                   const Vector3& e1, float* r = nullptr, float* s = nullptr, float* t = nullptr);
float dist_ray_tri(const Vector3& o, const Vector3& d, const Vector3& v0, const Vector3& e0,
                   const Vector3& e1, float* r = nullptr, float* s = nullptr, float* t = nullptr);

bool isect_seg_tri(const Vector4& v0, const Vector4& e0, const Vector4& e1, const Vector4& o,
                   const Vector4& d);
bool isect_ray_tri(const Vector4& v0, const Vector4& e0, const Vector4& e1, const Vector4& o,
                   const Vector4& d);
bool isect_seg_tri_hit(const Vector4& v0, const Vector4& e0, const Vector4& e1, const Vector4& o,
                       const Vector4& d, Vector4* point, float* r);
bool isect_ray_tri_hit(const Vector4& v0, const Vector4& e0, const Vector4& e1, const Vector4& o,
                       const Vector4& d, Vector4* point, float* r);
// The plane crossing parameter of the line O + r D, worked as the segment
// and ray tests work it: their r for a line that crosses the plane well
// inside the triangle at a steep enough angle.
float isect_line_plane_param(const Vector4& v0, const Vector4& e0, const Vector4& e1, const Vector4& o,
                             const Vector4& d);
// Plane and barycentric test; `unused` is neither read nor written.
bool isect_ray_tri_plane(const Vector4& v0, const Vector4& e0, const Vector4& e1, const Vector4& o,
                         const Vector4& d, Vector4* unused, float* t);

// Separating-axis tests of a triangle against an oriented box (axes[0..2]
// unit and perpendicular) and an axis-aligned box; touching intersects.
bool isect_tri_obb(const Vector4& centre, const Vector4& half, const Vector4* axes, const Vector4& v0,
                   const Vector4& e0, const Vector4& e1);
bool isect_tri_aabb(const Vector4& centre, const Vector4& half, const Vector4& v0, const Vector4& e0,
                    const Vector4& e1);
