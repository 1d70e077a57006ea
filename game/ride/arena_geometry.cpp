/*
 * Measures distances and crossings on the ground plane and turns objects toward a point. Both
 * nearness tests try the end points, then a grown bounding box, then the signed line distance,
 * which is positive on the left. Turning takes its target angle from heading_to.
 */
#include "game/ride/arena_geometry.h"

#include <algorithm>
#include <cmath>

#include "engine/math/math_util.h"
#include "engine/math/quaternion.h"
#include "engine/render/renderobject.h"

float signed_distance_to_line(const Vector4& a, const Vector4& b, const Vector4& p) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float cross = (p.y - a.y) * dx - (p.x - a.x) * dy;
  const float ax = std::fabs(dx);
  const float ay = std::fabs(dy);
  // This length is exact only along an axis and otherwise too long, so distances come out short:
  // direction (3, 4) gives 5.5 instead of 5. Points a and b must differ, or zero is divided by
  // zero.
  const float length = ax + ay - std::min(ax, ay) / 2.0f;
  return cross / length;
}

bool same_signs(float a, float b) { return (a >= 0.0f && b >= 0.0f) || (a < 0.0f && b < 0.0f); }

bool near_zero(float x) { return -0.001f < x && x < 0.001f; }

bool nearly_equal(float a, float b) { return a - 0.00001f < b && b < a + 0.00001f; }

SegmentsResult segments_intersect(const Vector4& p1, const Vector4& p2, const Vector4& p3,
                                  const Vector4& p4) {
  const float a1 = p2.y - p1.y;
  const float b1 = p1.x - p2.x;
  const float c1 = p2.x * p1.y - p1.x * p2.y;
  const float r3 = a1 * p3.x + b1 * p3.y + c1;
  const float r4 = a1 * p4.x + b1 * p4.y + c1;
  // Both ends strictly on one side of the first line rule out a crossing. A zero is an end on the
  // line, so touching goes on to the next test.
  if (r3 != 0.0f && r4 != 0.0f && same_signs(r3, r4)) return SEGMENTS_DONT_INTERSECT;
  const float a2 = p4.y - p3.y;
  const float b2 = p3.x - p4.x;
  const float c2 = p4.x * p3.y - p3.x * p4.y;
  const float r1 = a2 * p1.x + b2 * p1.y + c2;
  const float r2 = a2 * p2.x + b2 * p2.y + c2;
  if (r1 != 0.0f && r2 != 0.0f && same_signs(r1, r2)) return SEGMENTS_DONT_INTERSECT;
  const float denominator = a1 * b2 - a2 * b1;
  // Parallel lines that get this far lie on one another; whether the segments overlap is not
  // checked.
  if (-0.001f < denominator && denominator < 0.001f) return SEGMENTS_COLLINEAR;
  return SEGMENTS_INTERSECT;
}

namespace {

// Steps 1 and 2 shared by both tests: 1 near an end point, 0 outside the
// grown box, -1 inside it (the line distance decides).
int end_point_and_box(const Vector4& a, const Vector4& b, const Vector4& p, float dist) {
  if ((p - a).length() <= dist || (p - b).length() <= dist) return 1;
  const bool inside = std::min(a.x, b.x) - dist < p.x && p.x < std::max(a.x, b.x) + dist &&
                      std::min(a.y, b.y) - dist < p.y && p.y < std::max(a.y, b.y) + dist;
  return inside ? -1 : 0;
}

}  // namespace

bool point_near_segment(const Vector4& a, const Vector4& b, const Vector4& p, float dist) {
  const int k = end_point_and_box(a, b, p, dist);
  if (k >= 0) return k == 1;
  // The whole right side within the box passes. For (0, 0) to (10, 10) and dist 1, (8, 2) gives
  // -60 / 15 = -4 and is near, while (2, 8) gives 4 and is not.
  return signed_distance_to_line(a, b, p) < dist;
}

bool point_near_fence_segment(const Vector4& a, const Vector4& b, const Vector4& p, const Vector4& q,
                              float dist) {
  const int k = end_point_and_box(a, b, p, dist);
  if (k >= 0) return k == 1;
  const float s = signed_distance_to_line(a, b, p);
  if (s >= dist) return false;
  // A step that raises the signed distance is let through, so a body inside the zone can back out
  // to the left.
  return signed_distance_to_line(a, b, q) >= s;
}

float heading_to(const Vector4& from, const Vector4& to) {
  float angle = std::atan2(to.y - from.y, to.x - from.x);
  wrap_angle(angle);
  return angle;
}

void turn_toward(RenderObject& object, const Vector4& target, float max_turn) {
  float ax = 0.0f, ay = 0.0f, current = 0.0f;
  object.orientation.to_euler_xyz(&ax, &ay, &current);
  const float wanted = heading_to(object.position, target);
  // The loop below picks the short way round: 6.0 wanted and 0.5 current differ by 5.5, which
  // becomes about -0.78.
  float delta = wanted - current;
  // The decomposition's angle lies in (-3 pi / 2, pi / 2], so one turn of
  // 2 pi may not bring the difference within a half turn.
  while (std::fabs(delta) > PI) delta += delta > 0.0f ? -TWO_PI : TWO_PI;
  if (max_turn != 0.0f) delta = std::clamp(delta, -max_turn, max_turn);
  object.orientation.rotate(0.0f, 0.0f, 1.0f, delta);
}

void add_all(Vector4& v, const Vector4& a) {
  v.x += a.x;
  v.y += a.y;
  v.z += a.z;
  v.w += a.w;
}

void scale_all(Vector4& v, float s) {
  v.x *= s;
  v.y *= s;
  v.z *= s;
  v.w *= s;
}
