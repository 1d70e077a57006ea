/*
 * Checks the box and triangle helpers against small hand-worked inputs. The box test fixes the
 * corner numbering through a table of signs, first for an axis-aligned box and then for an
 * oriented one, and checks the winding and the min/max form. The triangle test covers edges,
 * vertices and unit normals, including a triangle without area.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/geometry.h"

TEST(GeometryHelpers, BoxCornersFollowTheFixedOrder) {
  const float signs[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                             {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  Vector4 centre(10, 20, 30, 1), half(1, 2, 3, 0);
  Vector4 corners[8];
  aabb_corners(centre, half, corners);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(corners[i], Vector4(10 + signs[i][0], 20 + 2 * signs[i][1], 30 + 3 * signs[i][2], 1)) << i;

  // Oriented: the offsets run along the box's own axes.
  Vector4 ax(0, 1, 0), ay(-1, 0, 0), az(0, 0, 1);
  // The local x axis is world y and the local y axis is world -x. Corner 0 is therefore (10 + 2,
  // 20 - 1, 30 - 3) = (12, 19, 27).
  obb_corners(centre, 1, 2, 3, ax, ay, az, corners);
  for (int i = 0; i < 8; ++i) {
    Vector4 expected = centre + ax * signs[i][0] + ay * (2 * signs[i][1]) + az * (3 * signs[i][2]);
    EXPECT_EQ(corners[i], expected) << i;
  }
  // Corners 0 to 3 lie on the low face, counter-clockwise seen from above.
  aabb_corners(centre, half, corners);
  for (int i = 0; i < 4; ++i) {
    // Consecutive edges turn left when the z of their cross product is positive. For i = 0 the
    // edges are (2, 0, 0) and (0, 4, 0), which gives z = 8.
    Vector4 e1 = corners[(i + 1) % 4] - corners[i], e2 = corners[(i + 2) % 4] - corners[(i + 1) % 4];
    EXPECT_GT(e1.cross(e2).z, 0.0f) << i;
  }

  float mn[3], mx[3];
  aabb_min_max(centre, half, mn, mx);
  EXPECT_EQ(mn[0], 9.0f);
  EXPECT_EQ(mn[1], 18.0f);
  EXPECT_EQ(mn[2], 27.0f);
  EXPECT_EQ(mx[0], 11.0f);
  EXPECT_EQ(mx[1], 22.0f);
  EXPECT_EQ(mx[2], 33.0f);
}

TEST(GeometryHelpers, TriangleEdgesAndNormal) {
  Vector4 v0(1, 1, 0, 1), v1(3, 1, 0, 1), v2(1, 4, 0, 1), e1, e2, b1, b2;
  tri_edges(v0, v1, v2, e1, e2);
  // The expected edge has w = 1 although it is a difference of two points; tri_vertices below is
  // given its edges with w = 0.
  EXPECT_EQ(e1, Vector4(2, 0, 0, 1));
  EXPECT_EQ(e2, Vector4(0, 3, 0, 1));
  tri_vertices(v0, Vector4(2, 0, 0, 0), Vector4(0, 3, 0, 0), b1, b2);
  EXPECT_EQ(b1, v1);
  EXPECT_EQ(b2, v2);
  EXPECT_EQ(segment_delta(v0, v1), Vector4(2, 0, 0, 1));

  // Swapping b and c turns the normal round. In the xz case (0, 0, 5) x (5, 0, 0) = (0, 25, 0),
  // which normalizes to +y. The degenerate points lie on one line, so their cross product is zero,
  // and the normal must come back as zero and not as NaN.
  struct Case {
    const char* name;
    Vector4 a, b, c, normal;
  } cases[] = {
      {"counter-clockwise in xy", v0, v1, v2, Vector4(0, 0, 1, 0)},
      {"clockwise in xy", v0, v2, v1, Vector4(0, 0, -1, 0)},
      {"in xz", Vector4(0, 0, 0, 1), Vector4(0, 0, 5, 1), Vector4(5, 0, 0, 1), Vector4(0, 1, 0, 0)},
      {"tilted", Vector4(0, 0, 0), Vector4(1, 0, 1), Vector4(0, 1, 0),
       Vector4(-std::sqrt(0.5f), 0, std::sqrt(0.5f), 0)},
      {"degenerate", Vector4(1, 1, 1), Vector4(2, 2, 2), Vector4(3, 3, 3), Vector4(0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    Vector4 n = triangle_normal(c.a, c.b, c.c);
    EXPECT_NEAR(n.x, c.normal.x, 1e-6f) << c.name;
    EXPECT_NEAR(n.y, c.normal.y, 1e-6f) << c.name;
    EXPECT_NEAR(n.z, c.normal.z, 1e-6f) << c.name;
    EXPECT_EQ(n.w, 0.0f) << c.name;
  }
}
