/*
 * Checks the flat geometry used around the arena: signed distances to lines, crossing segments,
 * nearness to fences, and turning an object toward a point. The tests work in the ground plane,
 * with headings measured counterclockwise from +x. The first group runs small tables of points
 * through the pure functions, including touching, parallel and beyond-the-end cases. The turning
 * tests build a render object, set its orientation, call turn_toward once and read the new heading
 * back. The last test pins down tolerances and the operations that also touch w.
 */
#include "game/ride/arena_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/math/math_util.h"
#include "engine/math/quaternion.h"
#include "engine/render/render.h"
#include "engine/render/render_factory.h"
#include "engine/render/renderobject.h"

namespace {

Vector4 P(float x, float y) { return Vector4(x, y, 0.0f, 0.0f); }

// Positive lies to the left of the direction from a to b. The length is the longer side plus half
// the shorter: for (10, 10) that is 15, so the distance is 100 / 15, about 6.67.
TEST(ArenaGeometry, SignedDistanceUsesTheApproximateLength) {
  struct Case {
    Vector4 a, b, p;
    float expected;
  } cases[] = {
      {P(0, 0), P(10, 0), P(0, 1), 1.0f},
      {P(0, 0), P(10, 0), P(0, -1), -1.0f},
      {P(0, 0), P(10, 10), P(0, 10), 100.0f / 15.0f},  // not the true 7.07
      {P(0, 0), P(0, 10), P(-2, 5), 2.0f},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(signed_distance_to_line(c.a, c.b, c.p), c.expected) << c.p.x << "," << c.p.y;
}

TEST(ArenaGeometry, SegmentsIntersect) {
  // Segments on one line are reported as collinear even when they do not overlap, so callers
  // cannot take that result to mean contact.
  struct Case {
    Vector4 p1, p2, p3, p4;
    SegmentsResult expected;
  } cases[] = {
      {P(0, -1), P(0, 1), P(-1, 0), P(1, 0), SEGMENTS_INTERSECT},
      {P(0, 0), P(2, 0), P(1, 0), P(3, 0), SEGMENTS_COLLINEAR},        // overlapping on one line
      {P(0, 0), P(1, 0), P(2, 0), P(3, 0), SEGMENTS_COLLINEAR},        // apart on one line
      {P(0, 0), P(1, 0), P(0, 1), P(1, 1), SEGMENTS_DONT_INTERSECT},   // parallel
      {P(0, 0), P(1, 0), P(2, -1), P(2, 1), SEGMENTS_DONT_INTERSECT},  // only when extended
      {P(0, 0), P(0, 2), P(0, 1), P(1, 1), SEGMENTS_INTERSECT},        // end point on the other
  };
  for (const auto& c : cases) EXPECT_EQ(segments_intersect(c.p1, c.p2, c.p3, c.p4), c.expected);
}

// The reach of 1.25 limits only the positive side of the signed distance. A point at -5 is below
// it too, and is kept out only by the segment's box grown by the reach. The same box lets (11, 0)
// in, 1 past the end, and leaves out x = -1.3.
TEST(ArenaGeometry, PointNearSegmentIsOneSided) {
  const Vector4 a = P(0, 0), b = P(10, 0);
  struct Case {
    Vector4 p;
    bool near;
  } cases[] = {{P(5, 1), true},   {P(5, 2), false},       {P(5, -1.2f), true},  // outer side
               {P(5, -5), false}, {P(5, -50), false},                           // outside the grown box
               {P(11, 0), true},  {P(-1.3f, 0.5f), false}};
  for (const auto& c : cases)
    EXPECT_EQ(point_near_segment(a, b, c.p, 1.25f), c.near) << c.p.x << "," << c.p.y;
}

TEST(ArenaGeometry, FenceSegmentTestIgnoresMovesAwayExceptAtEnds) {
  const Vector4 a = P(0, 0), b = P(10, 0);
  // Toward the line: near; away from it (distance growing): not near.
  EXPECT_TRUE(point_near_fence_segment(a, b, P(5, 1.0f), P(5, 1.2f), 1.25f));
  EXPECT_FALSE(point_near_fence_segment(a, b, P(5, 1.2f), P(5, 1.0f), 1.25f));
  // Within 1.25 of an end point counts whatever the direction.
  EXPECT_TRUE(point_near_fence_segment(a, b, P(10.5f, 1.0f), P(10.5f, 0.5f), 1.25f));
}

TEST(ArenaGeometry, TurnTowardLimitsTheTurn) {
  std::unique_ptr<RenderObject> o(make_render_object(RENDER_OBJECT_WORLD, false));
  o->position = P(0, 0);
  o->orientation.set_euler(0, 0, 0);
  float ax, ay, az;
  // The target is a quarter turn away, so the limit decides and the object turns by exactly 0.015
  // radians.
  turn_toward(*o, P(0, 10), 0.015f);
  o->orientation.to_euler_xyz(&ax, &ay, &az);
  EXPECT_NEAR(az, 0.015f, 1e-5f);
  // Straight down (dx 0, dy < 0) turns the other way.
  o->orientation.set_euler(0, 0, 0);
  turn_toward(*o, P(0, -10), 0.015f);
  o->orientation.to_euler_xyz(&ax, &ay, &az);
  EXPECT_NEAR(az, -0.015f, 1e-5f);
  // Without a limit the heading reaches the target.
  o->orientation.set_euler(0, 0, 0);
  // A limit of 0 means no limit rather than no turn. The target lies up and to the left, at 135
  // degrees.
  turn_toward(*o, P(-10, 10), 0.0f);
  EXPECT_NEAR(heading_to(o->position, P(-10, 10)), 0.75f * PI, 1e-5f);
  Vector4 f = o->orientation.rotate_vector(Vector4(1, 0, 0, 0));
  EXPECT_NEAR(f.x, -0.7071f, 1e-3f);
  EXPECT_NEAR(f.y, 0.7071f, 1e-3f);
}

TEST(ArenaGeometry, TurnTowardTakesTheShortWayFromEveryHeading) {
  std::unique_ptr<RenderObject> o(make_render_object(RENDER_OBJECT_WORLD, false));
  o->position = P(0, 0);
  // Steps of 0.1 from 0 to 6.2 cover nearly the full circle for both the starting and the wanted
  // heading.
  for (int h = 0; h < 63; ++h) {
    for (int g = 0; g < 63; ++g) {
      const float from = h * 0.1f, to = g * 0.1f;
      float want = to - from;
      while (want > PI) want -= TWO_PI;
      while (want < -PI) want += TWO_PI;
      // Close to half a turn both ways are equally short, and close to zero the turn may end
      // before the limit, so neither has a fixed answer.
      if (std::fabs(std::fabs(want) - PI) < 0.05f || std::fabs(want) < 0.02f) continue;
      o->orientation.set_euler(0, 0, from);
      turn_toward(*o, P(std::cos(to) * 10, std::sin(to) * 10), 0.015f);
      const Vector4 f = o->orientation.rotate_vector(Vector4(1, 0, 0, 0));
      // atan2 answers between -pi and pi while from runs up to 6.2, so the difference must be
      // wrapped. From 6.0, a small left turn first reads as about -6.27 and becomes 0.015.
      float turned = std::atan2(f.y, f.x) - from;
      while (turned > PI) turned -= TWO_PI;
      while (turned < -PI) turned += TWO_PI;
      ASSERT_NEAR(turned, want > 0 ? 0.015f : -0.015f, 1e-3f) << "from " << from << " to " << to;
    }
  }
}

TEST(ArenaGeometry, SmallPredicatesAndFourComponentOps) {
  EXPECT_TRUE(nearly_equal(1.0f, 1.000009f));
  EXPECT_FALSE(nearly_equal(1.0f, 1.00002f));
  // Zero counts as positive: it matches 2 but not a tiny negative number.
  EXPECT_TRUE(same_signs(0.0f, 2.0f));
  EXPECT_FALSE(same_signs(-0.0001f, 0.0f));
  EXPECT_TRUE(near_zero(0.0009f));
  EXPECT_FALSE(near_zero(-0.001f));
  Vector4 v(1, 2, 3, 4);
  add_all(v, Vector4(1, 1, 1, 1));
  scale_all(v, 2.0f);
  // All four components take part: w goes from 4 to 5 and then to 10.
  EXPECT_EQ(v, Vector4(4, 6, 8, 10));
  // Headings run from 0 up to a full turn, so straight down is 1.5 pi and not -0.5 pi.
  EXPECT_NEAR(heading_to(P(0, 0), P(0, -1)), 1.5f * PI, 1e-5f);
}

}  // namespace
