#pragma once
// Tests between spheres, axis-aligned boxes (centre, half extent), oriented
// boxes (centre, half extent, three unit axes), segments (start + t delta,
// 0 <= t <= 1) and rays (origin + t direction, t >= 0). Only x, y, z are
// read. Touching intersects, except in the strict tests.

#include "engine/math/vector4.h"

// Box-local coordinates (A0 . d, A1 . d, A2 . d) of p, d = p - centre; w 0.
Vector4 obb_local_point(const Vector4& c, const Vector4* axes, const Vector4& p);

bool isect_point_aabb(const Vector4& c, const Vector4& h, const Vector4& p);
bool isect_point_aabb_strict(const Vector4& c, const Vector4& h, const Vector4& p);
bool isect_aabb_aabb(const Vector4& ca, const Vector4& ha, const Vector4& cb, const Vector4& hb);
bool isect_aabb_aabb_strict(const Vector4& ca, const Vector4& ha, const Vector4& cb, const Vector4& hb);
bool isect_sphere_aabb(const Vector4& c, const Vector4& h, const Vector4& sc, float radius);
bool isect_sphere_sphere(const Vector4& ca, float ra, const Vector4& cb, float rb);
bool isect_sphere_obb(const Vector4& c, const Vector4& h, const Vector4* axes, const Vector4& sc,
                      float radius);
bool isect_sphere_seg(const Vector4& sc, float radius, const Vector4& start, const Vector4& delta);
bool isect_sphere_ray(const Vector4& sc, float radius, const Vector4& origin, const Vector4& direction);
bool isect_seg_aabb(const Vector4& c, const Vector4& h, const Vector4& start, const Vector4& delta);
bool isect_ray_aabb(const Vector4& c, const Vector4& h, const Vector4& origin, const Vector4& direction);
bool isect_seg_obb(const Vector4& c, const Vector4& h, const Vector4* axes, const Vector4& start,
                   const Vector4& delta);
bool isect_ray_obb(const Vector4& c, const Vector4& h, const Vector4* axes, const Vector4& origin,
                   const Vector4& direction);
// On a hit with an output asked for: box_normal = unit vector from the
// oriented box's centre to the box's centre, obb_normal its negation.
bool isect_aabb_obb(const Vector4& oc, const Vector4& oh, const Vector4* oaxes, const Vector4& bc,
                    const Vector4& bh, Vector4* obb_normal = nullptr, Vector4* box_normal = nullptr);
bool isect_obb_obb(const Vector4& ca, const Vector4& ha, const Vector4* axes_a, const Vector4& cb,
                   const Vector4& hb, const Vector4* axes_b);
bool isect_aabb_aabb_swept(float dt, const Vector4& ca, const Vector4& ha, const Vector4& va,
                           const Vector4& cb, const Vector4& hb, const Vector4& vb);
bool isect_obb_obb_swept(float dt, const Vector4& ca, const Vector4& ha, const Vector4* axes_a,
                         const Vector4& va, const Vector4& cb, const Vector4& hb, const Vector4* axes_b,
                         const Vector4& vb);

// Intersection records: count 0, 1 or 2, points and parameters entry first.
// Every output may be null.
bool isect_seg_sphere(const Vector4& sc, float radius, const Vector4& start, const Vector4& delta, int* count,
                      Vector4* points, float* params);
bool isect_ray_sphere(const Vector4& sc, float radius, const Vector4& origin, const Vector4& direction,
                      int* count, Vector4* points, float* params);
bool isect_seg_aabb_hit(const Vector4& c, const Vector4& h, const Vector4& start, const Vector4& delta,
                        int* count, Vector4* points, float* params);
bool isect_ray_aabb_hit(const Vector4& c, const Vector4& h, const Vector4& origin, const Vector4& direction,
                        int* count, Vector4* points, float* params);
bool isect_seg_obb_hit(const Vector4& c, const Vector4& h, const Vector4* axes, const Vector4& start,
                       const Vector4& delta, int* count, Vector4* points, float* params);
bool isect_ray_obb_hit(const Vector4& c, const Vector4& h, const Vector4* axes, const Vector4& origin,
                       const Vector4& direction, int* count, Vector4* points, float* params);

// Liang-Barsky clipping of origin + t direction (in the box's frame) to the
// interval [t0, t1]; true when no face rejects and the interval changed.
bool clip_slab(float denominator, float numerator, float& t0, float& t1);
bool clip_line_box(const Vector4& origin, const Vector4& direction, const Vector4& h, float& t0, float& t1);
bool clip_seg_aabb(const Vector4& c, const Vector4& h, const Vector4& start, const Vector4& delta,
                   Vector4* entry, Vector4* exit);
bool clip_ray_aabb(const Vector4& c, const Vector4& h, const Vector4& origin, const Vector4& direction,
                   Vector4* entry, Vector4* exit);
