#include "engine/math/isect_prim.h"
#include "engine/math/quaternion.h"

#include "tests/engine/collision/fixtures.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

using fixtures::D;
using fixtures::P;
using fixtures::Rng;

const Vector4 WORLD[3] = {D(1, 0, 0), D(0, 1, 0), D(0, 0, 1)};

void random_axes(Rng& rng, Vector4* axes) {
  Quaternion q(rng.uni(-1, 1), rng.uni(-1, 1), rng.uni(-1, 1), rng.uni(-1, 1));
  q.normalize();
  q.to_axes(axes[0], axes[1], axes[2]);
}

TEST(Primitive, TouchingCountsExceptInStrictTests) {
  const Vector4 ha = D(1, 1, 1), hb = D(2, 2, 2);
  EXPECT_TRUE(isect_aabb_aabb(P(0, 0, 0), ha, P(3, 0, 0), hb));
  EXPECT_FALSE(isect_aabb_aabb_strict(P(0, 0, 0), ha, P(3, 0, 0), hb));
  EXPECT_FALSE(isect_aabb_aabb(P(0, 0, 0), ha, P(3.001f, 0, 0), hb));
  EXPECT_TRUE(isect_point_aabb(P(0, 0, 0), ha, P(1, -1, 0.5f)));
  EXPECT_FALSE(isect_point_aabb_strict(P(0, 0, 0), ha, P(1, -1, 0.5f)));
  // A sphere touching a corner at exactly its radius: the corner (1, 1, z)
  // lies (3, 4, 0) from the centre.
  EXPECT_TRUE(isect_sphere_aabb(P(0, 0, 0), ha, P(4, 5, 0), 5.0f));
  EXPECT_FALSE(isect_sphere_aabb(P(0, 0, 0), ha, P(4, 5, 0), 4.99f));
  EXPECT_TRUE(isect_sphere_sphere(P(0, 0, 0), 1, P(3, 4, 0), 4));
  EXPECT_FALSE(isect_sphere_sphere(P(0, 0, 0), 1, P(3, 4, 0), 3.99f));
}

TEST(Primitive, SegmentAndRaySphereRecords) {
  struct Case {
    Vector4 o, d;
    bool ray;
    int count;
    float t0, t1;
  } cases[] = {
      {P(0, 0, 0), D(4, 0, 0), false, 1, 0.5f, 0},      // from inside: the exit
      {P(-0.5f, 0, 0), D(1, 0, 0), false, 1, 2.5f, 0},  // wholly inside: beyond the end
      {P(-4, 0, 0), D(8, 0, 0), false, 2, 0.25f, 0.75f},
      {P(-4, 0, 0), D(1.9f, 0, 0), false, 0, 0, 0},  // stops short
      {P(-4, 0, 0), D(1, 0, 0), true, 2, 2, 6},
      {P(0, 0, 0), D(1, 0, 0), true, 1, 2, 0},
      {P(4, 0, 0), D(1, 0, 0), true, 0, 0, 0},   // pointing away
      {P(-4, 2, 0), D(1, 0, 0), true, 1, 4, 0},  // tangent
  };
  for (const Case& c : cases) {
    int n = -1;
    Vector4 pts[2];
    float ts[2];
    const bool hit = c.ray ? isect_ray_sphere(P(0, 0, 0), 2, c.o, c.d, &n, pts, ts)
                           : isect_seg_sphere(P(0, 0, 0), 2, c.o, c.d, &n, pts, ts);
    EXPECT_EQ(hit, c.count > 0);
    ASSERT_EQ(n, c.count);
    if (n >= 1) {
      EXPECT_FLOAT_EQ(ts[0], c.t0);
      EXPECT_FLOAT_EQ(pts[0].x, (c.o + c.d * c.t0).x);
    }
    if (n == 2) {
      EXPECT_FLOAT_EQ(ts[1], c.t1);
    }
  }
  // A zero direction gives no intersection and no trap.
  int n = -1;
  EXPECT_FALSE(isect_seg_sphere(P(0, 0, 0), 2, P(5, 0, 0), D(0, 0, 0), &n, nullptr, nullptr));
  EXPECT_EQ(n, 0);
}

