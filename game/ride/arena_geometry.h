#pragma once
// Planar geometry on the ground (x and y of the Z-up world) for steering
// and the fence and gate tests; z and w of the inputs are ignored unless said.

#include <cstdint>

#include "engine/math/vector4.h"

class RenderObject;

enum SegmentsResult : std::uint32_t {
  SEGMENTS_DONT_INTERSECT = 0,
  SEGMENTS_INTERSECT = 1,
  SEGMENTS_COLLINEAR = 2
};

// Positive when p lies left of the direction a to b; the segment length is
// approximated as |dx| + |dy| - min(|dx|, |dy|) / 2.
float signed_distance_to_line(const Vector4& a, const Vector4& b, const Vector4& p);
SegmentsResult segments_intersect(const Vector4& p1, const Vector4& p2, const Vector4& p3, const Vector4& p4);
// The fence-zone test (one-sided: the outer side inside the grown box is near).
bool point_near_segment(const Vector4& a, const Vector4& b, const Vector4& p, float dist);
// The fence-slide test: p the wanted position, q the current one.
bool point_near_fence_segment(const Vector4& a, const Vector4& b, const Vector4& p, const Vector4& q,
                              float dist);
// In [0, 2 pi).
float heading_to(const Vector4& from, const Vector4& to);
// Turns the object about z toward the target by at most max_turn (0: no limit).
void turn_toward(RenderObject& object, const Vector4& target, float max_turn);
bool nearly_equal(float a, float b);
bool same_signs(float a, float b);
bool near_zero(float x);
// All four components, w included.
void add_all(Vector4& v, const Vector4& a);
void scale_all(Vector4& v, float s);