TEST(Primitive, BoxHitsAndClipping) {
  const Vector4 c = P(0, 0, 0), h = D(1, 1, 1);
  int n = -1;
  Vector4 pts[2];
  float ts[2];
  // A ray starting inside: the exit only.
  ASSERT_TRUE(isect_ray_aabb_hit(c, h, P(0, 0, 0), D(2, 0, 0), &n, pts, ts));
  EXPECT_EQ(n, 1);
  EXPECT_FLOAT_EQ(ts[0], 0.5f);
  // A ray from outside through the box: entry and exit.
  ASSERT_TRUE(isect_ray_aabb_hit(c, h, P(-3, 0, 0), D(1, 0, 0), &n, pts, ts));
  EXPECT_EQ(n, 2);
  EXPECT_FLOAT_EQ(ts[0], 2.0f);
  EXPECT_FLOAT_EQ(ts[1], 4.0f);
  EXPECT_FLOAT_EQ(pts[1].x, 1.0f);
  // A segment wholly inside: no hit record, yet it overlaps and clips to its ends.
  EXPECT_FALSE(isect_seg_aabb_hit(c, h, P(-0.5f, 0, 0), D(1, 0, 0), &n, pts, ts));
  EXPECT_TRUE(isect_seg_aabb(c, h, P(-0.5f, 0, 0), D(1, 0, 0)));
  Vector4 entry, exit;
  ASSERT_TRUE(clip_seg_aabb(c, h, P(-0.5f, 0, 0), D(1, 0, 0), &entry, &exit));
  EXPECT_FLOAT_EQ(entry.x, -0.5f);
  EXPECT_FLOAT_EQ(exit.x, 0.5f);
  // A zero-direction ray inside the box changes nothing.
  float t0 = 0, t1 = FLT_MAX;
  EXPECT_FALSE(clip_line_box(P(0, 0, 0), D(0, 0, 0), h, t0, t1));
  // Parallel to a face, outside its slab.
  EXPECT_FALSE(isect_ray_aabb(c, h, P(-5, 1.5f, 0), D(1, 0, 0)));
  EXPECT_FALSE(clip_ray_aabb(c, h, P(-5, 1.5f, 0), D(1, 0, 0), &entry, &exit));
  EXPECT_FALSE(isect_seg_aabb(c, h, P(-5, 1.5f, 0), D(10, 0, 0)));
  EXPECT_FALSE(clip_seg_aabb(c, h, P(-5, 1.5f, 0), D(10, 0, 0), &entry, &exit));
}

TEST(Primitive, LineBoxTestsAgreeWithEachOtherAndAcrossFrames) {
  Rng rng(3);
  for (int i = 0; i < 5000; ++i) {
    Vector4 axes[3];
    random_axes(rng, axes);
    const Vector4 c = rng.point(-1, 1), h = rng.dir(0.1f, 1.5f);
    const Vector4 o = rng.point(-3, 3), d = rng.dir(-4, 4);
    // The same test in the box's frame against an axis-aligned box.
    const Vector4 lo = D((o - c).dot(axes[0]), (o - c).dot(axes[1]), (o - c).dot(axes[2]));
    const Vector4 ld = D(d.dot(axes[0]), d.dot(axes[1]), d.dot(axes[2]));
    const bool seg = isect_seg_obb(c, h, axes, o, d);
    const bool clip = clip_seg_aabb(P(0, 0, 0), h, lo, ld, nullptr, nullptr);
    const bool ray = isect_ray_obb(c, h, axes, o, d);
    const bool ray_clip = clip_ray_aabb(P(0, 0, 0), h, lo, ld, nullptr, nullptr);
    const bool near_touch =
        isect_seg_obb(c, h * 1.001f, axes, o, d) != isect_seg_obb(c, h * 0.999f, axes, o, d);
    if (!near_touch) {
      EXPECT_EQ(seg, clip) << i;
      EXPECT_EQ(ray, ray_clip) << i;
    }
    int n0 = 0, n1 = 0;
    float t0[2], t1[2];
    const bool hit = isect_seg_obb_hit(c, h, axes, o, d, &n0, nullptr, t0);
    const bool frame = isect_seg_aabb_hit(P(0, 0, 0), h, lo, ld, &n1, nullptr, t1);
    EXPECT_EQ(hit, frame);
    if (hit && frame && n0 == n1 && n0 > 0) {
      EXPECT_NEAR(t0[0], t1[0], 1e-4f);
    }
  }
}

TEST(Primitive, OrientedBoxPairs) {
  Rng rng(9);
  for (int i = 0; i < 3000; ++i) {
    Vector4 a[3], b[3];
    random_axes(rng, a);
    random_axes(rng, b);
    const Vector4 ca = rng.point(-2, 2), cb = rng.point(-2, 2);
    const Vector4 ha = rng.dir(0.1f, 1.2f), hb = rng.dir(0.1f, 1.2f);
    EXPECT_EQ(isect_obb_obb(ca, ha, a, cb, hb, b), isect_obb_obb(cb, hb, b, ca, ha, a));
    EXPECT_EQ(isect_aabb_obb(ca, ha, a, cb, hb), isect_obb_obb(ca, ha, a, cb, hb, WORLD));
    EXPECT_EQ(isect_obb_obb(ca, ha, WORLD, cb, hb, WORLD), isect_aabb_aabb(ca, ha, cb, hb));
    EXPECT_EQ(isect_sphere_obb(ca, ha, WORLD, cb, hb.x), isect_sphere_aabb(ca, ha, cb, hb.x));
    // A box whose centre lies inside the other always overlaps it.
    EXPECT_TRUE(isect_obb_obb(ca, ha, a, ca + a[0] * (ha.x * 0.5f), hb, b));
  }
}

TEST(Primitive, OrientedBoxLocalCoordinates) {
  // A box at (1, 2, 3) turned a quarter about z: its x axis is world y.
  const Vector4 axes[3] = {D(0, 1, 0), D(-1, 0, 0), D(0, 0, 1)};
  const struct {
    Vector4 p, local;
  } cases[] = {
      {P(1, 2, 3), D(0, 0, 0)},
      {P(1, 4, 3), D(2, 0, 0)},
      {P(0, 2, 3), D(0, 1, 0)},
      {P(2, 5, -1), D(3, -1, -4)},
  };
  for (const auto& c : cases) {
    const Vector4 l = obb_local_point(P(1, 2, 3), axes, c.p);
    EXPECT_EQ(l.x, c.local.x);
    EXPECT_EQ(l.y, c.local.y);
    EXPECT_EQ(l.z, c.local.z);
    EXPECT_EQ(l.w, 0.0f);
  }
}

TEST(Primitive, NearlyParallelOverlappingBoxesOverlap) {
  Rng rng(21);
  for (int i = 0; i < 3000; ++i) {
    Quaternion q(rng.uni(-1, 1), rng.uni(-1, 1), rng.uni(-1, 1), rng.uni(-1, 1));
    q.normalize();
    Quaternion r = q;
    r.x += rng.uni(-1e-6f, 1e-6f);
    r.normalize();
    Vector4 a[3], b[3];
    q.to_axes(a[0], a[1], a[2]);
    r.to_axes(b[0], b[1], b[2]);
    // Face to face along a[0]: a slight turn of B only pushes a corner in.
    const Vector4 c = rng.point(-1, 1);
    const Vector4 off = a[0] * 2.0f + a[1] * rng.uni(-1, 1) + a[2] * rng.uni(-1, 1);
    EXPECT_TRUE(isect_obb_obb(c, D(1, 1, 1), a, c + off, D(1, 1, 1), b)) << i;
  }
}

TEST(Primitive, BoxNormalAndEqualCentres) {
  Vector4 on = P(9, 9, 9), bn = P(9, 9, 9);
  ASSERT_TRUE(isect_aabb_obb(P(0, 0, 0), D(1, 1, 1), WORLD, P(1.5f, 0, 0), D(1, 1, 1), &on, &bn));
  EXPECT_FLOAT_EQ(bn.x, 1.0f);
  EXPECT_FLOAT_EQ(on.x, -1.0f);
  ASSERT_TRUE(isect_aabb_obb(P(0, 0, 0), D(1, 1, 1), WORLD, P(0, 0, 0), D(1, 1, 1), &on, &bn));
  EXPECT_EQ(bn.squared_length(), 0.0f);
}

TEST(Primitive, SweptBoxesCatchPassingThrough) {
  const Vector4 h = D(0.5f, 0.5f, 0.5f);
  // Apart at both ends of the step, through each other in between.
  EXPECT_FALSE(isect_aabb_aabb(P(-3, 0, 0), h, P(0, 0, 0), h));
  EXPECT_FALSE(isect_aabb_aabb(P(3, 0, 0), h, P(0, 0, 0), h));
  EXPECT_TRUE(isect_aabb_aabb_swept(1.0f, P(-3, 0, 0), h, D(6, 0, 0), P(0, 0, 0), h, D(0, 0, 0)));
  // A parallel pass beside the other box stays apart.
  EXPECT_FALSE(isect_aabb_aabb_swept(1.0f, P(-3, 2, 0), h, D(6, 0, 0), P(0, 0, 0), h, D(0, 0, 0)));
  // Diagonal motion that misses the corner region: only a cross axis shows it.
  EXPECT_FALSE(isect_aabb_aabb_swept(1.0f, P(-2.5f, 0, 0), h, D(4, 4, 0), P(0, 0, 0), h, D(0, 0, 0)));
  Vector4 a[3];
  Rng rng(1);
  random_axes(rng, a);
  EXPECT_TRUE(isect_obb_obb_swept(1.0f, P(-3, 0, 0), h, a, D(6, 0, 0), P(0, 0, 0), h, WORLD, D(0, 0, 0)));
  EXPECT_FALSE(isect_obb_obb_swept(1.0f, P(-3, 5, 0), h, a, D(6, 0, 0), P(0, 0, 0), h, WORLD, D(0, 0, 0)));
}

}  // namespace
